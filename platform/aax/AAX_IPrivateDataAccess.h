#pragma once

#include "platform/aax/AAX_Types.h"

/** Access to an algorithm instance's private data from the host's timer thread. */
class AAX_IPrivateDataAccess
{
public:
    virtual ~AAX_IPrivateDataAccess() = default;

    /** Copies size bytes at offset of the private data of field into buffer. */
    virtual AAX_Result ReadPortDirect (AAX_CFieldIndex field, uint32_t offset, uint32_t size, void* buffer) = 0;
    /** Copies size bytes from buffer to offset of the private data of field. */
    virtual AAX_Result WritePortDirect (AAX_CFieldIndex field, uint32_t offset, uint32_t size, const void* buffer) = 0;
};
