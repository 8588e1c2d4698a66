#include "dsp/engine/dsp_zk_di_types.h"

#include <cmath>
#include <cstring>

// The designs live here, in code built for the baseline instruction set, so that every
// processing kernel (whatever instruction set it was built for) runs with the very same
// filter taps.

void dsp_zk_di_types::Oversampler::buildSincTable() noexcept
{
    // Both arguments are accumulated by repeated addition, as the table has always been built.
    constexpr double step = 0.1826050743943081;          // 0.93 pi / 16
    constexpr double windowStep = 0.0030679615757712823; // pi / 1024

    mSincTable[0].value = 1.0f;
    double x = 0.0;
    double y = 0.0;

    for (int k = 1; k < kSincTableSize; ++k)
    {
        x += step;
        y += windowStep;
        const double window = std::cos (y);
        mSincTable[k].value = (float) ((std::sin (x) / x) * (window * window));
    }

    for (int k = 0; k < kSincTableSize - 1; ++k)
        mSincTable[k].delta = mSincTable[k + 1].value - mSincTable[k].value;

    mSincTable[kSincTableSize - 1].delta = 0.0f;
}

void dsp_zk_di_types::CaptureRing::clear() noexcept
{
    mWritePosition = 0;
    std::memset (mSamples, 0, sizeof (mSamples));
}

void dsp_zk_di_types::Oversampler::clearHistories() noexcept
{
    mUpPosition = 0;
    std::memset (mUpRing, 0, sizeof (mUpRing));
    mDownFill = kDownHistoryKept;
    std::memset (mDownHistory, 0, sizeof (mDownHistory));
}

void dsp_zk_di_types::Oversampler::designPhase (float fraction, float* coefficients) const noexcept
{
    if (fraction < 0.0f || fraction > 1.0f)
    {
        std::memset (coefficients, 0, sizeof (float) * kInterpolatorTaps);
        return;
    }

    float t = -31.0f - fraction;
    float sum = 0.0f;

    for (int k = 0; k < kInterpolatorTaps; ++k)
    {
        const float q = 16.0f * std::fabs (t);
        const int i = (int) q;
        float value = 0.0f;

        if (i < kSincTableSize - 1)
            value = mSincTable[i].value + (q - (float) i) * mSincTable[i].delta;

        coefficients[k] = value;
        sum += value;
        t += 1.0f;
    }

    for (int k = 0; k < kInterpolatorTaps; ++k)
        coefficients[k] /= sum;
}

void dsp_zk_di_types::Oversampler::designInterpolator (int factor) noexcept
{
    if (mUpFactor == factor)
        return;

    mUpFactor = factor;
    const float step = (float) (1.0 / (double) factor);
    float fraction = 0.0f;

    for (int p = 0; p < factor; ++p)
    {
        designPhase (fraction, mUpPhases[p]);
        fraction += step;
    }
}

void dsp_zk_di_types::Oversampler::designDecimator (int factor) noexcept
{
    if (mDownFactor == factor)
        return;

    mDownFactor = factor;
    const int halfLength = 32 * factor;
    const int stride = 16 / factor;

    mDownTaps[0] = mSincTable[0].value;
    float rest = 0.0f;

    for (int k = 1; k <= halfLength; ++k)
    {
        mDownTaps[k] = mSincTable[k * stride].value;
        rest += mDownTaps[k];
    }

    const float norm = mDownTaps[0] + 2.0f * rest;

    for (int k = 0; k <= halfLength; ++k)
        mDownTaps[k] /= norm;

    // The kernels sum whole windows in one direction, so they read the mirrored taps.
    for (int i = 0; i <= 2 * halfLength; ++i)
        mDownKernel[i] = mDownTaps[i < halfLength ? halfLength - i : i - halfLength];

    for (int i = 2 * halfLength + 1; i < kMaxDecimatorLength + 7; ++i)
        mDownKernel[i] = 0.0f;
}
