/*
 * Tests the VST2 chunk block: its byte layout, its two byte orders, what the parser refuses and
 * how a parsed block reaches a plug-in instance. The layout tests take blocks from the writer or
 * from a twin built by hand, swap or damage them, and parse them back. The instance tests write
 * the state of one instance, parse the block into a KXVST2ChunkData and apply that to a second
 * instance, through the preset stream or the parameter records. Offsets are written out as
 * numbers, so a change of the layout has to be carried through helpers and rows alike.
 */
#include "adapters/common/KXVST2Chunk.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

using namespace KX;

namespace
{
constexpr uint32_t kManufacturer = KXFourCC ("KXQ ");
constexpr uint32_t kType = KXFourCC ("ZKD2");

// Puts the value together byte by byte, so the result does not depend on the byte order of the
// machine. The index is not checked: at + 3 must lie inside the block.
uint32_t readLE32 (const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t (b[at]) | (uint32_t (b[at + 1]) << 8) | (uint32_t (b[at + 2]) << 16) | (uint32_t (b[at + 3]) << 24);
}

// Highest byte first: 5 becomes 00 00 00 05. It overwrites four bytes in place and does not grow
// the block.
void putBE32 (std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t (i)] = uint8_t (v >> (24 - 8 * i));
}

// Lowest byte first, as in the blocks the writer gives: 5 becomes 05 00 00 00. The damage rows use
// it to change one header field.
void putLE32 (std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t (i)] = uint8_t (v >> (8 * i));
}

// The five values are exact in binary, so the tests may compare them with EXPECT_EQ after a round
// trip.
std::vector<KXVST2ChunkRecord> fiveRecords()
{
    return { { KXFourCC ("mbyp"), 0.0 }, { KXFourCC ("driv"), 0.25 }, { KXFourCC ("thrs"), 0.5 },
             { KXFourCC ("abbl"), 0.75 }, { KXFourCC ("osrt"), 1.0 } };
}

// Gives 3, 10, 17 and so on, modulo 256. In the 203 bytes the tests use no value repeats and none
// is zero, so a shifted, swapped or cut stream cannot pass for the right one or for padding.
std::vector<uint8_t> streamBytes (size_t length)
{
    std::vector<uint8_t> bytes (length);
    for (size_t i = 0; i < length; ++i)
        bytes[i] = uint8_t (i * 7 + 3);
    return bytes;
}

/** The block of fiveRecords() with a 203-byte stream, written in big-endian order by hand. */
std::vector<uint8_t> bigEndianTwin (const std::vector<uint8_t>& stream)
{
    // The size is fixed and right for streams of 201 to 204 bytes: 176 bytes before the stream,
    // 204 with padding, 16 after it. Another length or record count needs new numbers here and
    // below.
    std::vector<uint8_t> b (396, 0);
    putBE32 (b, 64, kVST2ChunkMarker);
    putBE32 (b, 68, 1);
    putBE32 (b, 72, kManufacturer);
    putBE32 (b, 76, kType);
    putBE32 (b, 80, 1);
    putBE32 (b, 84, 5);
    const auto records = fiveRecords();
    for (size_t i = 0; i < records.size(); ++i)
    {
        const size_t at = 88 + 16 * i;
        putBE32 (b, at, records[i].mParameterId);
        // The double is swapped as one 8-byte unit, high word first: 0.25 has the bits 3FD00000
        // 00000000, so 3FD00000 lands at offset 8 of its record. Bytes 4 to 7 stay zero.
        uint64_t bits;
        std::memcpy (&bits, &records[i].mValue, 8);
        putBE32 (b, at + 8, uint32_t (bits >> 32));
        putBE32 (b, at + 12, uint32_t (bits));
    }
    putBE32 (b, 168, uint32_t (stream.size()));
    putBE32 (b, 172, kVST2ChunkTrailerTag);
    std::memcpy (b.data() + 176, stream.data(), stream.size());
    return b;
}

std::vector<uint8_t> littleBlock (const std::vector<uint8_t>& stream)
{
    std::vector<uint8_t> block;
    writeVST2Chunk (block, kManufacturer, kType, fiveRecords(), stream.data(), uint32_t (stream.size()));
    return block;
}

// Holds values that the test blocks do not contain, so a parse that fills a field before it
// refuses the block is caught by expectUnchanged.
KXVST2ChunkData sentinel()
{
    KXVST2ChunkData chunk;
    chunk.mTypeCode = 0x1234;
    chunk.mRecords = { { 42, 4.2 } };
    chunk.mPresetStream = { 9, 9 };
    return chunk;
}

