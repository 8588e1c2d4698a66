/*
 * Checks the FIR kernel makers in layers, each against the one beneath it. The low-pass kernel is
 * tested by its own properties, the band-pass as a difference of two low-passes, the centre and
 * width form against explicit edges, and designFIRBand against the centre and width form. A
 * failure in a lower layer can therefore show up in the tests above it. A half length h means 2h +
 * 1 taps, written into a buffer that the caller owns and must size.
 */
#include "dsp/filters/KXEqBand.h"
#include "dsp/filters/KXEqResponse.h"
#include "dsp/filters/KXFIRKernels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (FIRKernels, LowPassIsNormalisedSymmetricWithZeroEnds)
{
    // Half length 1 is the tightest case: with both ends zero, the centre tap alone has to carry
    // the whole sum of 1.
    for (const int h : { 1, 8, 31, 64 })
        for (const float p : { 0.5f, 1.0f, 2.0f })
        {
            std::vector<float> taps (size_t (2 * h + 1));
            makeLowPassKernel (h, p, 0.1f, taps.data());
            double sum = 0.0;
            for (float t : taps)
                sum += t;
            EXPECT_NEAR (sum, 1.0, 1e-6) << h << " " << p;
            EXPECT_EQ (taps.front(), 0.0f);
            EXPECT_EQ (taps.back(), 0.0f);
            for (int k = 0; k < h; ++k)
                ASSERT_EQ (taps[size_t (k)], taps[size_t (2 * h - k)]) << h << " " << k;
        }
}

TEST (FIRKernels, LowPassPassesLowAndStopsHighFrequencies)
{
    std::vector<float> taps (129);
    makeLowPassKernel (64, 1.0f, 0.1f, taps.data());
    // The band only points at the taps, so the vector must stay alive and unresized while the list
    // is evaluated. The count 129 is 2 x 64 + 1.
    const KXFIRBand band = [&] { KXFIRBand b; b.mTapCount = 129; b.mTaps = taps.data(); return b; }();
    const KXFIRBand* bands[] = { &band };
    const KXFIRBandList list { 1, 1.0, bands };
    EXPECT_NEAR (firMagnitude (0.0, list), 1.0, 1e-6);
    // The cutoff is 0.1 cycles per sample, so 0.02 lies well inside the pass band and 0.3 well
    // outside it.
    EXPECT_NEAR (firMagnitude (0.02, list), 1.0, 0.01);
    EXPECT_LT (firMagnitude (0.3, list), 0.01);
}

TEST (FIRKernels, ZeroHalfLengthGivesOneZeroTap)
{
    // The one tap is both ends at once and so is zero. There is no sum to scale to 1, and the
    // result must be a plain 0 written over the 5.
    float tap = 5.0f;
    makeLowPassKernel (0, 1.0f, 0.1f, &tap);
    EXPECT_EQ (tap, 0.0f);
}

TEST (FIRKernels, BandPassIsTheDifferenceOfTwoLowPasses)
{
    std::vector<float> hi (33), lo (33), band (33);
    makeLowPassKernel (16, 1.0f, 0.2f, hi.data());
    makeLowPassKernel (16, 1.0f, 0.05f, lo.data());
    // The lower edge comes before the upper one. Both low-passes sum to 1, so their difference
    // sums to about 0 and blocks 0 Hz.
    makeBandPassFromEdges (16, 1.0f, 0.05f, 0.2f, band.data());
    for (size_t i = 0; i < band.size(); ++i)
        ASSERT_EQ (band[i], hi[i] - lo[i]) << i;
}

TEST (FIRKernels, BandPassKernelEdgesFromCentreAndWidth)
{
    struct Case { float f0, fs, b; double lo, hi; };
    // In the first row the half width would be only about 0.00001, hence the floor. The second
    // gives 4800 x 0.5 / 2 / 48000 = 0.025 and edges of 0.075 and 0.1375. In the third the upper
    // edge would reach about 0.66 and is held at 0.5.
    const Case cases[] = {
        // Narrow bandwidth: the half width floor of 0.002 applies.
        { 1000.0f, 48000.0f, 0.001f, 1000.0 / 48000.0 - 0.002, 1000.0 / 48000.0 + 0.003 },
        // Ordinary: half width f0 b / 2 / fs, upper edge one and a half half widths up.
        { 4800.0f, 48000.0f, 0.5f, 0.1 - 0.025, 0.1 + 0.0375 },
        // Near half the sample rate the upper edge is clamped.
        { 23000.0f, 48000.0f, 0.5f, 23000.0 / 48000.0 - 23000.0 * 0.5f * 0.5 / 48000.0, 0.5 },
    };
    for (const auto& c : cases)
    {
        std::vector<float> actual (65), expected (65);
        makeBandPassKernel (32, c.fs, 1.0f, c.f0, c.b, actual.data());
        makeBandPassFromEdges (32, 1.0f, float (c.lo), float (c.hi), expected.data());
        for (size_t i = 0; i < actual.size(); ++i)
            ASSERT_NEAR (actual[i], expected[i], 1e-7) << c.f0 << " tap " << i;
    }
}

TEST (FIRKernels, DesignFIRBandOddAndEvenCountsStayInsideTheirBuffers)
{
    constexpr float kGuard = 12345.0f;
    for (const int32_t count : { 1, 2, 31, 32, 64, 65 })
    {
        // Four guard values follow the taps, so that a write past an even count, where the full
        // kernel is one tap longer, is caught.
        std::vector<float> buffer (size_t (count) + 4, kGuard);
        KXFIRBand band;
        band.mFrequency = 2000.0;
        band.mWidth = 0.5;
        band.mSampleRate = 48000.0f;
        band.mWindowExponent = 1.0;
        band.mTapCount = count;
        band.mTaps = buffer.data();
        designFIRBand (band);

        for (size_t i = size_t (count); i < buffer.size(); ++i)
            ASSERT_EQ (buffer[i], kGuard) << "count " << count << " wrote past its end at " << i;

        // Same taps as the full kernel of half length count / 2, of which an even count drops
        // only the trailing zero.
        const int32_t h = count / 2;
        std::vector<float> kernel (size_t (2 * h + 1));
        makeBandPassKernel (h, 48000.0f, 1.0f, 2000.0f, 0.5f, kernel.data());
        for (int32_t i = 0; i < count; ++i)
            ASSERT_EQ (buffer[size_t (i)], kernel[size_t (i)]) << "count " << count << " tap " << i;
        if (count % 2 == 0)
            EXPECT_EQ (kernel.back(), 0.0f);
    }
}

TEST (FIRKernels, DesignFIRBandIgnoresEmptyBands)
{
    KXFIRBand band;
    band.mTapCount = 0;
    // The tap must keep its 7 through a count of 0 and a negative one.
    float tap = 7.0f;
    band.mTaps = &tap;
    designFIRBand (band);
    band.mTapCount = -3;
    designFIRBand (band);
    EXPECT_EQ (tap, 7.0f);
    band.mTapCount = 5;
    band.mTaps = nullptr;
    designFIRBand (band);   // must not crash
}
