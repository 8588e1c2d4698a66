/*
 * Parses a VST 2 bank out of a VST3 stream and picks out the adapter chunk it may carry. Control
 * runs from readVST2CompatibleChunk through readVST2BankChunk and readBank to readProgram, which
 * take their data through small helpers that return false on a short or failed read. The first
 * failure ends the whole parse: the stream position is the only cursor, so a field read out of
 * turn would shift all that follow. readVST2CompatibleChunk alone puts the position back
 * afterwards.
 */
#include "adapters/vst3/KXVST2BankReader.h"

#include "core/support/KXCodes.h"

#include <algorithm>
#include <cstring>

namespace KX
{
namespace
{
using Steinberg::int32;
using Steinberg::int64;

constexpr uint32_t kWrapperMagic = KXFourCC ("VstW");
constexpr uint32_t kContainerMagic = KXFourCC ("CcnK");
constexpr uint32_t kRegularBank = KXFourCC ("FxBk");
constexpr uint32_t kChunkBank = KXFourCC ("FBCh");
constexpr uint32_t kRegularProgram = KXFourCC ("FxCk");
constexpr uint32_t kChunkProgram = KXFourCC ("FPCh");
// The largest int32: a length with its top bit set is refused before any of its bytes are read.
constexpr uint32_t kMaxChunkSize = 0x7FFFFFFF;
// Together with the four bytes of the current program read just before them, these fill 128 bytes
// of the bank header.
constexpr int32 kReservedBankBytes = 124;
constexpr int32 kProgramNameBytes = 28;
// Bytes are kept in pieces of this size as they arrive; a claimed length never sizes a buffer.
constexpr uint32_t kReadPiece = 64 * 1024;

/** Reads exactly `count` bytes. */
bool readExactly (Steinberg::IBStream* stream, void* buffer, int32 count)
{
    // A stream can report success and still deliver fewer bytes at its end, so the count is
    // checked as well as the status.
    int32 got = 0;
    if (stream->read (buffer, count, &got) != Steinberg::kResultOk)
        return false;
    return got == count;
}

// Reads and drops the bytes instead of seeking over them, so a stream that ends inside the gap
// fails here.
bool skip (Steinberg::IBStream* stream, int32 count)
{
    uint8_t scratch[128];
    while (count > 0)
    {
        const int32 piece = std::min<int32> (count, int32 (sizeof (scratch)));
        if (! readExactly (stream, scratch, piece))
            return false;
        count -= piece;
    }
    return true;
}

// Leaves `value` untouched unless the read succeeded with all four bytes.
bool readU32 (Steinberg::IBStream* stream, uint32_t& value)
{
    uint32_t read = 0;
    const auto result = readBigEndianU32 (stream, read);
    if (result.mStatus != Steinberg::kResultOk || result.mBytesRead != 4)
        return false;
    value = read;
    return true;
}

/** Reads `size` bytes into `bytes`, growing it only by what has really arrived. */
bool readBytes (Steinberg::IBStream* stream, uint32_t size, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    while (bytes.size() < size)
    {
        // A size of 150000 arrives as pieces of 65536, 65536 and 18928 bytes.
        const uint32_t piece = std::min<uint32_t> (kReadPiece, size - uint32_t (bytes.size()));
        const size_t at = bytes.size();
        bytes.resize (at + piece);
        if (! readExactly (stream, bytes.data() + at, int32 (piece)))
            return false;
    }
    return true;
}

bool readFloat (Steinberg::IBStream* stream, float& value)
{
    uint32_t word = 0;
    if (! readU32 (stream, word))
        return false;
    // readU32 has already put the bytes in native order, so the bits are copied unchanged: 3F 80
    // 00 00 in the stream gives 1.0.
    std::memcpy (&value, &word, sizeof (value));
    return true;
}

bool readProgram (Steinberg::IBStream* stream, uint32_t expectedPluginId, bool checkId, KXVST2Program& program)
{
    uint32_t magic = 0, byteSize = 0, kind = 0, version = 0, count = 0;
    // The chain reads the fields in stream order and stops at the first failure; moving a term
    // would put the wrong word into a field.
    if (! readU32 (stream, magic) || magic != kContainerMagic || ! readU32 (stream, byteSize) || ! readU32 (stream, kind)
        || (kind != kRegularProgram && kind != kChunkProgram) || ! readU32 (stream, version)
        || ! readU32 (stream, program.mPluginId) || ! readU32 (stream, program.mPluginVersion) || ! readU32 (stream, count))
        return false;
    if (checkId && program.mPluginId != expectedPluginId)
        return false;
    // A count of 0x80000000 or more turns negative as int32 and is refused; zero passes and gives
    // an empty parameter list.
    if (int32 (count) < 0)
        return false;

    // The extra zero byte ends a name that fills all 28 bytes.
    char name[kProgramNameBytes + 1] = {};
    if (! readExactly (stream, name, kProgramNameBytes))
        return false;
    program.mName = name;

    if (kind == kRegularProgram)
    {
        // One value at a time: the count cannot size anything before its values are there.
        for (uint32_t i = 0; i < count; ++i)
        {
            float value = 0.0f;
            if (! readFloat (stream, value))
                return false;
            program.mParameterValues.push_back (value);
        }
        return true;
    }

    uint32_t chunkSize = 0;
    if (! readU32 (stream, chunkSize) || chunkSize > kMaxChunkSize)
        return false;
    return readBytes (stream, chunkSize, program.mChunk);
}

bool readBank (Steinberg::IBStream* stream, uint32_t expectedPluginId, bool checkId, KXVST2BankChunk& bank)
{
    uint32_t magic = 0;
    if (! readU32 (stream, magic))
        return false;
    // The wrapper is optional: when it is there, `magic` is read again after it, so the container
    // check below sees the right word in both cases.
    if (magic == kWrapperMagic)
    {
        uint32_t headerSize = 0, version = 0, bypass = 0;
        if (! readU32 (stream, headerSize) || ! readU32 (stream, version) || ! readU32 (stream, bypass)
            || ! readU32 (stream, magic))
            return false;
        bank.mBypassed = bypass != 0;
    }

    uint32_t byteSize = 0, kind = 0, version = 0, numPrograms = 0;
    if (magic != kContainerMagic || ! readU32 (stream, byteSize) || ! readU32 (stream, kind)
        || (kind != kRegularBank && kind != kChunkBank) || ! readU32 (stream, version)
        || ! readU32 (stream, bank.mPluginId) || ! readU32 (stream, bank.mPluginVersion)
        || ! readU32 (stream, numPrograms) || numPrograms < 1)
        return false;
    if (checkId && bank.mPluginId != expectedPluginId)
        return false;
    // A version 0 bank has neither field here, so its current program stays 0 and the programs or
    // chunk follow at once.
    if (version >= 1 && (! readU32 (stream, bank.mCurrentProgram) || ! skip (stream, kReservedBankBytes)))
        return false;

    if (kind == kRegularBank)
    {
        for (uint32_t i = 0; i < numPrograms; ++i)
        {
            // Filled locally, so a program that fails halfway is never appended to the bank.
            KXVST2Program program;
            if (! readProgram (stream, expectedPluginId, checkId, program))
                return false;
            bank.mPrograms.push_back (std::move (program));
        }
        return true;
    }

    uint32_t chunkSize = 0;
    // Unlike a program's chunk, a bank's chunk may not be empty.
    if (! readU32 (stream, chunkSize) || chunkSize < 1 || chunkSize > kMaxChunkSize)
        return false;
    return readBytes (stream, chunkSize, bank.mChunk);
}
} // namespace

KXStreamReadResult readBigEndianU32 (Steinberg::IBStream* stream, uint32_t& value)
{
    KXStreamReadResult result;
    if (stream == nullptr)
        return result;
    uint8_t bytes[4] = {};
    result.mStatus = stream->read (bytes, 4, &result.mBytesRead);
    // The bytes 00 00 01 02 give 258. The status does not matter here; a caller such as readU32
    // has to check it too.
    if (result.mBytesRead == 4)
        value = (uint32_t (bytes[0]) << 24) | (uint32_t (bytes[1]) << 16) | (uint32_t (bytes[2]) << 8) | uint32_t (bytes[3]);
    return result;
}

KXVST2BankChunk readVST2BankChunk (Steinberg::IBStream* stream, uint32_t expectedPluginId, bool checkId)
{
    KXVST2BankChunk bank;
    // A failed parse may have filled some fields already, so an empty bank is returned in its
    // place.
    if (stream == nullptr || ! readBank (stream, expectedPluginId, checkId, bank))
        return {};
    bank.mOk = true;
    return bank;
}

bool readVST2CompatibleChunk (Steinberg::IBStream* stream, KXVST2ChunkData& chunk)
{
    if (stream == nullptr)
        return false;
    int64 start = 0;
    if (stream->tell (&start) != Steinberg::kResultOk)
        return false;

    // The id check is off, so a bank of any plug-in id gets this far and parseVST2Chunk decides
    // whether the chunk is usable.
    const KXVST2BankChunk bank = readVST2BankChunk (stream, 0, false);
    const bool found = bank.mOk && ! bank.mChunk.empty() && parseVST2Chunk (bank.mChunk.data(), bank.mChunk.size(), chunk);
    // Runs whether or not a chunk was found: KXShellVST3::readState reads its own frame from this
    // position when there was none.
    stream->seek (start, Steinberg::IBStream::kIBSeekSet, nullptr);
    return found;
}
} // namespace KX
