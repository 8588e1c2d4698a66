/*
 * Runs the designs that spread one filter over a chain of sections and measures the resulting
 * response in dB. Each test fills a BandWithSections, calls one design function on its band and
 * reads the cascade through the realizations, so both the design and the conversion to
 * realizations are covered. The tests check levels, edge positions and limits on the parameters,
 * and also that a design which reports an error leaves the sections as they were. Junk written
 * beforehand makes an untouched section recognisable.
 */
#include "FilterTestHelpers.h"

#include "dsp/filters/KXMultiSectionDesigns.h"

#include <gtest/gtest.h>

#include <functional>

using namespace filtertest;

namespace
{
/** Frequencies (Hz, 0.25 Hz steps) where the band's response crosses a level. */
std::vector<double> crossings (const BandWithSections& b, double levelDb)
{
    std::vector<double> out;
    // The scan starts at 1 Hz and compares each value with the one before it.
    double previous = b.db (1.0) - levelDb;
    for (double hz = 1.25; hz < 23999.0; hz += 0.25)
    {
        const double v = b.db (hz) - levelDb;
        // A strict sign change is needed, so touching the level without passing it does not count.
        // The frequency stored is the upper end of the step, at most 0.25 Hz above the true
        // crossing.
        if (v * previous < 0.0)
            out.push_back (hz);
        previous = v;
    }
    return out;
}

// Samples the range in 5 Hz steps; a peak narrower than that could fall between two points.
double maxDb (const BandWithSections& b, double fromHz, double toHz)
{
    double m = -1e9;
    for (double hz = fromHz; hz <= toHz; hz += 5.0)
        m = std::max (m, b.db (hz));
    return m;
}

// The counterpart of maxDb on the same grid. A point exactly on a zero gives minus infinity, which
// the minimum carries through.
double minDb (const BandWithSections& b, double fromHz, double toHz)
{
    double m = 1e9;
    for (double hz = fromHz; hz <= toHz; hz += 5.0)
        m = std::min (m, b.db (hz));
    return m;
}
} // namespace

TEST (MultiSectionDesigns, LowpassAndHipassMeetRippleAndAttenuation)
{
    // Each section adds two poles, so these are filters of order 2, 4 and 8.
    for (const uint32_t n : { 1u, 2u, 4u })
    {
        BandWithSections lp (4, n, 4800.0f), hp (3, n, 4800.0f);
        ASSERT_EQ (designLowpassSections (lp.band), kFilterDesigned);
        ASSERT_EQ (designHipassSections (hp.band), kFilterDesigned);

        // Both have their passband edge at the band's frequency, at the ripple level.
        EXPECT_NEAR (lp.db (4800.0), -0.5, 1e-6) << n;
        // The passband has to stay between -0.5 and 0 dB; the small margin covers rounding. No
        // attenuation is checked at these orders, as a single section cannot fall off fast enough.
        EXPECT_GE (minDb (lp, 0.0, 4800.0), -0.5 - 1e-6) << n;
        EXPECT_LE (maxDb (lp, 0.0, 4800.0), 1e-6) << n;
        EXPECT_NEAR (hp.db (4800.0), -0.5, 1e-6) << n;
        EXPECT_GE (minDb (hp, 4800.0, 24000.0), -0.5 - 1e-6) << n;
        EXPECT_LE (maxDb (hp, 4800.0, 24000.0), 1e-6) << n;
    }

    // Eight poles reach the attenuation within a narrow transition, and stay below it.
    BandWithSections lp (4, 4, 4800.0f), hp (3, 4, 4800.0f);
    designLowpassSections (lp.band);
    designHipassSections (hp.band);
    // The transition runs from 4800 to 5500 Hz for the low-pass and from 4800 down to 4000 Hz for
    // the high-pass.
    EXPECT_LE (maxDb (lp, 5500.0, 24000.0), -60.0 + 1e-6);
    EXPECT_LE (maxDb (hp, 0.0, 4000.0), -60.0 + 1e-6);
}

