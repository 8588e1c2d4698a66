/*
 * Checks the byte format that generic presets are written to and read from, along with the record,
 * the memory stream and the comparison of two records that go with it. Most tests build an image
 * by hand with StreamBytes, read it through a MemoryStream and compare the resulting record with
 * the expected one; the write tests go the other way and compare exact bytes. Reads mostly start
 * from a record that already holds data, because a refused read must leave it alone and an
 * accepted one merges into it. Tests that expect error lines use a fixture that sends the log to a
 * temporary file.
 */
#include "tests/core/presets/PresetStreamBytes.h"

#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetManager.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using KXTest::StreamBytes;

namespace
{
constexpr uint32_t kDriveCode = KXFourCC ("driv");
constexpr uint32_t kBypassCode = KXFourCC ("mbyp");
constexpr uint32_t kThresholdCode = KXFourCC ("thrs");

// Writes the preset to a growing in-memory stream and returns a copy of the bytes, which outlives
// the stream.
std::vector<uint8_t> writeToMemory (const KXGenericPreset& preset)
{
    // 16 bytes is less than the 49 of an empty record, so each use also makes the stream grow
    // while it is being written.
    MemoryStream stream (16);
    // EXPECT rather than ASSERT: gtest's fatal assertions need a function that returns void.
    EXPECT_TRUE (writeGenericPreset (preset, stream));
    return std::vector<uint8_t> (stream.getData(), stream.getData() + stream.getSize());
}

// Returns the reader's own verdict instead of asserting it, so callers can require success. Bytes
// already in the preset matter, as the read merges into it.
bool readFromMemory (KXGenericPreset& preset, const std::vector<uint8_t>& bytes)
{
    MemoryStream stream (bytes.data(), static_cast<uint32_t> (bytes.size()));
    return readGenericPreset (preset, stream);
}

/** A record with something in every field, to show that a refused read leaves it alone. */
KXGenericPreset makeFilledRecord()
{
    KXGenericPreset preset;
    preset.setName ("Keep");
    preset.mIdentity[0] = 9;
    preset.setIdentity1 (8);
    preset.setIdentity2 (7);
    preset.setIdentity3 (6);
    preset.setValue (kDriveCode, 1.5);
    preset.setUniqueId (0x8000000000000042ull);
    preset.setExtraState ({ { "keep", true } });
    return preset;
}

// Compares field by field, so a failure names the field that differs. The identity arrays are
// copied into vectors because comparing the arrays directly would compare addresses.
void expectSameRecord (const KXGenericPreset& a, const KXGenericPreset& b)
{
    EXPECT_EQ (a.mTag, b.mTag);
    EXPECT_EQ (a.mName, b.mName);
    EXPECT_EQ (std::vector<uint32_t> (a.mIdentity, a.mIdentity + 4), std::vector<uint32_t> (b.mIdentity, b.mIdentity + 4));
    EXPECT_EQ (a.mStoredValueCount, b.mStoredValueCount);
    EXPECT_EQ (a.mValues, b.mValues);
    EXPECT_EQ (a.mUniqueId, b.mUniqueId);
    EXPECT_EQ (a.mExtraState, b.mExtraState);
}

/** Points the log at a file of its own for one test, so error lines can be checked. */
class PresetStreamLog : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The clock's tick count in the name keeps separate tests and runs from reading each
        // other's lines.
        mPath = std::filesystem::temp_directory_path()
              / ("kx-preset-log-" + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()) + ".log");
        KX::resetLogForTesting (mPath.string());
    }

    void TearDown() override
    {
        // The log has to let go of the file before it is removed, since some platforms refuse to
        // delete an open file.
        KX::resetLogForTesting ({});
        std::filesystem::remove (mPath);
    }

    // Returns what has been logged so far. The log is pointed at the same path again, so later
    // lines still go to this test's file.
    std::string logText()
    {
        KX::resetLogForTesting (mPath.string()); // closes (flushes) the file
        std::ifstream file (mPath);
        return std::string (std::istreambuf_iterator<char> (file), std::istreambuf_iterator<char>());
    }

    std::filesystem::path mPath;
};
} // namespace

