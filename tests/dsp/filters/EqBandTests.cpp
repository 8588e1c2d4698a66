/*
 * Checks how equaliser bands are designed and how their frequency response is evaluated. The
 * design tests fill a band with makeBand, run a design function that writes coefficients back into
 * that band, and then measure it with bandDb, which goes through the same list evaluator that the
 * later tests cover. Measuring therefore makes sense only after a design call. The response tests
 * set coefficients by hand instead, so that the evaluators are checked against closed forms
 * without relying on a design.
 */
#include "dsp/filters/KXEqBand.h"
#include "dsp/filters/KXEqResponse.h"
#include "tests/dsp/filters/FilterTestHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

namespace
{
using filtertest::kPi;

// The gain is a linear factor, not dB, and no coefficients are computed here. The band starts
// enabled because the list evaluator skips disabled entries, which would make every measurement
// read 0 dB.
KXEqBand makeBand (uint32_t kind, double frequency, double gain, double width, float fs = 48000.0f)
{
    KXEqBand band;
    band.mKind = kind;
    band.mFrequency = frequency;
    band.mGain = gain;
    band.mWidth = width;
    band.mSampleRate = fs;
    band.mEnabled = 1;
    return band;
}

/** Magnitude in dB of one band at a frequency in Hz. */
double bandDb (const KXEqBand& band, double hz)
{
    const KXEqBand* bands[] = { &band };
    // The second field is the reciprocal of the sample rate, by which the evaluator turns Hz into
    // cycles per sample: 1000 Hz at 48000 becomes about 0.0208. The list only points at the
    // caller's band, so it must not outlive this call.
    const KXEqBandList list { 1, 1.0 / band.mSampleRate, bands };
    return 20.0 * std::log10 (bandListMagnitude (hz, list));
}

// A gain of 4.0 gives 12.04 dB, and its reciprocal 0.25 gives -12.04 dB.
double gainDb (double linear) { return 20.0 * std::log10 (linear); }
} // namespace

TEST (EqBandDesign, PeakingCentreGainIsExactlyTheBandGain)
{
    // The fixed seed makes a failure repeatable with the same toolchain. Another compiler or
    // standard library may draw different values, so the failure message prints the band.
    std::mt19937 rng (5);
    std::uniform_real_distribution<double> gain (0.1, 10.0), freq (20.0, 20000.0), width (0.05, 4.0);
    for (int i = 0; i < 200; ++i)
    {
        KXEqBand band = makeBand (kEqPeaking, freq (rng), gain (rng), width (rng));
        designBand (band);
        EXPECT_NEAR (bandDb (band, band.mFrequency), gainDb (band.mGain), 1e-9)
            << "f " << band.mFrequency << " g " << band.mGain << " w " << band.mWidth;
        EXPECT_NEAR (bandDb (band, 0.0), 0.0, 1e-9);
        EXPECT_NEAR (bandDb (band, 24000.0), 0.0, 1e-9);
        // Unity gain at 0 Hz means B0 + B1 + B2 = 1 + A1 + A2, and at half the sample rate B0 - B1
        // + B2 = 1 - A1 + A2. Subtracting the two leaves B1 = A1, which the design must meet
        // exactly, not just closely.
        EXPECT_EQ (band.mB1, band.mA1);
    }
}

TEST (EqBandDesign, ReferenceResponses)
{
    struct Point { double hz, db; };
    struct Case { const char* what; uint32_t kind; double gain; std::vector<Point> points; };
    // A gain of 4 is 12.04 dB. The peaking row reaches it at the centre and is equally high half
    // an octave to either side, while the lower shelf is still 0.32 dB short of it at 1 Hz. Gain
    // 0.25 is the reciprocal of 4, so the cut row repeats the boost row with the signs turned.
    const Case cases[] = {
        { "peaking", kEqPeaking, 4.0, { { 1000.0, 12.04 }, { 707.1, 10.71 }, { 1414.2, 10.71 }, { 0.0, 0.0 } } },
        { "shelf below", kEqShelfBelow, 4.0, { { 1.0, 11.72 }, { 1000.0, 10.81 }, { 24000.0, 0.0 } } },
        { "shelf below cut", kEqShelfBelow, 0.25, { { 1.0, -11.72 }, { 1000.0, -10.81 }, { 24000.0, 0.0 } } },
        { "shelf above", kEqShelfAbove, 4.0, { { 1.0, 0.0 }, { 1000.0, 11.03 }, { 20000.0, 12.03 } } },
    };
    for (const auto& c : cases)
    {
        KXEqBand band = makeBand (c.kind, 1000.0, c.gain, 1.0);
        designBand (band);
        EXPECT_EQ (band.mDenominatorOrder, 2u);
        // The evaluator reads only as many numerator terms as this count says, so a design must
        // set it along with the coefficients or B2 would drop out of the response.
        EXPECT_EQ (band.mNumeratorCount, 3u);
        // The reference values are given to two decimals, so rounding alone can be off by 0.005
        // dB; the tolerance is just above that.
        for (const auto& p : c.points)
            EXPECT_NEAR (bandDb (band, p.hz), p.db, 0.006) << c.what << " at " << p.hz << " Hz";
    }
}

