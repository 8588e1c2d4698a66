// The legacy 'All ' record and 'elck' controls chunk: byte layout, conversions, refusal of short
// records, non-finite values, the comparison against the instance's own values.
#include "adapters/aax/KXAAXLegacyChunks.h"

#include "core/model/IQRAPlugInType.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/support/KXCodes.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Calls = std::vector<std::pair<uint32_t, double>>;

/** A state record written the way the old channel strip wrote it: big-endian fields. */
class AllRecord
{
public:
    // A record left all zero would give log10(0), which is minus infinity, for each gain, and the
    // import drops values that are not finite. With 1.0 in those fields each converts to 0 dB, so
    // a fresh record yields its complete list of codes.
    AllRecord()
    {
        // Unity gains everywhere a gain is converted to dB, so that every value is finite.
        for (size_t offset : { 4, 32, 72, 104, 1076 })
            putF64 (offset, 1.0);
        // Eight filter blocks of 120 bytes start at 116, with the gain 16 bytes into each: 132,
        // 252 and so on up to 972. Blocks 0 to 5 are the bands, block 6 (836) the gate side-chain
        // and block 7 (956) the compressor side-chain. They end at 1076, where 'fade' begins.
        for (int filter = 0; filter < 8; ++filter)
            putF64 (116 + size_t (filter) * 120 + 16, 1.0);
    }

    // There is no bounds check: offset + 4 must stay within bytes.
    void putU32 (size_t offset, uint32_t value)
    {
        // The shifts run 24, 16, 8, 0, so the highest byte comes first on any machine: 0x80000001
        // is stored as 80 00 00 01.
        for (int i = 0; i < 4; ++i)
            bytes[offset + size_t (i)] = uint8_t (value >> (24 - 8 * i));
    }

    // Needs eight bytes from offset on, also unchecked.
    void putF64 (size_t offset, double value)
    {
        uint64_t bits;
        // Copying the bit pattern into an integer lets the shifts below fix the byte order: 1.0 is
        // 0x3FF0000000000000 and is stored as 3F F0 followed by six zero bytes.
        std::memcpy (&bits, &value, sizeof bits);
        for (int i = 0; i < 8; ++i)
            bytes[offset + size_t (i)] = uint8_t (bits >> (56 - 8 * i));
    }

    // Works on a local copy of the bytes, so one record can produce chunks of several sizes and
    // versions and still be edited in between.
    AAX_SPlugInChunk chunk (size_t size = kAAXAllStateRecordSize, int32_t version = 0) const
    {
        AAX_SPlugInChunk c;
        c.fChunkID = kAAXAllStateChunkID;
        c.fVersion = version;
        std::vector<uint8_t> data (bytes.begin(), bytes.end());
        // A smaller size cuts the end off, a larger one appends zeros. A test that wants other
        // bytes after the record has to lengthen bytes itself.
        data.resize (size, 0);
        c.SetData (data.data(), data.size());
        return c;
    }

    // Public so that tests can write raw bytes or lengthen the record. The parentheses choose the
    // count-and-value constructor; braces would mean a list of two elements.
    std::vector<uint8_t> bytes = std::vector<uint8_t> (kAAXAllStateRecordSize, 0);
};

constexpr size_t kCompThreshold = 72;

// Runs the import with a setter that only records, keeping call order and any repeated code. Pass
// result when the return code matters.
Calls importCalls (const AAX_SPlugInChunk& chunk, AAX_Result* result = nullptr)
{
    Calls calls;
    const AAX_Result r = importAllChunk (chunk, [&] (uint32_t code, double value) { calls.emplace_back (code, value); });
    if (result != nullptr)
        *result = r;
    return calls;
}

// Returns the first value set for the code, or null when it was never set. The pointer leads into
// calls, so with a temporary list it must be used within the same expression, as the one-line
// checks below do.
const double* find (const Calls& calls, const char* code)
{
    // The binding must be a reference: the address of a copied pair's value would dangle as soon
    // as the function returned.
    for (const auto& [c, v] : calls)
        if (c == fourCCFromString (code))
            return &v;
    return nullptr;
}

// Each code is followed by a comma, the last one included, which is why the expected strings end
// in a comma.
std::string codes (const Calls& calls)
{
    std::string text;
    for (const auto& [code, value] : calls)
        text += fourCharCodeToString (code) + ",";
    return text;
}

