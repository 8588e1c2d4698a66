/*
 * Owns a zero-filled byte buffer and reads and writes the request layout in it, copying with
 * memcpy so that the buffer's alignment doesn't matter.
 */
#include "core/model/QRAPacket.h"

#include <cstring>
#include <limits>
#include <new>

QRAPacket::QRAPacket (uint64_t byteLength, uint32_t code)
    : mCode (code), mByteLength (byteLength), mData (nullptr)
{
    // A length beyond size_t on a 32-bit build would be cut short by the cast, so it gets no
    // buffer. mByteLength keeps the requested length even then, which is why the accessors test
    // mData as well.
    if (byteLength > 0 && byteLength <= std::numeric_limits<size_t>::max())
        mData = new (std::nothrow) uint8_t[size_t (byteLength)]();
}

QRAPacket::~QRAPacket()
{
    release();
}

void QRAPacket::release()
{
    delete[] mData;
    mData = nullptr;
}

void QRAPacket::makeRequest (uint32_t requestCode, void* answerBuffer)
{
    if (mData == nullptr || mByteLength < 16)
        return;

    const uint64_t address = uint64_t (reinterpret_cast<uintptr_t> (answerBuffer));
    std::memcpy (mData, &requestCode, sizeof (requestCode));
    std::memcpy (mData + 8, &address, sizeof (address));
}

uint32_t QRAPacket::getRequestCode() const
{
    uint32_t code = 0;
    if (mData != nullptr && mByteLength >= 4)
        std::memcpy (&code, mData, sizeof (code));
    return code;
}

void* QRAPacket::getRequestBuffer() const
{
    uint64_t address = 0;
    if (mData != nullptr && mByteLength >= 16)
        std::memcpy (&address, mData + 8, sizeof (address));
    return reinterpret_cast<void*> (uintptr_t (address));
}
