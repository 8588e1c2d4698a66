/*
 * Turns the rows of a low-pass prototype into those of a filter centred elsewhere, by substituting
 * for z in each row. Doubling replaces z by z^2, so the response at f becomes the earlier one at
 * 2f, and what lay at half the sample rate lands at a quarter. The all-pass step, fed with a
 * coefficient c solved from two frequencies, can then move that quarter to another frequency. Both
 * steps keep a leading 1 in each row, but only the all-pass step changes the gain.
 */
#include "dsp/filters/KXBandTransforms.h"
#include "dsp/filters/KXFilterMath.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
using KXFilterMath::kPi;

void transformRow (KXFilterMatrix& m, uint32_t row, double c, double& factor)
{
    // Both coefficients are copied first because the first assignment overwrites c1, which the
    // second still needs. With c = 0.5 the row (0, 1) gives e = 1.25 and becomes (1.6, 1).
    const double c1 = m (row, 0);
    const double c2 = m (row, 1);
    const double e = c2 * c * c + 1.0 + c1 * c;
    m (row, 0) = (2.0 * c * (c2 + 1.0) + (c * c + 1.0) * c1) / e;
    m (row, 1) = (c2 + c * c + c1 * c) / e;
    factor = e;
}

/** The rows of one matrix after z -> z^2, without the (0, 0) rows; counts those left out. */
std::vector<std::pair<double, double>> doubledRows (const KXFilterMatrix& m, uint32_t numRows, uint32_t& leftOut)
{
    std::vector<std::pair<double, double>> rows;
    leftOut = 0;
    const auto add = [&] (double c1, double c2)
    {
        if (c1 == 0.0 && c2 == 0.0)
            ++leftOut;
        else
            rows.emplace_back (c1, c2);
    };

    for (uint32_t i = 0; i < numRows; ++i)
    {
        const double c1 = m (i, 0);
        const double c2 = m (i, 1);
        const double discriminant = c1 * c1 - 4.0 * c2;
        if (discriminant < 0.0)
        {
            // Complex pair r, r*: the roots of the new rows are +-sqrt(r) and their conjugates.
            const double re = -c1 / 2.0;
            // For the row (0, 0.25) the roots are +-0.5j, so a = b = 0.5 and the new rows are (-1,
            // 0.5) and (1, 0.5).
            const double im = std::sqrt (-discriminant) / 2.0;
            const double modulus = std::sqrt (std::hypot (re, im));
            const double angle = std::atan2 (im, re) / 2.0;
            const double a = modulus * std::cos (angle);
            const double b = modulus * std::sin (angle);
            add (-2.0 * a, a * a + b * b);
            add (2.0 * a, a * a + b * b);
        }
        else
        {
            const double root = std::sqrt (discriminant);
            const double r1 = (-c1 + root) / 2.0;
            const double r2 = (-c1 - root) / 2.0;
            // A first-order row has c2 = 0, so one of its roots is exactly 0 and add drops it. A
            // double root also comes here and gives two equal rows.
            add (0.0, -r1);
            add (0.0, -r2);
        }
    }
    return rows;
}
} // namespace

double bandTransformCoefficient (double f0, double f)
{
    const double s1 = std::sin (2.0 * kPi * (f0 + f));
    const double s0 = std::sin (2.0 * kPi * f0);
    const double x = 4.0 * s0 * s0 - 4.0 * s1 * std::sin (2.0 * kPi * (f0 - f));
    double c = (std::sqrt (x) - 2.0 * s0) / (2.0 * s1);
    // The two candidates solve one quadratic; the root inside -1..1 keeps the all-pass stable. For
    // f0 = 0.25 and f = 1/12, x = 1 and c = (1 - 2) / 1.732 = -0.577.
    if (std::abs (c) >= 1.0)
        c = (-2.0 * s0 - std::sqrt (x)) / (2.0 * s1);
    return c;
}

double bandEdgeAngle (double c, double width)
{
    const double t = c * c;
    const double omega = 2.0 * kPi * std::min (width, 0.49999);
    const double y = (t * t + 1.0) * std::sin (omega);
    const double x = (1.0 - t * t) * std::cos (omega);
    const double phi = std::atan2 (y, x);
    const double psi = std::asin (2.0 * t * std::sin (omega) / std::sqrt (x * x + y * y));
    double theta = (kPi - psi - phi) / 2.0;
    // The arcsine has two solutions, so there are two candidate angles, and the smaller positive
    // one is the edge. With c = 0 and width 0.1 the first candidate is negative, and the result is
    // 0.2, which is 0.25 minus half the width.
    if ((psi - phi) / 2.0 > 0.0)
        theta = std::min ((psi - phi) / 2.0, (kPi - psi - phi) / 2.0);
    return theta / (2.0 * kPi);
}

void applyAllpassTransform (KXFilterMatrix& numerator, KXFilterMatrix& denominator, double& gain,
                            uint32_t numRows, double c)
{
    const uint32_t rows = std::min ({ numRows, numerator.getNumRows(), denominator.getNumRows() });
    for (uint32_t i = 0; i < rows; ++i)
    {
        // Multiplying out leaves (1 + c z^-1) under a first-order row and its square under a
        // second-order one. These cancel only if both rows of a pair take the same branch, so a
        // lone first-order or (0, 0) row goes through transformRow.
        if (numerator (i, 1) == 0.0 && denominator (i, 1) == 0.0)
        {
            const double n1 = numerator (i, 0);
            const double d1 = denominator (i, 0);
            numerator (i, 0) = (n1 + c) / (1.0 + c * n1);
            denominator (i, 0) = (d1 + c) / (1.0 + c * d1);
            gain *= (1.0 + c * n1);
            gain /= (1.0 + c * d1);
            continue;
        }

        double numeratorFactor = 1.0, denominatorFactor = 1.0;
        transformRow (numerator, i, c, numeratorFactor);
        transformRow (denominator, i, c, denominatorFactor);
        gain *= numeratorFactor;
        gain /= denominatorFactor;
    }
}

void doubleSectionsAtQuarter (KXFilterMatrix& numerator, KXFilterMatrix& denominator, uint32_t& numRows)
{
    const uint32_t rows = std::min ({ numRows, numerator.getNumRows(), denominator.getNumRows() });
    uint32_t numeratorLeftOut = 0, denominatorLeftOut = 0;
    auto n = doubledRows (numerator, rows, numeratorLeftOut);
    auto d = doubledRows (denominator, rows, denominatorLeftOut);

    // A (0, 0) row is the factor 1, so padding at the end leaves the response alone. Three rows
    // that end in a first-order pair give five.
    const size_t count = std::max (n.size(), d.size());
    n.resize (count, { 0.0, 0.0 });
    d.resize (count, { 0.0, 0.0 });

    numerator = KXFilterMatrix (uint32_t (count), 2);
    denominator = KXFilterMatrix (uint32_t (count), 2);
    for (uint32_t i = 0; i < count; ++i)
    {
        numerator (i, 0) = n[i].first;
        numerator (i, 1) = n[i].second;
        denominator (i, 0) = d[i].first;
        denominator (i, 1) = d[i].second;
    }
    numRows = uint32_t (count);
}
