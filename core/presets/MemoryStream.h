#pragma once

#include "core/presets/KXGenericPresetStream.h"

#include <cstdint>
#include <memory>

/**
    A preset stream over a growable memory buffer, used for host state chunks.

    A writing stream starts empty with a given capacity and appends; a reading stream starts
    with a private copy of the given bytes. Reads start at position 0 and never go past the
    written size. Sizes stay below 2 GiB; a write that would pass that, or whose buffer cannot
    be allocated, writes nothing and answers 1.
*/
class MemoryStream : public KXGenericPresetStream
{
public:
    /** An empty stream for writing with room for `capacity` bytes. */
    explicit MemoryStream (int32_t capacity);

    /** A stream for reading over a copy of `size` bytes. */
    MemoryStream (const void* bytes, uint32_t size);

    ~MemoryStream() override;

    MemoryStream (const MemoryStream&) = delete;
    MemoryStream& operator= (const MemoryStream&) = delete;

    bool isOpen() const override;

    /** Appends; grows the buffer to twice its capacity, or to the needed size plus 128 when
        twice is not enough. */
    int32_t write (uint32_t size, const void* bytes) override;

    int32_t read (uint32_t size, void* bytes) override;

    /** The read position. */
    int32_t tell() override;

    /** The end of the written data. */
    uint32_t getSize() override;

    /** Read position = `position` limited to 0..size; answers it. */
    int32_t setPosition (int32_t position) override;

    /** The written bytes (getSize() of them). */
    const uint8_t* getData() const { return mBuffer.get(); }

    /** The allocated room. */
    int32_t getCapacity() const { return mCapacity; }

private:
    std::unique_ptr<uint8_t[]> mBuffer;
    int32_t mCapacity = 0;
    int32_t mSize = 0;
    int32_t mReadPosition = 0;
};
