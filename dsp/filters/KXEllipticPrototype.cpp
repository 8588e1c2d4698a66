/*
 * Designs the low-pass prototype by turning the four levels into a modulus and two offsets, one
 * for the poles and one for the zeros. The order then fixes a second modulus, through the nome,
 * and the offsets are rescaled to it. Points spaced evenly along the real quarter period are
 * mapped through the elliptic functions and the bilinear transform, giving one pole and one zero
 * point per section. The gain is set last, because it depends on all finished rows. Every refusal
 * comes before the first write to a reference argument.
 */
#include "dsp/filters/KXEllipticPrototype.h"
#include "dsp/filters/KXFilterMath.h"

#include "dsp/filters/KXEllipticFunctions.h"

#include <cmath>

namespace
{
using KXFilterMath::kPi;
using KXFilterMath::kTiny;

/** Far above any order a band's sections can use; bounds the order the prototype chooses itself. */
constexpr uint32_t kMaxOrder = 1024;

struct ZPoint
{
    // The real part of s before the bilinear step, kept for the first-order row, which is built
    // from it alone.
    double re, im, sigma;
};

/** The s-plane point s = t (sn(u + j v) with parts exchanged) and its bilinear image. */
ZPoint mapPoint (double u, double v, double k, double kPrime, double t)
{
    double snu, cnu, dnu, snv, cnv, dnv;
    jacobiSnCnDn (u, k, snu, cnu, dnu);
    jacobiSnCnDn (v, kPrime, snv, cnv, dnv);
    const double den = cnv * cnv + k * k * snu * snu * snv * snv;
    const double sigma = t * snv * cnv * cnu * dnu / den;
    const double omega = t * snu * dnv / den;
    // The image is z = (1 + s) / (1 - s), and l is |1 - s|^2. So s = 0 goes to z = 1, and s = j
    // goes to z = j, a quarter of the sample rate.
    const double l = (sigma - 1.0) * (sigma - 1.0) + omega * omega;
    return { (1.0 - sigma * sigma - omega * omega) / l, 2.0 * omega / l, sigma };
}

/** |1 + c1 e^-jw + c2 e^-2jw|^2 from cos w and sin w. */
double rowPower (double c1, double c2, double c0, double s0, double cos2, double sin2)
{
    const double re = 1.0 + c1 * c0 + c2 * cos2;
    // The sign of the imaginary part is dropped since only its square counts.
    const double im = c2 * sin2 + c1 * s0;
    return re * re + im * im;
}
} // namespace

