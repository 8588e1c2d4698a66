/*
 * Copies meter records and limits raw levels to finite, non-negative numbers.
 */
#include "displays/meters/KXMeterLevels.h"

#include "core/model/QRAAuxEntryState.h"

#include <cmath>
#include <limits>

// The over counts, holdWord and extra keep their values.
void KXMeterLevels::copyFrom (const QRAAuxEntryState& source)
{
    peak = source.peak;
    level = source.level;
    peak2 = source.peak2;
    level2 = source.level2;
    aux = source.aux;
    auxOffset = 0.0f;
}

float sanitiseMeterLevel (float level)
{
    // NaN needs its own test, because comparisons with it are false.
    if (std::isnan (level) || level < 0.0f)
        return 0.0f;
    if (std::isinf (level))
        return std::numeric_limits<float>::max();
    return level;
}
