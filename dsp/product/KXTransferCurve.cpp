/*
 * Computes an output level from an input level with one formula per curve type, keeping no state
 * between calls.
 */
#include "dsp/product/KXTransferCurve.h"

#include <algorithm>
#include <cmath>

double evaluateCurve (double x, const KXTransferCurve& curve)
{
    const double t = curve.mThreshold;
    const double m = curve.mGain;
    const double r = curve.mRatio;
    const double k = curve.mKneeShape;

    switch (curve.mType)
    {
        case 0:
        {
            const double v = curve.mKneeStart > x ? t * 0.9999 / (t + x)
                                                  : std::pow (x / curve.mKneeStart, 1.0 / r - 1.0) / r;
            return v * x * m;
        }

        case 1:
            // At x = T the factor is 1, so the curve meets the straight line there; the gain is
            // not applied.
            return t > x ? (2.0 - x / t) * (x / t) * x : x;

        case 2:
        case 3:
        {
            double g = 1.0;

            if (! (t > x))
            {
                const double ratio = std::pow (x / t, 1.0 / r - 1.0);
                g = ((k + 1.0) - k * ratio) * ratio;
            }

            // Negating the comparison makes a NaN gain become the floor too.
            if (! (g > curve.mFloor))
                g = curve.mFloor;

            return g * x * m;
        }

        case 4:
        {
            // Inputs above 1 give the same output as 1. With T = 0.5, k = 0 and R = 1 that is 0.75
            // before the gain.
            double v = std::min (x, 1.0);
            const double d = v - t;

            if (d > 0.0)
                v -= (d * k + r) * d * d;

            return v * m;
        }

        default:
            return 0.0;
    }
}
