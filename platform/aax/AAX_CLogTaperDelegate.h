/*
 * Maps between normalised and real values on a logarithmic scale, clamping and rounding the real
 * side in both directions.
 */
#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

#include <cmath>

/** Logarithmic: equal ratios take equal normalised distances, from min (0) to max (1). Both
    ends must be positive. RealPrecision as for the linear taper. */
template <typename T, int RealPrecision = 1000>
class AAX_CLogTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLogTaperDelegate (T minValue = 1, T maxValue = 10) : mMin (minValue), mMax (maxValue) {}

    AAX_CLogTaperDelegate* Clone() const override { return new AAX_CLogTaperDelegate (*this); }
    T GetMaximumValue() const override { return mMax; }
    T GetMinimumValue() const override { return mMin; }
    T ConstrainRealValue (T value) const override { return round (value > mMax ? mMax : (value < mMin ? mMin : value)); }

    T NormalizedToReal (double normalizedValue) const override
    {
        const double logMin = std::log (double (mMin)), logMax = std::log (double (mMax));
        /* Interpolates between the logarithms of the ends: from 20 to 20000, 0.5 gives their
           geometric mean, sqrt (20 * 20000), or about 632.456. */
        return ConstrainRealValue (T (std::exp (normalizedValue * (logMax - logMin) + logMin)));
    }

    double RealToNormalized (T realValue) const override
    {
        const double logMin = std::log (double (mMin)), logMax = std::log (double (mMax));
        const double span = logMax - logMin;
        /* In a range of 20 to 20000, 200 gives ln (10) / ln (1000), one third. Equal ends give 0
           instead of a division by zero. */
        return span != 0.0 ? (std::log (double (ConstrainRealValue (realValue))) - logMin) / span : 0.0;
    }

private:
    static T round (T value)
    {
        /* Steps are equal in real units, so they cover more normalised distance near the minimum. */
        if constexpr (RealPrecision > 0)
            return T (std::floor (double (value) * RealPrecision + 0.5) / RealPrecision);
        else
            return value;
    }

    T mMin, mMax;
};
