/*
 * Checks the in-place FFT routines against a slow DFT written straight from the definition, then
 * the Fourier sink built around a padded window. The FFT tests fix the sign convention, the
 * interleaved and packed layouts and the missing normalisation of the inverse. The sink tests go
 * from the choice of sizes, through the window's shape and scale, to the power spectrum of signals
 * whose bins can be worked out by hand. Random input comes from fixed seeds, so a failure repeats.
 */
#include "dsp/filters/KXFourierTransform.h"
#include "dsp/filters/VNQDComplexFourierSink.h"
#include "tests/dsp/filters/FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <vector>

namespace
{
using filtertest::kPi;

/** Naive DFT with the library's forward sign convention, e^(+j 2 pi n k / N). */
std::vector<std::complex<double>> naiveDFT (const std::vector<std::complex<double>>& x, int sign)
{
    // Costs n squared steps, which is acceptable at the sizes used here and leaves no shared
    // algorithm with the code under test.
    const size_t n = x.size();
    std::vector<std::complex<double>> out (n);
    for (size_t k = 0; k < n; ++k)
    {
        std::complex<double> sum;
        for (size_t i = 0; i < n; ++i)
        {
            // Reducing i * k modulo n changes nothing mathematically, as the exponential repeats
            // every n steps, but keeps the angle below one turn so that cos and sin lose no
            // precision for large products.
            const double angle = sign * 2.0 * kPi * double ((i * k) % n) / double (n);
            sum += x[i] * std::complex<double> (std::cos (angle), std::sin (angle));
        }
        out[k] = sum;
    }
    return out;
}

// The same seed gives the same samples, spread between -1 and 1.
std::vector<double> randomSignal (size_t n, unsigned seed)
{
    std::mt19937 rng (seed);
    std::uniform_real_distribution<double> dist (-1.0, 1.0);
    std::vector<double> x (n);
    for (auto& v : x)
        v = dist (rng);
    return x;
}
} // namespace

TEST (FourierTransform, ComplexFFTMatchesNaiveDFTBothDirections)
{
    for (const uint32_t m : { 2u, 8u, 64u, 512u })
        for (const int sign : { 1, -1 })
        {
            // Two values per complex point, real part first: point i sits at 2i and 2i + 1.
            const auto raw = randomSignal (2 * m, m + 7);
            std::vector<std::complex<double>> x (m);
            for (uint32_t i = 0; i < m; ++i)
                x[i] = { raw[2 * i], raw[2 * i + 1] };

            std::vector<double> data = raw;
            complexFFT (data.data(), m, sign);
            const auto expected = naiveDFT (x, sign);
            for (uint32_t k = 0; k < m; ++k)
            {
                // The tolerance grows with the size because the sums do: for M = 512 it is about
                // 5e-7.
                EXPECT_NEAR (data[2 * k], expected[k].real(), 1e-9 * m) << "M " << m << " bin " << k;
                EXPECT_NEAR (data[2 * k + 1], expected[k].imag(), 1e-9 * m) << "M " << m << " bin " << k;
            }
        }
}

TEST (FourierTransform, RealFFTMatchesNaiveDFTInPackedLayout)
{
    for (const uint32_t n : { 4u, 16u, 256u, 2048u })
    {
        const auto x = randomSignal (n, n);
        std::vector<std::complex<double>> cx (x.begin(), x.end());
        const auto expected = naiveDFT (cx, 1);

        std::vector<double> data = x;
        realFFT (data.data(), n, 1);
        // For real input the bins at 0 Hz and at Nyquist have no imaginary part. The packed layout
        // uses this to fit n / 2 + 1 bins into n doubles: slot 0 holds bin 0 and slot 1 holds the
        // real part of bin n / 2. Slot 1 must therefore not be read as the imaginary part of bin
        // 0.
        EXPECT_NEAR (data[0], expected[0].real(), 1e-9 * n);
        EXPECT_NEAR (data[1], expected[n / 2].real(), 1e-9 * n);
        for (uint32_t k = 1; k < n / 2; ++k)
        {
            EXPECT_NEAR (data[2 * k], expected[k].real(), 1e-9 * n) << "N " << n << " bin " << k;
            EXPECT_NEAR (data[2 * k + 1], expected[k].imag(), 1e-9 * n) << "N " << n << " bin " << k;
        }
    }
}