//==============================================================================
TEST (GenericPreset, NewRecordAndValues)
{
    KXGenericPreset preset;
    EXPECT_EQ (preset.mTag, KXFourCC ("GPre"));
    EXPECT_TRUE (preset.mName.empty());
    EXPECT_EQ (preset.getIdentity3(), 0u);
    EXPECT_EQ (preset.mStoredValueCount, 0u);
    EXPECT_EQ (preset.getUniqueId(), 0u);
    EXPECT_TRUE (preset.getExtraState().is_null());

    // Three calls but two ids: the second value for 'driv' replaces the first, so the stored count
    // below is 2, not 3. The larger id goes in first so that the ascending order checked further
    // down can't come from insertion order.
    preset.setValue (kThresholdCode, 2.0);
    preset.setValue (kDriveCode, 1.0);
    preset.setValue (kDriveCode, 3.0);
    EXPECT_EQ (preset.mStoredValueCount, 2u);
    EXPECT_DOUBLE_EQ (preset.getValue (kDriveCode), 3.0);
    EXPECT_FALSE (preset.hasValue (kBypassCode));
    // Asking for an absent id throws instead of giving a default, so callers must check hasValue
    // first or be ready for the exception.
    EXPECT_THROW (preset.getValue (kBypassCode), std::out_of_range);
    EXPECT_EQ (preset.begin()->first, kDriveCode); // ascending ids

    // Assignment must copy the extra state deeply: a key added to the copy may not show up in the
    // source, whose state stays null.
    KXGenericPreset copy;
    copy = preset;
    copy.getExtraState()["x"] = 1;
    EXPECT_TRUE (preset.getExtraState().is_null());
}

// A new id is the current time in microseconds since the epoch with kUniqueIdMark set on top.
// Clock readings before and after the call bracket it, so the test needs no fixed time.
TEST (GenericPreset, NewUniqueIdsComeFromTheClock)
{
    using namespace std::chrono;
    const auto before = static_cast<uint64_t> (duration_cast<microseconds> (system_clock::now().time_since_epoch()).count());

    KXGenericPreset preset;
    const uint64_t id = preset.assignNewUniqueId();

    const auto after = static_cast<uint64_t> (duration_cast<microseconds> (system_clock::now().time_since_epoch()).count());
    EXPECT_EQ (preset.getUniqueId(), id);
    // The mark is checked on its own, then masked off below so that the rest can be compared with
    // plain clock values.
    EXPECT_EQ (id & KXGenericPreset::kUniqueIdMark, KXGenericPreset::kUniqueIdMark);
    EXPECT_GE (id & ~KXGenericPreset::kUniqueIdMark, before);
    EXPECT_LE (id & ~KXGenericPreset::kUniqueIdMark, after);
}

//==============================================================================
TEST (PresetStream, EmptyRecordIsFortyNineBytes)
{
    // The sum is 8 for magic and version, 16 for identity, 4 + 4 for the two counts, 1 for the
    // null block and 16 for the trailer of tag, block length and unique id: 49 bytes.
    const std::vector<uint8_t> expected = {
        'p', 'b', 'x', 'k', 2, 0, 0, 0,                 // magic, version 2
        0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, // identity
        0, 0, 0, 0,                                     // name length
        0, 0, 0, 0,                                     // value count
        0xC0,                                           // null extra state
        'p', 'g', 's', 'm', 1, 0, 0, 0,                 // tag, block length
        0, 0, 0, 0, 0, 0, 0, 0,                         // unique id
    };

    EXPECT_EQ (writeToMemory (KXGenericPreset()), expected);
}

