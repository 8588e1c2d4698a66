/*
 * Builds, checks, copies and byte-swaps snapshot records, each a single heap block with a fixed
 * header, the values and an optional JSON block. The byte-order marker steers everything: the size
 * and count getters read through it, so a record can be checked before it is converted. Values are
 * not translated on access, so a foreign record has to pass through makeNative or clone before
 * getValues is used. Validation, cloning and JSON loading rely on the same size arithmetic, which
 * ties total size, value count and JSON flag together.
 */
#include "core/model/snapshot/QRAPlugInSnapshot.h"

#include "core/support/KXLog.h"
#include "core/support/KXOutsideJson.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The header is read by casting raw bytes to the struct, so padding or a moved field would
// silently change the stored format. These checks turn such a change into a build error.
static_assert (sizeof (QRAPlugInSnapshot) == QRAPlugInSnapshot::kHeaderSize, "header is 280 bytes");
static_assert (offsetof (QRAPlugInSnapshot, mFormatVersion) == 4);
static_assert (offsetof (QRAPlugInSnapshot, mHasJson) == 7);
static_assert (offsetof (QRAPlugInSnapshot, mPluginCode) == 8);
static_assert (offsetof (QRAPlugInSnapshot, mFamilyCode) == 12);
static_assert (offsetof (QRAPlugInSnapshot, mByteOrderMarker) == 16);
static_assert (offsetof (QRAPlugInSnapshot, mFlag20) == 20);
static_assert (offsetof (QRAPlugInSnapshot, mReserved260) == 260);
static_assert (offsetof (QRAPlugInSnapshot, mPresetUniqueId) == 264);
static_assert (offsetof (QRAPlugInSnapshot, mValueCount) == 276);

namespace
{
uint16_t swap16 (uint16_t v) { return __builtin_bswap16 (v); }
uint32_t swap32 (uint32_t v) { return __builtin_bswap32 (v); }
uint64_t swap64 (uint64_t v) { return __builtin_bswap64 (v); }

uint8_t* bytesOf (QRAPlugInSnapshot* record) { return reinterpret_cast<uint8_t*> (record); }
const uint8_t* bytesOf (const QRAPlugInSnapshot* record) { return reinterpret_cast<const uint8_t*> (record); }

// Whether total size, value count and the JSON flag agree, all in 64-bit arithmetic so that a
// hostile count cannot wrap the size check.
bool headerHoldsTogether (uint64_t totalSize, uint64_t valueCount, uint8_t hasJson)
{
    if (totalSize < QRAPlugInSnapshot::kHeaderSize)
        return false;

    // With 2 values the values end at 280 + 16 = 296; a total size of 300 then leaves 4 bytes of
    // JSON, and the flag must be 1.
    const uint64_t valuesEnd = uint64_t (QRAPlugInSnapshot::kHeaderSize) + 8u * valueCount;
    if (valuesEnd > totalSize)
        return false;

    const uint64_t jsonLength = totalSize - valuesEnd;
    if (hasJson == 0)
        return jsonLength == 0;
    // Flag values other than 0 and 1 are refused, as is a flag of 1 with no bytes behind it.
    return hasJson == 1 && jsonLength >= 1;
}
} // namespace

//==============================================================================
QRAPlugInSnapshot* QRAPlugInSnapshot::create (uint32_t valueCount, const nlohmann::json* json)
{
    std::vector<uint8_t> encoded;
    if (json != nullptr)
        encoded = nlohmann::json::to_msgpack (*json);

    // Summed in 64 bits so that the limit check sees the true size: 10 values without JSON give
    // 360 bytes, while 600 million values exceed the 32-bit field and are refused.
    const uint64_t total = uint64_t (kHeaderSize) + 8u * uint64_t (valueCount) + encoded.size();
    if (total > std::numeric_limits<uint32_t>::max())
        return nullptr;

    // The zero fill matters: fields and values the caller does not set read as 0, including the
    // reserved bytes.
    auto* memory = static_cast<uint8_t*> (std::calloc (1, static_cast<size_t> (total)));
    if (memory == nullptr)
        return nullptr;

    auto* record = reinterpret_cast<QRAPlugInSnapshot*> (memory);
    record->mTotalSize = static_cast<uint32_t> (total);
    record->mByteOrderMarker = 0;
    record->mValueCount = valueCount;

    if (! encoded.empty())
    {
        std::memcpy (memory + kHeaderSize + 8u * uint64_t (valueCount), encoded.data(), encoded.size());
        record->mHasJson = 1;
    }

    return record;
}

void QRAPlugInSnapshot::destroy (QRAPlugInSnapshot* record)
{
    std::free (record);
}

//==============================================================================
uint32_t QRAPlugInSnapshot::getTotalSize() const
{
    return isForeign() ? swap32 (mTotalSize) : mTotalSize;
}

uint32_t QRAPlugInSnapshot::getValueCount() const
{
    return isForeign() ? swap32 (mValueCount) : mValueCount;
}

double* QRAPlugInSnapshot::getValues()
{
    // Offset 280 is a multiple of 8, so the values are aligned for double whenever the record
    // itself is.
    return reinterpret_cast<double*> (bytesOf (this) + kHeaderSize);
}

const double* QRAPlugInSnapshot::getValues() const
{
    return reinterpret_cast<const double*> (bytesOf (this) + kHeaderSize);
}

