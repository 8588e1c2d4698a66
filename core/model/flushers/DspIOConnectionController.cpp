/*
 * Sends packets to the processing host of a native instance through the base class's transfer
 * helpers, and ignores routing and command codes. The host is looked up on every send.
 */
#include "core/model/flushers/DspIOConnectionController.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/QRAPacket.h"

#include <cstring>

void DspIOConnectionController::connectOutput (int32_t, uint32_t) {}

void DspIOConnectionController::connectInput (int32_t, uint32_t) {}

void DspIOConnectionController::sendPacket (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments)
{
    auto* host = mPlugIn != nullptr ? mPlugIn->getProcessingHost() : nullptr;
    if (host == nullptr)
        return;

    host->postCommandWords (0, mPlugIn, mPlugIn->getHostSlotRecord(), 0, nullptr);

    // Just a count of 0 means the whole packet, which goes out uncleared. A null segments pointer
    // with another count still announces and clears the packet, then moves nothing.
    if (segmentCount == 0)
    {
        transferWholePacket (packet);
        return;
    }

    if (packet.mData != nullptr)
        std::memset (packet.mData, 0, size_t (packet.mByteLength));

    transferSegments (packet, segmentCount, segments);
}

void DspIOConnectionController::setInputCommand (uint32_t) {}

void DspIOConnectionController::setOutputCommand (uint32_t) {}

void DspIOConnectionController::setPacketCommand (uint32_t) {}