void expectUnchanged (const KXVST2ChunkData& chunk)
{
    EXPECT_EQ (chunk.mTypeCode, 0x1234u);
    // Stops this helper before mRecords[0] is read from an empty list.
    ASSERT_EQ (chunk.mRecords.size(), 1u);
    EXPECT_EQ (chunk.mRecords[0].mParameterId, 42u);
    EXPECT_EQ (chunk.mPresetStream, (std::vector<uint8_t> { 9, 9 }));
}
} // namespace

//==============================================================================
TEST (KXVST2ChunkLayout, FiveRecordsAndA203ByteStreamGiveThe396ByteBlock)
{
    const auto stream = streamBytes (203);
    const auto block = littleBlock (stream);

    ASSERT_EQ (block.size(), 396u);
    EXPECT_EQ (getVST2ChunkSize (5, 203), 396u);
    for (size_t i = 0; i < 64; ++i)
        ASSERT_EQ (block[i], 0) << i;
    EXPECT_EQ (std::memcmp (block.data() + 64, "idne", 4), 0);
    EXPECT_EQ (readLE32 (block, 68), 1u);
    EXPECT_EQ (readLE32 (block, 72), kManufacturer);
    EXPECT_EQ (readLE32 (block, 76), kType);
    EXPECT_EQ (readLE32 (block, 80), 1u);
    EXPECT_EQ (readLE32 (block, 84), 5u);
    const auto records = fiveRecords();
    for (size_t i = 0; i < 5; ++i)
    {
        // A record takes 16 bytes: the id, four zero bytes, then the double at offset 8. Record 1
        // thus starts at 104 and its value at 112.
        const size_t at = 88 + 16 * i;
        EXPECT_EQ (readLE32 (block, at), records[i].mParameterId);
        EXPECT_EQ (readLE32 (block, at + 4), 0u);
        double value;
        std::memcpy (&value, block.data() + at + 8, 8);
        EXPECT_EQ (value, records[i].mValue);
    }
    EXPECT_EQ (readLE32 (block, 168), 203u);
    EXPECT_EQ (std::memcmp (block.data() + 172, "spxk", 4), 0);
    EXPECT_EQ (std::memcmp (block.data() + 176, stream.data(), 203), 0); // bytes 176..378
    // The stream ends at 176 + 203 = 379. One byte pads it to a multiple of four, and 16 more zero
    // bytes close the block at 396.
    for (size_t i = 379; i < 396; ++i)
        ASSERT_EQ (block[i], 0) << i;
}

TEST (KXVST2ChunkLayout, SizesRoundTheStreamUpToFourBytes)
{
    // The size is 88 bytes up to the records, 16 for each record, 8 for the trailer's length and
    // tag, the rounded stream and 16 closing bytes. Five records with 5 stream bytes give 88 + 80
    // + 8 + 8 + 16 = 200.
    const struct
    {
        uint32_t records, length;
        size_t size;
    } rows[] = { { 0, 0, 112 }, { 5, 0, 192 }, { 5, 1, 196 }, { 5, 4, 196 }, { 5, 5, 200 }, { 3, 100, 260 } };
    for (const auto& row : rows)
        EXPECT_EQ (getVST2ChunkSize (row.records, row.length), row.size) << row.records << " " << row.length;
}

TEST (KXVST2ChunkLayout, AKeptBufferIsZeroedInFullBeforeEachWrite)
{
    const auto stream = streamBytes (203);
    // The buffer starts at the right size, too long and too short. Any 0xAB left in the leading 64
    // bytes, the gaps in the records or the tail would make the blocks differ, as would a size
    // that did not shrink to 396.
    for (const size_t previous : { size_t (396), size_t (1000), size_t (10) })
    {
        std::vector<uint8_t> block (previous, 0xAB);
        writeVST2Chunk (block, kManufacturer, kType, fiveRecords(), stream.data(), 203);
        EXPECT_EQ (block, littleBlock (stream)) << previous;
    }
}

