/*
 * Computes biquad coefficients for EQ bands by two routes and fills FIR bands with taps.
 * designBandCoefficients picks the route: designBand goes through designEnabledKind to one formula
 * per kind, while designAnalogModelBand has its own formulas except for RIAA and notch, which it
 * borrows from designEnabledKind. The formulas write their coefficients through setResult, which
 * touches only result fields, so a band's settings survive a design. Both routes replace a
 * disabled band by a gain-1 copy whose numerator equals its denominator. designFIRBand stands
 * apart and hands its settings to makeBandPassKernel.
 */
#include "dsp/filters/KXEqBand.h"
#include "dsp/filters/KXFilterMath.h"

#include "dsp/filters/KXFIRKernels.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace
{
using KXFilterMath::kPi;
const double kSqrt2 = std::sqrt (2.0);

// Sets the orders to 2 and 3 on each call, so a design with fewer coefficients has to change its
// count afterwards.
void setResult (KXEqBand& band, double b0, double b1, double b2, double a1, double a2)
{
    band.mDenominatorOrder = 2;
    band.mNumeratorCount = 3;
    band.mReservedCoefficient = 0.0;
    band.mB0 = b0;
    band.mB1 = b1;
    band.mB2 = b2;
    band.mA1 = a1;
    band.mA2 = a2;
}

/** Second-order section from a zero pair and a pole pair (x - j y each side), the numerator
    scaled so that the section's gain at z = reference (+1 or -1) is 1. */
void setFromPairs (KXEqBand& band, double xz, double yz, double xp, double yp, double reference)
{
    const double a1 = -2.0 * xp;
    const double a2 = xp * xp + yp * yp;
    const double n1 = -2.0 * xz;
    const double n2 = xz * xz + yz * yz;
    // At z = +1 or -1, z^-1 equals reference and z^-2 is 1, so each polynomial reduces to 1 +
    // reference * c1 + c2. A double pole at 0.5 gives a1 = -1 and a2 = 0.25, hence 0.25 at z = 1.
    const double scale = (1.0 + reference * a1 + a2) / (1.0 + reference * n1 + n2);
    setResult (band, scale, scale * n1, scale * n2, a1, a2);
}

// Bilinear transform with k = cot(pi f / fs). The damping is fixed at sqrt(2), so mWidth and mGain
// have no effect. At f = fs / 4, k = 1, n = 0.293, a1 = 0 and a2 = 0.172; the low-pass gain at DC
// is then 4n / (1 + a1 + a2) = 1.
void designButterworth (KXEqBand& band, bool highPass)
{
    const double fs = band.mSampleRate;
    const double k = 1.0 / std::tan (kPi * band.mFrequency / fs);
    const double n = 1.0 / (1.0 + kSqrt2 * k + k * k);
    const double a1 = (2.0 - 2.0 * k * k) * n;
    const double a2 = (1.0 - kSqrt2 * k + k * k) * n;
    if (highPass)
        setResult (band, k * k * n, -2.0 * k * k * n, k * k * n, a1, a2);
    else
        setResult (band, n, 2.0 * n, n, a1, a2);
}

void designOctaveBandPass (KXEqBand& band)
{
    const double fs = band.mSampleRate;
    const double x = band.mFrequency / fs;
    // The edges lie mWidth octaves to either side: 1000 Hz with width 1 spans 500 to 2000 Hz. The
    // cap at 0.5 stops the upper edge at Nyquist, beyond which tan would turn negative.
    const double hi = std::tan (kPi * std::min (0.5, std::pow (2.0, band.mWidth) * x)) * fs;
    const double lo = std::tan (kPi * std::max (0.0, std::pow (2.0, -band.mWidth) * x)) * fs;
    const double p = lo * hi;
    const double b = (hi - lo) * fs;
    const double s = b + fs * fs + p;
    // The numerator is proportional to 1 - z^-2, which blocks both DC and Nyquist.
    setResult (band, b / s, 0.0, -b / s, 2.0 * (p - fs * fs) / s, (s - 2.0 * b) / s);
}

// Does not look at mEnabled; the callers resolve a disabled band first. The shelf names cross
// over: the kind acting below the corner is built by designHiShelfBand, the one acting above by
// designLowShelfBand.
void designEnabledKind (KXEqBand& band)
{
    switch (band.mKind)
    {
        case kEqPeaking:    designPeakingBand (band); break;
        case kEqShelfBelow: designHiShelfBand (band); break;
        case kEqShelfAbove: designLowShelfBand (band); break;
        case kEqLowPass:    designButterworth (band, false); break;
        case kEqHighPass:   designButterworth (band, true); break;
        case kEqBandPass:   designOctaveBandPass (band); break;
        case kEqRIAADecode: designRIAADecodeBand (band); break;
        case kEqNotch:      designNotchBand (band); break;
        default: break;
    }
}
} // namespace

