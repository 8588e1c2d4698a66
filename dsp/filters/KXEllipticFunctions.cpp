/*
 * Evaluates the elliptic integrals and functions by three routes: a polynomial with a logarithm
 * for the complete integral, theta series for the step from nome to modulus, and the
 * arithmetic-geometric mean for the rest. The mean runs forward into per-thread buffers, and its
 * callers then walk the stored steps to double or halve an angle. Each new run overwrites the
 * last, so a caller must finish with the buffers before another run starts on its thread.
 */
#include "dsp/filters/KXEllipticFunctions.h"
#include "dsp/filters/KXFilterMath.h"

#include <cmath>
#include <limits>
#include <memory>
#include <new>

namespace
{
using KXFilterMath::kPi;

constexpr int kAgmLength = 1000;

/** The AGM sequences of the calling thread. Thread-local, so that designs running on different
    threads (displays, tests) never read each other's sequences. */
struct AgmBuffers
{
    std::unique_ptr<double[]> a, b, c;

    // Allocates only what is absent, so a call after a partial failure retries just the missing
    // buffers.
    bool ensure()
    {
        if (! a)
            a.reset (new (std::nothrow) double[kAgmLength]);
        if (! b)
            b.reset (new (std::nothrow) double[kAgmLength]);
        if (! c)
            c.reset (new (std::nothrow) double[kAgmLength]);
        return a && b && c;
    }
};

thread_local AgmBuffers tAgm;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

double completeEllipticK (double k)
{
    const double m1 = 1.0 - k * k;
    // The logarithm carries the growth towards k = 1. At k = 0 it vanishes and the first
    // polynomial sums to pi/2.
    const double a = 1.38629436112 + m1 * (0.09666344259 + m1 * (0.03590092383 + m1 * (0.03742563713 + m1 * 0.01451196212)));
    const double b = 0.5 + m1 * (0.12498593597 + m1 * (0.06880248576 + m1 * (0.03328355346 + m1 * 0.00441787012)));
    return a + b * std::log (1.0 / m1);
}

int32_t agmSequence (double a0, double b0, double c0)
{
    if (! tAgm.ensure())
        return kAgmNoMemory;

    double* a = tAgm.a.get();
    double* b = tAgm.b.get();
    double* c = tAgm.c.get();
    a[0] = a0;
    b[0] = b0;
    c[0] = c0;
    for (int n = 1; n < kAgmLength; ++n)
    {
        a[n] = (a[n - 1] + b[n - 1]) / 2.0;
        b[n] = std::sqrt (a[n - 1] * b[n - 1]);
        c[n] = (a[n - 1] - b[n - 1]) / 2.0;
        // Equal start values stop at once: (1, 1, 0) gives c[1] = 0 and returns 1. A NaN never
        // passes the test and runs to the last index.
        if ((std::abs (a[n]) + std::abs (b[n])) * 1e-15 > c[n])
            return n;
    }
    return kAgmLength - 1;
}

void jacobiSnCnDn (double u, double k, double& sn, double& cn, double& dn)
{
    const int32_t steps = agmSequence (1.0, std::sqrt (1.0 - k * k), k);
    if (steps < 1)
    {
        sn = cn = dn = kNaN;
        return;
    }

    const double* a = tAgm.a.get();
    const double* c = tAgm.c.get();
    // Starts from the angle at the deepest step and halves it back to step 0. For k = 0 there is
    // one step: phi = 2u becomes u, so sn is sin u.
    double phi = std::ldexp (a[steps], steps) * u;
    double previous = phi;
    for (int n = steps; n >= 1; --n)
    {
        previous = phi;
        phi = (phi + std::asin (c[n] * std::sin (phi) / a[n])) / 2.0;
    }

    sn = std::sin (phi);
    cn = std::cos (phi);
    // The quotient uses the last two angles, but both cosines approach 0 together near cn = 0,
    // where the root form stays accurate.
    dn = (cn * cn < 1e-12) ? std::sqrt (1.0 - k * k * sn * sn) : cn / std::cos (previous - phi);
}

double ellipticF (double phi, double alpha)
{
    const int32_t steps = agmSequence (1.0, std::cos (alpha), std::sin (alpha));
    if (steps < 1)
        return kNaN;

    const double* a = tAgm.a.get();
    const double* b = tAgm.b.get();
    double m = 1.0;
    for (int n = 0; n < steps; ++n)
    {
        const double tau = std::atan (b[n] * std::sin (phi) / (a[n] * std::cos (phi)));
        // m is the quadrant number of phi and restores the half turns that atan loses. With a = b,
        // phi = 160 degrees gives tau = -20 and m = 2, so phi becomes 160 + 180 - 20 = 320.
        // Starting at 1 requires phi between 0 and 90 degrees.
        m = tau >= 0.0 ? 2.0 * m - 1.0 : 2.0 * m;
        phi = phi + std::floor (m / 2.0) * kPi + tau;
    }
    return phi / std::ldexp (a[steps], steps);
}

double inverseJacobiSc (double k, double x)
{
    const double alpha = std::acos (std::sqrt (1.0 - k * k));
    // sc is odd, so the integral is taken for |x|, which keeps the angle in the first quadrant as
    // ellipticF needs, and the sign is put back afterwards.
    const double f = ellipticF (std::atan (std::abs (x)), alpha);
    return x > 0.0 ? f : -f;
}

void ellipticFromNome (double tau, double& completeK, double& modulus)
{
    constexpr double kSmallNome = 1.28622e-12;
    constexpr double kNegligible = 1.65436e-24;
    // A nome near 1 needs about sqrt(55 / (pi |tau|)) terms; the cap only stops a NaN argument
    // from looping for ever.
    constexpr int kMaxTerms = 1000000;

    const double q = std::exp (-kPi * std::abs (tau));
    double s1 = 0.0, s2 = 0.0;
    // Below this limit the sums would not change the result, so they stay 0 and completeK is pi/2.
    // For tau = 1, q = 0.0432 gives K = 1.854 and k = 0.7071.
    if (q > kSmallNome)
    {
        for (int n = 1; n <= kMaxTerms; ++n)
        {
            const double term = std::pow (q, double (n) * n);
            if (! (term > kNegligible))
                break;
            s1 += term;
            s2 += std::pow (q, double (n) * n + n);
            if (std::pow (q, double (n + 1)) <= kSmallNome)
                break;
        }
    }

    const double theta3 = 1.0 + 2.0 * s1;
    const double theta2 = 2.0 * std::pow (q, 0.25) * (1.0 + s2);
    completeK = kPi / 2.0 * theta3 * theta3;
    modulus = theta2 * theta2 / (theta3 * theta3);
}
