#include "core/parameters/KXParameterValues.h"

#include "core/model/QRAPacket.h"

namespace KX
{
// The base values know of no processing side, so they build nothing; whatever a caller left
// in the vector is released so that it never leaks into the caller's delivery loop.
void KXParameterValues::getCoefficientUpdates (std::vector<QRAPacket*>& packets)
{
    releaseCoefficientUpdates (packets);
}

void KXParameterValues::getSharcCoefficientUpdates (std::vector<QRAPacket*>& packets)
{
    releaseCoefficientUpdates (packets);
}

void KXParameterValues::releaseCoefficientUpdates (std::vector<QRAPacket*>& packets)
{
    for (auto* packet : packets)
        delete packet;

    packets.clear();
}
} // namespace KX
