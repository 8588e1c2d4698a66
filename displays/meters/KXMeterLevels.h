#pragma once

#include <cstdint>

struct QRAAuxEntryState;

/**
    The values one meter draws. Levels are power ratios (1.0 = full scale); all zero at start.
*/
struct KXMeterLevels
{
    float peak = 0.0f;  ///< shown peak
    float peak2 = 0.0f;
    float level = 0.0f;
    float level2 = 0.0f;
    float aux = 0.0f;
    uint32_t holdWord = 0; ///< cleared with the holds
    int32_t overCount2 = 0;
    int32_t overCount = 0;
    float auxOffset = 0.0f;
    double extra = 0.0; ///< carried with the record, not interpreted

    /** Clears the peaks and both over counts. */
    void clear()
    {
        peak = peak2 = 0.0f;
        overCount = overCount2 = 0;
    }

    /** Takes peak, level, peak2, level2 and aux from a plug-in meter record; aux offset 0. */
    void copyFrom (const QRAAuxEntryState& source);
};

/** A meter level made safe for pixel arithmetic: NaN and negative values count as 0, infinity
    as the largest finite float. */
float sanitiseMeterLevel (float level);
