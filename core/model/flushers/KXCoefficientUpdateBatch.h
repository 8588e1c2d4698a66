#pragma once

#include "core/parameters/IKXParameterValues.h"

#include <vector>

class QRAPacket;

namespace KX
{
/**
    The coefficient packets of one flush, owned until the batch ends.

    Whatever happens while the packets are delivered (an instance may throw), the batch gives the
    vector back to the values' releaseCoefficientUpdates when it leaves scope, so no packet
    outlives its flush.
*/
class KXCoefficientUpdateBatch
{
public:
    /** Asks values for their packets: getSharcCoefficientUpdates when forSharc, else
        getCoefficientUpdates. */
    KXCoefficientUpdateBatch (IKXParameterValues& values, bool forSharc) : mValues (values)
    {
        if (forSharc)
            mValues.getSharcCoefficientUpdates (mPackets);
        else
            mValues.getCoefficientUpdates (mPackets);
    }

    ~KXCoefficientUpdateBatch() { mValues.releaseCoefficientUpdates (mPackets); }

    KXCoefficientUpdateBatch (const KXCoefficientUpdateBatch&) = delete;
    KXCoefficientUpdateBatch& operator= (const KXCoefficientUpdateBatch&) = delete;

    /** The packets in the order the values listed them (entries may be null). */
    const std::vector<QRAPacket*>& getPackets() const { return mPackets; }

private:
    IKXParameterValues& mValues;
    std::vector<QRAPacket*> mPackets;
};
} // namespace KX
