/*
 * Checks that the builder turns the product's few settings into the complete coefficient record
 * that the engine reads. Gains, compressor values and time constants are compared with closed
 * formulas, and filter sections with reference designs written here in double precision. Two final
 * tests compare the builder with the record filled by hand for the engine tests: first field by
 * field, then by running the engine on both and comparing the sound. Fields that must agree
 * exactly are compared bit for bit, filter coefficients with a tolerance.
 */
#include "dsp/engine/dsp_zk_di.h"
#include "dsp/filters/KXEqBand.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "tests/dsp/engine/EngineTestCoefficients.h"
#include "tests/dsp/product/ProductTestMath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <memory>
#include <numbers>
#include <vector>

using namespace KX;
using Coefficients = dsp_zk_di_types::Coefficients;
using Section = dsp_zk_di_types::Section;

namespace
{

// The defaults are a 44100 Hz host without oversampling, so a test names just the settings it
// varies. The exponent is a power of two: 2 means four times the host rate.
Coefficients build (double drive, double comp, bool bypassed = false, double rate = 44100.0, uint32_t exponent = 0)
{
    SorvikSoundStudiosDISettings s;
    s.drive = drive;
    s.comp = comp;
    s.bypassed = bypassed;
    return buildCoefficients (s, rate, exponent);
}

using producttest::gainOfDb;

//==============================================================================
// Reference designs written from the textbook forms, in f64, not through the band library.

/** The product's peaking lift: unity at DC and Nyquist, gain g at the centre. */
Section referencePeaking (double f, double g, double widthOctaves, double fs)
{
    // Chosen so that the gain at the centre comes out as g. There the response reduces to (shape +
    // 1/6) / (7/6 - shape). For g = 12 the shape is 83/78, which gives (96/78) / (8/78) = 12.
    const double shape = (7.0 * g - 1.0) / (6.0 * (g + 1.0));
    const double w = 2.0 * std::numbers::pi * f / fs;
    // The ratio between the centre and a band edge, half the width in octaves: 3.2 octaves give
    // 2^1.6, about 3.03.
    const double r = std::sqrt (std::pow (2.0, widthOctaves));
    const double e = std::sin (w) * (r - 1.0 / r) / 2.0;
    const double q = (1.0 - e) / 2.0 / (1.0 + e);
    const double u = (1.0 - shape) * (0.5 - q);
    // Scales the section so that its leading denominator coefficient, 2 (u + 1/6) n, is 1 and need
    // not be stored.
    const double n = 0.5 / (u + 1.0 / 6.0);
    const double v = (0.5 - q) * shape;

    Section s;
    // With b1 = a1, and b0 + b2 equal to 1 + a2, numerator and denominator agree at z = 1 and z =
    // -1. That is what holds the gain at 1 at both ends of the spectrum.
    s.b1 = s.a1 = -std::cos (w) * (q + 0.5) * 4.0 * n / 6.0;
    s.a2 = (4.0 * q / 6.0 - 2.0 * u) * n;
    s.b0 = 2.0 * (v + 1.0 / 6.0) * n;
    s.b2 = (4.0 * q / 6.0 - 2.0 * v) * n;
    return s;
}

/** Second-order Butterworth by the bilinear transform, in the cookbook's Q form (Q = 1/sqrt 2). */
Section referenceButterworth (bool highPass, double f, double fs)
{
    const double w0 = 2.0 * std::numbers::pi * f / fs;
    const double cosW = std::cos (w0);
    // With Q = 1 / sqrt 2 this is sin(w0) / sqrt 2, which places the -3 dB point on the corner
    // frequency.
    const double alpha = std::sin (w0) / (2.0 * (1.0 / std::sqrt (2.0)));
    const double a0 = 1.0 + alpha;

    Section s;
    // Dividing by a0 normalises the section. For the low-pass the numerator and denominator sums
    // are then both 2 (1 - cosW) / a0, so the gain at DC is 1; the high-pass has the same property
    // at Nyquist.
    s.b0 = (highPass ? (1.0 + cosW) : (1.0 - cosW)) / 2.0 / a0;
    // Twice b0 in size, which makes a double zero: at z = -1 for the low-pass and, through the
    // minus sign, at z = 1 for the high-pass.
    s.b1 = (highPass ? -(1.0 + cosW) : (1.0 - cosW)) / a0;
    s.b2 = s.b0;
    s.a1 = -2.0 * cosW / a0;
    s.a2 = (1.0 - alpha) / a0;
    return s;
}

// Evaluates the section on the unit circle; z1 is one sample of delay at frequency f.
double magnitude (const Section& s, double f, double fs)
{
    const std::complex<double> z1 = std::polar (1.0, -2.0 * std::numbers::pi * f / fs);
    const auto z2 = z1 * z1;
    return std::abs ((s.b0 + s.b1 * z1 + s.b2 * z2) / (1.0 + s.a1 * z1 + s.a2 * z2));
}

// Walks the coefficients as an array, so Section must hold b0, b1, b2, a1 and a2 in this order as
// adjacent doubles. Reordering its members would attach the wrong names to the differences.
void expectSectionNear (const Section& actual, const Section& expected)
{
    const double* a = &actual.b0;
    const double* e = &expected.b0;
    const char* names[] = { "b0", "b1", "b2", "a1", "a2" };

    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR (a[i], e[i], 1e-12 * std::max (1.0, std::fabs (e[i]))) << names[i];
}
} // namespace