// The gain is mGain at the centre and 1 at DC and Nyquist, because b1 = a1 and b0 + b2 = 1 + a2.
void designPeakingBand (KXEqBand& band)
{
    const double g = band.mGain;
    // Solves (s + 1/6) / (7/6 - s) = g, the ratio that becomes the centre gain. For g = 4, s = 27
    // / 30 = 0.9 and the ratio is 1.0667 / 0.2667 = 4. For g = 1, s = 0.5 makes u = v, so
    // numerator and denominator coincide.
    const double s = (7.0 * g - 1.0) / (6.0 * (g + 1.0));
    const double x = 2.0 * kPi * band.mFrequency / double (band.mSampleRate);
    const double r = std::sqrt (std::pow (2.0, band.mWidth));
    const double e = std::sin (x) * (r - 1.0 / r) / 2.0;
    const double q = (1.0 - e) / 2.0 / (1.0 + e);
    const double u = (1.0 - s) * (0.5 - q);
    const double n = 0.5 / (u + 1.0 / 6.0);
    const double v = (0.5 - q) * s;
    const double a1 = -std::cos (x) * (q + 0.5) * 4.0 * n / 6.0;
    const double a2 = (4.0 * q / 6.0 - 2.0 * u) * n;
    const double b0 = 2.0 * (v + 1.0 / 6.0) * n;
    const double b2 = (4.0 * q / 6.0 - 2.0 * v) * n;
    setResult (band, b0, a1, b2, a1, a2);
}

// Places the pole pair and the zero pair at distances c and k from z = 1, then fixes the gain at z
// = -1 to 1, so that Nyquist stays put while the region below the corner moves.
void designHiShelfBand (KXEqBand& band)
{
    const double g = band.mGain;
    const double fs = band.mSampleRate;
    const double a = std::sqrt (g);
    const double f = std::min (band.mFrequency, 1000.0);
    const double s = (7.0 * a - 1.0) / (6.0 * (a + 1.0));
    const double w = kPi * f / (2.0 * fs);
    const double p = (7.0 / 6.0 - s) * w;
    const double r = p + 1.0 / 12.0;
    // Equals 2p / (p + 1/12), just as k equals 2d / (d + 1/12). Since d / p = a, a boost puts the
    // zeros further from z = 1 than the poles.
    const double c = std::abs (-((p - 1.0 / 12.0) / r) - 1.0);
    const double d = (s + 1.0 / 6.0) * w;
    const double m = (d + 1.0 / 12.0) / r;
    const double k = std::abs (-((d - 1.0 / 12.0) / r) / m - 1.0);
    // Angle that spreads the pairs off the real axis. It is 0 at gain 1, where zeros and poles
    // then coincide and the section is flat. Width 0.1 makes the last factor 1, width 2.5 makes it
    // 0.
    const double t = std::sqrt (std::abs (std::log10 (g) / 0.8)) * (1000.0 - f / 2.0) / 1000.0 * kPi / 3.0
                   * (2.5 - band.mWidth) / 2.4;
    // A boost gives the zeros the full angle, a cut gives it to the poles. As s for 1/g is 1 minus
    // s for g, a cut is the inverse of the equal boost.
    const double tz = a >= 1.0 ? t : t / 10.0;
    const double tp = a >= 1.0 ? t / 10.0 : t;
    setFromPairs (band, 1.0 - k * std::cos (tz), -k * std::sin (tz), 1.0 - c * std::cos (tp), -c * std::sin (tp), -1.0);
}

