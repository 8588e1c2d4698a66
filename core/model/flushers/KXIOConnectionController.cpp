/*
 * Provides the transfer steps shared by the controllers: each looks up the instance's host and
 * hands it word ranges of a packet, either the whole packet or one call per segment.
 */
#include "core/model/flushers/KXIOConnectionController.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/flushers/KXHostPacketPosting.h"

void KXIOConnectionController::transferWholePacket (QRAPacket& packet)
{
    auto* host = mPlugIn != nullptr ? mPlugIn->getProcessingHost() : nullptr;
    if (host == nullptr)
        return;

    host->transferWords (mPlugIn, mPlugIn->getHostSlotRecord(), 0, KX::getHostWordCount (packet), KX::getPacketWords (packet));
}

void KXIOConnectionController::transferSegments (QRAPacket& packet, int32_t segmentCount, const QRAPacketSegment* segments)
{
    auto* host = mPlugIn != nullptr ? mPlugIn->getProcessingHost() : nullptr;
    if (host == nullptr || segments == nullptr)
        return;

    const uint64_t packetWords = packet.getWordCount();
    auto* words = KX::getPacketWords (packet);

    for (int32_t i = 0; i < segmentCount; ++i)
    {
        // The end is summed in 64 bits so that a large offset cannot wrap. In a packet of 16
        // words, offset 12 with count 4 passes, while count 5 ends at 17 and is skipped; later
        // segments still go.
        const auto& segment = segments[i];

        // A segment past the packet's end would make the host read or write beyond the data.
        if (uint64_t (segment.wordOffset) + uint64_t (segment.wordCount) > packetWords)
            continue;

        host->transferWords (mPlugIn,
                             mPlugIn->getHostSlotRecord(),
                             segment.wordOffset,
                             segment.wordCount,
                             words != nullptr ? words + segment.wordOffset : nullptr);
    }
}
