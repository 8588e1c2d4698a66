/*
 * Evaluates filter sections in two independent ways, from their direct-form coefficients and from
 * their state-space realization, so that tests can hold one against the other. Each way has a
 * frequency response and an impulse response. BandWithSections owns a linked chain of sections
 * with a band set up to point at it; a test runs a design on the band, then reads the cascade's
 * level in dB. The matrix helper evaluates the same kind of product from rows of coefficients.
 */
#pragma once

#include "dsp/filters/KXFilterBand.h"
#include "dsp/filters/KXFilterMatrix.h"

#include <cmath>
#include <complex>
#include <vector>

namespace filtertest
{
using Complex = std::complex<double>;

inline const double kPi = std::acos (-1.0);

// Takes the frequency in cycles per sample: 0 gives z = 1, 0.25 gives z = j, and 0.5 (Nyquist)
// gives z = -1.
inline Complex unitPoint (double f) { return std::polar (1.0, 2.0 * kPi * f); }

/** H(z) of a section's direct form. */
inline Complex directResponse (const KXFilterSection& s, Complex z)
{
    const Complex zi = 1.0 / z;
    return (s.mB0 + s.mB1 * zi + s.mB2 * zi * zi) / (1.0 + s.mA1 * zi + s.mA2 * zi * zi);
}

/** H(z) = d + q^T (zI - A)^-1 p of a realization. */
inline Complex realizationResponse (const KXSectionRealization& r, Complex z)
{
    // The entries of zI - A, so b and c carry the negated off-diagonal terms. The 2x2 system is
    // solved by Cramer's rule; det is 0 when z is an eigenvalue of A, so z must not sit on a pole.
    const Complex a = z - r.mA11, b = -r.mA12, c = -r.mA21, d = z - r.mA22;
    const Complex det = a * d - b * c;
    const Complex x1 = (d * r.mP1 - b * r.mP2) / det;
    const Complex x2 = (-c * r.mP1 + a * r.mP2) / det;
    return r.mD + r.mQ1 * x1 + r.mQ2 * x2;
}

/** Runs the realization's sample step over an impulse. */
inline std::vector<double> realizationImpulse (const KXSectionRealization& r, int length)
{
    std::vector<double> out;
    double x1 = 0.0, x2 = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double u = n == 0 ? 1.0 : 0.0;
        // The output reads the states before they are updated, so the first sample is mD and the
        // input reaches the states' share one sample later.
        out.push_back (r.mQ1 * x1 + r.mQ2 * x2 + r.mD * u);
        // Both new states come from the old pair. Storing x1 before n2 is computed would feed a
        // new value into the mA21 term and change the filter.
        const double n1 = r.mA11 * x1 + r.mA12 * x2 + r.mP1 * u;
        const double n2 = r.mA21 * x1 + r.mA22 * x2 + r.mP2 * u;
        x1 = n1;
        x2 = n2;
    }
    return out;
}

/** The direct form's impulse response. */
inline std::vector<double> directImpulse (const KXFilterSection& s, int length)
{
    std::vector<double> out;
    double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;
    for (int n = 0; n < length; ++n)
    {
        const double u = n == 0 ? 1.0 : 0.0;
        // The first two samples are b0 and b1 - a1 b0, since the feedback terms are subtracted.
        const double y = s.mB0 * u + s.mB1 * x1 + s.mB2 * x2 - s.mA1 * y1 - s.mA2 * y2;
        // The older value moves first; the other order would copy the new sample into both delays.
        x2 = x1;
        x1 = u;
        y2 = y1;
        y1 = y;
        out.push_back (y);
    }
    return out;
}

/** A band with its own list of sections. */
struct BandWithSections
{
    std::vector<KXFilterSection> sections;
    KXFilterBand band;

    BandWithSections (uint32_t type, uint32_t numSections, float frequency = 1000.0f, float gain = 0.0f, float q = 2.0f)
        : sections (numSections)
    {
        // Written as i + 1 < size because size() - 1 would wrap around for an empty list. The last
        // section's mNext keeps its default.
        for (size_t i = 0; i + 1 < sections.size(); ++i)
            sections[i].mNext = &sections[i + 1];
        band.mType = type;
        band.mFrequency = frequency;
        band.mGain = gain;
        band.mQ = q;
        band.mAttenuation = 60.0f;
        band.mRipple = 0.5f;
        band.mEnabled = 1;
        band.mSampleRate = 48000.0;
        band.mSections = sections.empty() ? nullptr : &sections[0];
    }

    // A copy would keep mSections and mNext pointing into the source's vector.
    BandWithSections (const BandWithSections&) = delete;

    /** Fills every section with recognisable junk, as a previous design would leave. */
    void fillWithJunk()
    {
        for (auto& s : sections)
        {
            s.mB0 = 0.3; s.mB1 = 0.2; s.mB2 = 0.1; s.mA1 = -0.5; s.mA2 = 0.25;
            s.mRealization.mA11 = 0.7; s.mRealization.mQ1 = 0.7; s.mRealization.mD = 0.7;
        }
    }

    // Multiplies the sections' responses as a cascade. The product starts at 1, so a band without
    // sections has unity gain.
    Complex response (double hz, bool useRealization) const
    {
        const Complex z = unitPoint (hz / band.mSampleRate);
        Complex h (1.0, 0.0);
        for (const auto& s : sections)
            h *= useRealization ? realizationResponse (s.mRealization, z) : directResponse (s, z);
        return h;
    }

    // Reads the realization unless told otherwise, so the level tests cover the conversion from
    // the direct form as well.
    double db (double hz, bool useRealization = true) const { return 20.0 * std::log10 (std::abs (response (hz, useRealization))); }
};

/** gain x prod rows(N) / prod rows(D) at normalised frequency f. */
inline Complex matrixResponse (double f, double gain, const KXFilterMatrix& n, const KXFilterMatrix& d, uint32_t rows)
{
    // Each row holds the z^-1 and z^-2 coefficients behind an implied leading 1, so a (0, 0) row
    // contributes a factor of 1.
    const Complex z1 = 1.0 / unitPoint (f), z2 = z1 * z1;
    Complex h (gain, 0.0);
    for (uint32_t i = 0; i < rows; ++i)
        h *= (1.0 + n (i, 0) * z1 + n (i, 1) * z2) / (1.0 + d (i, 0) * z1 + d (i, 1) * z2);
    return h;
}
} // namespace filtertest
