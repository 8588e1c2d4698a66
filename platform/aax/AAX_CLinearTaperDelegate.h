/*
 * Maps a normalised value to a clamped, rounded real value and back along a straight line.
 */
#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

#include <cmath>

/** Straight line from min (0) to max (1). RealPrecision > 0 rounds real values to steps of
    1 / RealPrecision (1 gives whole numbers); 0 or less leaves them as they are. */
template <typename T, int RealPrecision = 1000>
class AAX_CLinearTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CLinearTaperDelegate (T minValue = 0, T maxValue = 1) : mMin (minValue), mMax (maxValue) {}

    AAX_CLinearTaperDelegate* Clone() const override { return new AAX_CLinearTaperDelegate (*this); }
    T GetMaximumValue() const override { return mMax; }
    T GetMinimumValue() const override { return mMin; }
    T ConstrainRealValue (T value) const override { return round (value > mMax ? mMax : (value < mMin ? mMin : value)); }

    T NormalizedToReal (double normalizedValue) const override
    {
        /* Works in double, so the span of a wide int32_t range cannot overflow. With -20 to 20,
           0.75 gives 0.75 * 40 - 20 = 10. */
        return ConstrainRealValue (T (normalizedValue * (double (mMax) - double (mMin)) + double (mMin)));
    }

    double RealToNormalized (T realValue) const override
    {
        const double span = double (mMax) - double (mMin);
        /* Equal ends would divide by zero, so they map to 0. */
        return span != 0.0 ? (double (ConstrainRealValue (realValue)) - double (mMin)) / span : 0.0;
    }

private:
    static T round (T value)
    {
        /* Adding 0.5 before floor sends halves upward, below zero too: at precision 1, 2.5 becomes
           3 and -2.5 becomes -2. */
        if constexpr (RealPrecision > 0)
            return T (std::floor (double (value) * RealPrecision + 0.5) / RealPrecision);
        else
            return value;
    }

    T mMin, mMax;
};