// Pins the whole layout byte for byte, then reads it back. Integers and doubles are little-endian,
// so the code 'Tfam' appears as "mafT" and -6.25, which is 0xC019000000000000, ends in 0x19, 0xC0.
TEST (PresetStream, FullImageIsExact)
{
    KXGenericPreset preset;
    preset.setName ("Warm");
    preset.mIdentity[0] = 1;
    preset.setIdentity1 (KXFourCC ("Tfam"));
    preset.setIdentity2 (KXFourCC ("Tplg"));
    preset.setIdentity3 (KXGenericPreset::kIdentityMark);
    // Set in descending order of id on purpose: the image must list the pairs ascending, as
    // 'driv', 'mbyp', 'thrs'.
    preset.setValue (kThresholdCode, 3.5);
    preset.setValue (kDriveCode, -6.25);
    preset.setValue (kBypassCode, 1.0);
    preset.setUniqueId (0x8000000000000123ull);
    preset.setExtraState ({ { "a", 1 } });

    const std::vector<uint8_t> expected = {
        'p', 'b', 'x', 'k', 2, 0, 0, 0,
        1, 0, 0, 0, 'm', 'a', 'f', 'T', 'g', 'l', 'p', 'T', '*', '*', '*', '*',
        4, 0, 0, 0, 'W', 'a', 'r', 'm',
        3, 0, 0, 0,
        'v', 'i', 'r', 'd', 0, 0, 0, 0, 0, 0, 0x19, 0xC0, // 'driv' -6.25
        'p', 'y', 'b', 'm', 0, 0, 0, 0, 0, 0, 0xF0, 0x3F, // 'mbyp' 1.0
        's', 'r', 'h', 't', 0, 0, 0, 0, 0, 0, 0x0C, 0x40, // 'thrs' 3.5
        0x81, 0xA1, 'a', 0x01,                            // {"a":1}
        'p', 'g', 's', 'm', 4, 0, 0, 0,
        0x23, 0x01, 0, 0, 0, 0, 0, 0x80,
    };

    // The exact image comes first, because a round trip alone would also pass if writer and reader
    // shared the same mistake.
    const auto image = writeToMemory (preset);
    EXPECT_EQ (image, expected);

    KXGenericPreset read;
    ASSERT_TRUE (readFromMemory (read, image));
    expectSameRecord (read, preset);
}

// Reads one small preset in each stream version and block type, first into a filled record and
// then into a new one. Version 0 ends after the pairs, version 1 adds the unique id, and version 2
// and up add an extra-state block whose tag tells how it is encoded.
TEST (PresetStream, ReadsEveryVersion)
{
    const std::vector<uint8_t> packed = { 0x81, 0xA1, 'k', 0x02 }; // {"k":2}
    const std::string jsonText = "{\"k\":[1,2]}";

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint64_t uniqueId;
        nlohmann::json extraState;
    };

    // What a stream does not carry stays as the caller's record held it.
    const KXGenericPreset filled = makeFilledRecord();
    // These two stand for "not in the stream" in the table below: a case that expects them says
    // the read left the field untouched.
    const uint64_t keptId = filled.getUniqueId();
    const nlohmann::json keptState = filled.getExtraState();

    // The unknown tag is not an error: the block is passed over, the old extra state stays, and
    // the unique id behind it is still read.
    const Case cases[] = {
        { "version 0: pairs only", StreamBytes().header (0).u32 (1).u32 (kDriveCode).f64 (2.0).get(), keptId, keptState },
        { "version 1: unique id", StreamBytes().header (1).u32 (1).u32 (kDriveCode).f64 (2.0).u64 (0x8000000000000007ull).get(), 0x8000000000000007ull, keptState },
        { "version 2: MessagePack", StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).trailer (packed, "pgsm", 5).get(), 5, { { "k", 2 } } },
        { "version 3 reads like 2", StreamBytes().header (3).u32 (1).u32 (kDriveCode).f64 (2.0).trailer (packed, "pgsm", 6).get(), 6, { { "k", 2 } } },
        { "JSON text block", StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).trailer ({ jsonText.begin(), jsonText.end() }, "nosj", 8).get(), 8, { { "k", { 1, 2 } } } },
        { "unknown tag", StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).trailer (packed, "xxxx", 9).get(), 9, keptState },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        KXGenericPreset preset = filled;
        // The record now holds 'driv' 1.5 and 'thrs' 3.0, while the stream carries just 'driv'
        // 2.0. This gives one id to overwrite and one to keep.
        preset.setValue (kThresholdCode, 3.0);
        ASSERT_TRUE (readFromMemory (preset, c.bytes));

        EXPECT_EQ (preset.mName, "Name");
        EXPECT_EQ (std::vector<uint32_t> (preset.mIdentity, preset.mIdentity + 4), (std::vector<uint32_t> { 1, 2, 3, 4 }));
        // Pairs go into the record's map: an id it held takes the value read, the others stay.
        EXPECT_EQ (preset.mValues, (KXGenericPreset::ValueMap { { kDriveCode, 2.0 }, { kThresholdCode, 3.0 } }));
        // The count follows the merged map, not the stream, whose own count is 1.
        EXPECT_EQ (preset.mStoredValueCount, 2u);
        EXPECT_EQ (preset.getUniqueId(), c.uniqueId);
        EXPECT_EQ (preset.getExtraState(), c.extraState);

        // A fresh record reads the stream alone.
        KXGenericPreset fresh;
        ASSERT_TRUE (readFromMemory (fresh, c.bytes));
        EXPECT_EQ (fresh.mValues, (KXGenericPreset::ValueMap { { kDriveCode, 2.0 } }));
        // A new record has nothing to keep, so where the table expects the kept id or state, the
        // defaults of 0 and null are expected instead.
        EXPECT_EQ (fresh.getUniqueId(), c.uniqueId == keptId ? 0u : c.uniqueId);
        EXPECT_EQ (fresh.getExtraState(), c.extraState == keptState ? nlohmann::json() : c.extraState);
    }
}

