/*
 * Converts direct-form sections into each state-space form and checks that the filter stays the
 * same, in frequency response and in impulse response. Random stable sections, sorted by the kind
 * of their poles, cover the general case. The remaining tests pick the special cases one by one: a
 * notch without middle coefficients, real and repeated poles, a pure gain, a first-order section,
 * the scaling of the states and the identity.
 */
#include "FilterTestHelpers.h"

#include "dsp/filters/KXSectionForms.h"

#include <gtest/gtest.h>

#include <random>

using namespace filtertest;

namespace
{
// Tells which denominator to draw: a conjugate pair, two real poles, or a single pole with a2 and
// b2 at zero.
enum class Poles { complex, real, firstOrder };

/** Random stable section. Complex pole pairs keep an imaginary part of at least 0.05: as the pair
    merges into a double real pole the complex-pole form's conditioning degrades by design. */
KXFilterSection randomStableSection (std::mt19937& rng, Poles poles)
{
    std::uniform_real_distribution<double> unit (-1.0, 1.0);
    KXFilterSection s;
    if (poles == Poles::complex)
    {
        double r, theta;
        do
        {
            // The square root spreads the poles evenly over the disc's area instead of crowding
            // them at the centre. The factor 0.99 keeps them inside the unit circle, and so the
            // section stable.
            r = 0.99 * std::sqrt (std::abs (unit (rng)));
            theta = kPi * std::abs (unit (rng));
        } while (r * std::sin (theta) < 0.05);
        // A pair at radius r and angle theta has the sum 2 r cos(theta) and the product r^2. For r
        // = 0.9 and theta = 60 degrees, a1 is -0.9 and a2 is 0.81.
        s.mA1 = -2.0 * r * std::cos (theta);
        s.mA2 = r * r;
    }
    else if (poles == Poles::real)
    {
        const double p1 = 0.99 * unit (rng), p2 = 0.99 * unit (rng);
        // The denominator of poles p1 and p2 multiplied out: 0.9 and 0.5 give a1 = -1.4 and a2 =
        // 0.45.
        s.mA1 = -(p1 + p2);
        s.mA2 = p1 * p2;
    }
    else
    {
        s.mA1 = -0.99 * unit (rng);
        s.mA2 = 0.0;
    }

    // Keep e1 = b1 - a1 b0 away from 0, where the complex-pole form deliberately nudges it.
    do
    {
        s.mB0 = 2.0 * unit (rng);
        s.mB1 = 2.0 * unit (rng);
        s.mB2 = poles == Poles::firstOrder ? 0.0 : 2.0 * unit (rng);
    } while (std::abs (s.mB1 - s.mA1 * s.mB0) < 1e-3);
    return s;
}

// The ASSERT macros return from this helper alone, so a caller that loops has to ask
// HasFatalFailure itself to stop.
void expectReproducesDirectForm (const KXFilterSection& s, const char* form)
{
    for (double f = 0.0; f <= 0.5; f += 0.025)
    {
        const Complex z = unitPoint (f);
        const Complex expected = directResponse (s, z);
        const Complex actual = realizationResponse (s.mRealization, z);
        // The error limit is absolute while the response is below 1 and relative above it, since
        // poles near the unit circle can make the response large.
        ASSERT_LE (std::abs (actual - expected), 1e-9 * std::max (1.0, std::abs (expected)))
            << form << " b " << s.mB0 << " " << s.mB1 << " " << s.mB2 << " a " << s.mA1 << " " << s.mA2 << " f " << f;
    }

    // The sample step as written (both states from their old values) gives the same impulse response.
    const auto direct = directImpulse (s, 48);
    const auto realized = realizationImpulse (s.mRealization, 48);
    for (size_t n = 0; n < direct.size(); ++n)
        ASSERT_NEAR (realized[n], direct[n], 1e-9 * std::max (1.0, std::abs (direct[n]))) << form << " sample " << n;
}
} // namespace

TEST (SectionForms, EveryFormReproducesTheDirectFormOfRandomStableSections)
{
    // toRealPoleForm is given no complex pairs, as its form is meant for real poles.
    struct Case { const char* name; KXSectionFormFunction form; std::vector<Poles> poles; };
    const Case cases[] = {
        { "toSectionForm", toSectionForm, { Poles::complex, Poles::real, Poles::firstOrder } },
        { "toComplexPoleForm", toComplexPoleForm, { Poles::complex, Poles::real, Poles::firstOrder } },
        { "toRealPoleForm", toRealPoleForm, { Poles::real, Poles::firstOrder } },
    };
    // One generator with a fixed seed runs through all cases, so the sections repeat from run to
    // run, but adding or reordering cases changes the ones that follow.
    std::mt19937 rng (2024);
    for (const auto& c : cases)
        for (const Poles poles : c.poles)
            for (int i = 0; i < 2000; ++i)
            {
                KXFilterSection s = randomStableSection (rng, poles);
                c.form (s);
                expectReproducesDirectForm (s, c.name);
                // Stops at the first failing section instead of reporting thousands of them.
                if (HasFatalFailure())
                    return;
            }
}

TEST (SectionForms, NotchAtAQuarterOfTheSampleRateStaysANotch)
{
    // b1 = a1 b0 = 0 but b2 != a2 b0: not a pure gain.
    const double rho = 0.9;
    KXFilterSection s;
    // Equal b0 and b2 with b1 = 0 put the zeros at z = j and z = -j, a frequency of 0.25. At 0 and
    // 0.5 the response is 2 b0 / (1 + rho) = 1.9 / 1.9 = 1.
    s.mB0 = s.mB2 = (1.0 + rho) / 2.0;
    s.mB1 = 0.0;
    s.mA1 = 0.0;
    s.mA2 = rho;
    toSectionForm (s);

    EXPECT_LT (std::abs (realizationResponse (s.mRealization, unitPoint (0.25))), 1e-12);
    EXPECT_NEAR (std::abs (realizationResponse (s.mRealization, unitPoint (0.0))), 1.0, 1e-12);
    EXPECT_NEAR (std::abs (realizationResponse (s.mRealization, unitPoint (0.5))), 1.0, 1e-12);
    expectReproducesDirectForm (s, "notch");
}