//==============================================================================
TEST (SorvikSoundStudiosDICoefficientBuilder, DriveGainsAndTheirInverses)
{
    // The gain is 10^(dB / 20), so opposite drives swap gain and inverse: 24 dB gives 15.848932
    // and -24 dB gives 0.0630957.
    struct Case { double drive; float gain; float inverse; };
    const Case cases[] = {
        { -24.0, 0.0630957f, 15.848932f },
        { 0.0, 1.0f, 1.0f },
        { 24.0, 15.848932f, 0.0630957f },
        { 6.0, 1.9952623f, 0.5011872f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.drive);
        const auto r = build (c.drive, 0.0);
        EXPECT_FLOAT_EQ (r.driveGain, c.gain);
        EXPECT_FLOAT_EQ (r.inverseDriveGain, c.inverse);
        // The inverse is taken of the stored gain, so the engine's round trip is exact.
        EXPECT_EQ (r.inverseDriveGain, (float) (1.0 / (double) r.driveGain));
    }

    // EXPECT_FLOAT_EQ above allows a few units in the last place. At 0 dB the gain must be exactly
    // 1, so that the drive stage changes nothing.
    EXPECT_EQ (build (0.0, 0.0).driveGain, 1.0f);
    EXPECT_EQ (build (0.0, 0.0).inverseDriveGain, 1.0f);
}

TEST (SorvikSoundStudiosDICoefficientBuilder, BypassAndOversamplingWords)
{
    EXPECT_EQ (build (0.0, 0.0, false).bypass, 0u);
    EXPECT_EQ (build (0.0, 0.0, true).bypass, 1u);

    // The record stores the factor itself, 2 to the power of the exponent, not the exponent.
    const uint32_t factors[] = { 1, 2, 4, 8, 16 };
    for (uint32_t e = 0; e <= 4; ++e)
        EXPECT_EQ (build (0.0, 0.0, false, 48000.0, e).oversamplingFactor, factors[e]);
}

