/*
 * Computes coefficients for filters of one section: fixed curves, peaking and shelving shapes, and
 * the product-line types. Two helpers, designFixed and designOneSection, deal with disabled and
 * empty bands; otherwise they fill the first section and then run a realization form on the
 * coefficients just written. Peaking and shelving shapes are worked out at a quarter of the sample
 * rate and moved to the wanted frequency through t = tan(pi (f - 0.25)), which runs from -1 at 0
 * Hz to 1 at half the sample rate.
 */
#include "dsp/filters/KXSingleSectionDesigns.h"
#include "dsp/filters/KXFilterMath.h"

#include "dsp/filters/KXEqBand.h"
#include "dsp/filters/KXSectionForms.h"

#include <algorithm>
#include <cmath>

namespace
{
using KXFilterMath::kPi;
using KXFilterMath::kTiny;
constexpr double kRoot2 = 1.41421356237;

void setCoefficients (KXFilterSection& s, double b0, double b1, double b2, double a1, double a2)
{
    s.mB0 = b0;
    s.mB1 = b1;
    s.mB2 = b2;
    s.mA1 = a1;
    s.mA2 = a2;
}

// The constants do not follow the band's frequency, gain, Q or sample rate. Their poles must be
// real, as toRealPoleForm is called directly.
int32_t designFixed (KXFilterBand& band, double b0, double b1, double b2, double a1, double a2)
{
    if (band.mEnabled == 0)
    {
        realizeIdentitySections (band, toRealPoleForm);
        return kFilterDesigned;
    }
    if (band.mSections != nullptr)
    {
        setCoefficients (*band.mSections, b0, b1, b2, a1, a2);
        toRealPoleForm (*band.mSections);
    }
    return kFilterDesigned;
}

/** The band-edge gain of the peaking and shelving sections. */
double edgeGain (double gainDb, double linear)
{
    // Within 6 dB the edge sits at half the gain in dB, so +4 dB gives +2 dB. Beyond that it sits
    // about 3 dB short of the full gain, so +12 dB gives about +9 dB. The two rules nearly meet at
    // 6 dB.
    if (gainDb > -6.0 && gainDb < 6.0)
        return std::sqrt (linear);
    return linear > 1.0 ? linear / kRoot2 : linear * kRoot2;
}

using KXFilterMath::normalisedFrequency;

/** Runs a one-section design on an enabled band with a first section, else handles the
    disabled and empty cases; the section is realised with the complex-pole form. */
template <typename Design>
int32_t designOneSection (KXFilterBand& band, Design&& design)
{
    if (band.mEnabled == 0)
    {
        realizeIdentitySections (band, toComplexPoleForm);
        return kFilterDesigned;
    }
    if (band.mSections == nullptr)
        return kFilterDesigned;

    KXFilterSection& section = *band.mSections;
    design (section);
    toComplexPoleForm (section);
    return kFilterDesigned;
}
} // namespace

int32_t designDeemphasis (KXFilterBand& band)
{
    return designFixed (band, 0.4613840719332049, -0.09357607193320489, 0.0, -0.632192, 0.0);
}

// Equals designDeemphasis followed by designDCRemoval: the poles are 0.632192 and 0.99985, with
// sum 1.632042. The numerator adds up to 0, which blocks 0 Hz.
int32_t designDeemphasisNoDC (KXFilterBand& band)
{
    return designFixed (band, 0.4613494681278099, -0.5549185218556197, 0.0935690537278099, -1.632042, 0.6320971712);
}

int32_t designDCRemoval (KXFilterBand& band)
{
    return designFixed (band, 0.999925, -0.999925, 0.0, -0.99985, 0.0);
}

// Inverse of designRIAADecodeSection: this numerator divided by b0 is that design's denominator,
// and the reverse holds too, so the two sets of constants must change together.
int32_t designRIAAEncode (KXFilterBand& band)
{
    return designFixed (band, 3.9287522138540716, -6.896570923721575, 2.9744125098675043, -0.934062, 0.0);
}

int32_t designRIAADecodeSection (KXFilterBand& band)
{
    return designFixed (band, 0.25453374139343055, -0.2377502955534305, 0.0, -1.75541, 0.757088344584);
}

