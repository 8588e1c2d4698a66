/*
 * Checks the elliptic functions and the filter designs built on them, mostly against theory.
 * referenceK supplies an independent complete integral, from which the function tests derive
 * arguments with known results, such as sn (K) = 1. The prototype tests on a lowpass start from
 * lowpassExample, whose order argument of 0 leaves the choice to the design, and measure the
 * resulting rows through prototypeDb. The last test designs on several threads at once and demands
 * results identical to those of one thread.
 */
#include "FilterTestHelpers.h"

#include "dsp/filters/KXEllipticFunctions.h"
#include "dsp/filters/KXEllipticPrototype.h"
#include "dsp/filters/KXMultiSectionDesigns.h"

#include <gtest/gtest.h>

#include <thread>

using namespace filtertest;

namespace
{
/** K(k) = pi / (2 AGM(1, sqrt(1 - k^2))), computed here independently of the library. */
double referenceK (double k)
{
    double a = 1.0, b = std::sqrt (1.0 - k * k);
    // The two means converge quadratically, so 60 rounds are ample for k < 1. At k = 1, b would
    // stay 0 and a would merely halve each time.
    for (int i = 0; i < 60; ++i)
    {
        const double an = (a + b) / 2.0;
        b = std::sqrt (a * b);
        a = an;
    }
    return kPi / (2.0 * a);
}

struct PrototypeResult
{
    uint32_t rows = 0, order = 0;
    double ratio = 0.0, gain = 0.0;
    KXFilterMatrix n, d;
};

PrototypeResult lowpassExample (uint32_t order = 0, double fc = 0.1)
{
    PrototypeResult r;
    // order goes in as a request and comes back as the order used, so it has to be stored in the
    // result before the call.
    r.order = order;
    r.rows = designEllipticPrototype (1.0, dbToGain (-0.5), dbToGain (-60.0), 0.0, fc, r.order, r.ratio, r.gain, r.n, r.d);
    return r;
}

double prototypeDb (const PrototypeResult& r, double f)
{
    return 20.0 * std::log10 (std::abs (matrixResponse (f, r.gain, r.n, r.d, r.rows)));
}
} // namespace

TEST (EllipticFunctions, CompleteIntegral)
{
    EXPECT_NEAR (completeEllipticK (0.0), kPi / 2.0, 2e-8);
    for (const double k : { 0.1, 0.5, 0.9, 0.99, 0.999999 })
        EXPECT_NEAR (completeEllipticK (k), referenceK (k), 2e-8) << k;
    // Close to 1, K grows like ln (4 / sqrt (1 - k^2)), which is about 11.4 here, and at 1 it has
    // no finite value.
    EXPECT_GT (completeEllipticK (0.999999999), 10.0);
    EXPECT_TRUE (std::isinf (completeEllipticK (1.0)));
}

TEST (EllipticFunctions, AgmSteps)
{
    EXPECT_EQ (agmSequence (1.0, 1.0, 0.0), 1);
    // The second and third arguments belong together: 0.9 goes with sqrt (1 - 0.9^2).
    const int32_t steps = agmSequence (1.0, std::sqrt (1.0 - 0.81), 0.9);
    EXPECT_GE (steps, 2);
    EXPECT_LT (steps, 10);
    EXPECT_EQ (agmSequence (1.0, 0.0, 1.0), 999);   // b = 0 never converges
}

TEST (EllipticFunctions, JacobiFunctionsAtZeroAndAtK)
{
    for (const double k : { 0.0, 0.3, 0.8, 0.99 })
    {
        double sn, cn, dn;
        jacobiSnCnDn (0.0, k, sn, cn, dn);
        EXPECT_EQ (sn, 0.0);
        EXPECT_EQ (cn, 1.0);
        EXPECT_EQ (dn, 1.0);

        jacobiSnCnDn (referenceK (k), k, sn, cn, dn);
        EXPECT_NEAR (sn, 1.0, 1e-12) << k;
        EXPECT_NEAR (cn, 0.0, 1e-7) << k;
        EXPECT_NEAR (dn, std::sqrt (1.0 - k * k), 1e-9) << k;
    }
}