TEST (KXVST2ChunkLayout, TheBigEndianTwinReadsTheSameValues)
{
    const auto stream = streamBytes (203);
    const auto little = littleBlock (stream);
    const auto big = bigEndianTwin (stream);
    EXPECT_EQ (std::memcmp (big.data() + 64, "endi", 4), 0);
    // One function swaps both ways without being told the direction, so it has to find the records
    // from a count in either order. The stream bytes keep their order; only the fields around them
    // are swapped.
    EXPECT_EQ (swapVST2Chunk (little.data(), little.size()), big);
    EXPECT_EQ (swapVST2Chunk (big.data(), big.size()), little);

    KXVST2ChunkData fromLittle, fromBig;
    ASSERT_TRUE (parseVST2Chunk (little.data(), little.size(), fromLittle));
    ASSERT_TRUE (parseVST2Chunk (big.data(), big.size(), fromBig));
    // Of the fields compared here, this is the one that differs between the two blocks; the loop
    // below expects the same values from both.
    EXPECT_FALSE (fromLittle.mSwapped);
    EXPECT_TRUE (fromBig.mSwapped);
    for (const auto* chunk : { &fromLittle, &fromBig })
    {
        EXPECT_EQ (chunk->mVersion, 1u);
        EXPECT_EQ (chunk->mManufacturerCode, kManufacturer);
        EXPECT_EQ (chunk->mTypeCode, kType);
        EXPECT_EQ (chunk->mTrailerFlag, 1u);
        ASSERT_EQ (chunk->mRecords.size(), 5u);
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ (chunk->mRecords[i].mParameterId, fiveRecords()[i].mParameterId);
            EXPECT_EQ (chunk->mRecords[i].mValue, fiveRecords()[i].mValue);
        }
        EXPECT_EQ (chunk->mPresetStream, stream);
    }
}

TEST (KXVST2ChunkLayout, DamagedBlocksAreRefusedAndChangeNothing)
{
    const auto stream = streamBytes (203);
    // The sizes sit at the edge: 167 bytes are one short of five records, and 378 are one short of
    // the stream's end. A count of 20 needs 88 + 320 = 408 of 396 bytes. The huge values guard
    // against 32-bit wrap: 16 * 0xFFFFFFFF + 88 would wrap to 72, and 176 + 0xFFFFFFF0 to 160,
    // both of which would seem to fit.
    const struct
    {
        const char* what;
        void (*damage) (std::vector<uint8_t>&, bool big);
    } rows[] = {
        { "unknown marker", [] (std::vector<uint8_t>& b, bool) { std::memcpy (b.data() + 64, "abcd", 4); } },
        { "zero marker", [] (std::vector<uint8_t>& b, bool) { std::memset (b.data() + 64, 0, 4); } },
        { "short header", [] (std::vector<uint8_t>& b, bool) { b.resize (87); } },
        { "no header", [] (std::vector<uint8_t>& b, bool) { b.resize (64); } },
        { "records cut", [] (std::vector<uint8_t>& b, bool) { b.resize (88 + 16 * 5 - 1); } },
        { "count past the end", [] (std::vector<uint8_t>& b, bool big) { (big ? putBE32 : putLE32) (b, 84, 6 + 14); } },
        { "huge count", [] (std::vector<uint8_t>& b, bool big) { (big ? putBE32 : putLE32) (b, 84, 0xFFFFFFFF); } },
        { "trailer claims more than present", [] (std::vector<uint8_t>& b, bool) { b.resize (176 + 202); } },
        { "trailer length huge", [] (std::vector<uint8_t>& b, bool big) { (big ? putBE32 : putLE32) (b, 168, 0xFFFFFFF0); } },
    };
    for (const bool big : { false, true })
    {
        for (const auto& row : rows)
        {
            auto block = big ? bigEndianTwin (stream) : littleBlock (stream);
            row.damage (block, big);
            KXVST2ChunkData chunk = sentinel();
            EXPECT_FALSE (parseVST2Chunk (block.data(), block.size(), chunk)) << row.what << (big ? " (big-endian)" : "");
            expectUnchanged (chunk);
        }
    }
    // A null pointer is refused even when the size given with it would be right.
    KXVST2ChunkData chunk = sentinel();
    EXPECT_FALSE (parseVST2Chunk (nullptr, 396, chunk));
    expectUnchanged (chunk);
}

TEST (KXVST2ChunkLayout, TheTrailerIsUsedOnlyWhenFlagTagAndLengthSaySo)
{
    const auto stream = streamBytes (203);
    // These blocks still parse, with all five records, and only the stream is left out. In the
    // last row the length field claims 203 bytes in a block cut to 200, which is accepted because
    // flag 0 keeps the trailer from being looked at; with flag 1 a cut stream makes the whole
    // block fail, as the test above shows.
    const struct
    {
        const char* what;
        void (*change) (std::vector<uint8_t>&);
        bool usesTrailer;
    } rows[] = {
        { "as written", [] (std::vector<uint8_t>&) {}, true },
        { "flag 0", [] (std::vector<uint8_t>& b) { putLE32 (b, 80, 0); }, false },
        { "other tag", [] (std::vector<uint8_t>& b) { std::memcpy (b.data() + 172, "spxx", 4); }, false },
        { "length 0", [] (std::vector<uint8_t>& b) { putLE32 (b, 168, 0); }, false },
        { "ends after the records", [] (std::vector<uint8_t>& b) { b.resize (168); }, false },
        { "flag 0 and a trailer past the end", [] (std::vector<uint8_t>& b) { putLE32 (b, 80, 0); b.resize (200); }, false },
    };
    for (const auto& row : rows)
    {
        auto block = littleBlock (stream);
        row.change (block);
        KXVST2ChunkData chunk;
        ASSERT_TRUE (parseVST2Chunk (block.data(), block.size(), chunk)) << row.what;
        EXPECT_EQ (chunk.mRecords.size(), 5u) << row.what;
        EXPECT_EQ (chunk.mPresetStream.empty(), ! row.usesTrailer) << row.what;
    }
}

