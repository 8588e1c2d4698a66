/*
 * Turns two older kinds of chunk into parameter values, either handing them to a setter or
 * checking them against a getter. For the 'All ' record, both paths copy the bytes, swap the copy
 * to host order, build a list of code and plain value pairs, then walk that list; the swap must
 * come before the fields are read. The import and compare lists carry the same codes in different
 * orders, except that 'mbyp' is in the compare list alone. A controls chunk skips these steps,
 * since its parser already yields id and value pairs. Nothing is kept between calls.
 */
#include "adapters/aax/KXAAXLegacyChunks.h"

#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"

#include <cmath>
#include <cstring>

namespace
{
// Field offsets of the state record.
constexpr size_t kBypass = 0, kInputGain = 4, kDelay = 12, kCharacter = 16, kPhase = 20, kGateSidechainRate = 24,
                 kGateIn = 28, kGateThreshold = 32, kGateRelease = 40, kGateAttack = 48, kCompStereo = 56,
                 kCompPre = 60, kCompIn = 64, kAutoMode = 68, kCompThreshold = 72, kCompAttack = 80,
                 kCompRelease = 88, kCompRatio = 96, kMakeup = 104, kEqMode = 112, kEqBands = 116,
                 kGateFilter = 836, kCompFilter = 956, kFade = 1076;

// Field offsets of a filter record.
constexpr size_t kFilterType = 0, kFilterFrequency = 8, kFilterGain = 16, kFilterBandwidth = 24, kFilterIn = 48;

// The gate's attack of records written with chunk version 1 is not trusted.
constexpr double kVersionOneGateAttack = -1.0e-06;

// Reverses unconditionally, so it yields host order on a little-endian machine, and a second call
// on the same bytes undoes the first.
void swap32 (uint8_t* p) noexcept
{
    std::swap (p[0], p[3]);
    std::swap (p[1], p[2]);
}

void swap64 (uint8_t* p) noexcept
{
    for (int i = 0; i < 4; ++i)
        std::swap (p[i], p[7 - i]);
}

uint32_t readU32 (const uint8_t* p) noexcept
{
    uint32_t v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

double readF64 (const uint8_t* p) noexcept
{
    // The record packs its fields without padding, so doubles sit at offsets such as 4 and 1076
    // that are not multiples of 8; copying the bytes avoids a misaligned read.
    double v;
    std::memcpy (&v, p, sizeof v);
    return v;
}

double asUnsigned (const uint8_t* record, size_t offset) noexcept { return double (readU32 (record + offset)); }
// The sign matters for words such as the delay: bytes FF FF FF FF read as -1.0 here, but as
// 4294967295.0 through asUnsigned.
double asSigned (const uint8_t* record, size_t offset) noexcept { return double (int32_t (readU32 (record + offset))); }
double asNumber (const uint8_t* record, size_t offset) noexcept { return readF64 (record + offset); }

/** A linear gain in dB, the way the record's values were always converted: log10 in single
    precision, then times 20 in double. 0 and negative gains give non-finite results. */
double asDecibels (const uint8_t* record, size_t offset) noexcept
{
    // 0.5 ends as about -6.02 and 1.0 as 0. A positive gain too small for a float becomes 0 here
    // and so ends as minus infinity, which the import and the comparison drop.
    const float gain = float (readF64 (record + offset));
    return double (std::log10 (gain)) * 20.0;
}

uint32_t bandCode (char a, char b, char c, int band) noexcept
{
    // Packs the first character into the top byte, so 'f', 'l', 't' and band 1 give 0x666C7431,
    // the code 'flt1'. The casts through uint8_t keep a negative char from spreading sign bits
    // over the other bytes.
    return (uint32_t (uint8_t (a)) << 24) | (uint32_t (uint8_t (b)) << 16) | (uint32_t (uint8_t (c)) << 8)
         | uint32_t (uint8_t ('0' + band));
}

struct FilterCodes
{
    uint32_t type, frequency, gain, bandwidth, in;
};

FilterCodes eqBandCodes (int band) noexcept
{
    // The initialisers follow the field order of FilterCodes. All five are plain uint32_t, so
    // exchanging two still compiles and silently sends a value to the wrong parameter.
    return { bandCode ('f', 'l', 't', band), bandCode ('e', 'f', 'r', band), bandCode ('e', 'g', 'n', band),
             bandCode ('e', 'b', 'w', band), bandCode ('e', 'q', 'e', band) };
}

constexpr FilterCodes kGateFilterCodes { KXFourCC ("gsft"), KXFourCC ("geqf"), KXFourCC ("geqg"), KXFourCC ("geqb"), KXFourCC ("gsio") };
constexpr FilterCodes kCompFilterCodes { KXFourCC ("csft"), KXFourCC ("seqf"), KXFourCC ("seqg"), KXFourCC ("seqb"), KXFourCC ("csio") };

struct FixedValue
{
    uint32_t code;
    double value;
};

// Codes the record does not carry, with the values a channel strip of that generation held.
constexpr FixedValue kImportFixedValues[] = {
    { KXFourCC ("knee"), 0.0 }, { KXFourCC ("limt"), 0.0 }, { KXFourCC ("lisp"), 0.0 }, { KXFourCC ("anap"), 3.0 },
    { KXFourCC ("etfr"), 3.0 }, { KXFourCC ("gtfr"), 3.0 }, { KXFourCC ("ctfr"), 3.0 }, { KXFourCC ("ggrr"), 0.0 },
    { KXFourCC ("cgrr"), 0.0 }, { KXFourCC ("eana"), 7.0 }, { KXFourCC ("gana"), 7.0 }, { KXFourCC ("cana"), 7.0 },
};

// Differs from the import table by 'limE' alone, which readAllStateImportValues appends by itself
// at the very end. A fixed value changed in one table has to change in the other, or a freshly
// imported chunk may compare as different.
constexpr FixedValue kCompareFixedValues[] = {
    { KXFourCC ("knee"), 0.0 }, { KXFourCC ("limt"), 0.0 }, { KXFourCC ("limE"), 0.0 }, { KXFourCC ("lisp"), 0.0 },
    { KXFourCC ("anap"), 3.0 }, { KXFourCC ("etfr"), 3.0 }, { KXFourCC ("gtfr"), 3.0 }, { KXFourCC ("ctfr"), 3.0 },
    { KXFourCC ("ggrr"), 0.0 }, { KXFourCC ("cgrr"), 0.0 }, { KXFourCC ("eana"), 7.0 }, { KXFourCC ("gana"), 7.0 },
    { KXFourCC ("cana"), 7.0 },
};

/** A byte copy of the chunk's record, swapped to host order; false when the chunk holds fewer
    bytes than a record. */
bool copyRecord (const AAX_SPlugInChunk& chunk, KXAllStateRecord& record)
{
    if (chunk.GetDataSize() < kAAXAllStateRecordSize)
        return false;
    std::memcpy (record.data(), chunk.GetData(), kAAXAllStateRecordSize);
    // Swapping the copy leaves the chunk's own bytes big-endian, so the same chunk can be imported
    // or compared again.
    swapAllStateRecord (record.data());
    return true;
}

void logShortRecord (const char* what, const AAX_SPlugInChunk& chunk)
{
    logMessage (1, "Error: %s: 'All ' chunk of %zu bytes is shorter than its %zu-byte record; nothing taken\n",
                what, chunk.GetDataSize(), kAAXAllStateRecordSize);
}
} // namespace

//==============================================================================
void swapAllFilterRecord (uint8_t* filter) noexcept
{
    // Offset 0 is the type word (read in either byte order), offset 4 was never swapped.
    for (size_t offset = 8; offset < 48; offset += 8)
        swap64 (filter + offset);
    for (size_t offset = 48; offset < 72; offset += 4)
        swap32 (filter + offset);
    for (size_t offset = 72; offset < kAAXAllFilterRecordSize; offset += 8)
        swap64 (filter + offset);
}

void swapAllStateRecord (uint8_t* record) noexcept
{
    // Each field outside the filter areas belongs in exactly one of these two lists, by its width.
    // One left out would be read in the wrong byte order, and one listed twice would be swapped
    // back.
    for (size_t offset : { kBypass, kDelay, kCharacter, kPhase, kGateSidechainRate, kGateIn, kCompStereo, kCompPre,
                           kCompIn, kAutoMode, kEqMode })
        swap32 (record + offset);
    for (size_t offset : { kInputGain, kGateThreshold, kGateRelease, kGateAttack, kCompThreshold, kCompAttack,
                           kCompRelease, kCompRatio, kMakeup, kFade })
        swap64 (record + offset);
    // The eight filters lie back to back: indexes 0 to 5 are the EQ bands from 116, index 6 lands
    // on 836, the gate filter, and index 7 on 956, the compressor filter.
    for (size_t filter = 0; filter < 8; ++filter)
        swapAllFilterRecord (record + kEqBands + filter * kAAXAllFilterRecordSize);
}

int32_t readAllFilterType (const uint8_t* filter) noexcept
{
    // This word has not been swapped, so on a little-endian machine a big-endian 3 arrives as
    // 0x03000000 (low 0, high 3) and a little-endian 3 as 0x00000003 (low 3, high 0). The first
    // fails the test below and is taken from the high byte; the second is taken from the low byte.
    const uint32_t word = readU32 (filter + kFilterType);
    const uint32_t low = word & 0xFFu;
    const uint32_t high = word >> 24;
    // A word whose only set byte is the high one is a small type stored in the other byte order:
    // its low byte is zero but is not the type.
    if (low <= 5 && (low != 0 || word == 0 || high >= 6))
        return int32_t (low);
    if (high < 6)
        return int32_t (high);
    // Both bytes are above 5 here, so the result can be too: 0x07000009 gives 9.
    return int32_t (low);
}

//==============================================================================
namespace
{
using Values = std::vector<std::pair<uint32_t, double>>;

// Both lists take the attack from here, so the import and the comparison make the same
// substitution for version 1.
double gateAttack (const uint8_t* record, int32_t version) noexcept
{
    return version == 1 ? kVersionOneGateAttack : asNumber (record, kGateAttack);
}

void addFilterImport (Values& values, const uint8_t* filter, const FilterCodes& codes)
{
    values.emplace_back (codes.type, double (readAllFilterType (filter)));
    values.emplace_back (codes.gain, asDecibels (filter, kFilterGain));
    values.emplace_back (codes.frequency, asNumber (filter, kFilterFrequency));
    values.emplace_back (codes.bandwidth, asNumber (filter, kFilterBandwidth));
    values.emplace_back (codes.in, asUnsigned (filter, kFilterIn));
}

// The same five values as addFilterImport, with the switch second: the compare list keeps its
// own order.
void addFilterCompare (Values& values, const uint8_t* filter, const FilterCodes& codes)
{
    values.emplace_back (codes.type, double (readAllFilterType (filter)));
    values.emplace_back (codes.in, asUnsigned (filter, kFilterIn));
    values.emplace_back (codes.gain, asDecibels (filter, kFilterGain));
    values.emplace_back (codes.frequency, asNumber (filter, kFilterFrequency));
    values.emplace_back (codes.bandwidth, asNumber (filter, kFilterBandwidth));
}
} // namespace

std::vector<std::pair<uint32_t, double>> readAllStateImportValues (const uint8_t* record, size_t size, int32_t version)
{
    Values values;
    if (record == nullptr || size < kAAXAllStateRecordSize)
        return values;

    // The order of this list is the order in which importAllChunk calls the setter. 'mbyp' is
    // absent, so an import never sets the stored bypass word.
    values = {
        { KXFourCC ("ingn"), asDecibels (record, kInputGain) },
        { KXFourCC ("dely"), asSigned (record, kDelay) },
        { KXFourCC ("char"), asSigned (record, kCharacter) },
        { KXFourCC ("phas"), asUnsigned (record, kPhase) },
        { KXFourCC ("gsrt"), asUnsigned (record, kGateSidechainRate) },
        { KXFourCC ("ngth"), asDecibels (record, kGateThreshold) },
        { KXFourCC ("ngrl"), asNumber (record, kGateRelease) },
        { KXFourCC ("ngat"), gateAttack (record, version) },
        { KXFourCC ("cstr"), asUnsigned (record, kCompStereo) },
        { KXFourCC ("cpre"), asUnsigned (record, kCompPre) },
        { KXFourCC ("atom"), asUnsigned (record, kAutoMode) },
        { KXFourCC ("thrs"), asDecibels (record, kCompThreshold) },
        { KXFourCC ("attk"), asNumber (record, kCompAttack) },
        { KXFourCC ("rels"), asNumber (record, kCompRelease) },
        { KXFourCC ("rtio"), asNumber (record, kCompRatio) },
        { KXFourCC ("mkup"), asDecibels (record, kMakeup) },
    };
    // Bands count from 1 in the codes but from 0 in the record: band 1 reads at 116, band 6 at 116
    // + 5 * 120 = 716.
    for (int band = 1; band <= 6; ++band)
        addFilterImport (values, record + kEqBands + size_t (band - 1) * kAAXAllFilterRecordSize, eqBandCodes (band));
    addFilterImport (values, record + kCompFilter, kCompFilterCodes);
    addFilterImport (values, record + kGateFilter, kGateFilterCodes);
    values.emplace_back (KXFourCC ("fade"), asDecibels (record, kFade));
    for (const auto& fixed : kImportFixedValues)
        values.emplace_back (fixed.code, fixed.value);
    values.emplace_back (KXFourCC ("eqme"), asUnsigned (record, kEqMode));
    values.emplace_back (KXFourCC ("ngio"), asUnsigned (record, kGateIn));
    values.emplace_back (KXFourCC ("cpio"), asUnsigned (record, kCompIn));
    values.emplace_back (KXFourCC ("limE"), 0.0);
    return values;
}

std::vector<std::pair<uint32_t, double>> readAllStateCompareValues (const uint8_t* record, size_t size, int32_t version)
{
    Values values;
    if (record == nullptr || size < kAAXAllStateRecordSize)
        return values;

    // Order decides only which mismatch stops compareAllChunk first, not its answer.
    values = {
        { KXFourCC ("mbyp"), asUnsigned (record, kBypass) },
        { KXFourCC ("ingn"), asDecibels (record, kInputGain) },
        { KXFourCC ("dely"), asSigned (record, kDelay) },
        { KXFourCC ("char"), asSigned (record, kCharacter) },
        { KXFourCC ("phas"), asUnsigned (record, kPhase) },
        { KXFourCC ("gsrt"), asUnsigned (record, kGateSidechainRate) },
        { KXFourCC ("ngio"), asUnsigned (record, kGateIn) },
        { KXFourCC ("ngth"), asDecibels (record, kGateThreshold) },
        { KXFourCC ("ngrl"), asNumber (record, kGateRelease) },
        { KXFourCC ("ngat"), gateAttack (record, version) },
        { KXFourCC ("cstr"), asUnsigned (record, kCompStereo) },
        { KXFourCC ("cpre"), asUnsigned (record, kCompPre) },
        { KXFourCC ("cpio"), asUnsigned (record, kCompIn) },
        { KXFourCC ("atom"), asUnsigned (record, kAutoMode) },
        { KXFourCC ("thrs"), asDecibels (record, kCompThreshold) },
        { KXFourCC ("attk"), asNumber (record, kCompAttack) },
        { KXFourCC ("rels"), asNumber (record, kCompRelease) },
        { KXFourCC ("rtio"), asNumber (record, kCompRatio) },
        { KXFourCC ("mkup"), asDecibels (record, kMakeup) },
    };
    for (int band = 1; band <= 6; ++band)
        addFilterCompare (values, record + kEqBands + size_t (band - 1) * kAAXAllFilterRecordSize, eqBandCodes (band));
    addFilterCompare (values, record + kCompFilter, kCompFilterCodes);
    addFilterCompare (values, record + kGateFilter, kGateFilterCodes);
    values.emplace_back (KXFourCC ("eqme"), asUnsigned (record, kEqMode));
    values.emplace_back (KXFourCC ("fade"), asDecibels (record, kFade));
    for (const auto& fixed : kCompareFixedValues)
        values.emplace_back (fixed.code, fixed.value);
    return values;
}

//==============================================================================
AAX_Result importAllChunk (const AAX_SPlugInChunk& chunk, const KXAAXParameterSetter& set)
{
    KXAllStateRecord record;
    if (! copyRecord (chunk, record))
    {
        logShortRecord ("importAllChunk", chunk);
        return kAAXLegacyChunkRefused;
    }

    // Non-finite values are dropped one at a time, so a record with a gain of 0 still sets
    // everything else. An empty setter is tested for because calling an empty std::function
    // throws; the answer is then still AAX_SUCCESS.
    for (const auto& [code, value] : readAllStateImportValues (record.data(), record.size(), chunk.fVersion))
        if (std::isfinite (value) && set)
            set (code, value);
    return AAX_SUCCESS;
}

AAX_Result compareAllChunk (const AAX_SPlugInChunk& chunk, const KXAAXParameterGetter& get, bool& equal)
{
    KXAllStateRecord record;
    if (! copyRecord (chunk, record))
    {
        logShortRecord ("compareAllChunk", chunk);
        equal = false;
        return kAAXLegacyChunkRefused;
    }

    // Starts from true, so when every code is skipped, whether non-finite or unknown to get, the
    // chunk counts as equal.
    equal = true;
    for (const auto& [code, expected] : readAllStateCompareValues (record.data(), record.size(), chunk.fVersion))
    {
        double current = 0.0;
        if (! std::isfinite (expected) || ! get || ! get (code, current))
            continue;
        if (! parameterMatches (current, expected))
        {
            equal = false;
            break;
        }
    }
    return AAX_SUCCESS;
}

AAX_Result compareAllChunk (const AAX_SPlugInChunk& chunk, IQRAPlugIn* instance, bool& equal)
{
    return compareAllChunk (chunk,
                            [instance] (uint32_t code, double& value)
                            {
                                // False makes the comparison pass over the code, so with a null
                                // instance a full-length chunk compares as equal.
                                if (instance == nullptr)
                                    return false;
                                const int32_t index = instance->findParameterIndex (code);
                                if (index < 0)
                                    return false;
                                value = instance->getParameterValue (index);
                                return true;
                            },
                            equal);
}

bool parameterMatches (double current, double expected) noexcept
{
    // Keeps the division away from a current value of 0. With current 100, an expected 100.9
    // matches (0.009) and 102 does not (0.02). The difference is relative to current, so
    // exchanging the arguments can change the result near the limit. An infinite or NaN current
    // value never matches a finite expected one.
    if (std::fabs (current) > 0.001)
        return std::fabs ((current - expected) / current) < 0.01;
    // Near 0 both sides snap to steps of 1e-5: current 0 matches an expected 0.000004, and also
    // the -1e-06 put in for version 1, but not 0.000006.
    return std::round (current / 1e-5) * 1e-5 == std::round (expected / 1e-5) * 1e-5;
}

//==============================================================================
AAX_Result importControlsChunk (const AAX_SPlugInChunk& chunk, const KXAAXParameterSetter& set)
{
    AAX_CChunkDataParser parser;
    if (! parser.LoadChunk (&chunk) || parser.GetSize() == 0)
    {
        logMessage (1, "Error: importControlsChunk: 'elck' chunk of %zu bytes holds no readable entries\n",
                    chunk.GetDataSize());
        return kAAXLegacyChunkRefused;
    }

    for (const auto& entry : parser.GetEntries())
        if (std::isfinite (entry.value) && set)
            set (fourCCFromString (entry.id.c_str()), entry.value);
    return AAX_SUCCESS;
}

bool controlsChunkHasParameter (const AAX_CChunkDataParser& parser, uint32_t code)
{
    // Room for four characters and the terminating zero.
    char id[5];
    fourCCToString (code, id);
    return parser.HasIdentifier (id);
}