TEST (MultiSectionDesigns, LevelLimits)
{
    // The attenuation is limited to 10..120 dB and a negative ripple means 0.01 dB.
    BandWithSections a (4, 3, 2000.0f), b (4, 3, 2000.0f), c (4, 3, 2000.0f), d (4, 3, 2000.0f);
    // a and c ask for values outside the limits, b and d for the limits themselves. Each pair must
    // end in the same design.
    a.band.mAttenuation = 500.0f;
    b.band.mAttenuation = 120.0f;
    c.band.mAttenuation = 2.0f;
    d.band.mAttenuation = 10.0f;
    a.band.mRipple = b.band.mRipple = -1.0f;
    c.band.mRipple = 0.01f;   // 0.01 is not exact in a float: equal to rounding only
    d.band.mRipple = 0.01f;
    for (auto* x : { &a, &b, &c, &d })
        ASSERT_EQ (designLowpassSections (x->band), kFilterDesigned);
    for (uint32_t i = 0; i < 3; ++i)
    {
        // Exact equality holds because the limited inputs are the same numbers before any design
        // arithmetic starts.
        EXPECT_EQ (a.sections[i].mB1, b.sections[i].mB1);
        EXPECT_EQ (a.sections[i].mA2, b.sections[i].mA2);
        EXPECT_EQ (c.sections[i].mB1, d.sections[i].mB1);
        EXPECT_EQ (c.sections[i].mA2, d.sections[i].mA2);
    }
    // The level at the band edge shows which ripple was really used: 0.01 dB, not the -1 that was
    // asked for.
    EXPECT_NEAR (a.db (2000.0), -0.01, 1e-6);
    EXPECT_NEAR (c.db (2000.0), -0.01, 1e-6);

    // "Bandstop" takes at most 5 dB of ripple, "Bandpass" 6.
    for (const uint32_t type : { 6u, 7u })
    {
        // 5.5 dB lies between the two limits. For type 7 it is cut to 5, so both designs agree;
        // for type 6 it is allowed and the designs must differ.
        BandWithSections high (type, 2, 3000.0f), five (type, 2, 3000.0f);
        high.band.mRipple = 5.5f;
        five.band.mRipple = 5.0f;
        const auto design = type == 6 ? designBandpassSections : designBandstopSections;
        design (high.band);
        design (five.band);
        if (type == 7)
            EXPECT_EQ (high.sections[0].mB1, five.sections[0].mB1);
        else
            EXPECT_NE (high.sections[0].mB1, five.sections[0].mB1);
    }
}

TEST (MultiSectionDesigns, BandDesignsPutTheirEdgesFrequencyOverQApart)
{
    // levelDb is the level that marks the band edges: the ripple level for types 6 and 7, and half
    // a dB away from 0 towards the gain for type 0. With 5000 Hz and a Q of 5 the edges should lie
    // 1000 Hz apart.
    struct Case { uint32_t type; uint32_t sections; float hz, q, gain; double levelDb; };
    const Case cases[] = {
        { 6, 2, 1000.0f, 2.0f, 0.0f, -0.5 },  { 6, 4, 5000.0f, 5.0f, 0.0f, -0.5 },  { 6, 3, 12000.0f, 2.0f, 0.0f, -0.5 },
        { 7, 2, 1000.0f, 2.0f, 0.0f, -0.5 },  { 7, 4, 5000.0f, 5.0f, 0.0f, -0.5 },
        { 0, 2, 1000.0f, 2.0f, 12.0f, 0.5 },  { 0, 4, 5000.0f, 5.0f, 12.0f, 0.5 },  { 0, 3, 9000.0f, 3.0f, -9.0f, -0.5 },
    };
    for (const auto& c : cases)
    {
        BandWithSections b (c.type, c.sections, c.hz, c.gain, c.q);
        const auto design = c.type == 6 ? designBandpassSections : c.type == 7 ? designBandstopSections : designPeakSections;
        ASSERT_EQ (design (b.band), kFilterDesigned);
        const auto edges = crossings (b, c.levelDb);
        // More than two crossings are accepted, because a ripple that just touches the level can
        // cross it through rounding. The width is therefore taken between the outermost ones.
        ASSERT_GE (edges.size(), 2u) << c.type << " at " << c.hz;
        EXPECT_NEAR (edges.back() - edges.front(), c.hz / c.q, 1.0) << c.type << " at " << c.hz;
        // The centre need not lie midway between the edges, so the test asks only that it lies
        // inside.
        EXPECT_GT (c.hz, edges.front());
        EXPECT_LT (c.hz, edges.back());
    }
}

TEST (MultiSectionDesigns, PeakAndShelfLevels)
{
    BandWithSections peak (0, 4, 2000.0f, 12.0f, 2.0f);
    ASSERT_EQ (designPeakSections (peak.band), kFilterDesigned);
    EXPECT_NEAR (peak.db (2000.0), 12.0, 0.1 + 1e-6);
    // Far from the peak the response may still ripple by the band's 0.5 dB.
    EXPECT_NEAR (peak.db (0.0), 0.0, 0.5 + 1e-6);
    EXPECT_NEAR (peak.db (24000.0), 0.0, 0.5 + 1e-6);

    BandWithSections hi (1, 3, 2000.0f, -10.0f), lo (2, 3, 2000.0f, -10.0f);
    ASSERT_EQ (designHiShelfSections (hi.band), kFilterDesigned);
    ASSERT_EQ (designLoShelfSections (lo.band), kFilterDesigned);
    // A cut of 10 dB: the shelf ripples between -10 and -10 + 10/20 dB, the rest between 0 and
    // the ripple (-0.5 dB).
    EXPECT_NEAR (hi.db (0.0), -0.25, 0.25 + 1e-6);
    // Each expected value is the middle of an allowed range and the tolerance is half its width:
    // -9.75 with 0.25 covers -10 to -9.5 dB.
    EXPECT_NEAR (hi.db (20000.0), -9.75, 0.25 + 1e-6);
    EXPECT_NEAR (lo.db (0.0), -9.75, 0.25 + 1e-6);
    EXPECT_NEAR (lo.db (20000.0), -0.25, 0.25 + 1e-6);
}

