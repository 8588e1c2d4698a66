/*
 * Passes output and input connections, and packets, to the processing host of the plug-in
 * instance, tagging each with a command word that can be changed at run time. Both connection
 * calls share one posting routine, while a packet goes out in two steps, command first and content
 * after. The host is looked up again on each call, and without a plug-in or host nothing is sent.
 */
#include "core/model/flushers/KXSharcIOConnectionController.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"

void KXSharcIOConnectionController::postRouting (uint32_t command, int32_t index, uint32_t slot)
{
    auto* host = mPlugIn != nullptr ? mPlugIn->getProcessingHost() : nullptr;
    if (host == nullptr)
        return;

    const uint32_t words[3] = { command, static_cast<uint32_t> (index), slot };
    host->postWords (0, mPlugIn, mPlugIn->getHostSlotRecord(), 3, words);
}

void KXSharcIOConnectionController::connectOutput (int32_t output, uint32_t slot)
{
    postRouting (mOutputCommand, output, slot);
}

void KXSharcIOConnectionController::connectInput (int32_t input, uint32_t slot)
{
    postRouting (mInputCommand, input, slot);
}

void KXSharcIOConnectionController::sendPacket (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments)
{
    auto* host = mPlugIn != nullptr ? mPlugIn->getProcessingHost() : nullptr;
    if (host == nullptr)
        return;

    const uint32_t command = mPacketCommand;
    host->postCommandWords (0, mPlugIn, mPlugIn->getHostSlotRecord(), 1, &command);

    // Any count other than zero takes the segment path; zero means the packet goes out whole.
    if (segmentCount == 0)
        transferWholePacket (packet);
    else
        transferSegments (packet, segmentCount, segments);
}

void KXSharcIOConnectionController::setInputCommand (uint32_t command)
{
    mInputCommand = command;
}

void KXSharcIOConnectionController::setOutputCommand (uint32_t command)
{
    mOutputCommand = command;
}

void KXSharcIOConnectionController::setPacketCommand (uint32_t command)
{
    mPacketCommand = command;
}
