#pragma once

#include <cstdint>

/** Maps a normalised control value (0..1) onto a parameter's range and back.

    Modes follow the parameter set's taper codes: 0 linear, 1 exponential, 2 linear (stepped),
    3 exponential with k = 1000, 4 power (exponent k = 1, so like linear). A mode above 4 maps
    linearly. Neither direction clamps. A range that is not positive and finite has no mapping:
    both directions answer NaN, which the callers drop, so such a transformer never moves a
    parameter.
*/
class KXEventTransformer
{
public:
    double getMinimum() const { return mMin; }
    double getMaximum() const { return mMax; }
    double getScaler() const { return mScaler; }
    double getStep() const { return mStep; }
    uint32_t getMode() const { return mMode; }

    void setMinimum (double minimum) { mMin = minimum; }
    void setMaximum (double maximum) { mMax = maximum; }

    /** Stored and serialised only; no mapping uses it. */
    void setScaler (double scaler) { mScaler = scaler; }

    /** Values of toValue are rounded to multiples of step; 0 (or a negative step) rounds none. */
    void setStep (double step) { mStep = step < 0.0 ? 0.0 : step; }
    void setMode (uint32_t mode) { mMode = mode; }

    /** The value for the normalised x, rounded to the step (halves away from zero). */
    double toValue (double x) const;

    /** The normalised position of v, without step rounding. */
    double toNormalised (double v) const;

private:
    bool hasUsableRange() const;
    double getK() const { return mMode == 3 ? 1000.0 : 1.0; }

    double mMin = 0.0;
    double mMax = 1.0;
    double mScaler = 1.0;
    double mStep = 0.0;
    uint32_t mMode = 0;
};
