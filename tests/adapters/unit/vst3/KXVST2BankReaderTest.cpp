/*
 * Builds VST 2 bank files in memory, serves them through a Steinberg memory stream and checks what
 * the bank reading functions make of them. BankWriter appends the fields, chunkBank and
 * regularBank use it to lay out the two kinds of bank, and HostStream hands the bytes over with
 * the cursor at the start. Several damaged cases patch bytes at fixed offsets in those layouts, so
 * adding or removing a field in a builder means moving these offsets too. The tests share no state
 * beyond constants.
 */
#include "adapters/vst3/KXVST2BankReader.h"

#include "public.sdk/source/common/memorystream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace KX;

namespace
{
/** A VST 2 preset file in the making: big-endian words and raw bytes. */
struct BankWriter
{
    std::vector<uint8_t> bytes;

    BankWriter& u32 (uint32_t v)
    {
        // The highest byte goes first whatever the machine's own byte order: 0x12345678 is shifted
        // by 24, 16, 8 and 0 and gives 12 34 56 78.
        for (int i = 0; i < 4; ++i)
            bytes.push_back (uint8_t (v >> (24 - 8 * i)));
        return *this;
    }
    // Exactly four characters go in, without the terminator, so text must have at least four.
    BankWriter& tag (const char* text) { return raw (text, 4); }
    BankWriter& f32 (float v)
    {
        uint32_t bits;
        // The float's bit pattern is kept, not its rounded value: 0.25f becomes 0x3E800000 and is
        // stored as 3E 80 00 00.
        std::memcpy (&bits, &v, 4);
        return u32 (bits);
    }
    // data must not point into bytes itself, since the insert may move that storage.
    BankWriter& raw (const void* data, size_t size)
    {
        const auto* p = static_cast<const uint8_t*> (data);
        bytes.insert (bytes.end(), p, p + size);
        return *this;
    }
    BankWriter& zeros (size_t count)
    {
        bytes.insert (bytes.end(), count, 0);
        return *this;
    }
    BankWriter& name (const char* text)
    {
        char field[28] = {};
        // Shorter names are padded with zeros to 28 bytes. A name of exactly 28 characters fills
        // the field and leaves no terminator, which the second program of regularBank relies on.
        std::strncpy (field, text, sizeof (field));
        return raw (field, sizeof (field));
    }
};

constexpr uint32_t kPluginId = 0x5A4B4432; // 'ZKD2'

// A bank whose whole state is one opaque chunk. Without the wrapper the chunk size sits at offset
// 156 (28 header bytes and 128 more), or at offset 28 for version 0.
BankWriter chunkBank (const std::vector<uint8_t>& chunk, bool wrapped, uint32_t version = 2)
{
    BankWriter w;
    // The wrapper puts 16 bytes in front of the bank; its last word is the bypass flag, set here.
    if (wrapped)
        w.tag ("VstW").u32 (8).u32 (1).u32 (1);
    w.tag ("CcnK").u32 (uint32_t (48 + 128 + chunk.size())).tag ("FBCh").u32 (version).u32 (kPluginId).u32 (7).u32 (1);
    // Version 0 has no current program and no reserved bytes, so the chunk size follows the header
    // directly.
    if (version >= 1)
        w.u32 (0).zeros (124);
    w.u32 (uint32_t (chunk.size())).raw (chunk.data(), chunk.size());
    return w;
}

// A bank that stores its programs one after another. The bank header takes 28 + 128 bytes, so the
// first program starts at 156; with its 28-byte header, 28-byte name and two floats it ends at
// 220, where the second one starts. The size words stay 0, and the reader is expected to accept
// that.
BankWriter regularBank()
{
    BankWriter w;
    w.tag ("CcnK").u32 (0).tag ("FxBk").u32 (2).u32 (kPluginId).u32 (3).u32 (2).u32 (1).zeros (124);
    w.tag ("CcnK").u32 (0).tag ("FxCk").u32 (1).u32 (kPluginId).u32 (3).u32 (2).name ("First").f32 (0.25f).f32 (0.75f);
    // This program holds a chunk instead of parameter values, so both kinds occur in one bank.
    w.tag ("CcnK").u32 (0).tag ("FPCh").u32 (1).u32 (kPluginId).u32 (3).u32 (0).name ("A name of 28 characters!!!!!");
    w.u32 (3).raw ("abc", 3);
    return w;
}

/** A host stream over a copy of the bytes. */
struct HostStream
{
    explicit HostStream (const std::vector<uint8_t>& bytes)
    {
        stream.write (const_cast<uint8_t*> (bytes.data()), Steinberg::int32 (bytes.size()), nullptr);
        // Writing leaves the cursor behind the last byte; without the seek a reader would find
        // nothing.
        stream.seek (0, Steinberg::IBStream::kIBSeekSet, nullptr);
    }
    Steinberg::MemoryStream stream;
};

std::vector<uint8_t> ourChunk (uint32_t numRecords)
{
    std::vector<KXVST2ChunkRecord> records;
    // Record i gets the value i / 8, which a double holds exactly, so the tests can compare with
    // EXPECT_EQ.
    for (uint32_t i = 0; i < numRecords; ++i)
        records.push_back ({ 0x61000000u + i, 0.125 * i });
    std::vector<uint8_t> block;
    writeVST2Chunk (block, 0x4B585120, kPluginId, records, nullptr, 0);
    return block;
}
} // namespace