TEST (SectionForms, RealPolesInTheSectionFormAreExact)
{
    // Poles 0.9 and 0.5: a rotation around them does not exist; the real-pole form is exact.
    const struct { double a1, a2; } cases[] = { { -1.4, 0.45 }, { -1.8, 0.81 }, { 0.3, -0.4 }, { -0.6, 0.0 } };
    // The pole pairs are 0.9 and 0.5, a double pole at 0.9, 0.5 and -0.8, and 0.6 with 0. The
    // double pole sits right on the border between real and complex.
    for (const auto& c : cases)
    {
        KXFilterSection s;
        s.mB0 = 0.7;
        s.mB1 = -0.2;
        s.mB2 = 0.4;
        s.mA1 = c.a1;
        s.mA2 = c.a2;
        KXFilterSection viaSectionForm = s, viaRealForm = s;
        toSectionForm (viaSectionForm);
        toRealPoleForm (viaRealForm);
        expectReproducesDirectForm (viaSectionForm, "toSectionForm");
        // Bit-equal results show that toSectionForm arrives at the same numbers as the real-pole
        // form here, not merely at an equivalent filter.
        EXPECT_EQ (viaSectionForm.mRealization.mA12, viaRealForm.mRealization.mA12);
        EXPECT_EQ (viaSectionForm.mRealization.mQ1, viaRealForm.mRealization.mQ1);
    }
}

TEST (SectionForms, NumeratorProportionalToDenominatorIsAPureGain)
{
    KXFilterSection s;
    s.mA1 = -1.2;
    s.mA2 = 0.5;
    s.mB0 = 0.8;
    // Computed as products so that the numerator is 0.8 times the denominator; poles and zeros
    // cancel and the gain of 0.8 is left.
    s.mB1 = s.mA1 * s.mB0;
    s.mB2 = s.mA2 * s.mB0;
    toSectionForm (s);
    const auto& r = s.mRealization;
    EXPECT_EQ (r.mD, 0.8);
    // With all of these at 0 the states stay at rest and the output is mD times the input.
    for (const double v : { r.mA11, r.mA12, r.mA21, r.mA22, r.mP1, r.mP2, r.mQ1, r.mQ2 })
        EXPECT_EQ (v, 0.0);
}

TEST (SectionForms, FirstOrderRealPoleForm)
{
    // a2 and b2 keep their defaults, which leaves one pole at 0.632192. The first state is cut off
    // by its zero p1 and q1, so the second carries the filter alone: q2 p2 must equal b1 - a1 b0,
    // about 0.1981.
    KXFilterSection s;
    s.mB0 = 0.4613840719332049;
    s.mB1 = -0.09357607193320489;
    s.mA1 = -0.632192;
    toRealPoleForm (s);
    const auto& r = s.mRealization;
    EXPECT_EQ (r.mA11, 0.632192);
    EXPECT_EQ (r.mA22, 0.632192);
    EXPECT_EQ (r.mA12, 0.0);
    EXPECT_EQ (r.mA21, 0.0);
    EXPECT_EQ (r.mP1, 0.0);
    EXPECT_EQ (r.mQ1, 0.0);
    EXPECT_EQ (r.mD, s.mB0);
    expectReproducesDirectForm (s, "first order");
}

TEST (SectionForms, BalancingStopsAtEightAndAfterFourHalvings)
{
    // Balancing doubles both q values and halves both p values until either q reaches 8 in
    // magnitude, at most four times. In the second case 0.01 becomes 0.16 and p1 falls to 1/16. In
    // the last, q2 alone is past the limit and stops it.
    struct Case { double q1, q2, p1, p2, q1After, p1After; };
    const Case cases[] = {
        { 1.0, 0.5, 1.0, 2.0, 8.0, 0.125 },        // three doublings bring q1 to 8
        { 0.01, -0.02, 1.0, 1.0, 0.16, 0.0625 },   // never more than four
        { 8.0, 0.1, 1.0, 1.0, 8.0, 1.0 },          // already at the limit
        { 0.1, -9.0, 1.0, 1.0, 0.1, 1.0 },
    };
    for (const auto& c : cases)
    {
        KXSectionRealization r;
        r.mQ1 = c.q1;
        r.mQ2 = c.q2;
        r.mP1 = c.p1;
        r.mP2 = c.p2;
        balanceRealization (r);
        EXPECT_DOUBLE_EQ (r.mQ1, c.q1After);
        EXPECT_DOUBLE_EQ (r.mP1, c.p1After);
        EXPECT_DOUBLE_EQ (r.mQ2 * r.mP2, c.q2 * c.p2);   // products are kept
    }
}

TEST (SectionForms, IdentityInEveryForm)
{
    for (const KXSectionFormFunction form : { toSectionForm, toComplexPoleForm, toRealPoleForm })
    {
        KXFilterSection s;
        // A leftover value that each form must overwrite. The section itself keeps its defaults
        // and has to behave as a unity gain.
        s.mRealization.mQ1 = 5.0;
        form (s);
        for (double f : { 0.0, 0.1, 0.25, 0.5 })
            EXPECT_NEAR (std::abs (realizationResponse (s.mRealization, unitPoint (f)) - 1.0), 0.0, 1e-15);
    }
}
