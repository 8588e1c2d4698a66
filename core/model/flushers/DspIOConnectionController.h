#pragma once

#include "core/model/flushers/KXIOConnectionController.h"

/**
    The IO-connection controller of the native architectures (10 to 13).

    Routing and command codes mean nothing to a native processing side, so those operations do
    nothing. A packet is announced with an empty command and its words go through transferWords;
    when only segments are asked for, the packet's data is cleared first, so words outside the
    segments read as zero.
*/
class DspIOConnectionController : public KXIOConnectionController
{
public:
    explicit DspIOConnectionController (IQRAPlugIn* plugIn) : KXIOConnectionController (plugIn) {}

    void connectOutput (int32_t output, uint32_t slot) override;
    void connectInput (int32_t input, uint32_t slot) override;
    void sendPacket (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments) override;
    void setInputCommand (uint32_t command) override;
    void setOutputCommand (uint32_t command) override;
    void setPacketCommand (uint32_t command) override;
};
