/*
 * Builds windowed-sinc FIR taps. makeBandPassKernel turns Hz and bandwidth into two normalised
 * edges, and makeBandPassFromEdges subtracts the low-pass kernels of those edges. lowPassScale
 * brings each to the same sum, so their difference cancels at 0 Hz up to float rounding.
 */
#include "dsp/filters/KXFIRKernels.h"
#include "dsp/filters/KXFilterMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using KXFilterMath::kPi;

double lowPassTap (int32_t k, int32_t h, double exponent, double cutoff)
{
    // Divided in floating point: h = 0 gives NaN, which the window test turns into a zero tap.
    const double t = double (k) / double (h);
    const double window = (t > -1.0 && t < 1.0) ? std::pow (std::cos (kPi * t / 2.0), 1.0 / exponent) : 0.0;
    const double x = 2.0 * kPi * double (k) * cutoff;
    // x is 0 at the centre tap, and at every tap when the cutoff is 0; the limit value 1 avoids 0
    // / 0.
    const double sinc = (x == 0.0) ? 1.0 : std::sin (x) / x;
    return sinc * window;
}

/** The normalisation factor of a low-pass kernel: 1 / (sum of its taps), or 1 when they sum to 0. */
double lowPassScale (int32_t h, double exponent, double cutoff)
{
    double sum = 0.0;
    for (int32_t k = -h; k <= h; ++k)
        sum += lowPassTap (k, h, exponent, cutoff);
    // A half length of 0 has a single zero tap, so the sum is 0 and the division must be skipped.
    return sum != 0.0 ? 1.0 / sum : 1.0;
}

float normalisedTap (int32_t k, int32_t h, double exponent, double cutoff, double scale)
{
    // Rounds to float before and after scaling, while the scale comes from unrounded taps, so the
    // sum reaches 1 only to float precision.
    return float (double (float (lowPassTap (k, h, exponent, cutoff))) * scale);
}
} // namespace

void makeLowPassKernel (int32_t halfLength, float windowExponent, float cutoff, float* output)
{
    const int32_t h = halfLength;
    const double scale = lowPassScale (h, windowExponent, cutoff);
    for (int32_t k = -h; k <= h; ++k)
        output[k + h] = normalisedTap (k, h, windowExponent, cutoff, scale);
}

void makeBandPassFromEdges (int32_t halfLength, float windowExponent, float lowerEdge, float upperEdge, float* output)
{
    const int32_t h = halfLength;
    const double upperScale = lowPassScale (h, windowExponent, upperEdge);
    const double lowerScale = lowPassScale (h, windowExponent, lowerEdge);
    for (int32_t k = -h; k <= h; ++k)
        output[k + h] = normalisedTap (k, h, windowExponent, upperEdge, upperScale)
                      - normalisedTap (k, h, windowExponent, lowerEdge, lowerScale);
}

void makeBandPassKernel (int32_t halfLength, float sampleRate, float windowExponent, float centreFrequency,
                         float relativeBandwidth, float* output)
{
    const double fs = sampleRate;
    const double centre = double (centreFrequency) / fs;
    const float width = centreFrequency * relativeBandwidth;
    // For 1000 Hz at 48 kHz and bandwidth 1, half and lower are 0.0104 (500 Hz) and upper is
    // 0.0365 (1750 Hz). The 0.002 floor is 96 Hz at that rate.
    const double half = std::max (0.002, double (width) * 0.5 / fs);
    const double lower = centre - half;
    const double upper = std::min (0.5, centre + 1.5 * half);
    makeBandPassFromEdges (halfLength, windowExponent, float (lower), float (upper), output);
}
