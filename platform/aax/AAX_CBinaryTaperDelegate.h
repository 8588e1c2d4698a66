#pragma once

#include "platform/aax/AAX_ITaperDelegate.h"

/** Two states: false at 0, true at 1; a normalised value of 0.5 or more reads true. */
template <typename T>
class AAX_CBinaryTaperDelegate : public AAX_ITaperDelegate<T>
{
public:
    AAX_CBinaryTaperDelegate* Clone() const override { return new AAX_CBinaryTaperDelegate (*this); }
    T GetMaximumValue() const override { return T (true); }
    T GetMinimumValue() const override { return T (false); }
    T ConstrainRealValue (T value) const override { return value; }
    T NormalizedToReal (double normalizedValue) const override { return T (normalizedValue >= 0.5); }
    double RealToNormalized (T realValue) const override { return realValue ? 1.0 : 0.0; }
};
