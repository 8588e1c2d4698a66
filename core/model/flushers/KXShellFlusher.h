#pragma once

#include "core/parameters/KXParameterValuesCoefficientFlusher.h"

/**
    The flusher of the native host (runtime architecture 13, and 14 without an instance).

    A flush hands every coefficient packet the values build straight to the instance on the
    flushing thread: code 0 to IQRAPlugIn::receiveCoefficientPacket, any other code to
    IQRAPlugIn::receiveRequestPacket, in the values' order; the packets are released afterwards.
    Without an instance (the AAX case, whose adapter pulls the packets itself) it does nothing.
*/
class KXShellFlusher : public KX::KXParameterValuesCoefficientFlusher
{
public:
    explicit KXShellFlusher (IQRAPlugIn* plugIn) : KXParameterValuesCoefficientFlusher (plugIn) {}

    void flush (KX::IKXParameterValues* values) override;

    /** The instance's processing host's status; 0 without an instance or host. */
    uint32_t getHostStatus() override;
};
