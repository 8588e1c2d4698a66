/*
 * Sends the packets built from a set of parameter values to the processing host as plain words,
 * one post per packet, and reports the host's status. The host is fetched before the packets are
 * built, so no batch is made when there is nowhere to send it.
 */
#include "core/model/flushers/QRASharcFlusher.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/flushers/KXCoefficientUpdateBatch.h"
#include "core/model/flushers/KXHostPacketPosting.h"
#include "core/model/flushers/QRAPacketDump.h"

void QRASharcFlusher::flush (KX::IKXParameterValues* values)
{
    if (mPlugIn == nullptr || values == nullptr)
        return;

    auto* host = mPlugIn->getProcessingHost();
    if (host == nullptr)
        return;

    // Passing true selects the updates built for the remote processor, where KXShellFlusher passes
    // false.
    const KX::KXCoefficientUpdateBatch batch (*values, true);

    // The remote processor tells requests apart by their content, so every packet is posted
    // the same way.
    for (auto* packet : batch.getPackets())
    {
        if (packet == nullptr)
            continue;

        if (isPacketDumpEnabled())
            dumpPacket (*packet);

        host->postWords (0, mPlugIn, mPlugIn->getHostSlotRecord(), KX::getHostWordCount (*packet), KX::getPacketWords (*packet));
    }
}

uint32_t QRASharcFlusher::getHostStatus()
{
    if (mPlugIn == nullptr)
        return 0;

    auto* host = mPlugIn->getProcessingHost();
    return host != nullptr ? host->getHostStatus() : 0;
}
