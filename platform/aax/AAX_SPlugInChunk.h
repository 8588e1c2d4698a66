#pragma once

#include "platform/aax/AAX_Types.h"

#include <algorithm>
#include <cstdint>
#include <vector>

/** One state chunk between host and effect: a header (id, size, version, a 32-byte name) and the
    data. The data are kept as bytes of their own, so a reader can always tell how many exist:
    fSize is what the writer declared, and SetData keeps it equal to the data length. Readers
    take GetDataSize(), never fSize alone. */
struct AAX_SPlugInChunk
{
    AAX_CTypeID fChunkID = 0;
    int32_t fSize = 0;
    int32_t fVersion = 0;
    char fName[32] = {};
    std::vector<uint8_t> fData;

    /** Replaces the data and sets fSize to their length; false (nothing changed) when the
        length does not fit the header's size word or data is null with a size. */
    bool SetData (const void* data, size_t size)
    {
        if (size > static_cast<size_t> (INT32_MAX) || (data == nullptr && size != 0))
            return false;
        const auto* bytes = static_cast<const uint8_t*> (data);
        fData.assign (bytes, bytes + size);
        fSize = static_cast<int32_t> (size);
        return true;
    }

    /** Bytes really present: the declared size, but never more than exist. */
    size_t GetDataSize() const noexcept
    {
        return fSize <= 0 ? 0 : std::min (static_cast<size_t> (fSize), fData.size());
    }

    const uint8_t* GetData() const noexcept { return fData.data(); }
};
