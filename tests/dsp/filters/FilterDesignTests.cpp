/*
 * Checks the table of filter types and the design functions it points to. The table gives each
 * type its control flags, its range of section counts and two design functions, one for a single
 * section and one for several; many tests loop over it by type number. BandWithSections supplies a
 * band together with its sections, the design writes into those sections, and the response is then
 * read in two ways: from the direct coefficients (false) or from the realised form (true). Other
 * tests pin designs to fixed numbers, to mirror images of each other, or to designBand.
 */
#include "FilterTestHelpers.h"

#include "dsp/filters/KXEqBand.h"
#include "dsp/filters/KXFilterTypeTable.h"
#include "dsp/filters/KXMultiSectionDesigns.h"
#include "dsp/filters/KXSingleSectionDesigns.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace filtertest;

TEST (FilterTypeTable, RowsNamesControlsAndSectionRanges)
{
    struct Row { const char* name; uint8_t flags[6]; uint32_t minSections, maxSections; };
    // The rows stand in type number order, which the other tests rely on when they pass plain
    // numbers. A new type needs a row here too, since an absent one would be filled with a null
    // name and fail. The comma inside "QRARIAADecode," is part of the compared name.
    const Row expected[kNumFilterTypes] = {
        { "Parametric", { 1, 1, 1, 1, 0, 1 }, 1, 4 },   { "HiShelf", { 1, 1, 1, 0, 0, 1 }, 1, 4 },
        { "LoShelf", { 1, 1, 1, 0, 0, 1 }, 1, 4 },      { "Hipass", { 1, 1, 0, 0, 1, 1 }, 1, 4 },
        { "Lowpass", { 1, 1, 0, 0, 1, 1 }, 1, 4 },      { "Notch", { 0, 1, 0, 1, 0, 0 }, 1, 1 },
        { "Bandpass", { 1, 1, 0, 1, 1, 1 }, 2, 4 },     { "Bandstop", { 1, 1, 0, 1, 1, 1 }, 2, 4 },
        { "Deemphasis", { 0, 0, 0, 0, 0, 0 }, 1, 1 },   { "Deemp/NoDC", { 0, 0, 0, 0, 0, 0 }, 1, 1 },
        { "DC Removal", { 0, 0, 0, 0, 0, 0 }, 1, 1 },   { "RIAA (Enc)", { 0, 0, 0, 0, 0, 0 }, 1, 1 },
        { "RIAA (Dec)", { 0, 0, 0, 0, 0, 0 }, 1, 1 },   { "QRAPeaking", { 0, 1, 1, 1, 0, 0 }, 1, 1 },
        { "QRAHiShelf", { 0, 1, 1, 1, 0, 0 }, 1, 1 },   { "QRALowShelf", { 0, 1, 1, 1, 0, 0 }, 1, 1 },
        { "QRAHiCut", { 0, 1, 0, 0, 0, 0 }, 1, 1 },     { "QRALowCut", { 0, 1, 0, 0, 0, 0 }, 1, 1 },
        { "QRABandPass", { 0, 1, 0, 1, 0, 0 }, 1, 1 },  { "QRARIAADecode,", { 0, 0, 0, 0, 0, 0 }, 1, 1 },
        { "QRANotch", { 0, 1, 1, 1, 0, 0 }, 1, 1 },
    };
    for (uint32_t i = 0; i < kNumFilterTypes; ++i)
    {
        const auto& row = kFilterTypeTable[i];
        EXPECT_STREQ (row.mName, expected[i].name) << i;
        EXPECT_EQ (std::memcmp (row.mControls, expected[i].flags, 6), 0) << row.mName;
        EXPECT_EQ (row.mControls[6], 0);
        EXPECT_EQ (row.mControls[7], 0);
        EXPECT_EQ (row.mMinSections, expected[i].minSections) << row.mName;
        EXPECT_EQ (row.mMaxSections, expected[i].maxSections) << row.mName;
        // Both pointers are set even for types limited to one section, so a caller can pick either
        // without a null test.
        EXPECT_NE (row.mSingleDesign, nullptr);
        EXPECT_NE (row.mMultiDesign, nullptr);
    }

    EXPECT_EQ (kFilterTypeTable[0].mSingleDesign, &designPeakSection);
    EXPECT_EQ (kFilterTypeTable[0].mMultiDesign, &designPeakSections);
    EXPECT_EQ (kFilterTypeTable[1].mMultiDesign, &designHiShelfSections);
    EXPECT_EQ (kFilterTypeTable[2].mSingleDesign, &designLoShelfSection);
    // Some types use one function in both roles: here the several-section design also serves as
    // the single one, while for type 5 the one notch design also stands in the multi column.
    EXPECT_EQ (kFilterTypeTable[3].mSingleDesign, &designHipassSections);
    EXPECT_EQ (kFilterTypeTable[5].mMultiDesign, &designNotchSection);
    EXPECT_EQ (kFilterTypeTable[7].mSingleDesign, &designBandstopSections);
    EXPECT_EQ (kFilterTypeTable[12].mSingleDesign, &designRIAADecodeSection);
    // These eight types share one function, which tells them apart by the band's type.
    for (uint32_t i = 13; i <= 20; ++i)
        EXPECT_EQ (kFilterTypeTable[i].mSingleDesign, &designProductLineBand);
}