TEST (SorvikSoundStudiosDICoefficientBuilder, CompressorFlagsThresholdsAndMakeup)
{
    struct Case
    {
        double comp;
        bool on;
        double thresholdGain;   // expected linear threshold
        double makeupDb;        // expected make-up
        float ceiling;
    };

    // The threshold lies comp dB below full scale and the make-up is 4.7 (comp / 20)^2.1 dB,
    // capped at 7. At 20 this is a threshold of 0.1 and 4.7 dB; at 24 it is about 6.89 dB. Zero
    // switches the stages off and lowers the ceiling to 10, while 0.01 already switches them on.
    const Case cases[] = {
        { 0.0, false, 1.0, 0.0, 10.0f },
        { 0.01, true, gainOfDb (-0.01), 4.7 * std::pow (0.0005, 2.1), 100000.0f },
        { 10.0, true, gainOfDb (-10.0), 4.7 * std::pow (0.5, 2.1), 100000.0f },
        { 20.0, true, 0.1, 4.7, 100000.0f },
        { 24.0, true, gainOfDb (-24.0), 4.7 * std::pow (1.2, 2.1), 100000.0f },
        { 24.2, true, gainOfDb (-24.2), 7.0, 100000.0f },   // past 24.18 the make-up is capped
        { 30.0, true, gainOfDb (-30.0), 7.0, 100000.0f },
        { 40.0, true, 0.01, 7.0, 100000.0f },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.comp);
        const auto r = build (0.0, c.comp);
        // Both stages get the same settings, so one set of expectations serves for the two.
        const dsp_zk_di_types::CompressorSettings* stages[] = { &r.stage1, &r.stage2 };

        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE (i);
            const auto& s = *stages[i];
            // Two separate fields carry the same state with opposite meaning, and they have to
            // change together.
            EXPECT_EQ (s.bypassed, c.on ? 0 : 1);
            EXPECT_EQ (s.enabled, c.on ? 1 : 0);
            EXPECT_EQ (s.stageIndex, i);
            EXPECT_EQ (s.reserved, 0);
            EXPECT_FLOAT_EQ (s.ceiling, c.ceiling);
            EXPECT_FLOAT_EQ (s.threshold, (float) c.thresholdGain);
            EXPECT_FLOAT_EQ (s.inverseThreshold, (float) (1.0 / c.thresholdGain));
            EXPECT_FLOAT_EQ (s.makeupGain, (float) gainOfDb (c.makeupDb));
            EXPECT_FLOAT_EQ (s.ratio, 4.1f);
            EXPECT_FLOAT_EQ (s.inverseRatio, (float) (1.0 / 4.1));
            // The exponent is 1 / ratio - 1, about -0.756 for 4.1. It is negative because the gain
            // has to fall as the level rises above the threshold.
            EXPECT_FLOAT_EQ (s.slopeExponent, (float) (1.0 / 4.1 - 1.0));
            EXPECT_EQ (s.kneeShape, 1.0f);
            EXPECT_FLOAT_EQ (s.floorGain, 0.44668359f);
            EXPECT_EQ (s.sampleRate, 44100.0f);
        }

        // The comparison starts at ceiling and so leaves out the stage index, which has to differ.
        // A field that depends on the stage must not be placed in these 48 bytes.
        EXPECT_EQ (std::memcmp (&r.stage1.ceiling, &r.stage2.ceiling, 48), 0) << "stages differ only in their index";
    }

    // The cap is exactly 7 dB, not more.
    EXPECT_FLOAT_EQ (build (0.0, 40.0).stage2.makeupGain, 2.2387211f);
    // Two settings beyond the cap must give the very same float, while 24.1 still lies just below
    // it with about 6.95 dB.
    EXPECT_EQ (build (0.0, 40.0).stage2.makeupGain, build (0.0, 24.2).stage2.makeupGain);
    EXPECT_LT (build (0.0, 24.1).stage2.makeupGain, build (0.0, 24.2).stage2.makeupGain);
}

