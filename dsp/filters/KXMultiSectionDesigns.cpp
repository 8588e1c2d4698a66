/*
 * Computes filters of several sections from one elliptic low-pass prototype, plus a single notch
 * in closed form. A design turns the band's settings into four gain levels, solves the prototype
 * for an edge and an order, and writes one matrix row per section. High-pass and low shelf reuse
 * the prototype with the spectrum mirrored. Band shapes double it around a quarter of the sample
 * rate and then shift it to the band's frequency. A failed prototype returns before any section is
 * written.
 */
#include "dsp/filters/KXMultiSectionDesigns.h"
#include "dsp/filters/KXFilterMath.h"

#include "dsp/filters/KXBandTransforms.h"
#include "dsp/filters/KXEllipticPrototype.h"
#include "dsp/filters/KXFilterMatrix.h"
#include "dsp/filters/KXSectionForms.h"
#include "dsp/filters/KXSingleSectionDesigns.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
using KXFilterMath::kPi;

constexpr uint32_t kBandstopType = 7;

// Linear gains for the prototype: a and b describe the low end of its spectrum, c and dl the high
// end. The low-pass family has dl = 0, the gain family has dl equal to the band's gain.
struct Levels
{
    double a, b, c, dl;
};

/** Passband and stopband levels of the low-pass family. */
Levels lowpassLevels (const KXFilterBand& band)
{
    const double maxRipple = band.mType == kBandstopType ? 5.0 : 6.0;
    const double ripple = band.mRipple < 0.0f ? 0.01 : std::min (double (band.mRipple), maxRipple);
    const double attenuation = std::clamp (double (band.mAttenuation), 10.0, 120.0);
    return { 1.0, dbToGain (-ripple), dbToGain (-attenuation), 0.0 };
}

/** Levels of the peaking and shelving family for a non-zero gain. */
Levels gainLevels (const KXFilterBand& band)
{
    const double g = band.mGain;

    double edge;
    if (g > 2.0)
        edge = g / 20.0;
    else if (g > 0.3)
        edge = 0.1;
    else if (g > 0.0)
        edge = g / 3.0;
    else if (g > -0.3)
        edge = -g / 3.0;
    else
        edge = 0.1;
    if (band.mRipple >= 0.0f && band.mRipple < 6.0f)
        edge = band.mRipple;
    edge = std::min (edge, 6.0);
    // The edge moves from unity towards the band's gain, hence up for a boost and down for a cut.
    edge = g > 0.0 ? std::abs (edge) : -std::abs (edge);

    // Deviation on the gain side, with the roles swapped for cuts. By default +12 dB gives edge
    // 0.6 and stop 0.1, so c is 11.9 dB; -12 dB gives edge 0.1 and stop 0.6, so c is -11.4 dB. The
    // looser tolerance falls on the quieter level.
    double stop;
    if (g > 0.0 && g < 0.3)
        stop = g / 3.0;
    else if (g >= 0.3)
        stop = 0.1;
    else if (g < -2.0)
        stop = -g / 20.0;
    else if (g < -0.3)
        stop = 0.1;
    else
        stop = -g / 3.0;
    if (band.mAttenuation >= 0.0f && band.mAttenuation < 6.0f)
        stop = band.mAttenuation;
    stop = std::min (stop, 6.0);
    stop = g > 0.0 ? -std::abs (stop) : std::abs (stop);

    const double dl = std::pow (10.0, g / 20.0);
    return { 1.0, std::pow (10.0, edge / 20.0), dl * std::pow (10.0, stop / 20.0), dl };
}

/** The result of a prototype, transformed or not. */
struct Prototype
{
    KXFilterMatrix numerator, denominator;
    double gain = 0.0;
    uint32_t rows = 0;

    // Callers must stop on false, because writeSections divides by rows.
    bool design (const Levels& l, double edge, uint32_t order)
    {
        double ratio = 0.0;
        rows = designEllipticPrototype (l.a, l.b, l.c, l.dl, edge, order, ratio, gain, numerator, denominator);
        return rows >= 1;
    }

