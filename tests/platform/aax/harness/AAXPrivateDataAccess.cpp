/*
 * Copies bytes into or out of a context record's private-data field, with locate() turning field
 * index and offset into an address and its null answer becoming AAX_ERROR_INVALID_ARGUMENT.
 */
#include "tests/platform/aax/harness/AAXPrivateDataAccess.h"

#include "tests/platform/aax/harness/AAXContextRecord.h"

#include <cstring>

namespace KXTest
{
uint8_t* AAXPrivateDataAccess::locate (AAX_CFieldIndex field, uint32_t offset, uint32_t size) const
{
    for (const auto& f : mRecord.fields())
    {
        if (f.index != field || f.kind != AAX_CComponentDescriptor::FieldKind::privateData)
            continue;
        // The sum is taken in 64 bits: in 32 bits, offset 0xFFFFFFFF plus size 2 would wrap to 1
        // and pass. A range that ends exactly at f.size is still accepted.
        if (static_cast<uint64_t> (offset) + size > f.size)
            return nullptr;
        return static_cast<uint8_t*> (mRecord.fieldData (field)) + offset;
    }
    return nullptr;
}

AAX_Result AAXPrivateDataAccess::ReadPortDirect (AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* buffer)
{
    auto* source = locate (field, offset, size);
    if (source == nullptr || buffer == nullptr)
        return AAX_ERROR_INVALID_ARGUMENT;
    std::memcpy (buffer, source, size);
    return AAX_SUCCESS;
}

AAX_Result AAXPrivateDataAccess::WritePortDirect (AAX_CFieldIndex field, uint32_t offset, uint32_t size, const void* buffer)
{
    auto* dest = locate (field, offset, size);
    if (dest == nullptr || buffer == nullptr)
        return AAX_ERROR_INVALID_ARGUMENT;
    std::memcpy (dest, buffer, size);
    return AAX_SUCCESS;
}
} // namespace KXTest