TEST (KXVST2BankReader, BigEndianWordsAreReadWhenAllFourBytesArrive)
{
    HostStream host ({ 0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC });
    uint32_t value = 0;
    auto result = readBigEndianU32 (&host.stream, value);
    EXPECT_EQ (result.mStatus, Steinberg::kResultOk);
    EXPECT_EQ (result.mBytesRead, 4);
    EXPECT_EQ (value, 0x12345678u);

    // Two of the six bytes are left. A short read reports them but must leave the caller's value
    // alone, hence the 7 set beforehand.
    value = 7;
    result = readBigEndianU32 (&host.stream, value);
    EXPECT_EQ (result.mBytesRead, 2);
    EXPECT_EQ (value, 7u);
}

TEST (KXVST2BankReader, AWrappedChunkBankGivesItsChunkAndBypass)
{
    const auto chunk = ourChunk (2);
    HostStream host (chunkBank (chunk, true).bytes);
    // With the check off, the expected id of 0 is not compared, yet the id found is still
    // reported.
    const auto bank = readVST2BankChunk (&host.stream, 0, false);
    ASSERT_TRUE (bank.mOk);
    EXPECT_TRUE (bank.mBypassed);
    EXPECT_EQ (bank.mPluginId, kPluginId);
    EXPECT_EQ (bank.mPluginVersion, 7u);
    EXPECT_EQ (bank.mChunk, chunk);
    EXPECT_TRUE (bank.mPrograms.empty());

    HostStream unwrapped (chunkBank (chunk, false, 0).bytes);
    const auto plain = readVST2BankChunk (&unwrapped.stream, kPluginId, true);
    ASSERT_TRUE (plain.mOk);
    EXPECT_FALSE (plain.mBypassed);
    EXPECT_EQ (plain.mChunk, chunk);
}

TEST (KXVST2BankReader, ARegularBankGivesItsPrograms)
{
    HostStream host (regularBank().bytes);
    const auto bank = readVST2BankChunk (&host.stream, kPluginId, true);
    ASSERT_TRUE (bank.mOk);
    EXPECT_EQ (bank.mCurrentProgram, 1u);
    EXPECT_TRUE (bank.mChunk.empty());
    ASSERT_EQ (bank.mPrograms.size(), 2u);
    EXPECT_EQ (bank.mPrograms[0].mName, "First");
    EXPECT_EQ (bank.mPrograms[0].mParameterValues, (std::vector<float> { 0.25f, 0.75f }));
    EXPECT_EQ (bank.mPrograms[0].mPluginVersion, 3u);
    EXPECT_EQ (bank.mPrograms[1].mName, "A name of 28 characters!!!!!");
    EXPECT_EQ (bank.mPrograms[1].mChunk, (std::vector<uint8_t> { 'a', 'b', 'c' }));
}