TEST (EqBandDesign, ShelfCornersAreClamped)
{
    // The lower shelf's corner stops at 1000 Hz, so 5000 Hz must give the very same coefficients.
    // Exact equality is fair because both bands then go through the same arithmetic.
    KXEqBand high = makeBand (kEqShelfBelow, 5000.0, 4.0, 1.0), atLimit = makeBand (kEqShelfBelow, 1000.0, 4.0, 1.0);
    designBand (high);
    designBand (atLimit);
    EXPECT_EQ (high.mB0, atLimit.mB0);
    EXPECT_EQ (high.mA1, atLimit.mA1);
    EXPECT_EQ (high.mB2, atLimit.mB2);

    // The upper shelf has a floor instead: a corner of 2 Hz is raised to 10 Hz.
    KXEqBand low = makeBand (kEqShelfAbove, 2.0, 4.0, 1.0), atFloor = makeBand (kEqShelfAbove, 10.0, 4.0, 1.0);
    designBand (low);
    designBand (atFloor);
    EXPECT_EQ (low.mB0, atFloor.mB0);
    EXPECT_EQ (low.mA2, atFloor.mA2);
    EXPECT_EQ (low.mB1, atFloor.mB1);
}

TEST (EqBandDesign, DisabledBandsAreFlatAndTheirListEntriesSkipped)
{
    for (uint32_t kind = 0; kind <= 7; ++kind)
        for (const bool analog : { false, true })
        {
            KXEqBand band = makeBand (kind, 1000.0, 4.0, 1.0);
            // The flag is cleared before the design, which must then write a flat section whatever
            // the kind. With gain 4, a peaking design that ignored the flag would show up as about
            // 12 dB at 1000 Hz.
            band.mEnabled = 0;
            designBandCoefficients (band, analog);
            band.mEnabled = 1;   // evaluate the designed section itself, not the list's skip
            for (const double hz : { 0.0, 10.0, 500.0, 1000.0, 5000.0, 23999.0 })
                EXPECT_NEAR (bandDb (band, hz), 0.0, 1e-9) << "kind " << kind << " analog " << analog << " at " << hz;
        }

    // A disabled band in a list contributes nothing, whatever its coefficients.
    KXEqBand boost = makeBand (kEqPeaking, 1000.0, 4.0, 1.0);
    // Designed while enabled, so the band holds real 12 dB coefficients; a result of 1 can then
    // come only from the list skipping it.
    designBand (boost);
    boost.mEnabled = 0;
    // The null entry is counted in the list as well, so the evaluator has to step over it.
    const KXEqBand* bands[] = { &boost, nullptr };
    const KXEqBandList list { 2, 1.0 / 48000.0, bands };
    // This function takes cycles per sample, whereas bandListMagnitude takes Hz. The comparison is
    // exact because the product starts at 1 and nothing is multiplied into it.
    EXPECT_EQ (evaluateBandList (1000.0 / 48000.0, list), std::complex<double> (1.0, 0.0));
}

TEST (EqBandDesign, ButterworthLowAndHighPass)
{
    // The width of 7.0 is deliberately odd: these two designs must ignore it and still give the
    // Butterworth -3.01 dB, which is half power, at the corner.
    KXEqBand lp = makeBand (kEqLowPass, 1000.0, 1.0, 7.0), hp = makeBand (kEqHighPass, 1000.0, 1.0, 7.0);
    designBand (lp);
    designBand (hp);
    EXPECT_NEAR (bandDb (lp, 0.0), 0.0, 1e-9);
    EXPECT_NEAR (bandDb (lp, 1000.0), -3.0103, 1e-3);
    EXPECT_LT (bandDb (lp, 23999.0), -100.0);
    EXPECT_NEAR (bandDb (hp, 24000.0), 0.0, 1e-9);
    EXPECT_NEAR (bandDb (hp, 1000.0), -3.0103, 1e-3);
    // A second-order slope falls 40 dB per decade, and 1 Hz lies three decades below the corner,
    // so about -120 dB is expected.
    EXPECT_LT (bandDb (hp, 1.0), -100.0);
    // With the same corner both filters share their poles and differ only in the numerator.
    EXPECT_EQ (lp.mA1, hp.mA1);
    EXPECT_EQ (lp.mA2, hp.mA2);
}

