/*
 * Checks the functions that double or warp filter sections for band designs, and the matrix that
 * holds them. Each row is a section 1 + c1 z^-1 + c2 z^-2 with the leading 1 left out. The
 * doubling tests multiply rows out with rowProduct, since the split into rows may vary while the
 * polynomial may not; the allpass test compares responses at warped frequencies. Both transforms
 * change their matrices in place, so what is needed of the originals is saved first.
 */
#include "FilterTestHelpers.h"

#include "dsp/filters/KXBandTransforms.h"

#include <gtest/gtest.h>

using namespace filtertest;

namespace
{
/** Coefficients of the product of rows (1, c1, c2) as polynomials in z^-1. */
std::vector<double> rowProduct (const KXFilterMatrix& m, uint32_t rows)
{
    std::vector<double> p { 1.0 };
    for (uint32_t i = 0; i < rows; ++i)
    {
        // A row adds two powers, and its implied leading 1 carries the old coefficients over. From
        // {1} the row (-1.2, 0.5) makes {1, -1.2, 0.5}.
        std::vector<double> q (p.size() + 2, 0.0);
        for (size_t k = 0; k < p.size(); ++k)
        {
            q[k] += p[k];
            q[k + 1] += p[k] * m (i, 0);
            q[k + 2] += p[k] * m (i, 1);
        }
        p = q;
    }
    return p;
}
} // namespace

TEST (BandTransforms, DoublingTheExampleRow)
{
    KXFilterMatrix n (1, 2), d (1, 2);
    n (0, 0) = -1.2;
    n (0, 1) = 0.5;
    d (0, 0) = -1.2;
    d (0, 1) = 0.5;
    uint32_t rows = 1;
    doubleSectionsAtQuarter (n, d, rows);
    ASSERT_EQ (rows, 2u);
    const auto p = rowProduct (n, rows);
    // z^-1 becomes z^-2, so {1, -1.2, 0.5} gets a zero between its terms.
    const std::vector<double> expected { 1.0, 0.0, -1.2, 0.0, 0.5 };
    ASSERT_EQ (p.size(), expected.size());
    for (size_t k = 0; k < p.size(); ++k)
        EXPECT_NEAR (p[k], expected[k], 1e-14) << k;
    EXPECT_EQ (n (0, 0), -n (1, 0));   // the pair (-2a, a^2 + b^2), (2a, a^2 + b^2)
    EXPECT_EQ (n (0, 1), n (1, 1));
}

TEST (BandTransforms, DoublingRealRootsAndFirstOrderRows)
{
    // N: a row with real roots and a first-order row; D: two complex rows.
    KXFilterMatrix n (2, 2), d (2, 2);
    n (0, 0) = -0.3;  n (0, 1) = -0.4;    // roots 0.8, -0.5
    n (1, 0) = 0.6;   n (1, 1) = 0.0;     // first order: roots 0 and -0.6
    d (0, 0) = -1.0;  d (0, 1) = 0.5;
    d (1, 0) = 0.4;   d (1, 1) = 0.3;
    const auto before = rowProduct (n, 2);
    const auto beforeD = rowProduct (d, 2);
    uint32_t rows = 2;
    doubleSectionsAtQuarter (n, d, rows);

    // N left one (0, 0) row out, D none: 4 rows, N padded with (0, 0) at its end.
    ASSERT_EQ (rows, 4u);
    ASSERT_EQ (n.getNumRows(), 4u);
    ASSERT_EQ (d.getNumRows(), 4u);
    // The root 0.8 gives 1 - 0.8 z^-2, so column 0 is exactly zero and column 1 holds the negated
    // root.
    EXPECT_EQ (n (0, 0), 0.0);
    EXPECT_DOUBLE_EQ (n (0, 1), -0.8);
    EXPECT_DOUBLE_EQ (n (1, 1), 0.5);
    EXPECT_DOUBLE_EQ (n (2, 1), 0.6);
    EXPECT_EQ (n (3, 0), 0.0);
    EXPECT_EQ (n (3, 1), 0.0);

    // The substitution z -> z^2 spreads every coefficient to the even powers.
    const auto after = rowProduct (n, rows), afterD = rowProduct (d, rows);
    for (size_t k = 0; k < before.size(); ++k)
    {
        EXPECT_NEAR (after[2 * k], before[k], 1e-14) << k;
        EXPECT_NEAR (afterD[2 * k], beforeD[k], 1e-14) << k;
        // Five coefficients became nine, so the last even power has no odd neighbour to read.
        if (2 * k + 1 < after.size())
        {
            EXPECT_NEAR (after[2 * k + 1], 0.0, 1e-14);
            EXPECT_NEAR (afterD[2 * k + 1], 0.0, 1e-14);
        }
    }
}