TEST (FilterDesigns, DisabledBandOfEveryTypeGivesIdentitySections)
{
    for (uint32_t type = 0; type < kNumFilterTypes; ++type)
        for (const bool multi : { false, true })
        {
            // Four sections are supplied even to types that use only one, because a disabled band
            // must reset all the sections it is given.
            BandWithSections b (type, 4, 1000.0f, 6.0f, 2.0f);
            // Filling the sections with junk first makes any coefficient the design fails to write
            // show up below.
            b.fillWithJunk();
            b.band.mEnabled = 0;
            const auto design = multi ? kFilterTypeTable[type].mMultiDesign : kFilterTypeTable[type].mSingleDesign;
            EXPECT_EQ (design (b.band), kFilterDesigned) << kFilterTypeTable[type].mName;
            for (const auto& s : b.sections)
            {
                EXPECT_EQ (s.mB0, 1.0);
                EXPECT_EQ (s.mB1, 0.0);
                EXPECT_EQ (s.mB2, 0.0);
                EXPECT_EQ (s.mA1, 0.0);
                EXPECT_EQ (s.mA2, 0.0);
            }
            // The realised form is stored apart from the direct coefficients checked above, so it
            // needs its own check for unity.
            for (const double hz : { 0.0, 1000.0, 24000.0 })
                EXPECT_NEAR (std::abs (b.response (hz, true)), 1.0, 1e-12) << kFilterTypeTable[type].mName;
        }
}

TEST (FilterDesigns, EveryEnabledDesignRealisesItsDirectForm)
{
    for (uint32_t type = 0; type < kNumFilterTypes; ++type)
    {
        // Parametric is tried with 1, 2 and 4 sections. Bandpass needs at least 2, so its first
        // pass is skipped. Notch gets 1, 2 and 1, which also runs its multi design with a section
        // to spare.
        const uint32_t sections = std::max (2u, kFilterTypeTable[type].mMinSections);
        for (const uint32_t n : { 1u, sections, kFilterTypeTable[type].mMaxSections })
        {
            if (n < kFilterTypeTable[type].mMinSections)
                continue;
            BandWithSections b (type, n, 2500.0f, type == 14 || type == 15 ? 6.0f : -9.0f, 3.0f);
            b.band.mQ = type >= 13 ? 1.0f : 3.0f;
            const auto design = n == 1 ? kFilterTypeTable[type].mSingleDesign : kFilterTypeTable[type].mMultiDesign;
            ASSERT_EQ (design (b.band), kFilterDesigned) << kFilterTypeTable[type].mName << " x" << n;
            // The sweep takes in both 0 Hz and 24000 Hz. Steps of 250 are exact in a double, so
            // the last point is not lost to rounding.
            for (double hz = 0.0; hz <= 24000.0; hz += 250.0)
            {
                const Complex direct = b.response (hz, false), realised = b.response (hz, true);
                // The tolerance is absolute up to a magnitude of 1 and relative above it: a
                // response of 10 may be off by 1e-7.
                ASSERT_LE (std::abs (realised - direct), 1e-8 * std::max (1.0, std::abs (direct)))
                    << kFilterTypeTable[type].mName << " x" << n << " at " << hz;
            }
        }
    }
}