TEST (KXVST2BankReader, DamagedBanksFailWithNothingKept)
{
    const auto chunk = ourChunk (2);
    // Offsets in regularBank: byte 27 is the low byte of the program count (2 becomes 3), 156 + 16
    // starts the first program's id, and 156 + 24 to 156 + 27 hold its parameter count. The fourth
    // byte from the end is the low byte of the last chunk's size, so 9 is claimed where 3 bytes
    // follow.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        uint32_t expectedId;
        bool check;
    } rows[] = {
        { "empty", {}, 0, false },
        { "foreign bytes", { 0, 0, 0, 0, 0, 0, 0, 8, 'p', 'b', 'x', 'k' }, 0, false },
        { "wrapper only", BankWriter().tag ("VstW").u32 (8).u32 (1).bytes, 0, false },
        { "unknown bank kind", BankWriter().tag ("CcnK").u32 (0).tag ("FxXX").u32 (1).u32 (1).u32 (1).u32 (1).zeros (128).bytes, 0, false },
        { "no programs", BankWriter().tag ("CcnK").u32 (0).tag ("FBCh").u32 (1).u32 (1).u32 (1).u32 (0).zeros (128).u32 (1).zeros (1).bytes, 0, false },
        { "reserved bytes cut", [&] { auto b = chunkBank (chunk, false).bytes; b.resize (28 + 100); return b; }(), 0, false },
        { "chunk size 0", BankWriter().tag ("CcnK").u32 (0).tag ("FBCh").u32 (1).u32 (1).u32 (1).u32 (1).zeros (128).u32 (0).bytes, 0, false },
        { "chunk size above 2 GiB", BankWriter().tag ("CcnK").u32 (0).tag ("FBCh").u32 (1).u32 (1).u32 (1).u32 (1).zeros (128).u32 (0x80000000).zeros (16).bytes, 0, false },
        { "chunk claims 2 GiB, holds 16 bytes", BankWriter().tag ("CcnK").u32 (0).tag ("FBCh").u32 (1).u32 (1).u32 (1).u32 (1).zeros (128).u32 (0x7FFFFFFF).zeros (16).bytes, 0, false },
        { "chunk cut by one byte", [&] { auto b = chunkBank (chunk, true).bytes; b.pop_back(); return b; }(), 0, false },
        { "program count past the programs", [] { auto b = regularBank().bytes; b[27] = 3; return b; }(), 0, false },
        { "negative parameter count", [] { auto b = regularBank().bytes; std::memset (b.data() + 156 + 24, 0xFF, 4); return b; }(), 0, false },
        { "parameter count past the values", [] { auto b = regularBank().bytes; b[156 + 27] = 200; return b; }(), 0, false },
        { "huge parameter count", [] { auto b = regularBank().bytes; b[156 + 24] = 0x7F; return b; }(), 0, false },
        { "program chunk claims more", [] { auto b = regularBank().bytes; b[b.size() - 4] = 9; return b; }(), 0, false },
        { "bank of another plug-in", chunkBank (chunk, true).bytes, kPluginId + 1, true },
        { "program of another plug-in", [] { auto b = regularBank().bytes; b[156 + 16] = 0; return b; }(), kPluginId, true },
    };
    for (const auto& row : rows)
    {
        HostStream host (row.bytes);
        const auto bank = readVST2BankChunk (&host.stream, row.expectedId, row.check);
        EXPECT_FALSE (bank.mOk) << row.what;
        EXPECT_TRUE (bank.mChunk.empty()) << row.what;
        EXPECT_TRUE (bank.mPrograms.empty()) << row.what;
        // Some rows fail only after a good header was read, so these checks prove that the id and
        // the bypass flag are dropped again too.
        EXPECT_EQ (bank.mPluginId, 0u) << row.what;
        EXPECT_FALSE (bank.mBypassed) << row.what;
    }
    EXPECT_FALSE (readVST2BankChunk (nullptr, 0, false).mOk);
}

TEST (KXVST2BankReader, OurChunkIsFoundInAChunkBankAndTheStreamGoesBack)
{
    // The shortened chunk is cut before chunkBank wraps it, so the bank's size word matches and
    // only the chunk's own contents can give it away.
    const struct
    {
        const char* what;
        std::vector<uint8_t> bytes;
        bool found;
    } rows[] = {
        { "wrapped chunk bank", chunkBank (ourChunk (2), true).bytes, true },
        { "chunk bank", chunkBank (ourChunk (2), false).bytes, true },
        { "big-endian chunk", [] { auto c = ourChunk (2); return chunkBank (swapVST2Chunk (c.data(), c.size()), true).bytes; }(), true },
        { "regular bank", regularBank().bytes, false },
        { "foreign chunk", chunkBank (std::vector<uint8_t> (200, 1), true).bytes, false },
        { "chunk shorter than its records", [] { auto c = ourChunk (2); c.resize (88 + 16); return chunkBank (c, true).bytes; }(), false },
        { "a VST3 frame", { 0, 0, 0, 0, 8, 0, 0, 0, 'p', 'b', 'x', 'k' }, false },
    };
    for (const auto& row : rows)
    {
        auto bytes = row.bytes;
        bytes.insert (bytes.begin(), 5, 0xEE); // the state starts inside the host's stream
        HostStream host (bytes);
        host.stream.seek (5, Steinberg::IBStream::kIBSeekSet, nullptr);
        KXVST2ChunkData chunk;
        EXPECT_EQ (readVST2CompatibleChunk (&host.stream, chunk), row.found) << row.what;
        Steinberg::int64 position = -1;
        host.stream.tell (&position);
        // The cursor must be back at 5, not at 0, whether a chunk was found or not, so the caller
        // can read the same state another way.
        EXPECT_EQ (position, 5) << row.what;
        if (row.found)
        {
            // Stops before record 1 is indexed when there are fewer. The byte-swapped row must
            // give the same ids and values as the others.
            ASSERT_EQ (chunk.mRecords.size(), 2u) << row.what;
            EXPECT_EQ (chunk.mRecords[1].mParameterId, 0x61000001u);
            EXPECT_EQ (chunk.mRecords[1].mValue, 0.125);
        }
    }
}
