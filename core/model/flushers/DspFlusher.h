#pragma once

#include "core/parameters/KXParameterValuesCoefficientFlusher.h"

/**
    The flusher of the native-object architectures (10 to 12): posts every coefficient packet's
    words to the instance's processing host (request packets through postRequestWords,
    coefficient packets through postWords), then releases the packets. Nothing without a host.
*/
class DspFlusher : public KX::KXParameterValuesCoefficientFlusher
{
public:
    explicit DspFlusher (IQRAPlugIn* plugIn) : KXParameterValuesCoefficientFlusher (plugIn) {}

    void flush (KX::IKXParameterValues* values) override;

    /** The instance's processing host's status; 0 without one. */
    uint32_t getHostStatus() override;
};