/** The DI instance whose codes the imports reach. */
struct LegacyChunkInstance : ::testing::Test
{
    // Declaration order matters: the group is created from the environment and the plug-in from
    // both, and members are destroyed in reverse order.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    SorvikSoundStudiosDI plugIn { group->getPlugInType (1), &environment, 2 };

    // Drops codes the instance does not know, which findParameterIndex reports as a negative
    // index. The lambda captures the fixture, so it must not outlive the test.
    KXAAXParameterSetter setter()
    {
        return [this] (uint32_t code, double value)
        {
            const int32_t index = plugIn.findParameterIndex (code);
            if (index >= 0)
                plugIn.setParameterValue (index, value, false);
        };
    }

    // Keyed by code rather than index, so two snapshots can be compared whole and a mismatch can
    // be named.
    std::map<uint32_t, double> values()
    {
        std::map<uint32_t, double> all;
        for (int32_t i = 0; i < plugIn.getNumParameters(); ++i)
            all[plugIn.getParameterId (i)] = plugIn.getParameterValue (i);
        return all;
    }
};
} // namespace

//==============================================================================
TEST (KXAAXLegacyAllChunk, ImportSetsEveryCodeInTheRecordsOrder)
{
    // The 73 codes do not follow the offsets: 'eqme' sits at 112 but is set near the end, and the
    // compressor side-chain at 956 comes before the gate's at 836. 'mbyp' is not among them.
    const auto calls = importCalls (AllRecord().chunk());
    EXPECT_EQ ("ingn,dely,char,phas,gsrt,ngth,ngrl,ngat,cstr,cpre,atom,thrs,attk,rels,rtio,mkup,"
               "flt1,egn1,efr1,ebw1,eqe1,flt2,egn2,efr2,ebw2,eqe2,flt3,egn3,efr3,ebw3,eqe3,"
               "flt4,egn4,efr4,ebw4,eqe4,flt5,egn5,efr5,ebw5,eqe5,flt6,egn6,efr6,ebw6,eqe6,"
               "csft,seqg,seqf,seqb,csio,gsft,geqg,geqf,geqb,gsio,fade,"
               "knee,limt,lisp,anap,etfr,gtfr,ctfr,ggrr,cgrr,eana,gana,cana,eqme,ngio,cpio,limE,",
               codes (calls));
}

TEST (KXAAXLegacyAllChunk, FieldsAreReadBigEndianAtTheirOffsets)
{
    AllRecord record;
    // Stored as 0xFFFFFFF9; an unsigned read would give 4294967289 instead of -7.
    record.putU32 (12, uint32_t (-7));          // 'dely', signed
    // The opposite case: a signed read would give -2147483647 instead of 2147483649.
    record.putU32 (20, 0x80000001u);            // 'phas', unsigned
    record.putF64 (40, 0.25);                   // 'ngrl', as number
    record.putF64 (kCompThreshold, 0.5);        // 'thrs', 20 log10
    record.putF64 (96, 4.0);                    // 'rtio'
    record.putU32 (112, 3);                     // 'eqme'
    // Band n starts at 116 + 120 * (n - 1), so band 3 starts at 356 and its fields here lie at
    // 404, 364 and 372.
    record.putU32 (116 + 120 * 2 + 48, 1);      // band 3 in
    record.putF64 (116 + 120 * 2 + 8, 1000.0);  // band 3 frequency
    record.putF64 (116 + 120 * 2 + 16, 2.0);    // band 3 gain
    record.putF64 (956 + 24, 0.7);              // compressor side-chain bandwidth
    record.putF64 (836 + 8, 120.0);             // gate side-chain frequency
    record.putF64 (1076, 0.1);                  // 'fade'

    const auto calls = importCalls (record.chunk());
    // The decibel rows take log10 in float and then widen, because EXPECT_DOUBLE_EQ allows only a
    // few units in the last place and a log10 in double would miss. 'ingn' comes from the
    // constructor's 1.0; 'anap' and 'cana' are 3 and 7 even in a fresh record.
    const struct { const char* code; double value; } rows[] = {
        { "dely", -7.0 },
        { "phas", 2147483649.0 },
        { "ngrl", 0.25 },
        { "thrs", double (std::log10 (0.5f)) * 20.0 },
        { "rtio", 4.0 },
        { "eqme", 3.0 },
        { "eqe3", 1.0 },
        { "efr3", 1000.0 },
        { "egn3", double (std::log10 (2.0f)) * 20.0 },
        { "seqb", 0.7 },
        { "geqf", 120.0 },
        { "fade", -20.0 },
        { "ingn", 0.0 },
        { "anap", 3.0 },
        { "cana", 7.0 },
    };
    for (const auto& row : rows)
    {
        const double* value = find (calls, row.code);
        // Must be an assertion that stops the test, since the next line dereferences the pointer.
        ASSERT_NE (nullptr, value) << row.code;
        EXPECT_DOUBLE_EQ (row.value, *value) << row.code;
    }
    // A literal checks the conversion independently of the formula used in the rows: 20 *
    // log10(0.5) is about -6.0206.
    EXPECT_NEAR (-6.0206, *find (calls, "thrs"), 1e-4);
}

