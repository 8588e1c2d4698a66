/*
 * Turns a block of samples into power per frequency bin. The constructor settles the sizes and
 * builds the window once; powerSpectrum then has transform window and zero-pad the input into the
 * member work buffer, run the FFT in place there, and squares the result. Successive calls share
 * that buffer.
 */
#include "dsp/filters/VNQDComplexFourierSink.h"
#include "dsp/filters/KXFilterMath.h"

#include "dsp/filters/KXFourierTransform.h"

#include <algorithm>
#include <cmath>

namespace
{
using KXFilterMath::kPi;

constexpr uint32_t kMaxSize = 1u << 30;

// Halves 2^30 until it no longer exceeds the request: 3000 gives 2048, and 0 gives 0.
uint32_t largestPowerOfTwoNotAbove (uint32_t request)
{
    uint32_t size = kMaxSize;
    if (request < kMaxSize)
        while (size > request)
            size >>= 1;
    return size;
}
} // namespace

VNQDComplexFourierSink::VNQDComplexFourierSink (uint32_t requestedSize, float value, int32_t zeroPaddingExponent)
    : mZeroPaddingExponent (std::clamp (zeroPaddingExponent, 0, 30)), mValue (value)
{
    // A window of 2^30 zero-padded further would not fit the 32-bit size; keep N at most 2^30.
    uint64_t windowSize = largestPowerOfTwoNotAbove (requestedSize);
    // The 64-bit product stays within 2^60. A request of 2^30 with exponent 2 ends as a 2^28
    // window in a 2^30 transform.
    while ((windowSize << mZeroPaddingExponent) > kMaxSize)
        windowSize >>= 1;

    mTransformSize = uint32_t (windowSize << mZeroPaddingExponent);
    mWorkBuffer.assign (size_t (mTransformSize) + 17, 0.0);
    configureWindow (mTransformSize, mZeroPaddingExponent, mWindow);
}

VNQDComplexFourierSink::~VNQDComplexFourierSink() = default;

void VNQDComplexFourierSink::configureWindow (uint32_t transformSize, int32_t zeroPaddingExponent, WindowTable& window)
{
    const int32_t s = std::clamp (zeroPaddingExponent, 0, 31);
    window.mSize = transformSize;
    // Stored unclamped because transform compares it with the caller's raw value; a clamped copy
    // would force a rebuild on every call with an out-of-range exponent.
    window.mExponent = zeroPaddingExponent;
    window.mValues.resize (transformSize);
    std::fill (window.mValues.begin(), window.mValues.end(), 0.0f);

    const uint32_t n = transformSize >> s;
    double sum = 0.0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const double t = 2.0 * kPi * double (i) / double (n);
        const double w = 0.3635819 - 0.4891775 * std::cos (t) + 0.1365995 * std::cos (2.0 * t)
                       - 0.0106411 * std::cos (3.0 * t);
        window.mValues[i] = float (w);
        sum += w;
    }

    if (n > 0 && sum != 0.0)
    {
        // From n = 4 up the cosine terms sum to zero, so sum is 0.3635819 n and the scale about
        // 2.75.
        const double scale = double (n) / sum;
        for (uint32_t i = 0; i < n; ++i)
            window.mValues[i] = float (double (window.mValues[i]) * scale);
    }

    window.mGain = 1.0f;
}

void VNQDComplexFourierSink::transform (const float* input, double* work, uint32_t transformSize,
                                        int32_t zeroPaddingExponent, WindowTable& window, int direction)
{
    if (window.mSize != transformSize || window.mExponent != zeroPaddingExponent
        || window.mValues.size() != transformSize)
        configureWindow (transformSize, zeroPaddingExponent, window);

    const uint32_t n = transformSize >> std::clamp (zeroPaddingExponent, 0, 31);
    const float* w = window.mValues.data();

    for (uint32_t i = 0; i < n; ++i)
        work[i] = double (w[i]) * double (input[i]);
    // The FFT works in place, so without this the tail would still hold the previous result.
    std::fill (work + n, work + transformSize, 0.0);

    realFFT (work, transformSize, direction);
}

void VNQDComplexFourierSink::powerSpectrum (const float* input, float* output)
{
    double* const d = mWorkBuffer.data() + kWorkOffset;
    transform (input, d, mTransformSize, mZeroPaddingExponent, mWindow, 1);

    // The two end bins share the first pair, d[0] and d[1]. With N = 8, bins 1 to 3 come from d[2]
    // to d[7] and output needs 5 entries.
    const uint32_t half = mTransformSize / 2;
    output[0] = float (d[0] * d[0]);
    for (uint32_t k = 1; k < half; ++k)
        output[k] = float (d[2 * k] * d[2 * k] + d[2 * k + 1] * d[2 * k + 1]);
    if (half > 0)
        output[half] = float (d[1] * d[1]);
}
