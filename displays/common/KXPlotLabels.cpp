/*
 * Turns plot values into short axis text in the caller's buffer, at most 99 characters long.
 */
#include "displays/common/KXPlotLabels.h"

#include <cmath>
#include <cstdio>

void formatDecibelLabel (double value, char* buffer)
{
    const double db = std::round (20.0 * std::log10 (value));
    // Zero gives minus infinity and a negative value NaN; both print "0".
    if (db == 0.0 || ! std::isfinite (db))
        std::snprintf (buffer, 100, "0");
    else
        std::snprintf (buffer, 100, "%g", std::fabs (db));
}

void formatFrequencyLabel (double value, char* buffer)
{
    if (value < 1000.0)
        std::snprintf (buffer, 100, "%g", std::round (value));
    else
        std::snprintf (buffer, 100, "%gk", value / 1000.0);
}
