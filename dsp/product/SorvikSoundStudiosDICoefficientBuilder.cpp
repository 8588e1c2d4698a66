/*
 * Turns the Drive, Comp and bypass values into one engine record. buildCoefficients derives the
 * processing rate from the host rate and oversampling exponent, then fills the record part by
 * part. Comp takes two steps: makeCompressorDesign describes a stage in decibels and seconds, and
 * makeCompressorSettings converts that into linear gains and per-sample coefficients.
 * makeCompressorCurve then copies the static part of a finished stage into a transfer curve.
 */
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"

#include "dsp/filters/KXEqBand.h"

#include <algorithm>
#include <cmath>

namespace KX
{
namespace
{
// The transformer model's input filter: a broad +21.6 dB bass lift around 4 Hz, and a
// Butterworth roll-off at 4 kHz, so that mostly low frequencies drive the core.
constexpr float kPreFilterLiftFrequency = 4.0f;
// A linear factor, not decibels: 20 * log10 (12) is about 21.6 dB.
constexpr double kPreFilterLiftGain = 12.0;
constexpr double kPreFilterLiftWidth = 3.2;
constexpr float kPreFilterCutFrequency = 4000.0f;

// The output filter keeps DC and sub-sonic content out of the harmonic signal.
constexpr float kPostFilterCutFrequency = 5.0f;

// The make-up formula reaches this cap at a Comp of about 24.2; higher settings lower the
// threshold further but add no more make-up.
constexpr double kMaxMakeupDb = 7.0;

float decibelsToGain (float decibels)
{
    return std::pow (10.0f, decibels / 20.0f);
}

void setFilterFlags (uint8_t& bypassed, uint8_t& enabled, float& gain)
{
    bypassed = 0;
    enabled = 1;
    gain = 1.0f;
}
} // namespace

dsp_zk_di_types::Section designFilterSection (uint32_t kind, float frequency, double gain, double width,
                                              float sampleRate)
{
    KXEqBand band;
    band.mKind = kind;
    // The limit follows the processing rate: at 44100 Hz it is 21829.5 Hz, so both pre-filter
    // frequencies pass unchanged.
    band.mFrequency = std::clamp (static_cast<double> (frequency), 0.0, 0.99 * static_cast<double> (sampleRate) / 2.0);
    band.mGain = gain;
    band.mWidth = width;
    band.mEnabled = 1;
    band.mSampleRate = sampleRate;
    designBand (band);

    dsp_zk_di_types::Section section;
    section.b0 = band.mB0;
    section.b1 = band.mB1;
    section.b2 = band.mB2;
    section.a1 = band.mA1;
    section.a2 = band.mA2;
    return section;
}

// Only a Comp of exactly 0 switches the stage off. A Comp of 20 gives a threshold of -20 dB and
// 4.7 dB of make-up; at 40 the formula gives about 20 dB, which the cap holds at 7. Ratio, times,
// knee, ceiling and floor keep the struct's defaults.
SorvikSoundStudiosDICompressorDesign makeCompressorDesign (double comp, uint8_t stageIndex)
{
    SorvikSoundStudiosDICompressorDesign design;
    const bool on = comp != 0.0;

    design.bypassed = on ? 0 : 1;
    design.enabled = on ? 1 : 0;
    design.stageIndex = stageIndex;
    design.reserved = 0;
    design.thresholdDb = static_cast<float> (-comp);
    design.makeupDb = static_cast<float> (std::min (kMaxMakeupDb, 4.7 * std::pow (comp / 20.0, 2.1)));
    return design;
}

dsp_zk_di_types::CompressorSettings makeCompressorSettings (const SorvikSoundStudiosDICompressorDesign& design,
                                                            float sampleRate)
{
    dsp_zk_di_types::CompressorSettings s;
    s.bypassed = design.bypassed;
    s.enabled = design.enabled;
    s.stageIndex = design.stageIndex;
    s.reserved = design.reserved;
    s.sampleRate = sampleRate;
    s.floorGain = decibelsToGain (design.floorDb);

    if (design.enabled != 0)
    {
        s.threshold = decibelsToGain (design.thresholdDb);
        s.makeupGain = decibelsToGain (design.makeupDb);
        s.ceiling = decibelsToGain (design.ceilingDb);
    }
    else
    {
        // This is above full scale on purpose of the shared cap below, which brings it to 1.0, so
        // the inverse threshold is 1.0 too.
        s.threshold = 100.0f;
        s.makeupGain = 1.0f;
        s.ceiling = 10.0f;
    }

    // Holds the threshold at or below 0 dB for enabled stages as well, so the inverse is never
    // below 1. A -20 dB threshold gives 0.1 and an inverse of 10.
    s.threshold = std::min (s.threshold, 1.0f);
    s.inverseThreshold = 1.0f / s.threshold;
    s.ratio = design.ratio;
    s.inverseRatio = 1.0f / s.ratio;
    // Zero or negative for ratios of 1 and up: the default 4.1 gives 0.244 - 1, about -0.756.
    s.slopeExponent = s.inverseRatio - 1.0f;
    s.kneeShape = design.kneeShape;
    // One over the number of samples in the attack time: 0.0004 s at 44100 Hz is 17.64 samples,
    // giving about 0.057. The cap applies once the time is shorter than one sample.
    s.attack = std::min (1.0f / (sampleRate * design.attackSeconds), 1.0f);
    s.release = static_cast<float> (1.0 / (static_cast<double> (sampleRate) * design.releaseSeconds));

    if (s.release >= 0.999999f)
        s.release = 0.999999f;

    return s;
}

// Attack, release and ceiling are not carried over, so the curve describes levels only and does
// not depend on the sample rate.
KXTransferCurve makeCompressorCurve (const dsp_zk_di_types::CompressorSettings& stage)
{
    KXTransferCurve curve;
    curve.mType = 2;
    curve.mThreshold = stage.threshold;
    curve.mGain = stage.makeupGain;
    curve.mRatio = stage.ratio;
    curve.mKneeShape = stage.kneeShape;
    curve.mFloor = stage.floorGain;
    curve.mEnabled = stage.enabled;
    return curve;
}

void setDriveCoefficients (dsp_zk_di_types::Coefficients& c, double drive)
{
    c.driveGain = static_cast<float> (std::pow (10.0, drive / 20.0));
    // Inverts the gain already rounded to float, so the pair matches what the engine reads. A
    // Drive of 24 dB gives about 15.85 and 0.063.
    c.inverseDriveGain = static_cast<float> (1.0 / static_cast<double> (c.driveGain));
}

void setCompCoefficients (dsp_zk_di_types::Coefficients& c, double comp, float processingRate)
{
    // The two stages differ only in their index; both get the full Comp value.
    c.stage1 = makeCompressorSettings (makeCompressorDesign (comp, 0), processingRate);
    c.stage2 = makeCompressorSettings (makeCompressorDesign (comp, 1), processingRate);
}

void setBypassCoefficient (dsp_zk_di_types::Coefficients& c, bool bypassed)
{
    c.bypass = bypassed ? 1u : 0u;
}

dsp_zk_di_types::Coefficients buildCoefficients (const SorvikSoundStudiosDISettings& settings,
                                                 double hostSampleRate,
                                                 uint32_t oversamplingExponent)
{
    // The remainder keeps the shift defined for any exponent, since shifting a 32-bit value by 32
    // or more is not. An exponent of 2 gives a factor of 4.
    const uint32_t factor = 1u << (oversamplingExponent % 32u);
    const double fs = static_cast<double> (factor) * hostSampleRate;
    // Filters and compressor stages share this one rounded rate; a later setCompCoefficients call
    // needs the same value to reproduce the record.
    const float fs32 = static_cast<float> (fs);

    dsp_zk_di_types::Coefficients c;

    setDriveCoefficients (c, settings.drive);
    setBypassCoefficient (c, settings.bypassed);

    // The capture flags keep their default: the engine fills its capture rings.
    setFilterFlags (c.preFilter.bypassed, c.preFilter.enabled, c.preFilter.gain);
    c.preFilter.sections[0] = designFilterSection (kEqPeaking, kPreFilterLiftFrequency, kPreFilterLiftGain,
                                                   kPreFilterLiftWidth, fs32);
    c.preFilter.sections[1] = designFilterSection (kEqLowPass, kPreFilterCutFrequency, 0.0, 1.0, fs32);

    setFilterFlags (c.postFilter.bypassed, c.postFilter.enabled, c.postFilter.gain);
    c.postFilter.section = designFilterSection (kEqHighPass, kPostFilterCutFrequency, 0.0, 1.0, fs32);

    setCompCoefficients (c, settings.comp, fs32);

    c.oversamplingFactor = factor;
    return c;
}
} // namespace KX
