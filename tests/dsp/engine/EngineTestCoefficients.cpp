/*
 * Turns a handful of user settings into a complete coefficient record. The record builder first
 * works out the oversampled rate, then hands it to the section designer for the filters and to
 * makeStage for both compressor stages. No state is kept, so equal settings give equal records.
 */
#include "EngineTestCoefficients.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace
{
    dsp_zk_di_types::CompressorSettings makeStage (double comp, float sampleRate, uint8_t stageIndex)
    {
        dsp_zk_di_types::CompressorSettings s;
        const bool enabled = comp != 0.0;
        s.bypassed = enabled ? 0 : 1;
        s.enabled = enabled ? 1 : 0;
        s.stageIndex = stageIndex;
        s.reserved = 0;
        s.sampleRate = sampleRate;
        s.floorGain = std::pow (10.0f, -7.0f / 20.0f);

        if (enabled)
        {
            // Makeup grows with Comp but stops at 7 dB: Comp 20 gives 4.7 dB, a gain of about
            // 1.72, while from about 24.2 upwards the cap holds.
            const float makeupDb = (float) std::min (7.0, 4.7 * std::pow (comp / 20.0, 2.1));
            s.threshold = std::pow (10.0f, (float) -comp / 20.0f);
            s.makeupGain = std::pow (10.0f, makeupDb / 20.0f);
            s.ceiling = std::pow (10.0f, 100.0f / 20.0f);
        }
        else
        {
            s.threshold = 100.0f;
            s.makeupGain = 1.0f;
            s.ceiling = 10.0f;
        }

        // Must run before the inverse is taken, so that the two agree. It turns the 100 of a
        // switched-off stage into 1, which makes the inverse 1 as well.
        s.threshold = std::min (s.threshold, 1.0f);
        s.inverseThreshold = 1.0f / s.threshold;
        s.ratio = 4.1f;
        s.inverseRatio = 1.0f / s.ratio;
        s.slopeExponent = s.inverseRatio - 1.0f;
        s.kneeShape = 1.0f;
        // One over the samples in 0.4 ms, held at 1 for very low rates. At 48000 Hz this is 1 /
        // 19.2, about 0.052.
        s.attack = std::min (1.0f / (sampleRate * 0.0004f), 1.0f);
        s.release = (float) (1.0 / ((double) sampleRate * 0.075));
        if (s.release >= 0.999999f)
            s.release = 0.999999f;
        return s;
    }
}

dsp_zk_di_types::Section designEngineTestSection (int kind, double frequency, double gain, double width,
                                                  float sampleRate)
{
    const double fs = sampleRate;
    // Stopping at 99 % of Nyquist keeps the tangent below away from its pole at half the sample
    // rate.
    frequency = std::clamp (frequency, 0.0, 0.99 * (double) sampleRate / 2.0);
    dsp_zk_di_types::Section s;

    if (kind == 0)
    {
        const double g = gain;
        // The gain is a linear factor, not decibels: the response is gain at the centre frequency
        // and 1 at DC. With gain 1, sh is 0.5, u equals v, and numerator and denominator cancel.
        const double sh = (7.0 * g - 1.0) / (6.0 * (g + 1.0));
        const double x = 2.0 * std::numbers::pi * frequency / fs;
        const double r = std::sqrt (std::pow (2.0, width));
        const double e = std::sin (x) * (r - 1.0 / r) / 2.0;
        const double q = (1.0 - e) / 2.0 / (1.0 + e);
        const double u = (1.0 - sh) * (0.5 - q);
        const double n = 0.5 / (u + 1.0 / 6.0);
        const double v = (0.5 - q) * sh;
        s.a1 = s.b1 = -std::cos (x) * (q + 0.5) * 4.0 * n / 6.0;
        s.a2 = (4.0 * q / 6.0 - 2.0 * u) * n;
        s.b0 = 2.0 * (v + 1.0 / 6.0) * n;
        s.b2 = (4.0 * q / 6.0 - 2.0 * v) * n;
    }
    else
    {
        const double k = 1.0 / std::tan (std::numbers::pi * frequency / fs);
        // Scales the leading denominator term to 1, which gives the low-pass unity gain at DC and
        // the high-pass unity gain at Nyquist.
        const double n = 1.0 / (1.0 + std::sqrt (2.0) * k + k * k);
        s.a1 = (2.0 - 2.0 * k * k) * n;
        s.a2 = (1.0 - std::sqrt (2.0) * k + k * k) * n;

        if (kind == 3)
        {
            s.b0 = s.b2 = n;
            s.b1 = 2.0 * n;
        }
        else
        {
            s.b0 = s.b2 = k * k * n;
            s.b1 = -2.0 * k * k * n;
        }
    }

    return s;
}

dsp_zk_di_types::Coefficients makeEngineTestCoefficients (const EngineTestSettings& settings)
{
    dsp_zk_di_types::Coefficients c;
    // Filters and stages run at the oversampled rate: 48000 Hz with factor 4 gives 192000.
    const float fs32 = (float) (settings.hostRate * settings.factor);

    c.driveGain = (float) std::pow (10.0, settings.driveDb / 20.0);
    c.inverseDriveGain = (float) (1.0 / (double) c.driveGain);
    c.bypass = settings.bypass ? 1u : 0u;

    c.preFilter.bypassed = 0;
    c.preFilter.enabled = 1;
    c.preFilter.gain = 1.0f;
    c.preFilter.sections[0] = designEngineTestSection (0, 4.0, 12.0, 3.2, fs32);
    c.preFilter.sections[1] = designEngineTestSection (3, 4000.0, 0.0, 1.0, fs32);

    c.postFilter.bypassed = 0;
    c.postFilter.enabled = 1;
    c.postFilter.gain = 1.0f;
    c.postFilter.section = designEngineTestSection (4, 5.0, 0.0, 1.0, fs32);

    c.stage1 = makeStage (settings.comp, fs32, 0);
    c.stage2 = makeStage (settings.comp, fs32, 1);
    c.oversamplingFactor = (uint32_t) settings.factor;
    return c;
}
