/*
 * Converts between a normalised position and a parameter value with a pair of formulas that share
 * the range check, k and the mode switch.
 */
#include "core/control/events/KXEventTransformer.h"

#include <cmath>
#include <limits>

bool KXEventTransformer::hasUsableRange() const
{
    const double range = mMax - mMin;
    // Finite ends can still overflow: -1e308 to 1e308 gives an infinite range.
    return std::isfinite (mMin) && std::isfinite (mMax) && std::isfinite (range) && range > 0.0;
}

double KXEventTransformer::toValue (double x) const
{
    if (! hasUsableRange())
        return std::numeric_limits<double>::quiet_NaN();

    const double range = mMax - mMin;
    const double k = getK();
    double v;
    switch (mMode)
    {
        case 1:
        // With mode 3 on 0..1, x = 0.5 gives (sqrt (1001) - 1) / 1000, about 0.0306.
        case 3: v = mMin + (std::pow (k * range + 1.0, x) - 1.0) / k; break;
        case 4: v = mMin + range * std::pow (x, k); break;
        default: v = mMin + range * x; break;
    }

    // Multiples count from zero, not from mMin: step 0.25 turns 0.6 into 0.5.
    if (mStep != 0.0)
        v = std::round (v / mStep) * mStep;
    return v;
}

double KXEventTransformer::toNormalised (double v) const
{
    if (! hasUsableRange())
        return std::numeric_limits<double>::quiet_NaN();

    const double range = mMax - mMin;
    const double k = getK();
    switch (mMode)
    {
        case 1:
        case 3: return std::log2 ((v - mMin) * k + 1.0) / std::log2 (k * range + 1.0);
        case 4: return std::pow ((v - mMin) / range, 1.0 / k);
        default: return (v - mMin) / range;
    }
}