// Same construction as designHiShelfBand, but with the reference at z = +1: DC keeps gain 1 and
// the region above the corner moves.
void designLowShelfBand (KXEqBand& band)
{
    const double g = band.mGain;
    const double fs = band.mSampleRate;
    // Only the distances c and k feel this cap, which takes hold above g = 3.98; the angle t still
    // follows the uncapped gain.
    const double a = std::min (std::sqrt (g), 1.995262315);
    const double f = std::max (band.mFrequency, 10.0);
    const double w = kPi * f / (2.0 * fs);
    const double s = (7.0 * a - 1.0) / (6.0 * (a + 1.0));
    const double e = (w + 0.5) / 6.0 + (1.0 - s) / 2.0;
    const double m = ((w + 0.5) / 6.0 + s / 2.0) / e;
    const double c = std::abs (-(((w - 0.5) / 6.0 - (1.0 - s) / 2.0) / e) - 1.0);
    const double k = std::abs (-(((w - 0.5) / 6.0 - s / 2.0) / e) / m - 1.0);
    const double t = std::sqrt (std::abs (std::log10 (g) / 0.8)) * kPi / 3.0 * (2.5 - band.mWidth) / 2.4;
    const double tz = a >= 1.0 ? t : t / 10.0;
    const double tp = a >= 1.0 ? t / 10.0 : t;
    setFromPairs (band, 1.0 - k * std::cos (tz), -k * std::sin (tz), 1.0 - c * std::cos (tp), -c * std::sin (tp), 1.0);
}

void designRIAADecodeBand (KXEqBand& band)
{
    const double fs = band.mSampleRate;
    // Each time constant becomes a decay per sample; 3180 and 75 us are the poles, 318 us the
    // zero. Of the band's settings only the sample rate matters.
    const double p1 = std::exp (-1.0 / (fs * 0.00318));
    const double p2 = std::exp (-1.0 / (fs * 0.000075));
    const double z1 = std::exp (-1.0 / (fs * 0.000318));
    const double g = 10.0 * (1.0 - p1) * (1.0 - p2) / (1.0 - z1);
    setResult (band, g, -g * z1, 0.0, -(p1 + p2), p1 * p2);
    // Has to follow setResult, which has just set this to 3.
    band.mNumeratorCount = 2;
}

void designNotchBand (KXEqBand& band)
{
    // The copy keeps the fixed width from overwriting the caller's mWidth.
    KXEqBand copy = band;
    copy.mWidth = band.mGain > 1.0 ? 0.1 : 0.026;
    designPeakingBand (copy);
    setResult (band, copy.mB0, copy.mB1, copy.mB2, copy.mA1, copy.mA2);
}

void designBand (KXEqBand& band)
{
    if (band.mEnabled == 0)
    {
        // At gain 1 the response is 1, although the coefficients are generally not 1, 0, 0. A
        // low-pass or band-pass ignores mGain and would still filter, so kinds other than the
        // shelves become peaking.
        KXEqBand flat = band;
        flat.mGain = 1.0;
        flat.mKind = (band.mKind == kEqShelfBelow || band.mKind == kEqShelfAbove) ? band.mKind : uint32_t (kEqPeaking);
        designEnabledKind (flat);
        band.mDenominatorOrder = flat.mDenominatorOrder;
        band.mNumeratorCount = flat.mNumeratorCount;
        band.mReservedCoefficient = flat.mReservedCoefficient;
        band.mB0 = flat.mB0;
        band.mB1 = flat.mB1;
        band.mB2 = flat.mB2;
        band.mA1 = flat.mA1;
        band.mA2 = flat.mA2;
        return;
    }

    designEnabledKind (band);
}