//==============================================================================
namespace
{
/** Two stereo instances of the product: one to write chunks from, one to read them into. */
struct KXVST2ChunkInstanceTest : ::testing::Test
{
    // Declared before the group, which is built with its address, so it is destroyed after the
    // group.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    IQRAPlugIn* source = nullptr;
    IQRAPlugIn* target = nullptr;

    void SetUp() override
    {
        source = group->getPlugInType (1)->createPlugInInstance();
        target = group->getPlugInType (1)->createPlugInInstance();
        ASSERT_NE (source, nullptr);
        ASSERT_NE (target, nullptr);
    }

    // Runs even when an ASSERT in SetUp failed, hence the null checks. The instances are released
    // here, while the group that made them still exists.
    void TearDown() override
    {
        if (source != nullptr)
            source->release();
        if (target != nullptr)
            target->release();
    }

    static double drive (IQRAPlugIn* p) { return p->getParameterValue (kSorvikSoundStudiosDIDrive); }
    static double comp (IQRAPlugIn* p) { return p->getParameterValue (kSorvikSoundStudiosDIComp); }

    size_t write (std::vector<uint8_t>& block, IQRAPlugIn* plugIn)
    {
        // The count comes from source even when plugIn is null, so a block written without an
        // instance still has five records. The callback supplies normalised values, which is what
        // the records store.
        const auto n = uint32_t (source->getNumParameters());
        return writeVST2Chunk (block, plugIn, kManufacturer, kType, n, [plugIn] (int32_t i) {
            return plugIn != nullptr ? plugIn->parameterValueToNormalized (i, plugIn->getParameterValue (i)) : 0.0;
        });
    }
};
} // namespace

TEST_F (KXVST2ChunkInstanceTest, TheBlockCarriesTheCurrentPresetOnce)
{
    source->setParameterValue (kSorvikSoundStudiosDIDrive, 12.0, false);
    std::vector<uint8_t> block;
    const size_t size = write (block, source);

    // The expected stream is built apart from the chunk writer, so the comparison shows that the
    // trailer holds exactly the instance's current preset.
    KXGenericPreset preset;
    source->getCurrentPreset (preset, true);
    MemoryStream expected (128);
    ASSERT_TRUE (writeGenericPreset (preset, expected));

    const auto n = uint32_t (source->getNumParameters());
    EXPECT_EQ (n, 5u);
    EXPECT_EQ (size, getVST2ChunkSize (n, expected.getSize()));
    EXPECT_EQ (block.size(), size);
    // The trailer follows the last record: with five records its length is at 168 and its stream
    // at 176.
    EXPECT_EQ (readLE32 (block, 88 + 16 * n), expected.getSize());
    EXPECT_EQ (std::memcmp (block.data() + 96 + 16 * n, expected.getData(), expected.getSize()), 0);
    // Records stand in parameter order, so the parameter's index is also its record's index.
    EXPECT_EQ (readLE32 (block, 88 + 16 * kSorvikSoundStudiosDIDrive), kSorvikSoundStudiosDIDriveId);
    double stored;
    std::memcpy (&stored, block.data() + 96 + 16 * kSorvikSoundStudiosDIDrive, 8);
    EXPECT_DOUBLE_EQ (stored, 0.75); // +12 dB of -24..24
}

TEST_F (KXVST2ChunkInstanceTest, WithoutAnInstanceTheRecordsHaveNoIdsAndNoStream)
{
    std::vector<uint8_t> block;
    EXPECT_EQ (write (block, nullptr), 112u + 16u * 5u);
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ (readLE32 (block, 88 + 16 * i), 0xFFFFFFFFu);
    EXPECT_EQ (readLE32 (block, 168), 0u);
    EXPECT_EQ (std::memcmp (block.data() + 172, "spxk", 4), 0);

    KXVST2ChunkData chunk;
    ASSERT_TRUE (parseVST2Chunk (block.data(), block.size(), chunk));
    // With an empty stream and no record id that the target knows, there is nothing to apply, and
    // the result says so instead of reporting a success.
    EXPECT_EQ (applyVST2Chunk (chunk, *target, true), KXVST2ChunkSource::kNothing);
}

