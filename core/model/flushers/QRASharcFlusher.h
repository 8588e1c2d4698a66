#pragma once

#include "core/parameters/KXParameterValuesCoefficientFlusher.h"

/**
    The flusher of the remote signal-processor architectures (1 and 9): posts the words of every
    packet the values build for that processor (getSharcCoefficientUpdates) to the instance's
    processing host through postWords, then releases the packets. Nothing without a host.
*/
class QRASharcFlusher : public KX::KXParameterValuesCoefficientFlusher
{
public:
    explicit QRASharcFlusher (IQRAPlugIn* plugIn) : KXParameterValuesCoefficientFlusher (plugIn) {}

    void flush (KX::IKXParameterValues* values) override;

    /** The instance's processing host's status; 0 without one. */
    uint32_t getHostStatus() override;
};