TEST (SorvikSoundStudiosDICoefficientBuilder, AttackAndReleasePerRateAndExponent)
{
    struct Case
    {
        double hostRate;
        uint32_t exponent;
        double processingRate;
        double attack;
        double release;
    };

    // The attack is 1 / (0.0004 rate) and the release 1 / (0.075 rate), taken at the oversampled
    // rate: 48000 with exponent 2 runs at 192000 and gives 1 / 76.8 and 1 / 14400. At 2000 Hz the
    // attack would be 1.25 and is held at 1; at 10 Hz the release would be about 1.33 and is held
    // at 0.999999.
    const Case cases[] = {
        { 44100.0, 0, 44100.0, 1.0 / 17.64, 1.0 / 3307.5 },
        { 48000.0, 0, 48000.0, 1.0 / 19.2, 1.0 / 3600.0 },
        { 48000.0, 2, 192000.0, 1.0 / 76.8, 1.0 / 14400.0 },
        { 44100.0, 1, 88200.0, 1.0 / 35.28, 1.0 / 6615.0 },
        { 96000.0, 4, 1536000.0, 1.0 / 614.4, 1.0 / 115200.0 },
        { 2000.0, 0, 2000.0, 1.0, 1.0 / 150.0 },        // attack capped at 1
        { 10.0, 0, 10.0, 1.0, 0.999999 },              // release capped below 1
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hostRate << " x" << (1 << c.exponent));
        // A comp of 20 keeps the compressor switched on while the rates vary.
        const auto r = build (0.0, 20.0, false, c.hostRate, c.exponent);

        for (const auto* s : { &r.stage1, &r.stage2 })
        {
            EXPECT_EQ (s->sampleRate, (float) c.processingRate);
            EXPECT_FLOAT_EQ (s->attack, (float) c.attack);
            EXPECT_FLOAT_EQ (s->release, (float) c.release);
            EXPECT_LE (s->attack, 1.0f);
            // Checked on the stored float, since the conversion from double must not round the
            // limit up to 1.
            EXPECT_LT (s->release, 1.0f);
        }
    }
}

TEST (SorvikSoundStudiosDICoefficientBuilder, FilterSectionsAt44100MatchAnIndependentDesign)
{
    const double fs = 44100.0;
    const auto r = build (0.0, 0.0);

    // Reads four neighbouring flags through the address of the first, so they must stay together
    // in this order.
    for (const auto* flags : { &r.preFilter.bypassed, &r.postFilter.bypassed })
    {
        EXPECT_EQ (flags[0], 0);   // bypassed
        EXPECT_EQ (flags[1], 1);   // enabled
        EXPECT_EQ (flags[2], 1);   // capture keeps its default
        EXPECT_EQ (flags[3], 0);   // reserved
    }
    EXPECT_EQ (r.preFilter.gain, 1.0f);
    EXPECT_EQ (r.postFilter.gain, 1.0f);

    {
        SCOPED_TRACE ("peaking lift");
        const auto& s = r.preFilter.sections[0];
        // The lift is given as a linear gain of 12, about 21.6 dB, at 4 Hz and 3.2 octaves wide.
        expectSectionNear (s, referencePeaking (4.0, 12.0, 3.2, fs));
        // Checking the levels as well as the coefficients guards against the reference formula
        // itself being wrong.
        EXPECT_NEAR (magnitude (s, 4.0, fs), 12.0, 1e-6);
        EXPECT_NEAR (magnitude (s, 0.0, fs), 1.0, 1e-9);
        EXPECT_NEAR (magnitude (s, fs / 2.0, fs), 1.0, 1e-9);
    }
    {
        SCOPED_TRACE ("low-pass");
        const auto& s = r.preFilter.sections[1];
        expectSectionNear (s, referenceButterworth (false, 4000.0, fs));
        EXPECT_NEAR (magnitude (s, 0.0, fs), 1.0, 1e-12);
        // A Butterworth section is at half power, -3.01 dB, on its corner.
        EXPECT_NEAR (20.0 * std::log10 (magnitude (s, 4000.0, fs)), -3.0103, 1e-3);
    }
    {
        SCOPED_TRACE ("high-pass");
        const auto& s = r.postFilter.section;
        expectSectionNear (s, referenceButterworth (true, 5.0, fs));
        EXPECT_NEAR (magnitude (s, fs / 2.0, fs), 1.0, 1e-12);
        EXPECT_NEAR (20.0 * std::log10 (magnitude (s, 5.0, fs)), -3.0103, 1e-3);
    }
}