TEST (BandTransforms, DoublingFirstOrderRowsInBothMatrices)
{
    KXFilterMatrix n (2, 2), d (2, 2);
    n (0, 0) = -1.2; n (0, 1) = 1.0;
    d (0, 0) = -1.0; d (0, 1) = 0.6;
    n (1, 0) = 1.0;
    d (1, 0) = -0.5;
    uint32_t rows = 2;
    doubleSectionsAtQuarter (n, d, rows);
    // Each matrix yields two rows from its complex pair and one from its first-order row. With no
    // (0, 0) row kept in either, three suffice.
    EXPECT_EQ (rows, 3u);
    EXPECT_DOUBLE_EQ (n (2, 1), 1.0);
    EXPECT_DOUBLE_EQ (d (2, 1), -0.5);
}

TEST (BandTransforms, CoefficientMovesAQuarterOfTheSampleRateToF)
{
    for (const double f : { 0.01, 0.1, 0.2, 0.25, 0.3, 0.45 })
    {
        const double c = bandTransformCoefficient (0.25, f);
        EXPECT_LT (std::abs (c), 1.0) << f;
        const Complex zi = 1.0 / unitPoint (f);
        const Complex mapped = (zi + c) / (1.0 + c * zi);
        // -i is z^-1 at a quarter of the sample rate. The bound on c above keeps the pole of the
        // allpass inside the unit circle.
        EXPECT_NEAR (std::abs (mapped - Complex (0.0, -1.0)), 0.0, 1e-12) << f;
    }
    EXPECT_EQ (bandTransformCoefficient (0.25, 0.25), 0.0);
}

TEST (BandTransforms, EdgeAngleWithoutTransform)
{
    // c = 0: a band of width w around a quarter of the sample rate reaches 0.25 +- w / 2.
    for (const double w : { 0.01, 0.1, 0.3 })
        EXPECT_NEAR (bandEdgeAngle (0.0, w), 0.25 - w / 2.0, 1e-15) << w;
    // The width is held to 0.49999, which leaves the edge just above 0 Hz, at 0.000005.
    EXPECT_NEAR (bandEdgeAngle (0.0, 0.7), 0.25 - 0.49999 / 2.0, 1e-15);
}

TEST (BandTransforms, AllpassTransformIsASubstitution)
{
    KXFilterMatrix n (2, 2), d (2, 2);
    n (0, 0) = -0.4; n (0, 1) = 1.0;
    d (0, 0) = -0.9; d (0, 1) = 0.7;
    n (1, 0) = 0.8;  n (1, 1) = 0.0;
    d (1, 0) = -0.3; d (1, 1) = 0.0;
    const KXFilterMatrix n0 = n, d0 = d;
    // The gain goes in by reference because the substitution leaves rows that no longer begin with
    // 1: the first numerator row would begin with 1 + 0.14 + 0.1225 = 1.2625, a factor the rows
    // cannot hold.
    double gain = 0.7;
    const double c = -0.35;
    applyAllpassTransform (n, d, gain, 2, c);

    for (const double f : { 0.0, 0.07, 0.2, 0.33, 0.5 })
    {
        const Complex zi = 1.0 / unitPoint (f);
        const Complex wi = (zi + c) / (1.0 + c * zi);
        // wi stands for z^-1, so its angle is negated to find the frequency at which the untouched
        // filter must give the same response.
        const double wf = -std::arg (wi) / (2.0 * kPi);
        const Complex expected = matrixResponse (wf, 0.7, n0, d0, 2);
        const Complex actual = matrixResponse (f, gain, n, d, 2);
        EXPECT_NEAR (std::abs (actual - expected), 0.0, 1e-12) << f;
    }

    // Rows beyond the count stay as they were.
    KXFilterMatrix one = n0, oneD = d0;
    double g = 1.0;
    applyAllpassTransform (one, oneD, g, 1, c);
    EXPECT_EQ (one (1, 0), n0 (1, 0));
    EXPECT_EQ (oneD (1, 0), d0 (1, 0));
}

TEST (FilterMatrix, ShapeZerosAndResizeInPlace)
{
    KXFilterMatrix m (2, 3);
    EXPECT_EQ (m.getNumRows(), 2u);
    EXPECT_EQ (m.getNumColumns(), 3u);
    for (uint32_t r = 0; r < 2; ++r)
        for (uint32_t c = 0; c < 3; ++c)
            EXPECT_EQ (m (r, c), 0.0);
    m (0, 1) = 5.0;
    m (1, 2) = 7.0;
    // The column count stays at three; old elements must keep their places and the two added rows
    // must read as zero.
    m.resize (4, 3);
    EXPECT_EQ (m (0, 1), 5.0);
    EXPECT_EQ (m (1, 2), 7.0);
    EXPECT_EQ (m (3, 2), 0.0);

    KXFilterMatrix moved;
    moved = std::move (m);
    EXPECT_EQ (moved.getNumRows(), 4u);
    EXPECT_EQ (moved (1, 2), 7.0);
}