TEST_F (KXVST2ChunkInstanceTest, ThePresetTrailerIsPreferredAndTheRecordsAreTheFallback)
{
    source->setParameterValue (kSorvikSoundStudiosDIDrive, 12.0, false);
    source->setParameterValue (kSorvikSoundStudiosDIComp, 20.0, false);
    std::vector<uint8_t> block;
    write (block, source);

    // Each row leaves a block that parses, so the choice of source is made on applying. A stream
    // with broken first bytes passes the parser, which checks only its tag and length, and is
    // given up when it is read as a preset.
    const struct
    {
        const char* what;
        void (*change) (std::vector<uint8_t>&);
        KXVST2ChunkSource expected;
    } rows[] = {
        { "trailer", [] (std::vector<uint8_t>&) {}, KXVST2ChunkSource::kPreset },
        { "trailer flag 0", [] (std::vector<uint8_t>& b) { putLE32 (b, 80, 0); }, KXVST2ChunkSource::kRecords },
        { "stream that does not read", [] (std::vector<uint8_t>& b) { std::memcpy (b.data() + 176, "xxxx", 4); },
          KXVST2ChunkSource::kRecords },
        { "big-endian twin without trailer",
          [] (std::vector<uint8_t>& b) {
              putLE32 (b, 80, 0);
              b = swapVST2Chunk (b.data(), b.size());
          },
          KXVST2ChunkSource::kRecords },
    };
    for (const auto& row : rows)
    {
        // Sets the target to values other than the saved ones before each row, so that 12 and 20
        // cannot be left over from the row before.
        target->setParameterValue (kSorvikSoundStudiosDIDrive, -3.0, false);
        target->setParameterValue (kSorvikSoundStudiosDIComp, 5.0, false);
        auto copy = block;
        row.change (copy);
        KXVST2ChunkData chunk;
        ASSERT_TRUE (parseVST2Chunk (copy.data(), copy.size(), chunk)) << row.what;
        EXPECT_EQ (applyVST2Chunk (chunk, *target, true), row.expected) << row.what;
        EXPECT_NEAR (drive (target), 12.0, 1e-6) << row.what;
        EXPECT_NEAR (comp (target), 20.0, 1e-6) << row.what;
    }
}

TEST_F (KXVST2ChunkInstanceTest, RecordsReachTheSinkAsPlainValuesAndBadValuesChangeNothing)
{
    source->setParameterValue (kSorvikSoundStudiosDIDrive, -6.0, false);
    std::vector<uint8_t> block;
    write (block, source);
    // Clears the trailer flag; otherwise the preset stream would be applied and the records would
    // not be used.
    putLE32 (block, 80, 0);

    KXVST2ChunkData chunk;
    ASSERT_TRUE (parseVST2Chunk (block.data(), block.size(), chunk));
    chunk.mRecords.push_back ({ KXFourCC ("none"), 0.5 }); // unknown ids are skipped
    std::vector<std::pair<uint32_t, double>> seen;
    EXPECT_EQ (applyVST2Chunk (chunk, *target, true,
                               [&] (int32_t index, uint32_t id, double plain) {
                                   EXPECT_EQ (target->getParameterId (index), id);
                                   seen.emplace_back (id, plain);
                               }),
               KXVST2ChunkSource::kRecords);
    // Six records went in and five came out, as the unknown id does not reach the sink. Drive is
    // stored as (-6 + 24) / 48 = 0.375 and arrives as -6 again.
    ASSERT_EQ (seen.size(), 5u);
    EXPECT_EQ (seen[1].first, kSorvikSoundStudiosDIDriveId);
    EXPECT_NEAR (seen[1].second, -6.0, 1e-9);
    EXPECT_NEAR (drive (target), 0.0, 1e-9); // the sink took the values instead

    for (const double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        auto broken = chunk;
        // Record 1 still holds Drive at 0.375 and stands before the bad value in record 2. Drive
        // staying at 0 instead of going to -6 shows that one bad value keeps the earlier records
        // from being applied too.
        broken.mRecords[0].mValue = 0.25;
        broken.mRecords[2].mValue = bad;
        EXPECT_EQ (applyVST2Chunk (broken, *target, true), KXVST2ChunkSource::kNothing);
        EXPECT_NEAR (drive (target), 0.0, 1e-9);
        EXPECT_NEAR (comp (target), 0.0, 1e-9);
    }
}