TEST (EqBandDesign, OctaveBandPassPeaksNearItsCentreAndClampsItsUpperEdge)
{
    KXEqBand bp = makeBand (kEqBandPass, 1000.0, 1.0, 1.0);
    designBand (bp);
    // B1 = 0 with B2 = -B0 makes the numerator B0 (1 - z^-2), which is zero at 0 Hz and at half
    // the sample rate.
    EXPECT_EQ (bp.mB1, 0.0);
    EXPECT_EQ (bp.mB2, -bp.mB0);
    EXPECT_NEAR (bandDb (bp, 1000.0), 0.0, 0.05);
    EXPECT_LT (bandDb (bp, 0.0), -200.0);

    // An upper edge beyond half the sample rate is taken as half the sample rate.
    KXEqBand wide = makeBand (kEqBandPass, 16000.0, 1.0, 1.0);
    designBand (wide);
    const double fs = 48000.0;
    // Width 1 puts the edges an octave either side of 16000 Hz, at 8000 and 32000 Hz, and the
    // upper one is cut to 24000 Hz. Since kPi is a rounded double, this tangent is huge but
    // finite, so the quotients below stay defined. With lo / fs = tan (pi / 6) = 0.577, mB0 comes
    // to 1 / 1.577 = 0.634 and mA1 to 2 x 0.577 / 1.577 = 0.732.
    const double hi = std::tan (kPi * 0.5) * fs, lo = std::tan (kPi * 0.5 * 16000.0 / fs) * fs;
    const double b = (hi - lo) * fs, s = b + fs * fs + lo * hi;
    EXPECT_DOUBLE_EQ (wide.mB0, b / s);
    EXPECT_DOUBLE_EQ (wide.mA1, 2.0 * (lo * hi - fs * fs) / s);
    // With the upper edge at half the sample rate the band stays open right to the top.
    EXPECT_NEAR (bandDb (wide, 23999.0), 0.0, 0.01);
}

TEST (EqBandDesign, RIAADecodeFollowsItsTimeConstants)
{
    // Frequency and width are 0 because the curve comes from fixed time constants and not from the
    // band's settings.
    KXEqBand riaa = makeBand (kEqRIAADecode, 0.0, 1.0, 0.0, 44100.0f);
    designBand (riaa);
    EXPECT_EQ (riaa.mNumeratorCount, 2u);
    EXPECT_EQ (riaa.mB2, 0.0);
    EXPECT_NEAR (bandDb (riaa, 0.0), 20.0, 1e-9);

    const auto analog = [] (double hz)
    {
        // One zero (318 us) lies over two poles (3180 us and 75 us). The factor 10 is the 20 dB at
        // 0 Hz, and it brings 1000 Hz close to unity: 10 x 2.234 / (20.005 x 1.106) = 1.01, or
        // 0.09 dB.
        const double w = 2.0 * kPi * hz;
        const double mag = 10.0 * std::hypot (1.0, w * 318e-6) / (std::hypot (1.0, w * 3180e-6) * std::hypot (1.0, w * 75e-6));
        return 20.0 * std::log10 (mag);
    };
    // The points stop at 2000 Hz because a digital section drifts from its analogue model as the
    // frequency approaches half the sample rate.
    for (const double hz : { 20.0, 50.0, 100.0, 500.0, 1000.0, 2000.0 })
        EXPECT_NEAR (bandDb (riaa, hz), analog (hz), 0.1) << hz;
}

TEST (EqBandDesign, NotchIsANarrowPeakingBand)
{
    for (const double gain : { 0.01, 0.5, 2.0 })
    {
        // A notch replaces the given width by a fixed one that depends on the direction of the
        // gain: 0.026 for the cuts 0.01 and 0.5, and 0.1 for the boost 2.0.
        KXEqBand notch = makeBand (kEqNotch, 3000.0, gain, 5.0), peaking = makeBand (kEqPeaking, 3000.0, gain, gain > 1.0 ? 0.1 : 0.026);
        designBand (notch);
        designBand (peaking);
        EXPECT_EQ (notch.mWidth, 5.0);   // the band's own width is kept
        EXPECT_EQ (notch.mB0, peaking.mB0);
        EXPECT_EQ (notch.mB2, peaking.mB2);
        EXPECT_EQ (notch.mA2, peaking.mA2);
        EXPECT_NEAR (bandDb (notch, 3000.0), gainDb (gain), 1e-9);
    }
}