TEST (MultiSectionDesigns, TooFewSections)
{
    // A bandpass or bandstop needs at least two sections, a peak at least one.
    struct Case { uint32_t type; uint32_t sections; std::function<int32_t (KXFilterBand&)> design; };
    const Case cases[] = {
        { 6, 1, designBandpassSections }, { 6, 0, designBandpassSections },
        { 7, 1, designBandstopSections }, { 0, 0, designPeakSections },
    };
    for (const auto& c : cases)
    {
        // With 0 sections the band's pointer is null and the loop below has nothing to visit, so
        // the return code alone is checked.
        BandWithSections b (c.type, c.sections, 1000.0f, 6.0f);
        b.fillWithJunk();
        EXPECT_EQ (c.design (b.band), kFilterTooFewSections) << c.type;
        for (const auto& s : b.sections)
            EXPECT_EQ (s.mB0, 0.3);
    }
}

TEST (MultiSectionDesigns, FailedPrototypeLeavesTheSections)
{
    // A ripple above the gain: the levels admit no elliptic design.
    BandWithSections b (1, 2, 1000.0f, 1.0f);
    // The ripple of 2 dB exceeds the whole gain of 1 dB.
    b.band.mRipple = 2.0f;
    b.fillWithJunk();
    EXPECT_EQ (designHiShelfSections (b.band), kFilterDesignFailed);
    for (const auto& s : b.sections)
    {
        // One value from the direct form and one from the realization: neither may be written
        // before the design is known to succeed.
        EXPECT_EQ (s.mB0, 0.3);
        EXPECT_EQ (s.mRealization.mD, 0.7);
    }
}

TEST (MultiSectionDesigns, BandpassOfThreeSectionsFillsThreeSecondOrderSections)
{
    // Order 3 has a first-order row; doubling leaves one (0, 0) row out of each matrix: 3 rows.
    BandWithSections b (6, 3, 2000.0f, 0.0f, 2.0f);
    b.fillWithJunk();
    ASSERT_EQ (designBandpassSections (b.band), kFilterDesigned);
    for (const auto& s : b.sections)
    {
        // A non-zero mA2 shows a true second-order section. Order 3 doubled gives 6 poles, exactly
        // what three sections can hold.
        EXPECT_NE (s.mA2, 0.0);
        EXPECT_NE (s.mB0, 0.3);
    }
    EXPECT_NEAR (b.db (2000.0), 0.0, 0.5 + 1e-6);
    // A decade below the centre the band's 60 dB should be reached; the limit leaves 0.1 dB of
    // slack.
    EXPECT_LT (b.db (200.0), -59.9);
}

TEST (MultiSectionDesigns, NotchIsDeepAtItsFrequencyIncludingAQuarterOfTheSampleRate)
{
    // 12000 Hz is a quarter of 48000, where the cosine of the centre angle is 0 and the middle
    // coefficients b1 and a1 vanish. That case is easily mistaken for a section with no filtering
    // in it.
    for (const float hz : { 12000.0f, 1000.0f, 3000.0f, 20000.0f })
    {
        BandWithSections b (5, 1, hz, 0.0f, 10.0f);
        ASSERT_EQ (designNotchSection (b.band), kFilterDesigned) << hz;
        EXPECT_LT (b.db (hz), -100.0) << hz;
        EXPECT_NEAR (b.db (0.0), 0.0, 1e-6) << hz;
        EXPECT_NEAR (b.db (24000.0), 0.0, 1e-6) << hz;
        // Bandwidth frequency / Q at -3 dB.
        const auto edges = crossings (b, -3.0103);
        // A single dip crosses the half-power level once on each side. At 1000 Hz with a Q of 10
        // the crossings must be 100 Hz apart, within 2 Hz.
        ASSERT_EQ (edges.size(), 2u) << hz;
        EXPECT_NEAR (edges[1] - edges[0], hz / 10.0, 0.02 * hz / 10.0) << hz;
    }
}

TEST (MultiSectionDesigns, NotchRaisesALowQToOneAndWritesOnlyItsFirstSection)
{
    BandWithSections b (5, 2, 5000.0f, 0.0f, 0.25f);
    b.fillWithJunk();
    ASSERT_EQ (designNotchSection (b.band), kFilterDesigned);
    // The raised Q is written back to the band, so the caller's value changes.
    EXPECT_EQ (b.band.mQ, 1.0f);
    EXPECT_EQ (b.sections[1].mB0, 0.3);

    BandWithSections one (5, 1, 5000.0f, 0.0f, 1.0f);
    designNotchSection (one.band);
    // The design from a Q of 0.25 must match one that asked for 1 directly, to the last bit.
    EXPECT_EQ (b.sections[0].mB1, one.sections[0].mB1);
    EXPECT_EQ (b.sections[0].mA2, one.sections[0].mA2);
}