void designAnalogModelBand (KXEqBand& band)
{
    KXEqBand copy = band;
    // Comes before the RIAA and notch test, so a disabled band of those kinds is already peaking
    // at gain 1 and skips that branch.
    if (copy.mEnabled == 0)
    {
        copy.mGain = 1.0;
        if (copy.mKind != kEqShelfBelow && copy.mKind != kEqShelfAbove)
            copy.mKind = kEqPeaking;
        copy.mEnabled = 1;
    }

    if (copy.mKind == kEqRIAADecode || copy.mKind == kEqNotch)
    {
        designEnabledKind (copy);
        band.mDenominatorOrder = copy.mDenominatorOrder;
        band.mNumeratorCount = copy.mNumeratorCount;
        band.mReservedCoefficient = 0.0;
        band.mB0 = copy.mB0;
        band.mB1 = copy.mB1;
        band.mB2 = copy.mB2;
        band.mA1 = copy.mA1;
        band.mA2 = copy.mA2;
        return;
    }

    const double fs = copy.mSampleRate;
    const double w0 = 2.0 * kPi * copy.mFrequency / fs;
    const double cw = std::cos (w0);
    // The root shares the gain between numerator and denominator: at the peak the response is
    // (alpha * a) / (alpha / a) = a * a = mGain.
    const double a = std::sqrt (copy.mGain);
    const double alpha = std::sin (w0) / (2.0 * copy.mWidth);
    double b0, b1, b2, a0, a1, a2;

    switch (copy.mKind)
    {
        case kEqPeaking:
            b0 = 1.0 + alpha * a;  b1 = -2.0 * cw;  b2 = 1.0 - alpha * a;
            a0 = 1.0 + alpha / a;  a1 = -2.0 * cw;  a2 = 1.0 - alpha / a;
            break;

        case kEqShelfBelow:
        case kEqShelfAbove:
        {
            const double slope = copy.mWidth;
            // A slope of 1 cancels the gain-dependent term and leaves sqrt(2).
            const double alphaS = std::sin (w0) / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
            const double root = 2.0 * std::sqrt (a) * alphaS;
            if (copy.mKind == kEqShelfBelow)
            {
                b0 = a * ((a + 1.0) - (a - 1.0) * cw + root);
                b1 = 2.0 * a * ((a - 1.0) - (a + 1.0) * cw);
                b2 = a * ((a + 1.0) - (a - 1.0) * cw - root);
                a0 = (a + 1.0) + (a - 1.0) * cw + root;
                a1 = -2.0 * ((a - 1.0) + (a + 1.0) * cw);
                a2 = (a + 1.0) + (a - 1.0) * cw - root;
            }
            else
            {
                b0 = a * ((a + 1.0) + (a - 1.0) * cw + root);
                b1 = -2.0 * a * ((a - 1.0) + (a + 1.0) * cw);
                b2 = a * ((a + 1.0) + (a - 1.0) * cw - root);
                a0 = (a + 1.0) - (a - 1.0) * cw + root;
                a1 = 2.0 * ((a - 1.0) - (a + 1.0) * cw);
                a2 = (a + 1.0) - (a - 1.0) * cw - root;
            }
            break;
        }

        // Unlike designButterworth, this obeys mWidth as Q. With Q = 0.7071 both agree: at fs / 4,
        // b0 = 0.5 / 1.7071 = 0.293.
        case kEqLowPass:
            b0 = (1.0 - cw) / 2.0;  b1 = 1.0 - cw;  b2 = (1.0 - cw) / 2.0;
            a0 = 1.0 + alpha;  a1 = -2.0 * cw;  a2 = 1.0 - alpha;
            break;

        case kEqHighPass:
            b0 = (1.0 + cw) / 2.0;  b1 = -(1.0 + cw);  b2 = (1.0 + cw) / 2.0;
            a0 = 1.0 + alpha;  a1 = -2.0 * cw;  a2 = 1.0 - alpha;
            break;

        case kEqBandPass:
            b0 = alpha;  b1 = 0.0;  b2 = -alpha;
            a0 = 1.0 + alpha;  a1 = -2.0 * cw;  a2 = 1.0 - alpha;
            break;

        default:
            return;   // no such kind: the result stays as it was
    }

    // The stored form has an implied leading 1, so everything is divided by a0.
    setResult (band, b0 / a0, b1 / a0, b2 / a0, a1 / a0, a2 / a0);
}

void designBandCoefficients (KXEqBand& band, bool analogModel)
{
    if (analogModel)
        designAnalogModelBand (band);
    else
        designBand (band);
}

void designFIRBand (KXFIRBand& band)
{
    if (band.mTaps == nullptr || band.mTapCount < 1)
        return;

    // Five taps give half = 2 and a kernel of exactly 5. Four taps also give half = 2, so the
    // 5-tap kernel has to go through scratch.
    const int32_t half = band.mTapCount / 2;
    const auto kernel = [&] (float* out)
    {
        // mWidth serves here as bandwidth relative to the centre frequency, not as octaves.
        makeBandPassKernel (half, band.mSampleRate, float (band.mWindowExponent), float (band.mFrequency),
                            float (band.mWidth), out);
    };

    if ((band.mTapCount & 1) != 0)
    {
        kernel (band.mTaps);
        return;
    }

    // The kernel has 2 * half + 1 = count + 1 taps; its last one is the window's zero end tap,
    // so an even buffer gets everything that matters and nothing past its end.
    std::vector<float> scratch (size_t (band.mTapCount) + 1);
    kernel (scratch.data());
    std::copy (scratch.begin(), scratch.begin() + band.mTapCount, band.mTaps);
}