TEST (EqBandDesign, UnknownKindLeavesTheResult)
{
    // Kind 8 is the first value past the known kinds 0 to 7. Both design functions must return
    // without touching the preset coefficients.
    KXEqBand band = makeBand (8, 1000.0, 4.0, 1.0);
    band.mB0 = 0.25;
    band.mA1 = 0.5;
    designBand (band);
    designAnalogModelBand (band);
    EXPECT_EQ (band.mB0, 0.25);
    EXPECT_EQ (band.mA1, 0.5);
}

TEST (EqBandDesign, AnalogModelCookbookForms)
{
    // Peaking: centre gain g, flat ends.
    KXEqBand peak = makeBand (kEqPeaking, 2000.0, 4.0, 0.7);
    designAnalogModelBand (peak);
    EXPECT_NEAR (bandDb (peak, 2000.0), gainDb (4.0), 1e-9);
    EXPECT_NEAR (bandDb (peak, 0.0), 0.0, 1e-9);

    // Kind 1 is the low shelf, kind 2 the high shelf; slope 1 is the steepest monotonic one.
    KXEqBand low = makeBand (kEqShelfBelow, 500.0, 4.0, 1.0), high = makeBand (kEqShelfAbove, 500.0, 4.0, 1.0);
    designAnalogModelBand (low);
    designAnalogModelBand (high);
    EXPECT_NEAR (bandDb (low, 0.0), gainDb (4.0), 1e-9);
    EXPECT_NEAR (bandDb (low, 24000.0), 0.0, 1e-9);
    // The square root of 4 is 2, so the corner sits at 6.02 of 12.04 dB. The ordinary lower shelf
    // differs here, with 10.81 dB at its corner.
    EXPECT_NEAR (bandDb (low, 500.0), gainDb (2.0), 1e-9);   // half the dB gain at the corner
    EXPECT_NEAR (bandDb (high, 0.0), 0.0, 1e-9);
    EXPECT_NEAR (bandDb (high, 24000.0), gainDb (4.0), 1e-9);

    // Low-pass and high-pass with Q = 1/sqrt 2: -3 dB at the corner. Band-pass: 0 dB peak.
    KXEqBand lp = makeBand (kEqLowPass, 1000.0, 1.0, std::sqrt (0.5)), hp = makeBand (kEqHighPass, 1000.0, 1.0, std::sqrt (0.5));
    KXEqBand bp = makeBand (kEqBandPass, 1000.0, 1.0, 2.0);
    designAnalogModelBand (lp);
    designAnalogModelBand (hp);
    designAnalogModelBand (bp);
    // At the corner the magnitude equals Q, here passed in the width field: 0.7071 is -3.01 dB.
    // The ordinary low-pass ignores that field.
    EXPECT_NEAR (bandDb (lp, 1000.0), -3.0103, 1e-3);
    EXPECT_NEAR (bandDb (lp, 0.0), 0.0, 1e-9);
    EXPECT_NEAR (bandDb (hp, 1000.0), -3.0103, 1e-3);
    EXPECT_NEAR (bandDb (bp, 1000.0), 0.0, 1e-9);

    // Kinds 6 and 7 are the ordinary designs.
    for (const uint32_t kind : { uint32_t (kEqRIAADecode), uint32_t (kEqNotch) })
    {
        KXEqBand a = makeBand (kind, 1000.0, 0.5, 3.0), b = makeBand (kind, 1000.0, 0.5, 3.0);
        designBandCoefficients (a, true);
        designBandCoefficients (b, false);
        EXPECT_EQ (a.mB0, b.mB0);
        EXPECT_EQ (a.mB1, b.mB1);
        EXPECT_EQ (a.mA2, b.mA2);
    }
}

// --- response evaluation ------------------------------------------------------------------------

TEST (EqResponse, CascadeIsTheProductOfItsEnabledSections)
{
    // The last field is the enable flag. The third section is disabled and full of nines, so
    // including it by mistake would change the product visibly.
    KXBiquadSection sections[3] = {
        { 0.5, 0.1, 0.2, -0.3, 0.4, 1 },
        { 1.2, -0.4, 0.1, 0.2, 0.3, 1 },
        { 9.0, 9.0, 9.0, 0.0, 0.0, 0 },
    };
    const double f = 0.123;
    const std::complex<double> z (std::cos (2 * kPi * f), std::sin (2 * kPi * f));
    std::complex<double> expected (1.0, 0.0);
    for (int i = 0; i < 2; ++i)
    {
        const auto& s = sections[i];
        // The feedback coefficients are added in the denominator, 1 + A1 z^-1 + A2 z^-2; a section
        // stored with the opposite sign would not match.
        expected *= (s.mB0 + s.mB1 / z + s.mB2 / (z * z)) / (1.0 + s.mA1 / z + s.mA2 / (z * z));
    }
    // The count is 3, so the evaluator meets the disabled section and must skip it by its flag.
    const auto actual = evaluateBiquadCascade (f, sections, 3);
    EXPECT_NEAR (actual.real(), expected.real(), 1e-12);
    EXPECT_NEAR (actual.imag(), expected.imag(), 1e-12);
    EXPECT_NEAR (biquadCascadeMagnitude (f, sections, 3), std::abs (expected), 1e-12);
    EXPECT_EQ (evaluateBiquadCascade (f, sections, 0), std::complex<double> (1.0, 0.0));
}

