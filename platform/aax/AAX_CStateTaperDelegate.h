#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

#include <algorithm>
#include <cmath>

/** Whole-numbered states min..max spread evenly over 0..1. */
template <typename T>
class AAX_CStateTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CStateTaperDelegate (T minValue, T maxValue) : mMin (minValue), mMax (maxValue) {}

    AAX_CStateTaperDelegate* Clone() const override { return new AAX_CStateTaperDelegate (*this); }
    T GetMaximumValue() const override { return mMax; }
    T GetMinimumValue() const override { return mMin; }
    T ConstrainRealValue (T value) const override { return value > mMax ? mMax : (value < mMin ? mMin : value); }

    T NormalizedToReal (double normalizedValue) const override
    {
        // Limited first: a state is a whole number, and NaN or a huge value has none.
        const double n = normalizedValue >= 0.0 ? std::min (normalizedValue, 1.0) : 0.0;
        const double span = double (mMax) - double (mMin);
        return ConstrainRealValue (T (std::floor (n * span + 0.5) + double (mMin)));
    }

    double RealToNormalized (T realValue) const override
    {
        const double span = double (mMax) - double (mMin);
        // A single state has nowhere to go: it sits at 0.
        return span > 0.0 ? (double (ConstrainRealValue (realValue)) - double (mMin)) / span : 0.0;
    }

private:
    T mMin, mMax;
};