uint32_t designEllipticPrototype (double a, double b, double c, double dl, double fc, uint32_t& order, double& ratio,
                                  double& gain, KXFilterMatrix& numerator, KXFilterMatrix& denominator)
{
    // Makes sure the elliptic functions can run before anything is computed or written.
    if (agmSequence (1.0, 1.0, 0.0) < 1)
        return 0;

    const double w = kPi * fc;
    const double t = std::tan (w);
    const double a2 = a * a, b2 = b * b, c2 = c * c, dl2 = dl * dl;

    const double p = (b2 - dl2) * (a2 - b2);
    const double s = p >= 0.0 ? 2.0 * std::sqrt (p) : 0.0;
    double x = (a2 - dl2 - s) / (a2 + dl2 - 2.0 * b2);
    // The two roots are reciprocals, and the one within -1..1 is wanted: it makes (x - 1) / (x +
    // 1) negative, hence ux and the pole's real part too, which puts the poles inside the unit
    // circle. For a = 1, dl = 0, b = 0.9 the first root is -0.347 and the other -2.88.
    if (x > 1.0 || x < -1.0)
        x = (a2 - dl2 + s) / (a2 + dl2 - 2.0 * b2);

    const double r = (x * (a + dl) - (a - dl)) / ((a + dl) - x * (a - dl));
    const double h = (x * x + 1.0) * b2 / (r * r + 1.0);
    double y = ((x * x + 1.0) * c2 - h * (r * r + 1.0)) / (2.0 * (x * c2 - h * r));
    if (y > 1.0 || y < -1.0)
        y = y > 0.0 ? 0.999 : -0.999;

    const double e = 1.0 / std::tan (std::acos (y) / 2.0);
    // Any y above 0 gives e above 1 and is refused: the limit 0.999 gives 44.7, while -0.999 gives
    // 0.022. Levels that lead to NaN pass the earlier comparisons and are caught here.
    if (e > 1.0 || std::isnan (e))
        return 0;

    const double ePrime = std::sqrt (1.0 - e * e);
    const double k1 = completeEllipticK (e);
    const double k1Prime = completeEllipticK (ePrime);

    // With dl = 0, r is -1 and the quotient has no finite value; its limit is the full quarter
    // period, which places the zeros on the unit circle.
    double ur = std::abs (r + 1.0) > kTiny ? inverseJacobiSc (ePrime, (r - 1.0) / (r + 1.0)) : k1Prime;
    double ux = std::abs (x + 1.0) > kTiny ? inverseJacobiSc (ePrime, (x - 1.0) / (x + 1.0)) : k1Prime;

    uint32_t n = order;
    if (n == 0)
    {
        const double wanted = ratio < 1.0 ? 1.1 : ratio;
        const double k0 = t / std::tan (w * wanted);
        const double estimate = std::ceil (completeEllipticK (k0) * k1Prime / (completeEllipticK (std::sqrt (1.0 - k0 * k0)) * k1));
        // A ratio of exactly 1, or one beyond half the sample rate, gives no finite order; the
        // count must also stay one that the design can hold.
        if (! (estimate >= 1.0 && estimate <= double (kMaxOrder)))
            return 0;
        n = uint32_t (estimate);
    }

    const uint32_t m = (n + 1) / 2;
    double kk, k;
    // Solving the modulus again for the whole number n meets the levels exactly; the rounding up
    // of the order shows in the transition width, which ratio reports.
    ellipticFromNome (k1Prime / (double (n) * k1), kk, k);
    double kPrime;
    // The theta quotient can round to 1 or above for a very narrow transition, and the root would
    // then be NaN.
    if (k * k < 1.0)
        kPrime = std::sqrt (1.0 - k * k);
    else
    {
        k = 1.0;
        kPrime = 0.0;
    }
    const double kkPrime = completeEllipticK (kPrime);

    // The offsets were measured against the quarter period of the first modulus and must keep the
    // same fraction of the new one.
    ur *= kkPrime / k1Prime;
    ux *= kkPrime / k1Prime;
    order = n;
    ratio = std::atan (t / k) / w;

    numerator.resize (m, 2);
    denominator.resize (m, 2);

    for (uint32_t i = 0; i < m; ++i)
    {
        const bool firstOrder = (n % 2 == 1) && i == m - 1;
        // For n = 4 the points are 1/4 and 3/4 of kk; for n = 5 they are 2/5, 4/5 and then 0 for
        // the real pole.
        const double u = firstOrder ? 0.0 : ((n % 2 == 0) ? double (2 * i + 1) : double (2 * (i + 1))) * kk / double (n);

        const ZPoint pole = mapPoint (u, ux, k, kPrime, t);
        const ZPoint zero = mapPoint (u, ur, k, kPrime, t);
        if (firstOrder)
        {
            const auto realImage = [] (double sigma) { return (1.0 - sigma * sigma) / ((1.0 - sigma) * (1.0 - sigma)); };
            denominator (i, 0) = -realImage (pole.sigma);
            denominator (i, 1) = 0.0;
            numerator (i, 0) = -realImage (zero.sigma);
            numerator (i, 1) = 0.0;
        }
        else
        {
            denominator (i, 0) = -2.0 * pole.re;
            denominator (i, 1) = pole.re * pole.re + pole.im * pole.im;
            numerator (i, 0) = -2.0 * zero.re;
            numerator (i, 1) = zero.re * zero.re + zero.im * zero.im;
        }
    }

    // Scale so that the response at the edge frequency (s = j t) has magnitude B.
    const ZPoint edge = mapPoint (kk, 0.0, k, kPrime, t);
    // At u = kk and v = 0 the point is s = j t, so w0 is 2 pi fc. It lies between 0 and pi, which
    // lets sin0 be taken as the positive root.
    const double w0 = std::atan2 (edge.im, edge.re);
    const double cos0 = std::cos (w0);
    const double sin0 = std::sqrt (1.0 - cos0 * cos0);
    const double cos2 = cos0 * cos0 - sin0 * sin0;
    const double sin2 = 2.0 * sin0 * cos0;
    double numeratorPower = 1.0, denominatorPower = 1.0;
    for (uint32_t i = 0; i < m; ++i)
    {
        numeratorPower *= rowPower (numerator (i, 0), numerator (i, 1), cos0, sin0, cos2, sin2);
        denominatorPower *= rowPower (denominator (i, 0), denominator (i, 1), cos0, sin0, cos2, sin2);
    }
    gain = b * std::sqrt (denominatorPower / numeratorPower);
    return m;
}
