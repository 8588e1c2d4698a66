#pragma once

#include "displays/meters/KXMeterRange.h"

/**
    Where a level lies along a meter: the mapping shared by the meter renderer and the
    calibration strip, so that labels sit where the bars end.

    Without logRange the scale is the log curve log10(x * curveFactor + 1), reaching rangeTop at
    the far end; with it the levels between rangeBottom and rangeTop spread logarithmically.
*/
struct KXMeterMapping
{
    double curveFactor = 10000.0;
    float rangeTop = 2.0f, rangeBottom = 0.001f;
    bool logRange = false;

    void setRange (const KXMeterRange& range)
    {
        rangeTop = range.top;
        rangeBottom = range.bottom;
        logRange = range.logarithmic != 0;
    }

    /** The scale fraction of a level (may be non-finite for bad input). */
    double fraction (double level) const;

    /** The pixel offset of a level along a meter of length pixels: round(fraction x k) with
        k = length / fraction(rangeTop), limited to 0..length. Non-finite levels and fractions
        are limited before the conversion to int. */
    int offset (float level, int length) const;

    /** The level at a pixel distance from the start of a meter of length pixels. */
    float levelAt (double distance, int length) const;
};