TEST (SorvikSoundStudiosDICoefficientBuilder, SectionsFollowTheProcessingRate)
{
    // Oversampled, the same corners are designed at the higher rate.
    const auto r = build (0.0, 0.0, false, 48000.0, 2);
    // The host rate of 48000 times 2^2. A section designed at the host rate would have its corner
    // four times too high when run at this rate.
    const double fs = 192000.0;
    expectSectionNear (r.preFilter.sections[0], referencePeaking (4.0, 12.0, 3.2, fs));
    expectSectionNear (r.preFilter.sections[1], referenceButterworth (false, 4000.0, fs));
    expectSectionNear (r.postFilter.section, referenceButterworth (true, 5.0, fs));
}

TEST (SorvikSoundStudiosDICoefficientBuilder, CornersAboveNinetyNinePercentOfNyquistAreHeldThere)
{
    const float fs = 8000.0f;
    // 0.495 of the sample rate is 99 percent of Nyquist, here 3960 Hz. This section is the one
    // that higher corners must reproduce.
    const auto held = designFilterSection (kEqLowPass, 0.495f * fs, 0.0, 1.0, fs);

    // Just above the limit, at Nyquist, and far beyond it. At Nyquist sin(w0) is 0, so by the
    // reference formula alpha vanishes and both poles land on the unit circle; the limit keeps the
    // design away from that point.
    for (float f : { 3960.1f, 4000.0f, 20000.0f })
    {
        SCOPED_TRACE (f);
        const auto s = designFilterSection (kEqLowPass, f, 0.0, 1.0, fs);
        // A bytewise comparison, because a held corner must run through the same arithmetic as the
        // limit itself.
        EXPECT_EQ (std::memcmp (&s, &held, sizeof (s)), 0);
        EXPECT_TRUE (std::isfinite (s.b0) && std::isfinite (s.a1) && std::isfinite (s.a2));
    }

    // Below the limit the corner is used as given.
    const auto below = designFilterSection (kEqLowPass, 3000.0f, 0.0, 1.0, fs);
    // 3000 Hz is below 3960, so the plain reference design must come out unchanged.
    expectSectionNear (below, referenceButterworth (false, 3000.0, fs));
}

//==============================================================================
// The builder computes the same record that the engine tests fill by hand.
TEST (SorvikSoundStudiosDICoefficientBuilder, MatchesTheEngineTestsHandFilledRecord)
{
    // The cases step through the exponents 0 to 4 and include both drive extremes, a bypassed
    // record and a comp right at the make-up cap.
    struct Case { double drive; double comp; int exponent; bool bypass; };
    const Case cases[] = {
        { 0.0, 0.0, 0, false }, { -24.0, 40.0, 1, false }, { 24.0, 20.0, 2, true },
        { 12.5, 24.18, 3, false }, { -6.0, 0.01, 4, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.drive << " dB, comp " << c.comp << ", exponent " << c.exponent);

        EngineTestSettings hand;
        hand.driveDb = c.drive;
        hand.comp = c.comp;
        // The hand-filled settings take the factor, the builder the exponent; both must describe
        // the same rate.
        hand.factor = 1 << c.exponent;
        hand.hostRate = 48000.0;
        hand.bypass = c.bypass;
        const auto expected = makeEngineTestCoefficients (hand);
        const auto built = build (c.drive, c.comp, c.bypass, 48000.0, (uint32_t) c.exponent);

        // Everything but the filter sections is bit-identical.
        EXPECT_EQ (std::memcmp (&built, &expected, offsetof (Coefficients, preFilter) + 8), 0);
        // Eight bytes cover the fields ahead of the section's coefficients. The coefficients are
        // left to the comparison with a tolerance below, as two ways of computing them may differ
        // in their last bits.
        EXPECT_EQ (std::memcmp (&built.postFilter, &expected.postFilter, 8), 0);
        EXPECT_EQ (std::memcmp (&built.stage1, &expected.stage1, sizeof (built.stage1)), 0);
        EXPECT_EQ (std::memcmp (&built.stage2, &expected.stage2, sizeof (built.stage2)), 0);

        expectSectionNear (built.preFilter.sections[0], expected.preFilter.sections[0]);
        expectSectionNear (built.preFilter.sections[1], expected.preFilter.sections[1]);
        expectSectionNear (built.postFilter.section, expected.postFilter.section);
    }
}

