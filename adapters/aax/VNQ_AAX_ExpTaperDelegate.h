#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

#include <cmath>

/**
    A taper whose normalised position follows a power curve: position = ((v - min) / (max - min))
    ^ curve. A curve above 1 gives the low end of the range more of the travel, which suits
    times and frequencies that a linear knob would crowd into its first few degrees.

    RealPrecision is kept for the delegate's family signature; real values are never rounded.
    A range of zero width maps every value to position 0.
*/
template <typename T, int RealPrecision = -1>
class VNQ_AAX_ExpTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    VNQ_AAX_ExpTaperDelegate (T minValue = T (0), T maxValue = T (1), T curve = T (1))
        : mMin (minValue), mMax (maxValue), mCurve (curve) {}

    VNQ_AAX_ExpTaperDelegate* Clone() const override { return new VNQ_AAX_ExpTaperDelegate (*this); }
    T GetMaximumValue() const override { return mMax; }
    T GetMinimumValue() const override { return mMin; }

    /** max above the range, min below it; anything else (NaN included) passes unchanged. */
    T ConstrainRealValue (T value) const override
    {
        if (value > mMax)
            return mMax;
        if (mMin > value)
            return mMin;
        return value;
    }

    T NormalizedToReal (double normalizedValue) const override
    {
        const double shaped = std::pow (normalizedValue, 1.0 / double (mCurve));
        return ConstrainRealValue (T (shaped * double (mMax - mMin) + double (mMin)));
    }

    double RealToNormalized (T realValue) const override
    {
        const T span = mMax - mMin;
        if (span == T (0))
            return 0.0;
        const T position = (ConstrainRealValue (realValue) - mMin) / span;
        return double (T (std::pow (position, mCurve)));
    }

    T getCurve() const noexcept { return mCurve; }

private:
    T mMin, mMax, mCurve;
};
