#pragma once

#include "platform/aax/AAX_Types.h"

/** The host's services for one effect instance: its rate, stem formats, latency and the
    packet ports of its algorithm. May be called from the host's main, automation and timer
    threads. */
class AAX_IController
{
public:
    virtual ~AAX_IController() = default;

    virtual AAX_Result GetSampleRate (float* sampleRate) const = 0;
    virtual AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const = 0;
    virtual AAX_Result GetOutputStemFormat (AAX_EStemFormat* format) const = 0;
    /** Reports the effect's processing delay in samples. */
    virtual AAX_Result SetSignalLatency (int32_t samples) = 0;
    /** Posts size bytes to the data-in port of field; the algorithm sees the newest packet. */
    virtual AAX_Result PostPacket (AAX_CFieldIndex field, const void* data, uint32_t size) = 0;
};
