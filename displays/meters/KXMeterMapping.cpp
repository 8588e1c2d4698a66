/*
 * Converts between levels and pixel distances along a meter, on either a log curve or a purely
 * logarithmic range.
 */
#include "displays/meters/KXMeterMapping.h"

#include "displays/meters/KXMeterLevels.h"

#include <algorithm>
#include <cmath>

double KXMeterMapping::fraction (double x) const
{
    if (! logRange)
        return std::log10 (x * curveFactor + 1.0);
    if (x < rangeBottom)
        return 0.0;
    if (x > rangeTop)
        return 1.0;
    return std::log10 (x / rangeBottom) / std::log10 ((double) rangeTop / rangeBottom);
}

int KXMeterMapping::offset (float level, int length) const
{
    if (length <= 0)
        return 0;
    // With the default curve and 100 pixels, k is 100 / log10(20001) = 23.25, so level 1.0 lands
    // on pixel 93.
    const double k = length / fraction (rangeTop);
    const double p = std::round (fraction (sanitiseMeterLevel (level)) * k);
    if (! (p > 0.0)) // NaN as well
        return 0;
    return (int) std::min (p, (double) length);
}

float KXMeterMapping::levelAt (double d, int length) const
{
    if (length <= 0)
        return 0.0f;
    if (logRange)
        return (float) (rangeBottom * std::pow ((double) rangeTop / rangeBottom, d / length));
    // Inverts offset() apart from its rounding: pixel 93 of 100 gives back about 1.0.
    const double k = length / fraction (rangeTop);
    return (float) ((std::pow (10.0, d / k) - 1.0) / curveFactor);
}
