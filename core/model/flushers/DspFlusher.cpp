/*
 * Drains the coefficient packets of a parameter value set into the processing host of the served
 * instance, in list order. A packet's code picks the host call, and packets can be dumped before
 * they are posted.
 */
#include "core/model/flushers/DspFlusher.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/flushers/KXCoefficientUpdateBatch.h"
#include "core/model/flushers/KXHostPacketPosting.h"
#include "core/model/flushers/QRAPacketDump.h"

void DspFlusher::flush (KX::IKXParameterValues* values)
{
    if (mPlugIn == nullptr || values == nullptr)
        return;

    // Checked before the batch is built, so without a host the values are not asked for their
    // packets.
    auto* host = mPlugIn->getProcessingHost();
    if (host == nullptr)
        return;

    const KX::KXCoefficientUpdateBatch batch (*values, false);

    for (auto* packet : batch.getPackets())
    {
        if (packet == nullptr)
            continue;

        if (isPacketDumpEnabled())
            dumpPacket (*packet);

        const auto count = KX::getHostWordCount (*packet);
        // Points into the packet's own data, which is released when the batch leaves scope.
        const auto* words = KX::getPacketWords (*packet);

        if (packet->mCode != 0)
            host->postRequestWords (0, mPlugIn, mPlugIn->getHostSlotRecord(), count, words);
        else
            host->postWords (0, mPlugIn, mPlugIn->getHostSlotRecord(), count, words);
    }
}

uint32_t DspFlusher::getHostStatus()
{
    if (mPlugIn == nullptr)
        return 0;

    auto* host = mPlugIn->getProcessingHost();
    return host != nullptr ? host->getHostStatus() : 0;
}