void peakingSectionCoefficients (double f, double w, double gainDb, KXFilterSection& section)
{
    const double t = std::tan (kPi * (f - 0.25));
    const double tt = t * t;
    const double g = dbToGain (gainDb);
    const double gb = edgeGain (gainDb, g);

    const double omega = 2.0 * kPi * std::min (w, 0.49999);
    const double y = (tt * tt + 1.0) * std::sin (omega);
    const double x = (1.0 - tt * tt) * std::cos (omega);
    const double phi = std::atan2 (y, x);
    const double psi = std::asin (2.0 * tt * std::sin (omega) / std::sqrt (x * x + y * y));
    double theta = (kPi - psi - phi) / 2.0;
    if ((psi - phi) / 2.0 > 0.0)
        theta = std::min ((psi - phi) / 2.0, (kPi - psi - phi) / 2.0);

    // For f = 0.25 and w = 0.1, t is 0, phi is 0.628 and theta is 1.257, so beta starts as tan(pi
    // w) = 0.325.
    double beta = 1.0 / std::tan (theta);
    const double d = g * g - gb * gb;
    // Rescales beta so that the gain at the band edge is gb. Near 0 dB, d vanishes and the
    // division is left out.
    if (std::abs (d) > kTiny)
        beta = std::sqrt (beta * beta * (gb * gb - 1.0) / d);

    const double p = tt + 1.0;
    const double u = beta * g * (1.0 - tt);
    const double v = beta * (1.0 - tt);
    const double norm = p + v;
    // Since b1 = a1 and b0 + b2 = 1 + a2, the gain is 1 at 0 Hz and at half the sample rate; u = g
    // v makes it g at the centre.
    setCoefficients (section, (p + u) / norm, 4.0 * t / norm, (p - u) / norm, 4.0 * t / norm, (p - v) / norm);
}

void shelvingSectionCoefficients (double f, double gainDb, KXFilterSection& section)
{
    const double t = std::tan (kPi * (f - 0.25));
    const double tt = t * t;
    const double g = dbToGain (gainDb);
    const double gb = edgeGain (gainDb, g);

    const double d = g * g - gb * gb;
    const double k = std::abs (d) <= kTiny ? 1.0 : std::pow ((gb * gb - 1.0) / d, 0.25);
    const double h = std::sqrt (g) * k;

    const double r = kRoot2;
    // The coefficient sums have the ratio h^2 / k^2 = g at 0 Hz and 1 at half the sample rate,
    // hence a low shelf. At 0 dB, h = k = 1 and both polynomials are equal, so zero gain needs no
    // separate branch.
    const double n0 = h * h + r * h + 1.0, n1 = -2.0 * (1.0 - h * h), n2 = h * h - r * h + 1.0;
    const double d0 = k * k + r * k + 1.0, d1 = -2.0 * (1.0 - k * k), d2 = k * k - r * k + 1.0;

    const double b0 = n0 + n1 * t + n2 * tt;
    const double b1 = 2.0 * t * (n0 + n2) + (tt + 1.0) * n1;
    const double b2 = n0 * tt + n1 * t + n2;
    const double a0 = d0 + d1 * t + d2 * tt;
    const double a1 = 2.0 * t * (d0 + d2) + (tt + 1.0) * d1;
    const double a2 = d0 * tt + d1 * t + d2;
    setCoefficients (section, b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0);
}

int32_t designPeakSection (KXFilterBand& band)
{
    return designOneSection (band, [&] (KXFilterSection& section)
    {
        if (band.mGain == 0.0f)
            setIdentityCoefficients (section);
        else
            peakingSectionCoefficients (normalisedFrequency (band), (double (band.mFrequency) / band.mQ) / band.mSampleRate,
                                        band.mGain, section);
    });
}

int32_t designHiShelfSection (KXFilterBand& band)
{
    return designOneSection (band, [&] (KXFilterSection& section)
    {
        // A high shelf is the low shelf at 0.5 - f with z replaced by -z, which flips the sign of
        // b1 and a1 alone.
        shelvingSectionCoefficients (0.5 - normalisedFrequency (band), band.mGain, section);
        section.mB1 = -section.mB1;
        section.mA1 = -section.mA1;
    });
}

int32_t designLoShelfSection (KXFilterBand& band)
{
    return designOneSection (band, [&] (KXFilterSection& section)
    {
        shelvingSectionCoefficients (normalisedFrequency (band), band.mGain, section);
    });
}

int32_t designProductLineBand (KXFilterBand& band)
{
    return designOneSection (band, [&] (KXFilterSection& section)
    {
        if (band.mType < 13 || band.mType > 20)
        {
            setIdentityCoefficients (section);
            return;
        }

        KXEqBand eq;
        // Types 13 to 20 become kinds 0 to 7, so type 18 gives 5.
        eq.mKind = band.mType - 13;
        // At 48000 Hz the clamp stops at 23760 Hz, just short of half the sample rate.
        eq.mFrequency = std::clamp (double (band.mFrequency), 0.0, 0.495 * band.mSampleRate);
        eq.mGain = dbToGain (band.mGain);
        eq.mWidth = band.mQ;
        eq.mEnabled = band.mEnabled;
        eq.mSampleRate = float (band.mSampleRate);
        designBand (eq);
        setCoefficients (section, eq.mB0, eq.mB1, eq.mB2, eq.mA1, eq.mA2);
    });
}