TEST (EqResponse, ChainUsesTheSectionsOfTheRequestedChannel)
{
    KXBiquadChainNode second;
    second.mChannels[0] = { 2.0, 0.0, 0.0, 0.0, 0.0, 1 };
    second.mChannels[1] = { 5.0, 0.0, 0.0, 0.0, 0.0, 1 };
    KXBiquadChainNode first;
    first.mChannels[0] = { 3.0, 0.0, 0.0, 0.0, 0.0, 1 };
    first.mChannels[1] = { 7.0, 0.0, 0.0, 0.0, 0.0, 0 };
    // The nodes are linked by plain pointers, so second has to live as long as first is in use.
    first.mNext = &second;

    // The sections are pure gains, so the chain is a simple product: 3 x 2 = 6 for channel 0. On
    // channel 1 the factor 7 is disabled and only 5 remains.
    EXPECT_NEAR (biquadChainMagnitude (0.1, &first, 0), 6.0, 1e-12);
    EXPECT_NEAR (biquadChainMagnitude (0.1, &first, 1), 5.0, 1e-12);
    // A channel without sections passes unchanged, as does a null chain.
    EXPECT_NEAR (biquadChainMagnitude (0.1, &first, 2), 1.0, 1e-12);
    EXPECT_NEAR (biquadChainMagnitude (0.1, nullptr, 0), 1.0, 1e-12);
}

TEST (EqResponse, BandListScalesHzAndHonoursCoefficientCounts)
{
    KXEqBand band = makeBand (kEqPeaking, 1000.0, 1.0, 1.0);
    band.mB0 = 1.0;
    band.mB1 = 0.5;
    band.mB2 = 100.0;   // not counted
    band.mA1 = 0.0;
    band.mA2 = 0.0;
    band.mNumeratorCount = 2;
    const KXEqBand* bands[] = { &band };
    const KXEqBandList list { 1, 1.0 / 48000.0, bands };

    // 1 + 0.5 z^-1 at 12 kHz (z^-1 = -j): |1 - 0.5j|.
    EXPECT_NEAR (bandListMagnitude (12000.0, list), std::hypot (1.0, 0.5), 1e-12);
    // Phase is asked for in cycles per sample, so 0.25 is the same 12 kHz as above. The expected
    // angle is about -0.46 radians.
    EXPECT_NEAR (bandListPhase (0.25, list), std::atan2 (-0.5, 1.0), 1e-12);

    // With a count of 0 the null pointer must not be read, and the empty product is 1.
    const KXEqBandList empty { 0, 1.0, nullptr };
    EXPECT_EQ (evaluateBandList (0.1, empty), std::complex<double> (1.0, 0.0));
}

TEST (EqResponse, FIRResponseOfTheFirstBand)
{
    float taps[] = { 0.0f, 1.0f };   // a one-sample delay
    float other[] = { 5.0f };
    KXFIRBand first, second;
    first.mTapCount = 2;
    first.mTaps = taps;
    second.mTapCount = 1;
    second.mTaps = other;
    // Only the first band counts: the second one's tap of 5 would change the magnitude if it were
    // multiplied or added in.
    const KXFIRBand* bands[] = { &first, &second };
    // A scale of 1.0 makes Hz and cycles per sample the same number. A one-sample delay has
    // magnitude 1 and a phase of -2 pi f, about -0.63 at 0.1.
    const KXFIRBandList list { 2, 1.0, bands };

    EXPECT_NEAR (firMagnitude (0.2, list), 1.0, 1e-12);
    EXPECT_NEAR (firPhase (0.1, list), -2.0 * kPi * 0.1, 1e-12);

    const KXFIRBandList empty { 0, 1.0, nullptr };
    EXPECT_EQ (evaluateFIRResponse (0.1, empty), std::complex<double> (1.0, 0.0));
}
