/*
 * Evaluates transfer functions on the unit circle, one frequency per call. The section and band
 * evaluators compute z^-1 and z^-2 once, multiply the enabled entries into a ResponseProduct and
 * divide at the end, while the FIR evaluator sums its taps directly. The magnitude and phase
 * functions wrap these evaluators. Nothing is cached, so each point of a curve walks its list
 * again.
 */
#include "dsp/filters/KXEqResponse.h"
#include "dsp/filters/KXFilterMath.h"

#include <algorithm>
#include <cmath>

namespace
{
using KXFilterMath::kPi;

using Complex = std::complex<double>;

/** The powers z^-1 and z^-2 on the unit circle at frequency f. */
struct UnitPowers
{
    Complex z1, z2;

    explicit UnitPowers (double f)
    {
        // The minus sign yields z^-1 rather than z. At f = 0.25, z1 is -j and z2 is -1; f = 0.5 is
        // Nyquist.
        const double w = -2.0 * kPi * f;
        z1 = Complex (std::cos (w), std::sin (w));
        z2 = Complex (std::cos (2.0 * w), std::sin (2.0 * w));
    }
};

/** Accumulates numerator and denominator products and divides once at the end. */
struct ResponseProduct
{
    // Both products start at 1, so a list that adds nothing answers 1.
    Complex numerator { 1.0, 0.0 };
    Complex denominator { 1.0, 0.0 };

    void add (const UnitPowers& z, const KXBiquadSection& s)
    {
        numerator *= s.mB0 + s.mB1 * z.z1 + s.mB2 * z.z2;
        denominator *= 1.0 + s.mA1 * z.z1 + s.mA2 * z.z2;
    }

    Complex result() const { return numerator / denominator; }
};
} // namespace

std::complex<double> evaluateBiquadCascade (double f, const KXBiquadSection* sections, uint32_t numSections)
{
    const UnitPowers z (f);
    ResponseProduct product;
    // With the null test in the loop condition, a null array acts as an empty cascade whatever
    // numSections says.
    for (uint32_t i = 0; sections != nullptr && i < numSections; ++i)
        if (sections[i].mEnabled != 0)
            product.add (z, sections[i]);
    return product.result();
}

std::complex<double> evaluateBiquadChain (double f, const KXBiquadChainNode* first, uint32_t channel)
{
    const UnitPowers z (f);
    ResponseProduct product;
    // Tested before the walk because channel indexes mChannels directly.
    if (channel < kBiquadChainChannels)
        for (const KXBiquadChainNode* node = first; node != nullptr; node = node->mNext)
            if (node->mChannels[channel].mEnabled != 0)
                product.add (z, node->mChannels[channel]);
    return product.result();
}

std::complex<double> evaluateBandList (double f, const KXEqBandList& list)
{
    const UnitPowers z (f);
    const Complex powers[3] = { Complex (1.0, 0.0), z.z1, z.z2 };
    ResponseProduct product;

    for (uint32_t i = 0; list.mBands != nullptr && i < list.mNumBands; ++i)
    {
        const KXEqBand* band = list.mBands[i];
        if (band == nullptr || band->mEnabled == 0)
            continue;

        const double b[3] = { band->mB0, band->mB1, band->mB2 };
        const double a[2] = { band->mA1, band->mA2 };
        Complex numerator (0.0, 0.0);
        Complex denominator (1.0, 0.0);
        // The band's counts decide which terms enter: a RIAA band has mNumeratorCount 2, so its b2
        // is left out. The caps keep k inside the local arrays.
        for (uint32_t k = 0; k < std::min<uint32_t> (band->mNumeratorCount, 3); ++k)
            numerator += b[k] * powers[k];
        for (uint32_t k = 0; k < std::min<uint32_t> (band->mDenominatorOrder, 2); ++k)
            denominator += a[k] * powers[k + 1];
        product.numerator *= numerator;
        product.denominator *= denominator;
    }
    return product.result();
}

std::complex<double> evaluateFIRResponse (double f, const KXFIRBandList& list)
{
    if (list.mBands == nullptr || list.mNumBands == 0 || list.mBands[0] == nullptr)
        return { 1.0, 0.0 };

    const KXFIRBand& band = *list.mBands[0];
    Complex sum (0.0, 0.0);
    if (band.mTaps == nullptr)
        return sum;

    const double w = -2.0 * kPi * f;
    // The angle is taken afresh for each tap, so no rounding error builds up along a long kernel,
    // at the cost of a sine and a cosine per tap.
    for (int32_t n = 0; n < band.mTapCount; ++n)
        sum += double (band.mTaps[n]) * Complex (std::cos (w * n), std::sin (w * n));
    return sum;
}

double biquadCascadeMagnitude (double f, const KXBiquadSection* sections, uint32_t numSections)
{
    return std::abs (evaluateBiquadCascade (f, sections, numSections));
}

double biquadChainMagnitude (double f, const KXBiquadChainNode* first, uint32_t channel)
{
    return std::abs (evaluateBiquadChain (f, first, channel));
}

// The one wrapper that takes Hz: with a scale of 1 / 48000, 12000 Hz becomes 0.25. bandListPhase
// expects that 0.25 itself and does not apply mFrequencyScale.
double bandListMagnitude (double frequencyHz, const KXEqBandList& list)
{
    return std::abs (evaluateBandList (frequencyHz * list.mFrequencyScale, list));
}

double firMagnitude (double f, const KXFIRBandList& list)
{
    return std::abs (evaluateFIRResponse (f, list));
}

double bandListPhase (double f, const KXEqBandList& list)
{
    return std::arg (evaluateBandList (f, list));
}

// The result is wrapped to -pi..pi. Taps count from n = 0, so a kernel centred on index h adds its
// delay of h samples, -2 pi f h, to the phase.
double firPhase (double f, const KXFIRBandList& list)
{
    return std::arg (evaluateFIRResponse (f, list));
}
