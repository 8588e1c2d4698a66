#pragma once

#include "core/support/KXCodes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class IQRAPlugIn;
class KXGenericPreset;

/*
    The opaque chunk of the VST 2 adapter, which a VST 2 host keeps as the plug-in's whole state
    and which the VST 3 adapter also recognises inside a VST 2 bank. Integers and the f64 values
    are in the writer's byte order; a marker word tells the reader which order that was.

        0           64 bytes reserved, zero
        64          u32 byte-order marker 0x656E6469 ("idne" in little-endian order)
        68          u32 format version 1
        72          u32 manufacturer code of the plug-in type
        76          u32 type code of the plug-in type
        80          u32 trailer flag (1: a preset-stream trailer follows the records)
        84          u32 N, the record count
        88 + 16i    record i: u32 parameter id, u32 0, f64 normalised value
        88 + 16N    u32 L, the preset stream's length
        92 + 16N    tag, the bytes "spxk"
        96 + 16N    L bytes of preset stream (which has its own fixed byte order)
        ...         padding: the block is 112 + 16N + L rounded up to 4 bytes
*/
namespace KX
{
inline constexpr uint32_t kVST2ChunkMarker = 0x656E6469;
inline constexpr uint32_t kVST2ChunkSwappedMarker = 0x69646E65;
inline constexpr uint32_t kVST2ChunkVersion = 1;
/** The trailer tag as a native word: its bytes in memory read "spxk" on a little-endian writer. */
inline constexpr uint32_t kVST2ChunkTrailerTag = KXFourCC ("kxps");
inline constexpr uint32_t kVST2ChunkNoParameterId = 0xFFFFFFFF;
inline constexpr size_t kVST2ChunkMarkerOffset = 64;
inline constexpr size_t kVST2ChunkHeaderSize = 88;
inline constexpr size_t kVST2ChunkRecordSize = 16;
/** Sanity limit on N: far above any product's parameter count, and keeps every size in 32 bits. */
inline constexpr uint32_t kVST2ChunkMaxRecords = 1u << 20;

/** One parameter record of a chunk. */
struct KXVST2ChunkRecord
{
    uint32_t mParameterId = kVST2ChunkNoParameterId;
    double mValue = 0.0;
};

/** A chunk as read from a block, in native byte order. */
struct KXVST2ChunkData
{
    uint32_t mVersion = kVST2ChunkVersion;
    uint32_t mManufacturerCode = 0;
    uint32_t mTypeCode = 0;
    uint32_t mTrailerFlag = 0;
    std::vector<KXVST2ChunkRecord> mRecords;

    /** The trailer's preset stream; empty unless the block has a usable trailer (flag not 0,
        tag "spxk", L not 0). */
    std::vector<uint8_t> mPresetStream;

    /** The block was written in the other byte order. */
    bool mSwapped = false;
};

/** What applyVST2Chunk took from a chunk. */
enum class KXVST2ChunkSource
{
    kNothing, ///< no usable trailer and no records
    kPreset,  ///< the preset-stream trailer was loaded
    kRecords  ///< the parameter records were applied
};

/** The size of a block with numRecords records and a preset stream of presetLength bytes
    (0 when there is no instance): 112 + 16 N + L rounded up to a multiple of 4. */
size_t getVST2ChunkSize (uint32_t numRecords, uint32_t presetLength);

/** Writes a block into `block`, which the caller keeps between calls (so the pointer it hands
    a host stays valid until the next write). The block is resized to its size and zeroed in
    full, so neither the reserved bytes nor the padding carry old content; an allocation that has
    the right size already is reused. */
void writeVST2Chunk (std::vector<uint8_t>& block, uint32_t manufacturerCode, uint32_t typeCode,
                     const std::vector<KXVST2ChunkRecord>& records, const uint8_t* presetStream, uint32_t presetLength);

/** Writes an instance's block: numRecords records with the instance's parameter ids and the
    values that normalisedValue (index) gives (the adapter's own normalised host values), and
    the instance's current preset (with snapshots) as the trailer. The preset is serialised once,
    straight into the block. Without an instance the ids are 0xFFFFFFFF and L is 0; when the
    preset cannot be written, L is 0 too and a reader falls back to the records. Answers the
    block's size. */
size_t writeVST2Chunk (std::vector<uint8_t>& block, IQRAPlugIn* plugIn, uint32_t manufacturerCode, uint32_t typeCode,
                       uint32_t numRecords, const std::function<double (int32_t index)>& normalisedValue);

/** A copy of a block in the other byte order (either way round: the marker tells which order
    the counts are in): the header words, each record's words and f64,
    and, when the trailer flag says so, L and the tag are byte-reversed; the reserved bytes and
    the preset stream are copied as they are. Words that lie past the block's end are left as
    they are, so a damaged block cannot make it read or write outside. */
std::vector<uint8_t> swapVST2Chunk (const uint8_t* block, size_t size);

/** Reads and checks a block of either byte order. It must hold its 88-byte header with a known
    marker and its N records, and, when it claims a trailer (flag not 0, tag "spxk", L not 0),
    all L bytes of it. Answers false and leaves `chunk` unchanged otherwise. */
bool parseVST2Chunk (const void* data, size_t size, KXVST2ChunkData& chunk);

/** Reads the preset of a chunk's trailer; false (preset unchanged) when there is none or it
    does not read. */
bool readVST2ChunkPreset (const KXVST2ChunkData& chunk, KXGenericPreset& preset);

/** Receives one record's value for the instance: the parameter's index, its id and the plain
    value the record stands for. */
using KXVST2ChunkRecordSink = std::function<void (int32_t index, uint32_t parameterId, double plainValue)>;

/** Applies a parsed chunk to an instance. When the trailer's preset reads, the instance sees
    reservedHookB and then restoreHostState (with withInstanceGroup); when it does not read or the
    instance refuses it (another product's stream), each record whose id the
    instance knows goes to `sink` (or, without a sink, to setParameterValue not from the editor),
    its stored normalised value first passed through convertLegacyParameterValue and then mapped
    to the plain value. Records of unknown ids are skipped; when any value to apply is not
    finite nothing is applied and the answer is kNothing. */
KXVST2ChunkSource applyVST2Chunk (const KXVST2ChunkData& chunk, IQRAPlugIn& plugIn, bool withInstanceGroup,
                                  const KXVST2ChunkRecordSink& sink = {});
} // namespace KX
