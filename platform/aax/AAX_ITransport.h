#pragma once

#include "platform/aax/AAX_Types.h"

/** The host's transport, as far as our effect reads it. */
class AAX_ITransport
{
public:
    virtual ~AAX_ITransport() = default;

    /** Current tempo in beats per minute. */
    virtual AAX_Result GetCurrentTempo (double* tempo) const = 0;
};