TEST (FilterDesigns, ParametricWithZeroGainIsTheIdentity)
{
    for (const uint32_t n : { 1u, 3u })
    {
        BandWithSections b (0, n, 1000.0f, 0.0f, 2.0f);
        b.fillWithJunk();
        EXPECT_EQ ((n == 1 ? designPeakSection : designPeakSections) (b.band), kFilterDesigned);
        for (const auto& s : b.sections)
        {
            // Exact values are asked for, so a 0 dB band must become a true identity and not a
            // pair of poles and zeros that merely cancel.
            EXPECT_EQ (s.mB0, 1.0);
            EXPECT_EQ (s.mA1, 0.0);
            EXPECT_EQ (s.mA2, 0.0);
        }
    }
}

TEST (FilterDesigns, PeakSectionHasTheBandGainAtItsCentre)
{
    // 12000 Hz is a quarter of the 48000 Hz sample rate, the special centre for which the looser
    // tolerance below is needed.
    for (const float gain : { -18.0f, -3.0f, 0.5f, 4.0f, 12.0f })
        for (const float hz : { 100.0f, 1000.0f, 12000.0f, 20000.0f })
        {
            BandWithSections b (0, 1, hz, gain, 2.0f);
            designPeakSection (b.band);
            // The direct coefficients are free of the realisation's rounding, so they are held to
            // the much tighter bound.
            EXPECT_NEAR (b.db (hz, false), gain, 1e-9) << gain << " dB at " << hz;
            EXPECT_NEAR (b.db (0.0, false), 0.0, 1e-9);
            // The complex-pole form nudges a vanishing e1 (a centre at a quarter of the sample
            // rate) to 1e-6, so the realization is exact only to about 1e-5 dB there.
            EXPECT_NEAR (b.db (hz), gain, 1e-4) << gain << " dB at " << hz;
        }
}

TEST (FilterDesigns, ShelvesHaveTheirGainOnTheirSide)
{
    // The numbers are table rows: 2 is LoShelf and 1 is HiShelf.
    BandWithSections lo (2, 1, 1000.0f, 9.0f), hi (1, 1, 1000.0f, 9.0f);
    designLoShelfSection (lo.band);
    designHiShelfSection (hi.band);
    // Each shelf reaches its full gain at the far end of its own side and exactly 0 dB at the
    // other end.
    EXPECT_NEAR (lo.db (0.0), 9.0, 1e-9);
    EXPECT_NEAR (lo.db (24000.0), 0.0, 1e-9);
    EXPECT_NEAR (hi.db (0.0), 0.0, 1e-9);
    EXPECT_NEAR (hi.db (24000.0), 9.0, 1e-9);
}

TEST (FilterDesigns, HiShelfAndLoShelfMirrorEachOther)
{
    for (const float gain : { -12.0f, 3.0f, 15.0f })
        for (const uint32_t n : { 1u, 3u })
        {
            const float f = 3000.0f;
            // Mirroring the frequency axis takes f to 24000 - f, so the 3000 Hz upper shelf pairs
            // with a 21000 Hz lower one.
            BandWithSections hi (1, n, f, gain), lo (2, n, 24000.0f - f, gain);
            const auto designHi = n == 1 ? designHiShelfSection : designHiShelfSections;
            const auto designLo = n == 1 ? designLoShelfSection : designLoShelfSections;
            ASSERT_EQ (designHi (hi.band), kFilterDesigned);
            ASSERT_EQ (designLo (lo.band), kFilterDesigned);
            for (uint32_t i = 0; i < n; ++i)
            {
                const auto& h = hi.sections[i];
                const auto& l = lo.sections[i];
                EXPECT_NEAR (h.mB0, l.mB0, 1e-12) << gain << " x" << n;
                // Mirroring replaces z by -z, which turns the sign of the odd coefficients B1 and
                // A1 and leaves B0, B2 and A2 as they are.
                EXPECT_NEAR (h.mB1, -l.mB1, 1e-12) << gain << " x" << n;
                EXPECT_NEAR (h.mB2, l.mB2, 1e-12) << gain << " x" << n;
                EXPECT_NEAR (h.mA1, -l.mA1, 1e-12) << gain << " x" << n;
                EXPECT_NEAR (h.mA2, l.mA2, 1e-12) << gain << " x" << n;
            }
            for (const double hz : { 0.0, 1000.0, 3000.0, 9000.0 })
                EXPECT_NEAR (hi.db (hz), lo.db (24000.0 - hz), 1e-9);
        }
}

