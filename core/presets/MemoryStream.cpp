/*
 * Keeps a preset stream in one heap buffer. Writes append at the end of the written data while
 * reads use their own position, so neither disturbs the other and a stream can be read back from 0
 * after writing. A null buffer marks a failed construction: isOpen() answers false, and write and
 * read refuse.
 */
#include "core/presets/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace
{
constexpr int64_t kMaxStreamSize = std::numeric_limits<int32_t>::max();
}

MemoryStream::MemoryStream (int32_t capacity)
{
    const int32_t room = std::max (0, capacity);
    mBuffer.reset (new (std::nothrow) uint8_t[static_cast<size_t> (room)]);
    mCapacity = mBuffer != nullptr ? room : 0;
}

MemoryStream::MemoryStream (const void* bytes, uint32_t size)
{
    // Returning early leaves the buffer null and so the stream closed. Null bytes with size 0 are
    // accepted and open an empty stream.
    if (size > kMaxStreamSize || (bytes == nullptr && size != 0))
        return;

    mBuffer.reset (new (std::nothrow) uint8_t[size]);
    if (mBuffer == nullptr)
        return;

    if (size != 0)
        std::memcpy (mBuffer.get(), bytes, size);

    mCapacity = static_cast<int32_t> (size);
    mSize = static_cast<int32_t> (size);
}

MemoryStream::~MemoryStream() = default;

bool MemoryStream::isOpen() const
{
    return mBuffer != nullptr;
}

int32_t MemoryStream::write (uint32_t size, const void* bytes)
{
    if (mBuffer == nullptr || (bytes == nullptr && size != 0))
        return 1;

    const int64_t needed = static_cast<int64_t> (mSize) + size;
    if (needed > kMaxStreamSize)
        return 1;

    if (needed > mCapacity)
    {
        const int64_t doubled = 2 * static_cast<int64_t> (mCapacity);
        // With capacity 100, 90 bytes written and 20 more to come, needed is 110 and the capacity
        // doubles to 200; with capacity 10 and a first write of 100, doubling is too little and it
        // becomes 228. Growing frees the old buffer, so an earlier getData() pointer is no longer
        // valid.
        const int64_t grown = std::min (doubled < needed ? needed + 128 : doubled, kMaxStreamSize);

        std::unique_ptr<uint8_t[]> larger (new (std::nothrow) uint8_t[static_cast<size_t> (grown)]);
        if (larger == nullptr)
            return 1;

        if (mSize != 0)
            std::memcpy (larger.get(), mBuffer.get(), static_cast<size_t> (mSize));

        mBuffer = std::move (larger);
        mCapacity = static_cast<int32_t> (grown);
    }

    if (size != 0)
        std::memcpy (mBuffer.get() + mSize, bytes, size);

    mSize = static_cast<int32_t> (needed);
    return 0;
}

int32_t MemoryStream::read (uint32_t size, void* bytes)
{
    // A request past the written end fails as a whole: nothing is copied and the position stays.
    if (mBuffer == nullptr || static_cast<int64_t> (mReadPosition) + size > mSize || (bytes == nullptr && size != 0))
        return 1;

    if (size != 0)
        std::memcpy (bytes, mBuffer.get() + mReadPosition, size);

    mReadPosition += static_cast<int32_t> (size);
    return 0;
}

int32_t MemoryStream::tell()
{
    return mReadPosition;
}

uint32_t MemoryStream::getSize()
{
    return static_cast<uint32_t> (mSize);
}

int32_t MemoryStream::setPosition (int32_t position)
{
    mReadPosition = std::clamp (position, 0, mSize);
    return mReadPosition;
}
