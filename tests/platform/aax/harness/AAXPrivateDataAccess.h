#pragma once

#include "platform/aax/AAX_IPrivateDataAccess.h"

namespace KXTest
{
class AAXContextRecord;

/** The host's access to one context record's private data for a direct-data wake-up. Reads and
    writes outside a private-data field are refused. */
class AAXPrivateDataAccess : public AAX_IPrivateDataAccess
{
public:
    explicit AAXPrivateDataAccess (AAXContextRecord& record) : mRecord (record) {}

    AAX_Result ReadPortDirect (AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* buffer) override;
    AAX_Result WritePortDirect (AAX_CFieldIndex field, uint32_t offset, uint32_t size, const void* buffer) override;

private:
    uint8_t* locate (AAX_CFieldIndex field, uint32_t offset, uint32_t size) const;

    AAXContextRecord& mRecord;
};
} // namespace KXTest