    // Negating the z^-1 coefficients replaces z by -z and so mirrors the spectrum: a low-pass with
    // edge 0.1 becomes a high-pass with edge 0.4.
    void negateFirstColumn()
    {
        for (uint32_t i = 0; i < rows; ++i)
        {
            numerator (i, 0) = -numerator (i, 0);
            denominator (i, 0) = -denominator (i, 0);
        }
    }

    // Doubling comes first, because c is computed for a shift that starts at a quarter of the
    // sample rate.
    void doubleAndMove (double c)
    {
        doubleSectionsAtQuarter (numerator, denominator, rows);
        applyAllpassTransform (numerator, denominator, gain, rows, c);
    }
};

/** Writes the rows into the band's sections, the gain spread evenly over them; sections beyond
    the rows become the identity. */
int32_t writeSections (KXFilterBand& band, const Prototype& p, bool mirrored)
{
    // Each section gets the same root of the gain: 0.0625 over two rows gives 0.25 each. The rows
    // omit the leading coefficient, which is 1, so b0 is g itself.
    const double g = std::pow (p.gain, 1.0 / double (p.rows));
    const double sign = mirrored ? -1.0 : 1.0;
    uint32_t i = 0;
    for (KXFilterSection* s = band.mSections; s != nullptr; s = s->mNext, ++i)
    {
        if (i < p.rows)
        {
            s->mB0 = g;
            s->mB1 = sign * g * p.numerator (i, 0);
            s->mB2 = g * p.numerator (i, 1);
            s->mA1 = sign * p.denominator (i, 0);
            s->mA2 = p.denominator (i, 1);
        }
        else
            setIdentityCoefficients (*s);
        toSectionForm (*s);
    }
    return kFilterDesigned;
}

using KXFilterMath::normalisedFrequency;

/** The all-pass coefficient moving a quarter of the sample rate to the band's frequency, and the
    band-edge angle of its width frequency / Q. */
void bandGeometry (const KXFilterBand& band, double& c, double& theta)
{
    c = bandTransformCoefficient (0.25, normalisedFrequency (band));
    theta = bandEdgeAngle (c, (double (band.mFrequency) / band.mQ) / band.mSampleRate);
}

bool disabled (KXFilterBand& band)
{
    if (band.mEnabled != 0)
        return false;
    realizeIdentitySections (band, toSectionForm);
    return true;
}

int32_t designLowpassFamily (KXFilterBand& band, bool high)
{
    if (disabled (band))
        return kFilterDesigned;
    const uint32_t n = countSections (band);
    const double f = normalisedFrequency (band);
    Prototype p;
    // The high-pass is a low-pass designed at the mirrored edge and flipped while writing: f = 0.1
    // is designed at 0.4.
    if (! p.design (lowpassLevels (band), high ? 0.5 - f : f, 2 * n))
        return kFilterDesignFailed;
    return writeSections (band, p, high);
}

int32_t designBandFamily (KXFilterBand& band, bool pass)
{
    if (disabled (band))
        return kFilterDesigned;
    const uint32_t n = countSections (band);
    // Tested after the disabled case, so a switched-off band with one section still succeeds.
    if (n < 2)
        return kFilterTooFewSections;

    double c, theta;
    bandGeometry (band, c, theta);
    Prototype p;
    // Doubling brings a prototype edge at 2 theta to theta. For theta = 0.2, the band-stop uses a
    // low-pass at 0.4; the band-pass designs one at 0.1, which negateFirstColumn mirrors into a
    // high-pass at 0.4. The order is n, not 2n, because the doubling step adds the rest.
    if (! p.design (lowpassLevels (band), pass ? 0.5 - 2.0 * theta : 2.0 * theta, n))
        return kFilterDesignFailed;
    if (pass)
        p.negateFirstColumn();
    p.doubleAndMove (c);
    return writeSections (band, p, false);
}

