#pragma once

#include "core/model/flushers/KXIOConnectionController.h"

/**
    The IO-connection controller of the remote signal-processor architectures (1 and 9).

    Routing goes to the host as three words {command, index, slot} through postWords; a packet
    is announced with its packet command (postCommandWords) and its words follow through
    transferWords.
*/
class KXSharcIOConnectionController : public KXIOConnectionController
{
public:
    static constexpr uint32_t kDefaultInputCommand = 1;
    static constexpr uint32_t kDefaultOutputCommand = 2;
    static constexpr uint32_t kDefaultPacketCommand = 3;

    explicit KXSharcIOConnectionController (IQRAPlugIn* plugIn) : KXIOConnectionController (plugIn) {}

    void connectOutput (int32_t output, uint32_t slot) override;
    void connectInput (int32_t input, uint32_t slot) override;
    void sendPacket (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments) override;
    void setInputCommand (uint32_t command) override;
    void setOutputCommand (uint32_t command) override;
    void setPacketCommand (uint32_t command) override;

    uint32_t getInputCommand() const { return mInputCommand; }
    uint32_t getOutputCommand() const { return mOutputCommand; }
    uint32_t getPacketCommand() const { return mPacketCommand; }

private:
    void postRouting (uint32_t command, int32_t index, uint32_t slot);

    uint32_t mInputCommand = kDefaultInputCommand;
    uint32_t mOutputCommand = kDefaultOutputCommand;
    uint32_t mPacketCommand = kDefaultPacketCommand;
};
