/*
 * Hands the packets built from a set of parameter values directly to the plug-in instance, in
 * order, and reports the status of its host.
 */
#include "core/model/flushers/KXShellFlusher.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/QRAPacket.h"
#include "core/model/flushers/KXCoefficientUpdateBatch.h"
#include "core/model/flushers/QRAPacketDump.h"

void KXShellFlusher::flush (KX::IKXParameterValues* values)
{
    if (mPlugIn == nullptr || values == nullptr)
        return;

    // The batch has to outlive the loop, because the loop works on plain pointers to packets that
    // are released with it.
    const KX::KXCoefficientUpdateBatch batch (*values, false);

    for (auto* packet : batch.getPackets())
    {
        if (packet == nullptr)
            continue;

        if (isPacketDumpEnabled())
            dumpPacket (*packet);

        if (packet->mCode != 0)
            mPlugIn->receiveRequestPacket (*packet);
        else
            mPlugIn->receiveCoefficientPacket (*packet);
    }
}

uint32_t KXShellFlusher::getHostStatus()
{
    if (mPlugIn == nullptr)
        return 0;

    auto* host = mPlugIn->getProcessingHost();
    return host != nullptr ? host->getHostStatus() : 0;
}