TEST (FourierTransform, RealInverseReturnsHalfNTimesTheSignal)
{
    const uint32_t n = 1024;
    const auto x = randomSignal (n, 3);
    std::vector<double> data = x;
    realFFT (data.data(), n, 1);
    realFFT (data.data(), n, -1);
    // Neither direction normalises, so a round trip scales by n / 2, here 512. A caller that wants
    // its signal back has to multiply by 2 / n.
    for (uint32_t i = 0; i < n; ++i)
        ASSERT_NEAR (data[i], x[i] * n / 2, 1e-9 * n);
}

TEST (FourierTransform, SizesBelowTwoLeaveDataAlone)
{
    // The array is longer than the size passed in, so a write to the neighbouring values would
    // show too.
    std::vector<double> data { 3.0, 4.0, 5.0 };
    realFFT (data.data(), 1, 1);
    complexFFT (data.data(), 1, 1);
    EXPECT_EQ (data, (std::vector<double> { 3.0, 4.0, 5.0 }));
}

// --- the Fourier sink ---------------------------------------------------------------------------

TEST (FourierSink, TransformSizeFromRequestAndPadding)
{
    // The request is rounded down to a power of two, which gives the window length; the transform
    // is that length shifted left by the exponent. 3000 becomes 2048, and 2048 with exponent 2
    // becomes 8192. A request of 0 stays 0.
    struct Case { uint32_t request; int32_t s; uint32_t size; uint32_t window; };
    const Case cases[] = {
        { 3000, 0, 2048, 2048 },
        { 2048, 2, 8192, 2048 },
        { 2047, 0, 1024, 1024 },
        { 1, 3, 8, 1 },
        { 0, 0, 0, 0 },
        { 4096, -1, 4096, 4096 },   // a negative exponent pads nothing
    };
    for (const auto& c : cases)
    {
        VNQDComplexFourierSink sink (c.request, 0.5f, c.s);
        EXPECT_EQ (sink.getTransformSize(), c.size) << c.request << " / " << c.s;
        EXPECT_EQ (sink.getWindowSize(), c.window) << c.request << " / " << c.s;
        EXPECT_EQ (sink.getValue(), 0.5f);
    }
}

TEST (FourierSink, WindowHasUnitMeanOverItsLengthThenZeros)
{
    VNQDComplexFourierSink sink (2048, 0.0f, 2);
    const auto& w = sink.getWindow();
    ASSERT_EQ (w.mValues.size(), 8192u);
    EXPECT_EQ (w.mSize, 8192u);
    EXPECT_EQ (w.mExponent, 2);
    EXPECT_EQ (w.mGain, 1.0f);

    // Unit mean means the sum equals the window length of 2048, not the padded length of 8192.
    double sum = 0.0;
    for (size_t i = 0; i < 2048; ++i)
        sum += w.mValues[i];
    EXPECT_NEAR (sum, 2048.0, 1e-3);
    for (size_t i = 2048; i < 8192; ++i)
        ASSERT_EQ (w.mValues[i], 0.0f) << i;

    // Periodic Blackman-Nuttall: the first sample is the window's minimum, the middle its peak,
    // and the shape is symmetric about the middle.
    EXPECT_LT (w.mValues[0], 2e-3f);
    // The four cosine terms all add up at the middle, to 1.0. Dividing by the first term, which is
    // the mean over one period, gives a peak of about 2.7504. At sample 0 the signs alternate and
    // leave about 0.001.
    EXPECT_NEAR (w.mValues[1024], (0.3635819 + 0.4891775 + 0.1365995 + 0.0106411) / 0.3635819, 1e-4);
    // Sample 0 has no partner: its mirror image would be sample 2048, which already belongs to the
    // padding.
    for (size_t i = 1; i < 1024; ++i)
        ASSERT_NEAR (w.mValues[i], w.mValues[2048 - i], 1e-5) << i;
}