TEST (KXAAXLegacyAllChunk, VersionOneReplacesTheGateAttack)
{
    // Both chunks carry the same bytes, so only fVersion can account for the difference: version 1
    // gives -1e-06 whatever the field at 48 holds.
    AllRecord record;
    record.putF64 (48, 0.003);
    EXPECT_DOUBLE_EQ (0.003, *find (importCalls (record.chunk (kAAXAllStateRecordSize, 0)), "ngat"));
    EXPECT_DOUBLE_EQ (-1e-06, *find (importCalls (record.chunk (kAAXAllStateRecordSize, 1)), "ngat"));
}

TEST (KXAAXLegacyAllChunk, FilterTypeReadsInEitherByteOrder)
{
    // The stored type word as the bytes of the record, whatever order its writer used.
    const struct { uint8_t bytes[4]; int32_t type; } rows[] = {
        { { 0, 0, 0, 3 }, 3 }, // big-endian
        { { 3, 0, 0, 0 }, 3 }, // little-endian
        { { 0, 0, 0, 5 }, 5 },
        { { 0, 0, 0, 0 }, 0 },
        { { 7, 0, 0, 2 }, 2 },
        { { 0, 0, 0, 9 }, 0 }, // no type in either order: the low byte as stored
    };
    for (const auto& row : rows)
    {
        AllRecord record;
        // Written raw because putU32 would force big-endian order. Offset 116 is the first band's
        // type word. The row 7, 0, 0, 2 would be 0x07000002 as a whole word, yet 2 is expected.
        std::memcpy (record.bytes.data() + 116, row.bytes, 4);
        EXPECT_DOUBLE_EQ (double (row.type), *find (importCalls (record.chunk()), "flt1"))
            << int (row.bytes[0]) << " " << int (row.bytes[3]);
    }
}

TEST (KXAAXLegacyAllChunk, BytesAfterTheRecordAreNotRead)
{
    AllRecord record;
    record.putF64 (kCompThreshold, 0.5);
    auto longer = record;
    // Filled with 0xFF here because chunk() would pad with zeros, which could hide a read past the
    // record.
    longer.bytes.resize (2000, 0xFF);
    EXPECT_EQ (importCalls (record.chunk()), importCalls (longer.chunk (2000)));
}

TEST (KXAAXLegacyAllChunk, ShortRecordIsRefusedWithNothingSet)
{
    AllRecord record;
    // Covers no data, a single field, and the tightest case of one byte missing.
    for (size_t size : { size_t (0), size_t (4), kAAXAllStateRecordSize - 1 })
    {
        AAX_Result result = 0;
        EXPECT_TRUE (importCalls (record.chunk (size), &result).empty()) << size;
        EXPECT_EQ (kAAXLegacyChunkRefused, result) << size;
    }

    // A header that declares more bytes than the chunk holds is as short as its data.
    auto chunk = record.chunk();
    // Shortening fData directly, not through SetData, leaves the declared size at that of a full
    // record.
    chunk.fData.resize (kAAXAllStateRecordSize - 1);
    AAX_Result result = 0;
    EXPECT_TRUE (importCalls (chunk, &result).empty());
    EXPECT_EQ (kAAXLegacyChunkRefused, result);
}

