/*
 * Saves and restores the VST 2 adapter's state as one contiguous block. When saving, an instance's
 * parameter values and its serialised preset are gathered first and then laid out in a buffer that
 * the caller owns. When loading, parseVST2Chunk checks the raw bytes, turns them to native order
 * if needed and yields a KXVST2ChunkData, which applyVST2Chunk hands to an instance. The preset
 * stream is preferred, and the parameter records are the fallback. No state is kept here between
 * calls.
 */
#include "adapters/common/KXVST2Chunk.h"

#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KX
{
namespace
{
constexpr size_t kTrailerWordsSize = 8; // L and the tag
constexpr size_t kPaddingSize = 16;

// Given the record count itself as the index, this is also where the trailer starts: with two
// records, 88 + 32 = 120.
size_t recordOffset (size_t index)
{
    return kVST2ChunkHeaderSize + kVST2ChunkRecordSize * index;
}

// Goes through memcpy because a host's block need not be aligned for a 32-bit read. The word is
// taken in this machine's byte order.
uint32_t loadU32 (const uint8_t* at)
{
    uint32_t value;
    std::memcpy (&value, at, sizeof (value));
    return value;
}

void storeU32 (uint8_t* at, uint32_t value)
{
    std::memcpy (at, &value, sizeof (value));
}

void reverseInPlace (uint8_t* at, size_t count)
{
    std::reverse (at, at + count);
}
} // namespace

size_t getVST2ChunkSize (uint32_t numRecords, uint32_t presetLength)
{
    // Widened before the addition so that a length near the 32-bit limit cannot wrap where size_t
    // is 64 bits. A length of 5 rounds to 8, so two records and 5 preset bytes give 88 + 32 + 8 +
    // 8 + 16 = 152.
    const size_t roundedLength = (size_t (presetLength) + 3u) & ~size_t (3u);
    return kVST2ChunkHeaderSize + kVST2ChunkRecordSize * size_t (numRecords) + kTrailerWordsSize + roundedLength
         + kPaddingSize;
}

void writeVST2Chunk (std::vector<uint8_t>& block, uint32_t manufacturerCode, uint32_t typeCode,
                     const std::vector<KXVST2ChunkRecord>& records, const uint8_t* presetStream, uint32_t presetLength)
{
    // The length must drop to zero before the size is worked out, so that the block's size, the
    // stored L and the copy at the end all agree.
    if (presetStream == nullptr)
        presetLength = 0;
    const auto numRecords = static_cast<uint32_t> (records.size());
    // assign() keeps the allocation when the size has not changed, and zeroes every byte, so the
    // reserved bytes and the padding never carry the previous block's content.
    block.assign (getVST2ChunkSize (numRecords, presetLength), 0);
    // Taken after assign(), which may have moved the buffer.
    uint8_t* data = block.data();

    storeU32 (data + 64, kVST2ChunkMarker);
    storeU32 (data + 68, kVST2ChunkVersion);
    storeU32 (data + 72, manufacturerCode);
    storeU32 (data + 76, typeCode);
    // The trailer flag is set even when there is no preset. The reader recognises that case by L
    // being 0.
    storeU32 (data + 80, 1);
    storeU32 (data + 84, numRecords);

    for (size_t i = 0; i < records.size(); ++i)
    {
        uint8_t* record = data + recordOffset (i);
        storeU32 (record, records[i].mParameterId);
        storeU32 (record + 4, 0);
        std::memcpy (record + 8, &records[i].mValue, sizeof (double));
    }

    uint8_t* trailer = data + recordOffset (numRecords);
    storeU32 (trailer, presetLength);
    storeU32 (trailer + 4, kVST2ChunkTrailerTag);
    if (presetLength > 0)
        std::memcpy (trailer + kTrailerWordsSize, presetStream, presetLength);
}

size_t writeVST2Chunk (std::vector<uint8_t>& block, IQRAPlugIn* plugIn, uint32_t manufacturerCode, uint32_t typeCode,
                       uint32_t numRecords, const std::function<double (int32_t index)>& normalisedValue)
{
    std::vector<KXVST2ChunkRecord> records (numRecords);
    for (uint32_t i = 0; i < numRecords; ++i)
    {
        const auto index = static_cast<int32_t> (i);
        records[i].mParameterId = plugIn != nullptr ? plugIn->getParameterId (index) : kVST2ChunkNoParameterId;
        // Calling an empty std::function would throw, so a missing callback gives zeros.
        records[i].mValue = normalisedValue ? normalisedValue (index) : 0.0;
    }

    // The preset is serialised once; its bytes go straight into the block.
    MemoryStream stream (128);
    // Stays false without an instance, when the preset cannot be written and when the stream comes
    // out empty. Each of these cases leads to L = 0 below.
    bool written = false;
    if (plugIn != nullptr)
    {
        KXGenericPreset preset;
        plugIn->getCurrentPreset (preset, true);
        written = writeGenericPreset (preset, stream) && stream.getSize() > 0;
        if (! written)
            logMessage (1, "Error: the VST2 chunk carries no preset: the preset stream could not be written\n");
    }
    writeVST2Chunk (block, manufacturerCode, typeCode, records, written ? stream.getData() : nullptr,
                    written ? stream.getSize() : 0);
    return block.size();
}

std::vector<uint8_t> swapVST2Chunk (const uint8_t* block, size_t size)
{
    std::vector<uint8_t> copy (block, block + size);
    uint8_t* data = copy.data();
    // A block too short for its header has no usable counts, so only whole words from offset 64 on
    // are reversed. With 70 bytes that is just the word at 64.
    if (size < kVST2ChunkHeaderSize)
    {
        for (size_t at = 64; at + 4 <= size; at += 4)
            reverseInPlace (data + at, 4);
        return copy;
    }
    // The counts are read in the order of the block's writer: a native block (marker as we
    // write it) gives them before the swap, a foreign one after it.
    const bool native = loadU32 (data + kVST2ChunkMarkerOffset) == kVST2ChunkMarker;
    // Saved now because the loop below reverses this word in place.
    const uint32_t nativeFlag = loadU32 (data + 80);
    for (size_t at = 64; at < kVST2ChunkHeaderSize; at += 4)
        reverseInPlace (data + at, 4);

    // The input block is never modified, so it still gives the count in its original order after
    // the copy's header has been reversed.
    const uint32_t numRecords = native ? loadU32 (block + 84) : loadU32 (data + 84);
    const uint32_t trailerFlag = native ? nativeFlag : loadU32 (data + 80);
    size_t at = kVST2ChunkHeaderSize;
    // Stops at the first record that does not fit whole, whatever the count claims.
    for (uint32_t i = 0; i < numRecords && at + kVST2ChunkRecordSize <= size; ++i, at += kVST2ChunkRecordSize)
    {
        reverseInPlace (data + at, 4);
        reverseInPlace (data + at + 4, 4);
        // The f64 is reversed as one unit of eight bytes. Two reversals of four would leave its
        // halves in the wrong places.
        reverseInPlace (data + at + 8, 8);
    }
    // When the records are cut short, the loop's end is not the trailer's start. With N = 3 and
    // 130 bytes it stops at 120, where eight more bytes fit but belong to the third record, so
    // they must not be swapped as L and the tag.
    const bool allRecords = size_t (numRecords) <= (size - kVST2ChunkHeaderSize) / kVST2ChunkRecordSize;
    if (trailerFlag != 0 && allRecords && at + kTrailerWordsSize <= size)
    {
        reverseInPlace (data + at, 4);
        reverseInPlace (data + at + 4, 4);
    }
    return copy;
}

bool parseVST2Chunk (const void* data, size_t size, KXVST2ChunkData& chunk)
{
    if (data == nullptr || size < kVST2ChunkHeaderSize)
        return false;

    const auto* bytes = static_cast<const uint8_t*> (data);
    std::vector<uint8_t> swapped;
    const uint32_t marker = loadU32 (bytes + kVST2ChunkMarkerOffset);
    if (marker == kVST2ChunkSwappedMarker)
    {
        // From here on bytes points into this vector, which therefore has to live until the
        // function returns.
        swapped = swapVST2Chunk (bytes, size);
        bytes = swapped.data();
    }
    else if (marker != kVST2ChunkMarker)
    {
        return false;
    }

    const uint32_t numRecords = loadU32 (bytes + 84);
    // Checked before the resize below, so a damaged count cannot ask for a huge allocation.
    if (numRecords > kVST2ChunkMaxRecords)
        return false;
    const uint64_t recordsEnd = kVST2ChunkHeaderSize + uint64_t (kVST2ChunkRecordSize) * numRecords;
    if (recordsEnd > size)
        return false;

    // Filled on the side and moved out at the very end, because the trailer check can still fail
    // after the records have been read.
    KXVST2ChunkData result;
    result.mVersion = loadU32 (bytes + 68);
    result.mManufacturerCode = loadU32 (bytes + 72);
    result.mTypeCode = loadU32 (bytes + 76);
    result.mTrailerFlag = loadU32 (bytes + 80);
    // A swapped copy is as long as the block, at least 88 bytes here, so it is empty only if no
    // swap took place.
    result.mSwapped = ! swapped.empty();
    result.mRecords.resize (numRecords);
    for (uint32_t i = 0; i < numRecords; ++i)
    {
        const uint8_t* record = bytes + recordOffset (i);
        result.mRecords[i].mParameterId = loadU32 (record);
        std::memcpy (&result.mRecords[i].mValue, record + 8, sizeof (double));
    }

    // A trailer is taken only when its words are there and say so; one that claims more bytes
    // than the block holds makes the whole block suspect.
    if (result.mTrailerFlag != 0 && recordsEnd + kTrailerWordsSize <= size)
    {
        const uint8_t* trailer = bytes + recordsEnd;
        const uint32_t length = loadU32 (trailer);
        // Another tag or a zero length is not an error: the block is accepted with its records and
        // an empty preset stream.
        if (loadU32 (trailer + 4) == kVST2ChunkTrailerTag && length != 0)
        {
            // Summed in 64 bits so that a large length cannot wrap past the check. Padding counts
            // as room: with two records and 152 bytes, the stream starts at 128 and a length up to
            // 24 passes.
            if (recordsEnd + kTrailerWordsSize + uint64_t (length) > size)
                return false;
            result.mPresetStream.assign (trailer + kTrailerWordsSize, trailer + kTrailerWordsSize + length);
        }
    }

    chunk = std::move (result);
    return true;
}

bool readVST2ChunkPreset (const KXVST2ChunkData& chunk, KXGenericPreset& preset)
{
    if (chunk.mPresetStream.empty())
        return false;
    MemoryStream stream (chunk.mPresetStream.data(), static_cast<uint32_t> (chunk.mPresetStream.size()));
    return readGenericPreset (preset, stream);
}

KXVST2ChunkSource applyVST2Chunk (const KXVST2ChunkData& chunk, IQRAPlugIn& plugIn, bool withInstanceGroup,
                                  const KXVST2ChunkRecordSink& sink)
{
    KXGenericPreset preset;
    if (readVST2ChunkPreset (chunk, preset))
    {
        plugIn.reservedHookB (preset);
        // A refusal does not end the call: control falls through to the records below.
        if (plugIn.restoreHostState (preset, withInstanceGroup ? 1 : 0))
            return KXVST2ChunkSource::kPreset;
        logMessage (1, "Error: the instance refused the VST2 chunk's preset stream; using its parameter records\n");
    }
    else if (! chunk.mPresetStream.empty())
    {
        logMessage (1, "Error: the VST2 chunk's preset stream does not read; using its parameter records\n");
    }

    // The records hold the VST 2 adapter's normalised host values; they become plain values
    // here. Everything is checked before the first value is set, so a bad record changes nothing.
    struct Pending
    {
        int32_t mIndex;
        uint32_t mId;
        double mPlain;
    };
    // Resolved values wait here until every record has been checked. Two records with the same id
    // stay two entries and are applied in block order.
    std::vector<Pending> pending;
    pending.reserve (chunk.mRecords.size());
    for (const auto& record : chunk.mRecords)
    {
        const int32_t index = plugIn.findParameterIndex (record.mParameterId);
        // Skipped before its value is looked at, so a value that is not finite under an unknown id
        // does not stop the others.
        if (index < 0)
            continue;
        const double normalised = plugIn.convertLegacyParameterValue (record.mParameterId, record.mValue);
        // A normalised value that is not finite is passed on unmapped, so the one check below
        // catches a bad stored value as well as a bad mapping result.
        const double plain = std::isfinite (normalised) ? plugIn.normalizedToParameterValue (index, normalised) : normalised;
        if (! std::isfinite (plain))
        {
            logMessage (1, "Error: the VST2 chunk holds a value that is not a number; nothing was applied\n");
            return KXVST2ChunkSource::kNothing;
        }
        pending.push_back ({ index, record.mParameterId, plain });
    }
    if (pending.empty())
        return KXVST2ChunkSource::kNothing;

    for (const auto& value : pending)
    {
        // With a sink, the instance's value is not set here; that is left to the sink.
        if (sink)
            sink (value.mIndex, value.mId, value.mPlain);
        else
            plugIn.setParameterValue (value.mIndex, value.mPlain, false);
    }
    return KXVST2ChunkSource::kRecords;
}
} // namespace KX
