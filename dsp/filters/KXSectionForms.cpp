/*
 * Turns a section's coefficients into a two-state realization with the same response. In all forms
 * b0 becomes the direct path d, and the p and q values reproduce the rest of the numerator, e1 and
 * e2. The poles decide the form: both complex-pole forms hand over to toRealPoleForm when the
 * poles are real. The coefficients must be set before a form runs, since the realization is
 * derived from them.
 */
#include "dsp/filters/KXSectionForms.h"
#include "dsp/filters/KXFilterMath.h"

#include <cmath>
#include <cstdio>

namespace
{
using KXFilterMath::kTiny;
}

// The response depends on products of a p and a q, so halving one and doubling the other leaves it
// unchanged. With q1 = 3 and q2 = 1, two rounds give 12 and 4 while p falls to a quarter; if both
// q are zero, all four rounds run.
void balanceRealization (KXSectionRealization& r)
{
    for (int i = 0; i < 4 && std::abs (r.mQ1) < 8.0 && std::abs (r.mQ2) < 8.0; ++i)
    {
        r.mP1 *= 0.5;
        r.mP2 *= 0.5;
        r.mQ1 *= 2.0;
        r.mQ2 *= 2.0;
    }
}

void toSectionForm (KXFilterSection& section)
{
    const double b0 = section.mB0, a1 = section.mA1, a2 = section.mA2;
    const double e1 = section.mB1 - a1 * b0;
    const double e2 = section.mB2 - a2 * b0;
    KXSectionRealization& r = section.mRealization;

    // Only a numerator that is b0 times the denominator is a pure gain: with e1 = 0 alone (a notch
    // at a quarter of the sample rate) the section still shapes the signal through e2.
    if (std::abs (e1) < kTiny && std::abs (e2) < kTiny)
    {
        r = KXSectionRealization();
        r.mD = b0;
        r.mP1 = r.mP2 = r.mQ1 = r.mQ2 = 0.0;
        balanceRealization (r);
        return;
    }

    const double sigma = -a1 / 2.0;
    const double discriminant = a2 - sigma * sigma;
    // The negated test sends a double pole and NaN this way as well.
    if (! (discriminant > 0.0))
    {
        // Real poles: a rotation needs a complex pair, so they take the real-pole form.
        toRealPoleForm (section);
        return;
    }

    const double omega = std::sqrt (discriminant);
    double rho = a1 * omega / std::sqrt ((1.0 + a2) * (1.0 + a2) - a1 * a1);
    // The roots below need 1 + rho and 1 - rho positive, and p1 is a divisor, so rho must stay
    // strictly between -1 and 1.
    if (rho >= 1.0)
        rho = 0.99;
    else if (rho <= -1.0)
        rho = -0.99;

    const double p1 = std::sqrt ((1.0 + rho) * (1.0 - a2));
    const double p2 = std::sqrt ((1.0 - rho) * (1.0 - a2));
    const double q2 = ((p2 * omega - p1 * sigma) * e1 - p1 * e2) / (2.0 * omega * (1.0 - a2));
    const double q1 = (e1 - q2 * p2) / p1;

    r.mA11 = r.mA22 = sigma;
    r.mA12 = omega;
    r.mA21 = -omega;
    r.mP1 = p1;
    r.mP2 = p2;
    r.mQ1 = q1;
    r.mQ2 = q2;
    r.mD = b0;
    balanceRealization (r);
}