TEST (EllipticFunctions, JacobiIdentitiesAndLimits)
{
    // 2.9 lies beyond K for all three moduli, so cn is negative there, and -0.8 covers the odd
    // side of sn.
    for (const double k : { 0.2, 0.7, 0.95 })
        for (const double u : { 0.1, 0.5, 1.3, 2.9, -0.8 })
        {
            double sn, cn, dn;
            jacobiSnCnDn (u, k, sn, cn, dn);
            EXPECT_NEAR (sn * sn + cn * cn, 1.0, 1e-12);
            EXPECT_NEAR (dn * dn + k * k * sn * sn, 1.0, 1e-12) << k << " " << u;
        }

    double sn, cn, dn;
    jacobiSnCnDn (0.7, 0.0, sn, cn, dn);
    EXPECT_NEAR (sn, std::sin (0.7), 1e-14);
    EXPECT_NEAR (dn, 1.0, 1e-14);
}

TEST (EllipticFunctions, IncompleteIntegralInvertsTheAmplitude)
{
    for (const double k : { 0.1, 0.6, 0.97 })
    {
        const double alpha = std::asin (k);
        EXPECT_NEAR (ellipticF (kPi / 2.0, alpha), referenceK (k), 1e-12) << k;
        // These values stay below pi / 2, the smallest possible K, so cn is positive and sn / cn
        // identifies u without ambiguity.
        for (const double u : { 0.2, 0.9, 1.4 })
        {
            double sn, cn, dn;
            jacobiSnCnDn (u, k, sn, cn, dn);
            EXPECT_NEAR (ellipticF (std::atan2 (sn, cn), alpha), u, 1e-12) << k << " " << u;
            // sc(u) = sn / cn inverts to u, with the sign of the argument.
            EXPECT_NEAR (inverseJacobiSc (k, sn / cn), u, 1e-12) << k << " " << u;
            EXPECT_NEAR (inverseJacobiSc (k, -sn / cn), -u, 1e-12) << k << " " << u;
        }
    }
}

TEST (EllipticFunctions, ModulusFromTheNome)
{
    for (const double k : { 0.1, 0.5, 0.9, 0.999 })
    {
        const double kk = referenceK (k), kkPrime = referenceK (std::sqrt (1.0 - k * k));
        double completeK, modulus;
        ellipticFromNome (kkPrime / kk, completeK, modulus);
        EXPECT_NEAR (modulus, k, 1e-12) << k;
        EXPECT_NEAR (completeK, kk, 1e-12) << k;
        ellipticFromNome (-kkPrime / kk, completeK, modulus);   // the sign of tau does not matter
        EXPECT_NEAR (modulus, k, 1e-12) << k;
    }

    // A tiny nome: no series terms, theta2 = 2 q^(1/4), so k = 4 sqrt(q).
    double completeK, modulus;
    // q = exp (-20 pi) is about 5e-28 and k about 9e-14, too small to move K away from pi / 2 in
    // double precision.
    ellipticFromNome (20.0, completeK, modulus);
    EXPECT_DOUBLE_EQ (completeK, kPi / 2.0);
    EXPECT_DOUBLE_EQ (modulus, 4.0 * std::sqrt (std::exp (-kPi * 20.0)));

    // A NaN argument ends instead of looping.
    ellipticFromNome (std::nan (""), completeK, modulus);
}

TEST (EllipticPrototype, LowpassExampleChoosesOrderNine)
{
    const auto r = lowpassExample();
    EXPECT_EQ (r.order, 9u);
    ASSERT_EQ (r.rows, 5u);
    EXPECT_NEAR (r.ratio, 1.0664, 1e-4);
    EXPECT_LE (r.ratio, 1.1);

    EXPECT_NEAR (prototypeDb (r, 0.1), -0.5, 1e-6);
    // The ratio places the far edge relative to the near one: 0.1 * 1.0664 = 0.10664 is where the
    // response must have come down to -60 dB.
    EXPECT_NEAR (prototypeDb (r, 0.1 * r.ratio), -60.0, 1e-6);
    EXPECT_NEAR (prototypeDb (r, 0.0), 0.0, 1e-6);   // odd order: 0 dB at 0 Hz
    for (double f = 0.0; f <= 0.1; f += 0.0005)
    {
        EXPECT_LE (prototypeDb (r, f), 1e-6) << f;
        EXPECT_GE (prototypeDb (r, f), -0.5 - 1e-6) << f;
    }
    for (double f = 0.1 * r.ratio; f < 0.5; f += 0.0005)
        EXPECT_LE (prototypeDb (r, f), -60.0 + 1e-6) << f;

    // Dl = 0: every second-order numerator row lies on the unit circle (to the accuracy of the
    // approximated complete integral); the odd order's last row is first-order with its zero at
    // half the sample rate.
    for (uint32_t i = 0; i + 1 < r.rows; ++i)
        EXPECT_NEAR (r.n (i, 1), 1.0, 1e-7) << i;
    EXPECT_EQ (r.n (4, 1), 0.0);
    EXPECT_EQ (r.d (4, 1), 0.0);
    EXPECT_NEAR (r.n (4, 0), 1.0, 1e-6);
}

