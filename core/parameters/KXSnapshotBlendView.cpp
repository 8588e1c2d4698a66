#include "core/parameters/KXSnapshotBlendView.h"

#include <algorithm>
#include <cmath>

namespace KX
{
std::optional<float> KXSnapshotBlendView::positionFor (double hostValue) const noexcept
{
    // The rules of a store into "AB Blend" and of the blend it asks for, in their order.
    if (hostValue == value)
        return std::nullopt;

    const float position = static_cast<float> (hostValue);
    if (std::isnan (position))
        return std::nullopt;

    const float clamped = std::clamp (position, 0.0f, 1.0f);
    if (clamped == x && clamped == y && active == -2)
        return std::nullopt;
    if (! populated)
        return std::nullopt;
    return clamped;
}

void KXSnapshotBlendView::storedInActiveRegister (KXSnapshotBlendEnds& ends, double stored) const noexcept
{
    if (active == 0)
        ends.a = stored;
    else if (active == 1)
        ends.b = stored;
}
} // namespace KX