bool QRAPlugInSnapshot::isValid (const QRAPlugInSnapshot* record)
{
    // There is no length to compare with here, so the memory behind the record must really hold as
    // many bytes as its total size states. For bytes of a known length, use the other overload.
    return record != nullptr && headerHoldsTogether (record->getTotalSize(), record->getValueCount(), record->mHasJson);
}

bool QRAPlugInSnapshot::isValid (const void* bytes, uint64_t length)
{
    if (bytes == nullptr || length < kHeaderSize)
        return false;

    // Bytes from a host need not be aligned for the header's fields: they are copied out
    // rather than read through the struct.
    const auto* header = static_cast<const uint8_t*> (bytes);
    uint32_t totalSize = 0, valueCount = 0, marker = 0;
    std::memcpy (&totalSize, header + offsetof (QRAPlugInSnapshot, mTotalSize), sizeof (totalSize));
    std::memcpy (&valueCount, header + offsetof (QRAPlugInSnapshot, mValueCount), sizeof (valueCount));
    std::memcpy (&marker, header + offsetof (QRAPlugInSnapshot, mByteOrderMarker), sizeof (marker));
    const uint8_t hasJson = header[offsetof (QRAPlugInSnapshot, mHasJson)];

    // Any nonzero marker means foreign, as in isForeign. The JSON flag is a single byte and needs
    // no swap.
    if (marker != 0)
    {
        totalSize = swap32 (totalSize);
        valueCount = swap32 (valueCount);
    }

    // Bytes beyond the record's total size are accepted, so a record may sit in a larger buffer.
    return headerHoldsTogether (totalSize, valueCount, hasJson) && totalSize <= length;
}

//==============================================================================
void QRAPlugInSnapshot::swapByteOrder (QRAPlugInSnapshot* record)
{
    if (! isValid (record))
        return;

    // The loop needs the count as this machine reads it, before the field is turned.
    const uint32_t count = record->getValueCount();
    const bool wasForeign = record->isForeign();

    // Single-byte fields have no order to reverse, and the JSON block stays as it is because
    // MessagePack fixes its own byte order.
    record->mTotalSize = swap32 (record->mTotalSize);
    record->mFormatVersion = swap16 (record->mFormatVersion);
    record->mPluginCode = swap32 (record->mPluginCode);
    record->mFamilyCode = swap32 (record->mFamilyCode);
    record->mReserved260 = swap32 (record->mReserved260);
    record->mPresetUniqueId = swap64 (record->mPresetUniqueId);
    record->mValueCount = swap32 (record->mValueCount);

    uint8_t* values = bytesOf (record) + kHeaderSize;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint64_t bits;
        // The value moves as an integer, never as a double: a reversed pattern can be a signalling
        // NaN, which a floating-point load may alter.
        std::memcpy (&bits, values + 8u * i, 8);
        bits = swap64 (bits);
        std::memcpy (values + 8u * i, &bits, 8);
    }

    // The marker changes last and agrees with the fields only from here on. A native record gets
    // 0x01000000, which is kForeignMarker; a foreign one gets 0, whichever nonzero marker it had.
    record->mByteOrderMarker = wasForeign ? 0 : swap32 (1);
}

void QRAPlugInSnapshot::makeNative (QRAPlugInSnapshot* record)
{
    // The test makes repeated calls harmless; swapByteOrder alone would turn a native record
    // foreign.
    if (record != nullptr && record->isForeign())
        swapByteOrder (record);
}

QRAPlugInSnapshot* QRAPlugInSnapshot::clone (const QRAPlugInSnapshot* record)
{
    if (! isValid (record))
        return nullptr;

    const uint32_t size = record->getTotalSize();
    auto* memory = static_cast<uint8_t*> (std::malloc (size));
    if (memory == nullptr)
        return nullptr;

    // The bytes are copied in their original order and converted in the copy, so the source stays
    // untouched.
    std::memcpy (memory, record, size);
    auto* copy = reinterpret_cast<QRAPlugInSnapshot*> (memory);
    makeNative (copy);
    return copy;
}

nlohmann::json QRAPlugInSnapshot::loadJson (const QRAPlugInSnapshot* record)
{
    // The null pointer becomes a JSON null value, so callers cannot tell a missing document from a
    // stored null.
    if (! isValid (record) || record->mHasJson == 0)
        return nullptr;

    // With 3 values the JSON starts at 280 + 24 = 304; a total size of 320 leaves 16 bytes to
    // decode.
    const uint64_t begin = uint64_t (kHeaderSize) + 8u * uint64_t (record->getValueCount());
    const uint8_t* bytes = bytesOf (record);

    nlohmann::json json;
    std::string error;
    if (KX::decodeOutsideJson (bytes + begin, static_cast<size_t> (record->getTotalSize() - begin),
                               KX::KXOutsideJsonFormat::kMessagePack, json, error))
        return json;

    logMessage (1, "Error loading json from QRAPlugInSnapshot (%s)\n", error.c_str());
    return nullptr;
}

uint64_t QRAPlugInSnapshot::getPresetUniqueId (const QRAPlugInSnapshot* record)
{
    if (record == nullptr)
        return 0;
    return record->isForeign() ? swap64 (record->mPresetUniqueId) : record->mPresetUniqueId;
}

void QRAPlugInSnapshot::setPresetUniqueId (QRAPlugInSnapshot* record, uint64_t uniqueId)
{
    // Storing the id in the record's own order lets a later swapByteOrder turn it correctly along
    // with the other fields.
    if (record != nullptr)
        record->mPresetUniqueId = record->isForeign() ? swap64 (uniqueId) : uniqueId;
}