// A stream may name an id twice. The pairs are stored in order, so 'thrs' goes from 1.0 to 3.0,
// and the count drops from the 3 in the stream to the 2 ids held.
TEST (PresetStream, RepeatedIdsKeepTheLastValue)
{
    const auto bytes = StreamBytes().header (2).u32 (3).u32 (kThresholdCode).f64 (1.0).u32 (kDriveCode).f64 (2.0).u32 (kThresholdCode).f64 (3.0).trailer ({ 0xC0 }, "pgsm", 0).get();

    KXGenericPreset preset;
    ASSERT_TRUE (readFromMemory (preset, bytes));
    EXPECT_EQ (preset.mValues, (KXGenericPreset::ValueMap { { kDriveCode, 2.0 }, { kThresholdCode, 3.0 } }));
    EXPECT_EQ (preset.mStoredValueCount, 2u);

    const auto rewritten = writeToMemory (preset);
    // 48 fixed bytes, 4 for "Name", two pairs of 12 bytes and 1 byte of null state.
    EXPECT_EQ (rewritten.size(), 48u + 4u + 24u + 1u);
    // The value count sits behind 28 bytes of header and the 4 bytes of name, so its low byte is
    // at offset 32.
    EXPECT_EQ (rewritten[32], 2); // the smaller count
}

TEST (PresetStream, NameIsCutAtAZeroByte)
{
    // The explicit length keeps the zero byte and what follows it; without it the string would end
    // at "Ab". The stream still states a length of 5, and all 5 bytes must be consumed for the
    // value count after them to be found.
    const std::string name ("Ab\0cd", 5);
    const auto bytes = StreamBytes().header (2, name).u32 (0).trailer ({ 0xC0 }, "pgsm", 0).get();

    KXGenericPreset preset;
    ASSERT_TRUE (readFromMemory (preset, bytes));
    EXPECT_EQ (preset.mName, "Ab");
}

// The header read fills in name, identity, count and unique id but not the pairs. It leaves the
// stream where the pairs start, although the unique id comes from the far end.
TEST (PresetStream, HeaderReadStopsAtTheFirstPair)
{
    const auto bytes = StreamBytes().header (2, "Abc").u32 (2).u32 (kDriveCode).f64 (2.0).u32 (kBypassCode).f64 (1.0).trailer ({ 0xC0 }, "pgsm", 11).get();
    MemoryStream stream (bytes.data(), static_cast<uint32_t> (bytes.size()));

    KXGenericPreset preset = makeFilledRecord();
    ASSERT_TRUE (readGenericPresetHeader (preset, stream));
    // 28 bytes up to and including the name length, 3 for "Abc" and 4 for the value count put the
    // first pair at offset 35.
    EXPECT_EQ (stream.tell(), 28 + 3 + 4);
    // Here the count is the one from the stream, so it disagrees with the single value in the map
    // until the pairs are read.
    EXPECT_EQ (preset.mStoredValueCount, 2u);
    EXPECT_EQ (preset.mValues, makeFilledRecord().mValues) << "the pairs are left to the value read";
    EXPECT_EQ (preset.getUniqueId(), 11u);
    EXPECT_EQ (preset.mName, "Abc");
}