TEST (FourierSink, ConstantBlockPutsItsPowerAtZeroHz)
{
    VNQDComplexFourierSink sink (2048, 0.0f, 2);
    std::vector<float> input (2048, 1.0f);
    // 8192 points give 4097 bins, from 0 Hz to Nyquist inclusive.
    std::vector<float> out (4097, -1.0f);
    sink.powerSpectrum (input.data(), out.data());

    EXPECT_NEAR (out[0], 2048.0 * 2048.0, 2048.0 * 2048.0 * 1e-6);
    // The main lobe of a four-term cosine window reaches 4 window bins to each side, which is 16
    // bins after fourfold padding. From bin 17 on only side lobes are left, and they must stay 90
    // dB below the peak.
    for (size_t k = 17; k < out.size(); ++k)
        ASSERT_LT (out[k], out[0] * 1e-9) << k;
}

TEST (FourierSink, SineAtWindowBinKLandsAtBinFourK)
{
    VNQDComplexFourierSink sink (2048, 0.0f, 2);
    const int k = 100;
    std::vector<float> input (2048);
    // Exactly 100 cycles fit into the window. Padding by four makes the bins four times finer, so
    // the peak moves from bin 100 to bin 400.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = float (std::sin (2.0 * kPi * k * double (i) / 2048.0));
    std::vector<float> out (4097);
    sink.powerSpectrum (input.data(), out.data());

    size_t peak = 0;
    for (size_t i = 1; i < out.size(); ++i)
        if (out[i] > out[peak])
            peak = i;
    EXPECT_EQ (peak, size_t (4 * k));
    // Full-scale sine with a unit-mean window: amplitude n / 2 in its bin.
    EXPECT_NEAR (out[peak], 1024.0 * 1024.0, 1024.0 * 1024.0 * 1e-3);
}

TEST (FourierSink, PowerSpectrumMatchesWindowedNaiveDFT)
{
    VNQDComplexFourierSink sink (64, 0.0f, 1);
    const auto x = randomSignal (64, 11);
    std::vector<float> input (x.begin(), x.end());
    std::vector<float> out (65);
    sink.powerSpectrum (input.data(), out.data());

    // The upper 64 entries stay zero and stand for the padding.
    std::vector<std::complex<double>> padded (128);
    for (size_t i = 0; i < 64; ++i)
        padded[i] = double (sink.getWindow().mValues[i]) * double (input[i]);
    const auto expected = naiveDFT (padded, 1);
    // Compares powers, so std::norm (the squared magnitude) is the right counterpart. The 1 in the
    // tolerance keeps bins close to zero from demanding an impossible relative accuracy.
    for (size_t k = 0; k <= 64; ++k)
        EXPECT_NEAR (out[k], std::norm (expected[k]), 1e-4 * (1.0 + std::norm (expected[k]))) << k;
}

TEST (FourierSink, TransformRebuildsAWindowBuiltForAnotherSize)
{
    VNQDComplexFourierSink::WindowTable table;
    // The table starts out valid for 16 points without padding, then is used for 32 points with
    // exponent 1. The mismatch makes transform rebuild it in place, so the caller's table changes.
    VNQDComplexFourierSink::configureWindow (16, 0, table);
    std::vector<float> input (32, 1.0f);
    std::vector<double> work (32);
    VNQDComplexFourierSink::transform (input.data(), work.data(), 32, 1, table, 1);
    EXPECT_EQ (table.mSize, 32u);
    EXPECT_EQ (table.mExponent, 1);
    EXPECT_NEAR (work[0], 16.0, 1e-4);   // 0 Hz term: sum of the unit-mean window
}
