#pragma once

#include <cstdint>

class KXGenericPreset;

/**
    A byte stream that the preset stream is written to and read from: a file (StdFileStream)
    or a memory buffer (MemoryStream).

    Preset stream layout (integers little-endian, no padding; N name length, C value count,
    L extra-state length):

        0       "pbxk"
        4       u32 stream version (the writer writes 2)
        8..24   u32 identity words 0..3
        24      u32 N, then N name bytes (no terminator)
        28+N    u32 C, then C pairs {u32 id, f64 value} in ascending id order
        32+N+12C  version >= 2: L bytes of extra state
        end-16  version >= 2: block tag "pgsm" (MessagePack; "nosj", JSON text, is also read)
        end-12  version >= 2: u32 L
        end-8   version >= 1: u64 unique id

    The reader takes the tag, L and the unique id from the end of the stream, so the preset
    stream must be the last thing in the stream and getSize() its true end.
*/
class KXGenericPresetStream
{
public:
    virtual ~KXGenericPresetStream() = default;

    /** Whether the stream can be used. */
    virtual bool isOpen() const = 0;

    /** Writes `size` bytes: 0 when all were written, 1 otherwise. */
    virtual int32_t write (uint32_t size, const void* bytes) = 0;

    /** Reads `size` bytes: 0 when all were read, 1 otherwise. */
    virtual int32_t read (uint32_t size, void* bytes) = 0;

    /** The current position (negative when it cannot be told). */
    virtual int32_t tell() = 0;

    /** The total size of the stream. */
    virtual uint32_t getSize() = 0;

    /** Moves to `position`; answers the position now in effect. */
    virtual int32_t setPosition (int32_t position) = 0;
};

/** Writes `preset` as one version 2 preset stream. Answers false, having written possibly
    part of it, when the stream is not open or a write or the encoding of the extra state
    fails. */
bool writeGenericPreset (const KXGenericPreset& preset, KXGenericPresetStream& stream);

/** Reads a preset stream's header, unique id and extra state from the stream's current
    position into `preset`, and leaves the stream at the first value pair.

    The stream is read into the caller's record: name, identity words and the announced count
    (`mStoredValueCount`) are replaced; the unique id only from a version 1 or later stream;
    the extra state only from a version 2 or later stream whose block has a known tag and
    decodes (a block that does not decode is logged, and the read still succeeds). Everything
    else keeps what the record held, so callers that want a fresh record pass one.

    Everything the stream claims is checked against the bytes really present before anything
    is read or allocated; a stream with a wrong magic, a length or count that runs past its end
    or a short read answers false and leaves `preset` exactly as it was. */
bool readGenericPresetHeader (KXGenericPreset& preset, KXGenericPresetStream& stream);

/** readGenericPresetHeader, then the value pairs, inserted into the record's map (an id it
    already holds, or one the stream repeats, takes the value read last). All or nothing: on
    failure `preset` is unchanged. */
bool readGenericPreset (KXGenericPreset& preset, KXGenericPresetStream& stream);