void toComplexPoleForm (KXFilterSection& section)
{
    const double b0 = section.mB0, a1 = section.mA1, a2 = section.mA2;
    const double delta = a1 * a1 / 4.0 - a2;
    if (delta >= 0.0)
    {
        toRealPoleForm (section);
        return;
    }

    double e1 = section.mB1 - a1 * b0;
    // ratio divides by e1, so a value near zero is pushed out to 1e-6 with its sign kept.
    if (std::abs (e1) < 1e-6)
        e1 = std::signbit (e1) ? -1e-6 : 1e-6;

    const double ratio = (section.mB2 - a2 * b0) / e1;
    // The radicand is z^2 + a1 z + a2 at z = -ratio, which complex poles keep positive.
    const double m = std::sqrt ((ratio - a1) * ratio + a2);
    const double z1 = ratio - m;
    const double z2 = ratio + m;

    const double k = ((1.0 + a2) * (1.0 + a2) - a1 * a1) * (a2 - 1.0);
    const double u1 = std::sqrt (k / (2.0 * a1 * z1 - (z1 * z1 + 1.0) * (1.0 + a2)));
    const double u2 = std::sqrt (k / (2.0 * a1 * z2 - (z2 * z2 + 1.0) * (1.0 + a2)));
    const double w = std::sqrt ((u2 * u2 + a2 - 1.0) * delta / (u1 * u1 + a2 - 1.0));

    KXSectionRealization& r = section.mRealization;
    // Either branch yields p1 q1 = p2 q2 = e1 / 2 and a12 a21 = delta, so poles and e1 term agree;
    // signs and placement differ.
    if (e1 < 0.0)
    {
        r.mP1 = -u2;
        r.mP2 = u1;
        r.mQ1 = -e1 / (2.0 * u2);
        r.mQ2 = e1 / (2.0 * u1);
        r.mA21 = -delta / w;
        r.mA12 = -w;
    }
    else
    {
        r.mP1 = u1;
        r.mP2 = u2;
        r.mQ1 = e1 / (2.0 * u1);
        r.mQ2 = e1 / (2.0 * u2);
        r.mA21 = w;
        r.mA12 = delta / w;
    }
    r.mA11 = r.mA22 = -a1 / 2.0;
    r.mD = b0;
    balanceRealization (r);
}

void toRealPoleForm (KXFilterSection& section)
{
    const double b0 = section.mB0, b1 = section.mB1, b2 = section.mB2, a1 = section.mA1, a2 = section.mA2;
    KXSectionRealization& r = section.mRealization;

    // First-order section: the second state carries the pole -a1, and p1 = q1 = 0 takes the first
    // out of the response. The root needs |a1| below 1, and p2 is then a divisor.
    if (b2 == 0.0 && a2 == 0.0)
    {
        r.mA11 = r.mA22 = -a1;
        r.mA12 = r.mA21 = 0.0;
        r.mP1 = 0.0;
        r.mP2 = std::sqrt (1.0 - a1 * a1);
        r.mQ1 = 0.0;
        r.mQ2 = (b1 - a1 * b0) / r.mP2;
        r.mD = b0;
        balanceRealization (r);
        return;
    }

    const double sigma = -a1 / 2.0;
    const double e1 = b1 - a1 * b0;
    const double x = 1.0 - (3.0 - a2) * sigma * sigma / (a2 + 1.0);
    if (x < 0.0)
        std::printf ("formReal: disc for a12 < 0, = %g, b1 = %g, b2 = %g\n", x, a1, a2);
    const double s = std::sqrt (x);
    // The product s v is the square of half the distance between the poles. Poles at 0.9 and 0.7
    // give sigma = 0.8 and s v = 0.64 - 0.63 = 0.01.
    const double v = (sigma * sigma - a2) / s;
    const double y = (1.0 - (sigma * sigma - a2) / (s * s)) * (1.0 - a2);
    if (y < 0.0)
        std::printf ("formReal: disc for b2 < 0, = %g, b1 = %g, b2 = %g, a12 = %g, a21 = %g\n", y, a1, a2, s, v);

    const double p2 = std::sqrt (y);
    r.mP1 = 0.0;
    r.mP2 = p2;
    r.mQ2 = e1 / p2;
    r.mQ1 = -(e1 * sigma + b2 - a2 * b0) / (p2 * s);
    r.mA11 = r.mA22 = sigma;
    r.mA12 = -s;
    r.mA21 = -v;
    r.mD = b0;
    balanceRealization (r);
}

void realizeIdentitySections (KXFilterBand& band, KXSectionFormFunction form)
{
    for (KXFilterSection* s = band.mSections; s != nullptr; s = s->mNext)
    {
        setIdentityCoefficients (*s);
        form (*s);
    }
}