TEST (EllipticPrototype, GivenOrdersGiveTheirRows)
{
    for (const uint32_t order : { 1u, 4u, 5u, 8u })
    {
        const auto r = lowpassExample (order, 0.2);
        EXPECT_EQ (r.order, order);
        // Two orders share a row, and an odd order needs a first-order row at the end: 5 gives
        // three rows, 8 gives four.
        ASSERT_EQ (r.rows, (order + 1) / 2);
        EXPECT_EQ (r.n.getNumRows(), r.rows);
        EXPECT_EQ (r.d.getNumColumns(), 2u);
        const bool odd = order % 2 == 1;
        EXPECT_EQ (r.n (r.rows - 1, 1) == 0.0 && r.d (r.rows - 1, 1) == 0.0, odd) << order;
        EXPECT_NEAR (prototypeDb (r, 0.2), -0.5, 1e-6) << order;
        EXPECT_GT (r.ratio, 1.0);
    }
}

TEST (EllipticPrototype, LevelsWithoutSolutionWriteNothing)
{
    uint32_t order = 0;
    // Distinctive starting values, and the 3.0 in the matrix below, show whether a failed design
    // touched its outputs.
    double ratio = 0.5, gain = 42.0;
    KXFilterMatrix n (1, 2), d (1, 2);
    n (0, 0) = 3.0;
    // A ripple edge beyond the far level: no elliptic solution.
    const uint32_t rows = designEllipticPrototype (1.0, dbToGain (2.0), dbToGain (0.9), dbToGain (1.0), 0.1, order, ratio, gain, n, d);
    EXPECT_EQ (rows, 0u);
    EXPECT_EQ (order, 0u);
    EXPECT_EQ (ratio, 0.5);
    EXPECT_EQ (gain, 42.0);
    EXPECT_EQ (n.getNumRows(), 1u);
    EXPECT_EQ (n (0, 0), 3.0);
}

TEST (EllipticPrototype, RatioOfOneChoosesNoOrder)
{
    uint32_t order = 0;
    // A ratio of 1 puts both edges at the same frequency. No finite order falls that steeply, so
    // the design must return no rows.
    double ratio = 1.0, gain = 0.0;
    KXFilterMatrix n, d;
    EXPECT_EQ (designEllipticPrototype (1.0, dbToGain (-0.5), dbToGain (-60.0), 0.0, 0.1, order, ratio, gain, n, d), 0u);
    EXPECT_EQ (order, 0u);
}

TEST (EllipticThreads, DesignsOnSeveralThreadsMatchOneThread)
{
    const auto design = []
    {
        // Each call builds its own band and sections, so the threads can share only what the
        // design functions keep themselves. The coefficients are compared exactly, without a
        // tolerance, so that even a disturbance in the last bit counts as a mismatch.
        BandWithSections b (0, 4, 3000.0f, 9.0f, 3.0f);
        designPeakSections (b.band);
        std::vector<double> c;
        for (const auto& s : b.sections)
            c.insert (c.end(), { s.mB0, s.mB1, s.mB2, s.mA1, s.mA2 });
        return c;
    };
    const auto reference = design();

    std::vector<std::thread> threads;
    std::vector<int> mismatches (4, 0);
    // t is captured by value because the loop goes on counting while the thread runs. Each thread
    // writes its own element of mismatches, and these are read after join, so the counters need no
    // lock.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t]
        {
            for (int i = 0; i < 200; ++i)
                if (design() != reference)
                    ++mismatches[size_t (t)];
        });
    for (auto& t : threads)
        t.join();
    for (int t = 0; t < 4; ++t)
        EXPECT_EQ (mismatches[size_t (t)], 0) << "thread " << t;
}