TEST (FilterDesigns, FixedDesigns)
{
    struct Case { KXFilterDesignFunction design; double b0, b1, b2, a1, a2; };
    // These are compared for exact equality, so a change to any constant or to the order of its
    // arithmetic in a design has to be matched here.
    const Case cases[] = {
        { designDeemphasis, 0.4613840719332049, -0.09357607193320489, 0.0, -0.632192, 0.0 },
        { designDeemphasisNoDC, 0.4613494681278099, -0.5549185218556197, 0.0935690537278099, -1.632042, 0.6320971712 },
        { designDCRemoval, 0.999925, -0.999925, 0.0, -0.99985, 0.0 },
        { designRIAAEncode, 3.9287522138540716, -6.896570923721575, 2.9744125098675043, -0.934062, 0.0 },
        { designRIAADecodeSection, 0.25453374139343055, -0.2377502955534305, 0.0, -1.75541, 0.757088344584 },
    };
    for (const auto& c : cases)
    {
        // One band of type 8 serves all five functions: they are called directly, and their fixed
        // results do not depend on its type.
        BandWithSections b (8, 2);
        b.fillWithJunk();
        EXPECT_EQ (c.design (b.band), kFilterDesigned);
        const auto& s = b.sections[0];
        EXPECT_EQ (s.mB0, c.b0);
        EXPECT_EQ (s.mB1, c.b1);
        EXPECT_EQ (s.mB2, c.b2);
        EXPECT_EQ (s.mA1, c.a1);
        EXPECT_EQ (s.mA2, c.a2);
        // 0.3 is the junk value still in place. A disabled band differs, as it resets every
        // section.
        EXPECT_EQ (b.sections[1].mB0, 0.3);   // only the first section is written
    }

    // "Deemphasis" has unity gain at 0 Hz; "Deemp/NoDC" is it times "DC Removal"; "RIAA (Enc)"
    // inverts "RIAA (Dec)" up to its b0.
    EXPECT_NEAR (cases[0].b0 + cases[0].b1, 1.0 + cases[0].a1, 1e-15);
    // The numbers bear this out: 0.461384 x 0.999925 = 0.461349 is the first coefficient of the
    // combined filter, and -0.632192 - 0.99985 = -1.632042 is its A1. For the RIAA pair, 1 /
    // 0.254534 = 3.92875 is the encoder's B0.
    for (const double f : { 0.001, 0.01, 0.1, 0.3 })
    {
        // Only the direct coefficients are filled in, so these sections must be read with
        // directResponse and not through the realised form.
        KXFilterSection de, dc, both, enc, dec;
        de.mB0 = cases[0].b0; de.mB1 = cases[0].b1; de.mA1 = cases[0].a1;
        dc.mB0 = cases[2].b0; dc.mB1 = cases[2].b1; dc.mA1 = cases[2].a1;
        both.mB0 = cases[1].b0; both.mB1 = cases[1].b1; both.mB2 = cases[1].b2; both.mA1 = cases[1].a1; both.mA2 = cases[1].a2;
        enc.mB0 = cases[3].b0; enc.mB1 = cases[3].b1; enc.mB2 = cases[3].b2; enc.mA1 = cases[3].a1;
        dec.mB0 = cases[4].b0; dec.mB1 = cases[4].b1; dec.mA1 = cases[4].a1; dec.mA2 = cases[4].a2;
        const Complex z = unitPoint (f);
        EXPECT_NEAR (std::abs (directResponse (both, z) - directResponse (de, z) * directResponse (dc, z)), 0.0, 1e-4) << f;
        EXPECT_NEAR (std::abs (directResponse (enc, z) * directResponse (dec, z) - 1.0), 0.0, 1e-4) << f;
    }
}