TEST (SorvikSoundStudiosDICoefficientBuilder, DrivesTheEngineLikeTheHandFilledRecord)
{
    // The input is fed in 16 blocks of 256 frames, so the engine's state has to carry over from
    // block to block.
    constexpr int kFrames = 4096;
    constexpr int kBlock = 256;

    struct Case { double drive; double comp; int factor; };
    const Case cases[] = { { 18.0, 30.0, 1 }, { 24.0, 40.0, 4 }, { -12.0, 10.0, 2 } };

    std::vector<float> input (kFrames);
    // A low and a high tone, together at most 0.9 in amplitude, so that there is signal well
    // inside the band and near the 4000 Hz low-pass corner.
    for (int i = 0; i < kFrames; ++i)
        input[(size_t) i] = (float) (0.6 * std::sin (2.0 * std::numbers::pi * 110.0 * i / 48000.0)
                                     + 0.3 * std::sin (2.0 * std::numbers::pi * 2500.0 * i / 48000.0));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.drive << " dB, comp " << c.comp << ", x" << c.factor);

        // The host rate is left at its default here while the builder is given 48000, so that
        // default has to be 48000 for the two records to agree.
        EngineTestSettings hand;
        hand.driveDb = c.drive;
        hand.comp = c.comp;
        hand.factor = c.factor;
        const auto handRecord = makeEngineTestCoefficients (hand);
        // Counting trailing zero bits turns the factor into its exponent, 4 into 2. This works for
        // powers of two only.
        const auto builtRecord = build (c.drive, c.comp, false, 48000.0, (uint32_t) std::countr_zero ((unsigned) c.factor));

        // Each run gets a new engine. Reusing one would start the second run with the state left
        // by the first, and the outputs would differ even for equal records.
        auto run = [&] (const Coefficients& record)
        {
            auto engine = std::make_unique<dsp_zk_di<1>>();
            std::vector<float> output (kFrames);

            for (int start = 0; start < kFrames; start += kBlock)
            {
                // The engine takes arrays of channel pointers; with one channel each array holds a
                // single pointer, moved on to the current block.
                const float* in[] = { input.data() + start };
                float* out[] = { output.data() + start };
                engine->process (in, out, record, kBlock);
            }

            return output;
        };

        const auto a = run (builtRecord);
        const auto b = run (handRecord);
        double worst = 0.0, peak = 0.0;

        for (int i = 0; i < kFrames; ++i)
        {
            // worst keeps the largest difference between the two outputs at any sample, peak the
            // largest output level of the builder's run.
            worst = std::max (worst, std::fabs ((double) a[(size_t) i] - (double) b[(size_t) i]));
            peak = std::max (peak, std::fabs ((double) a[(size_t) i]));
        }

        // Two silent outputs would also agree, so the test first requires a real signal. The
        // difference must then stay below 1e-5, which is 100 dB under full scale; it is not
        // required to be 0 because the coefficients may differ slightly.
        EXPECT_GT (peak, 0.1);
        EXPECT_LT (worst, 1e-5);
    }
}
