/*
 * Converts decibels to linear gain (20 dB gives 10) and handles section lists, which must end in a
 * null mNext for countSections to stop.
 */
#include "dsp/filters/KXFilterBand.h"

#include <cmath>

double dbToGain (double dB)
{
    return std::exp (dB * 0.05 * 2.302585092994046);
}

uint32_t countSections (const KXFilterBand& band)
{
    uint32_t count = 0;
    for (const KXFilterSection* s = band.mSections; s != nullptr; s = s->mNext)
        ++count;
    return count;
}

void setIdentityCoefficients (KXFilterSection& section)
{
    section.mB0 = 1.0;
    section.mB1 = 0.0;
    section.mB2 = 0.0;
    section.mA1 = 0.0;
    section.mA2 = 0.0;
}