TEST (PresetStream, ReadsFromTheCurrentPosition)
{
    // A frame in front of the preset stream; the stream runs to the end.
    auto bytes = StreamBytes().u32 (0).u32 (99).header (1).u32 (1).u32 (kDriveCode).f64 (4.0).u64 (3).get();
    MemoryStream stream (bytes.data(), static_cast<uint32_t> (bytes.size()));
    // Skips the two 32-bit words of the frame. Offsets within the preset must count from here and
    // not from the start of the buffer.
    stream.setPosition (8);

    KXGenericPreset preset;
    ASSERT_TRUE (readGenericPreset (preset, stream));
    EXPECT_DOUBLE_EQ (preset.getValue (kDriveCode), 4.0);
    EXPECT_EQ (preset.getUniqueId(), 3u);
}

// Each image breaks one rule of the layout, and both readers must refuse it. A refusal is all or
// nothing: the record keeps its fields and the stream goes back to where the read began.
TEST (PresetStream, DamagedStreamsAreRefusedAndChangeNothing)
{
    const std::vector<uint8_t> nullBlock = { 0xC0 };

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };

    auto truncated = StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).trailer (nullBlock, "pgsm", 0).get();
    // 20 bytes end within the identity, which spans offsets 8 to 23.
    truncated.resize (20);

    // Huge lengths such as 0xFFFFFFFF also catch size sums that wrap around in 32 bits. The
    // off-by-one rows are subtler: with a count of 2, the 17 bytes after the first pair would hold
    // another 12-byte pair, but it would run into the 16-byte trailer. A block length of 2
    // likewise reaches one byte back into the last pair.
    const Case cases[] = {
        { "empty stream", {} },
        { "wrong magic", StreamBytes().text ("kxbp").u32 (2).u32 (0).u32 (0).u32 (0).u32 (0).u32 (0).u32 (0).trailer (nullBlock, "pgsm", 0).get() },
        { "cut inside the header", truncated },
        { "name length past the end", StreamBytes().text ("pbxk").u32 (2).u32 (1).u32 (2).u32 (3).u32 (4).u32 (0xFFFFFFFFu).u32 (0).trailer (nullBlock, "pgsm", 0).get() },
        { "name length one too long", StreamBytes().text ("pbxk").u32 (0).u32 (1).u32 (2).u32 (3).u32 (4).u32 (5).text ("Name").u32 (0).get() },
        { "value count past the end", StreamBytes().header (2).u32 (0xFFFFFFFFu).u32 (kDriveCode).f64 (2.0).trailer (nullBlock, "pgsm", 0).get() },
        { "value count one too many", StreamBytes().header (2).u32 (2).u32 (kDriveCode).f64 (2.0).trailer (nullBlock, "pgsm", 0).get() },
        { "version 0 count too many", StreamBytes().header (0).u32 (2).u32 (kDriveCode).f64 (2.0).get() },
        { "version 1 without room for the id", StreamBytes().header (1).u32 (1).u32 (kDriveCode).f64 (2.0).u32 (0).get() },
        { "block length past the end", StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).bytes (nullBlock).text ("pgsm").u32 (0xFFFFFFF0u).u64 (0).get() },
        { "block overlapping the pairs", StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).bytes (nullBlock).text ("pgsm").u32 (2).u64 (0).get() },
        { "version 2 without a trailer", StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).get() },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        MemoryStream stream (c.bytes.data(), static_cast<uint32_t> (c.bytes.size()));
        KXGenericPreset preset = makeFilledRecord();

        EXPECT_FALSE (readGenericPreset (preset, stream));
        expectSameRecord (preset, makeFilledRecord());
        // The header read below uses the same stream, so it depends on this position being back at
        // 0.
        EXPECT_EQ (stream.tell(), 0);

        EXPECT_FALSE (readGenericPresetHeader (preset, stream));
        expectSameRecord (preset, makeFilledRecord());
    }
}

TEST (PresetStream, WriteReportsFailure)
{
    MemoryStream closed (nullptr, 5); // no bytes behind a non-zero size: never opens
    ASSERT_FALSE (closed.isOpen());
    EXPECT_FALSE (writeGenericPreset (KXGenericPreset(), closed));

    KXGenericPreset preset;
    EXPECT_FALSE (readGenericPreset (preset, closed));
}