TEST (FilterDesigns, ProductLineTypesAreTheEqBandKinds)
{
    for (uint32_t type = 13; type <= 20; ++type)
    {
        BandWithSections b (type, 1, 2000.0f, 6.0f, 1.5f);
        ASSERT_EQ (designProductLineBand (b.band), kFilterDesigned);

        KXEqBand eq;
        // Types 13 to 20 map onto kinds 0 to 7 in order, so type 20 is kind 7. Renumbering either
        // side would break the match.
        eq.mKind = type - 13;
        eq.mFrequency = 2000.0;
        // The filter band holds its gain in dB while KXEqBand wants a linear factor: 6 dB is about
        // 1.995.
        eq.mGain = dbToGain (6.0);
        eq.mWidth = 1.5;
        eq.mSampleRate = 48000.0f;
        designBand (eq);
        const auto& s = b.sections[0];
        EXPECT_EQ (s.mB0, eq.mB0) << type;
        EXPECT_EQ (s.mB1, eq.mB1) << type;
        EXPECT_EQ (s.mB2, eq.mB2) << type;
        EXPECT_EQ (s.mA1, eq.mA1) << type;
        EXPECT_EQ (s.mA2, eq.mA2) << type;
    }

    // The frequency is limited to 0.495 of the sample rate.
    BandWithSections high (16, 1, 30000.0f), limit (16, 1, 0.495f * 48000.0f);
    // The limit is 0.495 x 48000 = 23760 Hz, so a request for 30000 Hz must give the same section.
    designProductLineBand (high.band);
    designProductLineBand (limit.band);
    EXPECT_EQ (high.sections[0].mB0, limit.sections[0].mB0);
    EXPECT_EQ (high.sections[0].mA1, limit.sections[0].mA1);

    // Types outside 13..20 give the identity.
    for (const uint32_t type : { 0u, 12u, 21u, 99u })
    {
        BandWithSections b (type, 1, 2000.0f, 6.0f);
        b.fillWithJunk();
        // An unknown type counts as a success and overwrites the junk with the identity, whereas
        // designBand leaves the coefficients of an unknown kind untouched.
        EXPECT_EQ (designProductLineBand (b.band), kFilterDesigned);
        EXPECT_EQ (b.sections[0].mB0, 1.0);
        EXPECT_EQ (b.sections[0].mA2, 0.0);
        EXPECT_NEAR (b.db (5000.0), 0.0, 1e-12);
    }
}

TEST (FilterDesigns, ProductLineBandPassClampsItsUpperEdge)
{
    // 15 kHz x 2^1 lies above half the sample rate: the upper edge is taken at 0.5.
    BandWithSections b (18, 1, 15000.0f, 0.0f, 1.0f);
    designProductLineBand (b.band);
    const double fs = 48000.0;
    const double pi = kPi;
    // The lower edge is an octave down, at 7500 Hz, where tan = 0.5345. The upper tangent is huge
    // but finite, so mB0 comes to 1 / 1.5345 = 0.652 and mA1 to 2 x 0.5345 / 1.5345 = 0.697.
    const double hi = std::tan (pi * 0.5) * fs, lo = std::tan (pi * 0.5 * 15000.0 / fs) * fs;
    const double bw = (hi - lo) * fs, s = bw + fs * fs + lo * hi;
    EXPECT_NEAR (b.sections[0].mB0, bw / s, 1e-12);
    EXPECT_NEAR (b.sections[0].mA1, 2.0 * (lo * hi - fs * fs) / s, 1e-12);
    EXPECT_NEAR (b.db (23999.0), 0.0, 0.01);
}

TEST (FilterDesigns, BandsWithoutSectionsAreLeftAlone)
{
    for (uint32_t type = 0; type < kNumFilterTypes; ++type)
    {
        // Bandpass and Bandstop need two sections, so their single designs are not tried here.
        if (kFilterTypeTable[type].mMinSections > 1)
            continue;
        // A bare band is used on purpose instead of BandWithSections, so that no sections are
        // attached.
        KXFilterBand band;
        band.mType = type;
        band.mGain = 3.0f;
        // Nothing to write; the low-pass family asks its prototype for an order of 0, which may
        // fail for a high edge. Only a crash would be wrong.
        const auto status = kFilterTypeTable[type].mSingleDesign (band);
        EXPECT_TRUE (status == kFilterDesigned || status == kFilterDesignFailed) << kFilterTypeTable[type].mName;
    }
}