TEST (KXAAXLegacyAllChunk, NonFiniteConversionsAreSkipped)
{
    AllRecord record;
    record.putF64 (kCompThreshold, 0.0);                               // log10 0: -inf
    record.putF64 (104, -2.0);                                         // log10 of a negative gain: NaN
    record.putF64 (40, std::numeric_limits<double>::quiet_NaN());      // a NaN field taken as number
    record.putF64 (80, std::numeric_limits<double>::infinity());
    // Starts as a failure value, so success has to come from the import: skipped fields do not
    // make it fail.
    AAX_Result result = -1;
    const auto calls = importCalls (record.chunk(), &result);
    EXPECT_EQ (AAX_SUCCESS, result);
    for (const char* code : { "thrs", "mkup", "ngrl", "attk" })
        EXPECT_EQ (nullptr, find (calls, code)) << code;
    for (const auto& [code, value] : calls)
        EXPECT_TRUE (std::isfinite (value)) << fourCharCodeToString (code);
    // Exactly the four spoiled fields are missing: 69 of the 73 values remain.
    EXPECT_EQ (importCalls (AllRecord().chunk()).size() - 4, calls.size());
}

//==============================================================================
TEST_F (LegacyChunkInstance, ImportReachesOnlyComp)
{
    AllRecord record;
    record.putF64 (kCompThreshold, 0.5);
    const auto calls = importCalls (record.chunk());

    Calls known;
    for (const auto& call : calls)
        if (plugIn.findParameterIndex (call.first) >= 0)
            known.push_back (call);
    ASSERT_EQ (1u, known.size());
    EXPECT_EQ (KXFourCC ("thrs"), known[0].first);
    EXPECT_NEAR (-6.0206, known[0].second, 1e-4);

    // Through the instance: Comp follows a threshold inside its range, nothing else moves.
    record.putF64 (kCompThreshold, 10.0);
    // The snapshot is taken before the import and changed in one entry only, so a move of any
    // other parameter shows up. A stored 10.0 becomes 20 * log10(10) = 20 dB.
    auto expected = values();
    expected[KXFourCC ("thrs")] = 20.0;
    EXPECT_EQ (AAX_SUCCESS, importAllChunk (record.chunk(), setter()));
    const auto after = values();
    ASSERT_EQ (expected.size(), after.size());
    for (const auto& [code, value] : expected)
        EXPECT_NEAR (value, after.at (code), 1e-5) << fourCharCodeToString (code);
}

TEST_F (LegacyChunkInstance, ShortRecordChangesNothing)
{
    AllRecord record;
    // A threshold that would move Comp to 20 dB if it were applied, so unchanged values prove the
    // refusal came before any set.
    record.putF64 (kCompThreshold, 10.0);
    const auto before = values();
    EXPECT_EQ (kAAXLegacyChunkRefused, importAllChunk (record.chunk (kAAXAllStateRecordSize - 1), setter()));
    EXPECT_EQ (before, values());
}

TEST_F (LegacyChunkInstance, ComparisonReadsTheInstancesValues)
{
    AllRecord record;
    record.putF64 (kCompThreshold, 10.0); // Comp 20 dB
    // Starts at the opposite of the first expected answer, so the comparison has to write it.
    bool equal = true;

    // Fresh instance: Comp is 0, the record says 20.
    EXPECT_EQ (AAX_SUCCESS, compareAllChunk (record.chunk(), &plugIn, equal));
    EXPECT_FALSE (equal);

    // After the import the instance holds what the record carries.
    ASSERT_EQ (AAX_SUCCESS, importAllChunk (record.chunk(), setter()));
    EXPECT_EQ (AAX_SUCCESS, compareAllChunk (record.chunk(), &plugIn, equal));
    EXPECT_TRUE (equal);

    // A bypass flag in the record that the instance does not share is a difference.
    record.putU32 (0, 1);
    EXPECT_EQ (AAX_SUCCESS, compareAllChunk (record.chunk(), &plugIn, equal));
    EXPECT_FALSE (equal);
    // Set by hand because the import never sets 'mbyp', although the comparison reads it from
    // offset 0.
    plugIn.setParameterValue (plugIn.findParameterIndex (KXFourCC ("mbyp")), 1.0, false);
    EXPECT_EQ (AAX_SUCCESS, compareAllChunk (record.chunk(), &plugIn, equal));
    EXPECT_TRUE (equal);

    // One more Comp change makes it differ again.
    plugIn.setParameterValue (plugIn.findParameterIndex (KXFourCC ("thrs")), 25.0, false);
    // 25 against 20 is far outside the tolerance of roughly one percent that parameterMatches
    // allows.
    EXPECT_EQ (AAX_SUCCESS, compareAllChunk (record.chunk(), &plugIn, equal));
    EXPECT_FALSE (equal);
}

