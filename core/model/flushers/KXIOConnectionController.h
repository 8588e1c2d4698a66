#pragma once

#include <cstdint>

class IQRAPlugIn;
class QRAPacket;

/** A part of a packet's data, in 32-bit words. */
struct QRAPacketSegment
{
    uint32_t wordOffset = 0;
    uint32_t wordCount = 0;
};

/**
    The channel of one instance to a processing side that runs elsewhere: channel routing and
    packets go to the instance's processing host as commands.

    The instance makes one (by runtime architecture) when it is connected to a host and owns
    it. Without a processing host every operation does nothing; the host's status answers are
    not looked at.
*/
class KXIOConnectionController
{
public:
    /** `plugIn` is the instance served (not owned). */
    explicit KXIOConnectionController (IQRAPlugIn* plugIn) : mPlugIn (plugIn) {}

    virtual ~KXIOConnectionController() = default;

    KXIOConnectionController (const KXIOConnectionController&) = delete;
    KXIOConnectionController& operator= (const KXIOConnectionController&) = delete;

    /** Routes output / input `index` of the instance to `slot`. */
    virtual void connectOutput (int32_t output, uint32_t slot) = 0;
    virtual void connectInput (int32_t input, uint32_t slot) = 0;

    /** Moves the packet's words to the processing side: all of them when segmentCount is 0,
        else each of the segments in order. Segments that reach past the packet's words are
        skipped. */
    virtual void sendPacket (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments) = 0;

    /** Command codes of the routing and packet commands. */
    virtual void setInputCommand (uint32_t command) = 0;
    virtual void setOutputCommand (uint32_t command) = 0;
    virtual void setPacketCommand (uint32_t command) = 0;

    IQRAPlugIn* getPlugIn() const { return mPlugIn; }

protected:
    /** Transfers each segment that lies within the packet; the words of a packet without data
        go as null. */
    void transferSegments (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments);

    /** Transfers the packet's words from word 0. */
    void transferWholePacket (QRAPacket& packet);

    IQRAPlugIn* mPlugIn;
};