int32_t designShelfFamily (KXFilterBand& band, bool high)
{
    if (disabled (band))
        return kFilterDesigned;
    // Without gain, a and dl would both be 1, which leaves the prototype no step to design.
    if (band.mGain == 0.0f)
    {
        realizeIdentitySections (band, toSectionForm);
        return kFilterDesigned;
    }
    const uint32_t n = countSections (band);
    const double f = normalisedFrequency (band);
    Prototype p;
    // The prototype has unity at low frequencies and the band's gain at high ones, which is a high
    // shelf. The low shelf is designed at 0.5 - f and mirrored.
    if (! p.design (gainLevels (band), high ? f : 0.5 - f, 2 * n))
        return kFilterDesignFailed;
    return writeSections (band, p, ! high);
}
} // namespace

int32_t designLowpassSections (KXFilterBand& band) { return designLowpassFamily (band, false); }
int32_t designHipassSections (KXFilterBand& band) { return designLowpassFamily (band, true); }
int32_t designBandpassSections (KXFilterBand& band) { return designBandFamily (band, true); }
int32_t designBandstopSections (KXFilterBand& band) { return designBandFamily (band, false); }
int32_t designHiShelfSections (KXFilterBand& band) { return designShelfFamily (band, true); }
int32_t designLoShelfSections (KXFilterBand& band) { return designShelfFamily (band, false); }

int32_t designPeakSections (KXFilterBand& band)
{
    const uint32_t n = countSections (band);
    if (band.mEnabled == 0)
    {
        // A lone section takes the same form that designPeakSection uses. A disabled band without
        // sections succeeds here, before the count is tested.
        realizeIdentitySections (band, n == 1 ? toComplexPoleForm : toSectionForm);
        return kFilterDesigned;
    }
    if (n < 1)
        return kFilterTooFewSections;
    if (n == 1)
        return designPeakSection (band);
    if (band.mGain == 0.0f)
    {
        realizeIdentitySections (band, toSectionForm);
        return kFilterDesigned;
    }

    double c, theta;
    bandGeometry (band, c, theta);
    Prototype p;
    if (! p.design (gainLevels (band), 2.0 * theta, n))
        return kFilterDesignFailed;
    p.doubleAndMove (c);
    return writeSections (band, p, false);
}

int32_t designNotchSection (KXFilterBand& band)
{
    if (disabled (band))
        return kFilterDesigned;
    if (band.mQ < 1.0f)
        band.mQ = 1.0f;

    double c, theta;
    bandGeometry (band, c, theta);
    const double k = std::cos (4.0 * kPi * theta);
    if (1.0 - k * k < 0.0)
    {
        std::fprintf (stderr, "Notch: discriminant < 0??\n");
        return kFilterDesignFailed;
    }

    // rho solves k rho^2 + 2 rho + k = 0. The roots are reciprocals, so one at most lies below 1
    // in size. For theta = 0.2, k = -0.809 and s = 0.588 give rho = 0.51.
    const double s = std::sqrt (1.0 - k * k);
    double rho = (s - 1.0) / k;
    if (! (rho >= 0.0 && rho < 1.0))
        rho = (-1.0 - s) / k;
    // The negated test also catches NaN. A positive k has no positive root; theta then picks a
    // very narrow notch, rho near 1, or a very wide one, rho near 0.
    if (! (rho > 0.0 && rho < 1.0))
        rho = theta > 0.375 ? 0.99999 : 1e-5;

    // A notch at a quarter of the sample rate, moved to the band's frequency.
    KXFilterMatrix numerator (1, 2), denominator (1, 2);
    numerator (0, 1) = 1.0;
    denominator (0, 1) = rho;
    // Gives gain 1 at 0 Hz and at half the sample rate, where the response is 2 gain / (1 + rho).
    double gain = (rho + 1.0) / 2.0;
    applyAllpassTransform (numerator, denominator, gain, 1, c);

    if (band.mSections == nullptr)
        return kFilterDesigned;
    KXFilterSection& section = *band.mSections;
    section.mB0 = gain;
    section.mB1 = gain * numerator (0, 0);
    section.mB2 = gain * numerator (0, 1);
    section.mA1 = denominator (0, 0);
    section.mA2 = denominator (0, 1);
    toSectionForm (section);
    return kFilterDesigned;
}