// Extra state that can't be decoded doesn't cost the user the preset: the read succeeds, values
// and unique id are taken over, the old extra state stays and one error line is logged.
TEST_F (PresetStreamLog, UndecodableExtraStateIsLoggedAndSkipped)
{
    const std::string comment = "/* c */ {}";

    struct Case
    {
        const char* what;
        std::vector<uint8_t> block;
        const char* tag;
    };

    // The blocks have correct lengths, so the layout checks pass and the fault shows up only in
    // decoding. In the second row 0x01 is already a complete integer, which leaves 0x02 over. The
    // two rows with huge claimed sizes must fail without allocating what they claim.
    const Case cases[] = {
        { "reserved MessagePack byte", { 0xC1 }, "pgsm" },
        { "bytes after the value", { 0x01, 0x02 }, "pgsm" },
        { "empty block", {}, "pgsm" },
        { "string running past the block", { 0xDB, 0xFF, 0xFF, 0xFF, 0xF0, 'a' }, "pgsm" },
        { "array claiming four billion items", { 0xDD, 0xFF, 0xFF, 0xFF, 0xFF, 0x01 }, "pgsm" },
        { "JSON with a comment", { comment.begin(), comment.end() }, "nosj" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto bytes = StreamBytes().header (2).u32 (1).u32 (kDriveCode).f64 (2.0).trailer (c.block, c.tag, 4).get();
        KXGenericPreset preset = makeFilledRecord();

        ASSERT_TRUE (readFromMemory (preset, bytes));
        EXPECT_EQ (preset.getExtraState(), makeFilledRecord().getExtraState()) << "the previous extra state stays";
        EXPECT_DOUBLE_EQ (preset.getValue (kDriveCode), 2.0);
        EXPECT_EQ (preset.getUniqueId(), 4u);
    }

    // The log is read once, after all cases, and the occurrences of the message are counted. One
    // line per case is expected, so both a silent skip and a doubled message fail.
    const std::string log = logText();
    size_t lines = 0;
    for (size_t at = log.find ("Error loading json from Generic Preset ("); at != std::string::npos;
         at = log.find ("Error loading json from Generic Preset (", at + 1))
        ++lines;
    EXPECT_EQ (lines, std::size (cases));
}

TEST_F (PresetStreamLog, DeeplyNestedExtraStateIsSkipped)
{
    // Deep enough that a decoder calling itself once per level could run out of stack, which would
    // end the test program rather than fail an assertion.
    constexpr size_t kDepth = 200000;

    std::vector<uint8_t> packed (kDepth, 0x91); // arrays of one element, nested
    packed.push_back (0xC0);

    std::string text (kDepth, '[');
    text += std::string (kDepth, ']');

    // The same nesting is tried in both encodings, since each tag leads to a different decoder.
    // The read itself succeeds and the new record's state stays null.
    for (const auto& [block, tag] : { std::pair { packed, "pgsm" }, std::pair { std::vector<uint8_t> (text.begin(), text.end()), "nosj" } })
    {
        SCOPED_TRACE (tag);
        const auto bytes = StreamBytes().header (2).u32 (0).trailer (block, tag, 1).get();
        KXGenericPreset preset;
        ASSERT_TRUE (readFromMemory (preset, bytes));
        EXPECT_TRUE (preset.getExtraState().is_null());
    }

    // Nesting that real state uses reads normally.
    nlohmann::json nested = 1;
    // Builds 100 arrays around the number 1. array() is spelled out because a plain braced json
    // value may be taken as a copy instead of a one-element array.
    for (int i = 0; i < 100; ++i)
        nested = nlohmann::json::array ({ nested });

    KXGenericPreset preset;
    preset.setExtraState (nested);
    KXGenericPreset read;
    ASSERT_TRUE (readFromMemory (read, writeToMemory (preset)));
    EXPECT_EQ (read.getExtraState(), nested);
    // Shows that the blocks above were turned down by the depth limit and not by some other
    // decoding error.
    EXPECT_NE (logText().find ("nesting deeper than"), std::string::npos);
}

//==============================================================================
TEST (MemoryStream, GrowsAndBoundsReads)
{
    std::vector<uint8_t> bytes (3000, 7);

    // 1500 bytes don't fit in 1024 but do in twice that, so the capacity doubles to 2048.
    MemoryStream doubled (1024);
    EXPECT_EQ (doubled.write (1500, bytes.data()), 0);
    EXPECT_EQ (doubled.getCapacity(), 2048);
    EXPECT_EQ (doubled.getSize(), 1500u);

    // Doubling to 2048 is not enough for 3000 bytes, so the capacity becomes the needed size plus
    // 128, which is 3128.
    MemoryStream padded (1024);
    EXPECT_EQ (padded.write (3000, bytes.data()), 0);
    EXPECT_EQ (padded.getCapacity(), 3128);

    MemoryStream reader (bytes.data(), 10);
    bytes[0] = 1; // the stream reads its own copy
    uint8_t out[12] = {};
    EXPECT_EQ (reader.read (4, out), 0);
    EXPECT_EQ (out[0], 7);
    EXPECT_EQ (reader.tell(), 4);
    // 6 of the 10 bytes are left. A request for 7 is refused whole rather than cut short, and the
    // request for exactly 6 then succeeds.
    EXPECT_EQ (reader.read (7, out), 1); // past the end: nothing read
    EXPECT_EQ (reader.tell(), 4);
    EXPECT_EQ (reader.read (6, out), 0);

    // Positions outside the data are clamped to its ends, and the return value is the position
    // reached.
    EXPECT_EQ (reader.setPosition (50), 10);
    EXPECT_EQ (reader.setPosition (-3), 0);
    // The size has to be refused before any byte is copied, because the source holds just 3000.
    EXPECT_EQ (reader.write (0xFFFFFFFFu, bytes.data()), 1); // beyond 2 GiB
    EXPECT_EQ (reader.getSize(), 10u);
}

//==============================================================================
TEST (PresetsEqual, ComparesWithTolerance)
{
    // Builds a record from its format version, kept in mIdentity[0], and its values; the other
    // fields stay at their defaults.
    const auto record = [] (uint32_t version, std::initializer_list<std::pair<const uint32_t, double>> values) {
        KXGenericPreset preset;
        preset.mIdentity[0] = version;
        for (const auto& [id, value] : values)
            preset.setValue (id, value);
        return preset;
    };

    const std::set<uint32_t> skipBypass { kBypassCode };
    const double nan = std::numeric_limits<double>::quiet_NaN();

    struct Case
    {
        const char* what;
        KXGenericPreset a, b;
        // Null means no id is skipped, and an empty transform means the values are compared as
        // they are.
        const std::set<uint32_t>* skip;
        KXGenericPresetManager::ValueTransform transform;
        bool equal;
    };

    // At 1000, a difference of 0.009 passes because the tolerance scales with the value. At 0.25
    // the scaled part would be too small, so a fixed tolerance applies: 0.000009 passes and
    // 0.00002 does not. NaN is unequal even to itself. In the last row the transform turns 3.0
    // into 1.0 and leaves 1.0 alone, so the two sides meet.
    const Case cases[] = {
        { "relative tolerance", record (1, { { kDriveCode, 1000.0 } }), record (1, { { kDriveCode, 1000.009 } }), nullptr, {}, true },
        { "absolute tolerance", record (1, { { kDriveCode, 0.25 } }), record (1, { { kDriveCode, 0.25002 } }), nullptr, {}, false },
        { "within absolute tolerance", record (1, { { kDriveCode, 0.25 } }), record (1, { { kDriveCode, 0.250009 } }), nullptr, {}, true },
        { "format versions differ", record (1, { { kDriveCode, 1.0 } }), record (2, { { kDriveCode, 1.0 } }), nullptr, {}, false },
        { "skipped id", record (1, { { kBypassCode, 0.0 } }), record (1, { { kBypassCode, 1.0 } }), &skipBypass, {}, true },
        { "id missing in b", record (1, { { kDriveCode, 1.0 } }), record (1, {}), nullptr, {}, true },
        { "id only in b", record (1, {}), record (1, { { kDriveCode, 1.0 } }), nullptr, {}, true },
        { "NaN", record (1, { { kDriveCode, nan } }), record (1, { { kDriveCode, nan } }), nullptr, {}, false },
        { "transform applied to both", record (1, { { kDriveCode, 1.0 } }), record (1, { { kDriveCode, 3.0 } }), nullptr,
          [] (uint32_t, double v) { return v > 2.0 ? 1.0 : v; }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (KXGenericPresetManager::arePresetsEqual (c.a, c.b, c.skip, c.transform), c.equal);
    }
}