TEST_F (LegacyChunkInstance, ComparisonOfAShortRecordIsRefused)
{
    // Starts true: a refusal must also clear the flag, so that a caller looking only at equal does
    // not take the record for a match.
    bool equal = true;
    EXPECT_EQ (kAAXLegacyChunkRefused, compareAllChunk (AllRecord().chunk (100), &plugIn, equal));
    EXPECT_FALSE (equal);
}

TEST (KXAAXLegacyAllChunk, ComparisonOrderAndStopAtFirstMismatch)
{
    AllRecord record;
    std::vector<uint32_t> asked;
    bool equal = false;
    // Returning false tells the comparison that the code is unknown and it moves on. No code can
    // end the walk early, so asked receives the complete order.
    compareAllChunk (record.chunk(), [&] (uint32_t code, double&) { asked.push_back (code); return false; }, equal);
    EXPECT_TRUE (equal); // nothing known, nothing differs

    std::string text;
    for (uint32_t code : asked)
        text += fourCharCodeToString (code) + ",";
    // Differs from the import order: 'mbyp' comes first, and each on/off code such as 'eqe1' or
    // 'ngio' moves up beside its own section.
    EXPECT_EQ ("mbyp,ingn,dely,char,phas,gsrt,ngio,ngth,ngrl,ngat,cstr,cpre,cpio,atom,thrs,attk,rels,rtio,mkup,"
               "flt1,eqe1,egn1,efr1,ebw1,flt2,eqe2,egn2,efr2,ebw2,flt3,eqe3,egn3,efr3,ebw3,"
               "flt4,eqe4,egn4,efr4,ebw4,flt5,eqe5,egn5,efr5,ebw5,flt6,eqe6,egn6,efr6,ebw6,"
               "csft,csio,seqg,seqf,seqb,gsft,gsio,geqg,geqf,geqb,eqme,fade,"
               "knee,limt,limE,lisp,anap,etfr,gtfr,ctfr,ggrr,cgrr,eana,gana,cana,",
               text);

    // Every code answers 0.0: 'mbyp' matches, 'ingn' (0 dB) matches, ... 'anap' (3.0) is the
    // first that differs and ends the walk.
    asked.clear();
    compareAllChunk (record.chunk(), [&] (uint32_t code, double& value) { asked.push_back (code); value = 0.0; return true; }, equal);
    EXPECT_FALSE (equal);
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE (asked.empty());
    EXPECT_EQ (KXFourCC ("anap"), asked.back());
}

TEST (KXAAXLegacyAllChunk, ParameterMatchesRelativeAboveAThousandthElseToFiveDecimals)
{
    // The larger values pass at 0.9 percent (100 and 100.9) and fail at 1.1 percent. The small
    // ones are compared after rounding to five decimals: 0.000504 and 0.0005 both give 0.00050,
    // while 0.00051 does not. Negative rows show that the sign does not upset either rule.
    const struct { double current, expected; bool match; } rows[] = {
        { 100.0, 100.9, true },
        { 100.0, 101.1, false },
        { -100.0, -100.9, true },
        { 0.0, 0.000004, true },
        { 0.0, 0.00001, false },
        { 0.0005, 0.000504, true },
        { 0.0005, 0.00051, false },
        { 0.0, -0.000004, true },
        { 0.002, 0.002019, true },
        { 0.002, 0.0021, false },
    };
    for (const auto& row : rows)
        EXPECT_EQ (row.match, parameterMatches (row.current, row.expected)) << row.current << " " << row.expected;
}

