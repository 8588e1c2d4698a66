#pragma once

#include "dsp/filters/KXFilterBand.h"

#include <numbers>

/** Constants and small helpers that the filter designs share. */
namespace KXFilterMath
{
/** Pi as the designs use it (the same double as std::acos (-1.0)). */
inline constexpr double kPi = std::numbers::pi;

/** Coefficients smaller than this count as zero in the designs. */
inline constexpr double kTiny = 1.65436e-24;

/** The band's frequency as a fraction of its sample rate. */
inline double normalisedFrequency (const KXFilterBand& band)
{
    return double (band.mFrequency) / band.mSampleRate;
}
} // namespace KXFilterMath