//==============================================================================
namespace
{
// Serialises the parser's entries under the controls chunk id. It uses EXPECT because a fatal
// ASSERT returns without a value and cannot stand in a function that returns one.
AAX_SPlugInChunk controlsChunk (const AAX_CChunkDataParser& parser)
{
    AAX_SPlugInChunk chunk;
    chunk.fChunkID = AAX_ControlsChunkID;
    EXPECT_TRUE (parser.WriteChunk (&chunk));
    return chunk;
}
} // namespace

TEST (KXAAXLegacyControlsChunk, EntriesAreSetInOrderWidenedToDouble)
{
    // One entry of each numeric width. The values are exact in binary, -3.25f included, so the
    // widened doubles can be compared with plain equality.
    AAX_CChunkDataParser parser;
    parser.AddDouble ("thrs", 12.5);
    parser.AddFloat ("driv", -3.25f);
    parser.AddInt32 ("mbyp", 1);
    parser.AddInt16 ("sOSe", 2);

    Calls calls;
    EXPECT_EQ (AAX_SUCCESS, importControlsChunk (controlsChunk (parser), [&] (uint32_t c, double v) { calls.emplace_back (c, v); }));
    const Calls expected { { KXFourCC ("thrs"), 12.5 }, { KXFourCC ("driv"), -3.25 }, { KXFourCC ("mbyp"), 1.0 },
                           { KXFourCC ("sOSe"), 2.0 } };
    EXPECT_EQ (expected, calls);
}

TEST (KXAAXLegacyControlsChunk, EmptyOrMalformedChunkIsRefused)
{
    int calls = 0;
    // Shared by both imports below, so the final check covers the empty and the truncated chunk
    // together.
    const auto count = [&] (uint32_t, double) { ++calls; };

    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, importControlsChunk (controlsChunk (AAX_CChunkDataParser()), count));

    AAX_CChunkDataParser parser;
    parser.AddDouble ("thrs", 12.5);
    auto truncated = controlsChunk (parser);
    // Cuts one byte off an otherwise valid entry; the import must refuse it without setting the
    // value.
    truncated.SetData (truncated.GetData(), truncated.GetDataSize() - 1);
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, importControlsChunk (truncated, count));
    EXPECT_EQ (0, calls);
}

TEST (KXAAXLegacyControlsChunk, NonFiniteValuesAreSkipped)
{
    AAX_CChunkDataParser parser;
    parser.AddDouble ("thrs", std::numeric_limits<double>::quiet_NaN());
    parser.AddFloat ("driv", -std::numeric_limits<float>::infinity());
    // The same code again, now finite: skipping drops the single entry, not the code, so this
    // later value still arrives.
    parser.AddDouble ("thrs", 6.0);
    Calls calls;
    EXPECT_EQ (AAX_SUCCESS, importControlsChunk (controlsChunk (parser), [&] (uint32_t c, double v) { calls.emplace_back (c, v); }));
    EXPECT_EQ ((Calls { { KXFourCC ("thrs"), 6.0 } }), calls);
}

TEST_F (LegacyChunkInstance, ControlsChunkImportSetsTheInstance)
{
    AAX_CChunkDataParser parser;
    parser.AddDouble ("thrs", 12.5);
    parser.AddFloat ("driv", -3.25f);
    parser.AddDouble ("zzzz", 4.0); // unknown to the instance
    // The setter ignores 'zzzz', so an unknown code neither fails the import nor stops the known
    // ones.
    EXPECT_EQ (AAX_SUCCESS, importControlsChunk (controlsChunk (parser), setter()));
    EXPECT_DOUBLE_EQ (12.5, plugIn.getParameterValue (plugIn.findParameterIndex (KXFourCC ("thrs"))));
    EXPECT_DOUBLE_EQ (-3.25, plugIn.getParameterValue (plugIn.findParameterIndex (KXFourCC ("driv"))));
}

// Queries the parser directly, without writing a chunk: an entry added under a four-character name
// is found by the matching numeric code.
TEST (KXAAXLegacyControlsChunk, HasParameterByCode)
{
    AAX_CChunkDataParser parser;
    parser.AddDouble ("thrs", 1.0);
    EXPECT_TRUE (controlsChunkHasParameter (parser, KXFourCC ("thrs")));
    EXPECT_FALSE (controlsChunkHasParameter (parser, KXFourCC ("driv")));
}
