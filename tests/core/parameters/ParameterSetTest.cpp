/*
 * Checks a parameter set: the table it builds from product rows and its own blend and oversampling
 * rows, the lookups by id, the conversion between a host's 0..1 positions and values, and the
 * texts made from values or parsed back. Many tests use a TestParameterSet whose first argument is
 * the highest oversampling exponent; 0 leaves that row out. A plain KXParameterSet, as
 * constructed, has no table yet and answers as if it were empty. Each test makes its own set, so
 * changed defaults and codes do not carry over.
 */
#include "tests/core/parameters/TestParameterTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <thread>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::kInf;
using KXTest::kNaN;

// The prefill tells "no text written" from "empty text written": a value without text leaves
// "<unset>" standing. The set is passed as its own format context, so a formatter that asks for a
// unit gets it from the same table. The prefill has to fit into 64 characters with its terminator.
std::string format (KX::KXParameterSet& set, int32_t index, double value, const char* prefill = "<unset>")
{
    char buffer[64];
    std::strcpy (buffer, prefill);
    set.formatParameterValue (&set, index, value, buffer, sizeof (buffer));
    return buffer;
}
} // namespace

//==============================================================================
TEST (ParameterSet, RuntimeTableAppendsBuiltInsAfterProductRows)
{
    TestParameterSet set (4);

    // The two extra rows are the blend and the oversampling ratio. The second is there because the
    // maximum exponent given above is not 0.
    ASSERT_EQ (set.getNumParameters(), kNumProductRows + 2);
    EXPECT_EQ (set.getParameterId (kBlend), kBlendId);
    EXPECT_EQ (set.getParameterId (kOversampling), kOversamplingId);
    EXPECT_STREQ (set.getParameterName (kBlend), "AB Blend");
    EXPECT_STREQ (set.getParameterName (kOversampling), "OS Ratio");

    // "AB Blend": linear 0..1, engineering texts, automatable, unit type 25.
    EXPECT_EQ (set.getParameterFormatter (kBlend), &kxFormatEngineering);
    EXPECT_EQ (set.getParameterFormatterWithUnit (kBlend), &kxFormatEngineeringWithUnit);
    EXPECT_EQ (set.getParameterTaper (kBlend), kKXTaperLinear);
    EXPECT_DOUBLE_EQ (set.getParameterStep (kBlend), 0.01);
    EXPECT_DOUBLE_EQ (set.getParameterMax (kBlend), 1.0);
    EXPECT_TRUE (set.isParameterAutomatable (kBlend));
    EXPECT_EQ (set.getParameterUnitType (kBlend), 25u);
    EXPECT_EQ (set.getParameterValueNames (kBlend), nullptr);

    // "OS Ratio": stepped 0..maximum exponent, value names, not automatable, unit type 1.
    EXPECT_EQ (set.getParameterTaper (kOversampling), kKXTaperStepped);
    // The maximum is the exponent passed to the constructor, not a ratio: the values 0 to 4 are
    // five steps, and value 2 is shown as "4x".
    EXPECT_DOUBLE_EQ (set.getParameterMax (kOversampling), 4.0);
    EXPECT_DOUBLE_EQ (set.getParameterStep (kOversampling), 1.0);
    EXPECT_FALSE (set.isParameterAutomatable (kOversampling));
    EXPECT_EQ (set.getParameterUnitType (kOversampling), 1u);
    // No formatter here, because the value names below supply the texts.
    EXPECT_EQ (set.getParameterFormatter (kOversampling), nullptr);
    EXPECT_NE (set.getParameterValueNames (kOversampling), nullptr);

    // The blend's id group lists the product's rows only.
    const auto& groups = set.getParameterIdGroups();
    // Asserted first, since at() throws for a missing key. The comparison after it also fixes the
    // order of the ids, which is that of the rows.
    ASSERT_EQ (groups.count (kBlendId), 1u);
    EXPECT_EQ (groups.at (kBlendId),
               (std::vector<uint32_t> { kBypassId, kGainId, kFreqId, kMixId, kCurveId, kModeId }));
}

TEST (ParameterSet, NoOversamplingRowWithoutAMaximum)
{
    TestParameterSet set (0);

    EXPECT_EQ (set.getNumParameters(), kNumProductRows + 1);
    // A missing id is answered with this marker, not with 0, which is a valid row index.
    EXPECT_EQ (set.findParameterIndex (kOversamplingId), KX::kKXNoParameterIndex);
}

TEST (ParameterSet, TableIsBuiltOnce)
{
    TestParameterSet set (4);
    // Setting another code on a built set replaces the code and leaves the rows alone. Were the
    // table built anew on top of the old one, the count below would grow by the added rows.
    set.setPluginCode (KXFourCC ("Oth2"));

    EXPECT_EQ (set.getNumParameters(), kNumProductRows + 2);
    EXPECT_EQ (set.getPluginCode(), KXFourCC ("Oth2"));
}

TEST (ParameterSet, EmptyBeforeTheTableIsBuilt)
{
    // The rows are handed in here, yet nothing is visible until the table is built: the count is 0
    // and even Gain's id is not found.
    KX::KXParameterSet set (kRows, kNumProductRows, kNameGroups, 3, kAuxEntries, 1, kFamilyCode, kPluginCode);

    EXPECT_FALSE (set.isParameterTableBuilt());
    EXPECT_EQ (set.getNumParameters(), 0);
    EXPECT_EQ (set.findParameterIndex (kGainId), KX::kKXNoParameterIndex);
    // Ids and indices share one "nothing there" marker, so this lookup answers it too.
    EXPECT_EQ (set.getParameterId (0), KX::kKXNoParameterIndex);
}

TEST (ParameterSet, IdLookups)
{
    TestParameterSet set (4);

    EXPECT_EQ (set.findParameterIndex (kGainId), static_cast<uint32_t> (kGain));
    EXPECT_EQ (set.findParameterIndex (kOversamplingId), static_cast<uint32_t> (kOversampling));
    EXPECT_EQ (set.findParameterIndex (KXFourCC ("none")), KX::kKXNoParameterIndex);
    EXPECT_EQ (set.getParameterId (-1), KX::kKXNoParameterIndex);
    // The count is the first index past the last row, the closest one that must be refused.
    EXPECT_EQ (set.getParameterId (set.getNumParameters()), KX::kKXNoParameterIndex);

    EXPECT_EQ (set.getNumAuxEntries(), 1);
    EXPECT_EQ (set.findAuxEntryIndex (KXFourCC ("sin ")), 0u);
    EXPECT_EQ (set.findAuxEntryIndex (KXFourCC ("none")), KX::kKXNoParameterIndex);
    EXPECT_EQ (set.getAuxEntryId (0), KXFourCC ("sin "));
    // Past the end an aux entry's id is 0, unlike a parameter's id, which is kKXNoParameterIndex
    // there.
    EXPECT_EQ (set.getAuxEntryId (1), 0u);
    EXPECT_EQ (set.getAuxEntry (-1), nullptr);
    ASSERT_NE (set.getAuxEntry (0), nullptr);
    EXPECT_EQ (set.getAuxEntry (0)->words[3], 4u);

    // Six bytes leave room for five characters and the terminator, hence "Side " with its trailing
    // space.
    char name[6];
    EXPECT_STREQ (set.copyAuxEntryName (0, name, sizeof (name)), "Side ");
}

TEST (ParameterSet, RepeatedIdFindsTheLastRow)
{
    KXParameterDescriptor rows[] = { kRows[kGain], kRows[kFreq], kRows[kGain] };
    // Rows 0 and 2 now differ in name but share Gain's id. The lookup goes by id alone and answers
    // 2, so a later row hides an earlier one with the same id.
    rows[2].name = "Gain Again";
    TestParameterSet set (0, rows, 3);

    EXPECT_EQ (set.findParameterIndex (kGainId), 2u);
}

TEST (ParameterSet, CompatiblePluginCodes)
{
    KX::KXParameterSet set (kRows, kNumProductRows, kNameGroups, 3, nullptr, 0, KXFourCC ("Fam1"), KXFourCC ("Plg1"));

    EXPECT_TRUE (set.isCompatiblePluginCode (static_cast<int32_t> (KXFourCC ("Fam1")), static_cast<int32_t> (KXFourCC ("Plg1"))));

    // The order of these two calls matters. Changing the family first makes Fam2/Plg1 the set's
    // pair for a moment, then the new code makes it Fam2/Plg2, and both are accepted below.
    // Fam1/Plg2 was never the set's pair and is refused.
    set.setPluginFamilyCode (KXFourCC ("Fam2"));
    set.setPluginCode (KXFourCC ("Plg2"));
    // A pair with a 0 in either place is not taken up, so 0 cannot serve as a code that matches.
    set.addCompatiblePluginCodes (0, 5);
    set.addCompatiblePluginCodes (5, 0);

    EXPECT_TRUE (set.isCompatiblePluginCode (static_cast<int32_t> (KXFourCC ("Fam2")), static_cast<int32_t> (KXFourCC ("Plg1"))));
    EXPECT_TRUE (set.isCompatiblePluginCode (static_cast<int32_t> (KXFourCC ("Fam2")), static_cast<int32_t> (KXFourCC ("Plg2"))));
    EXPECT_FALSE (set.isCompatiblePluginCode (0, 5));
    EXPECT_FALSE (set.isCompatiblePluginCode (5, 0));
    EXPECT_FALSE (set.isCompatiblePluginCode (static_cast<int32_t> (KXFourCC ("Fam1")), static_cast<int32_t> (KXFourCC ("Plg2"))));

    // The same rule for the set's own codes: with family 0 it does not accept even the pair it was
    // constructed with.
    KX::KXParameterSet uncoded (kRows, kNumProductRows, nullptr, 0, nullptr, 0, 0, KXFourCC ("Plg1"));
    EXPECT_FALSE (uncoded.isCompatiblePluginCode (0, static_cast<int32_t> (KXFourCC ("Plg1"))));
}

TEST (ParameterSet, DefaultsAndBaseOptions)
{
    TestParameterSet set (4);

    set.setParameterDefault (kGain, 6.0);
    // Writes just before and just past the table are ignored. Gain's default, read after them, is
    // still 6.0.
    set.setParameterDefault (-1, 1.0);
    set.setParameterDefault (set.getNumParameters(), 1.0);
    EXPECT_DOUBLE_EQ (set.getParameterDefault (kGain), 6.0);

    EXPECT_FALSE (set.isFirstOption());
    EXPECT_FALSE (set.isSecondOption());
    EXPECT_FALSE (set.isThirdOption());
    EXPECT_FALSE (set.isFourthOption());
    // This set creates no values object, so a caller that asks for one has to expect null.
    EXPECT_EQ (set.createParameterValues(), nullptr);
    EXPECT_EQ (set.getImplementation(), &set);
    EXPECT_EQ (set.mapParameterIndex (7u), 7u);
    EXPECT_TRUE (set.isParameterHidden (kCurve));
    // Two accessors for one number; they have to agree.
    EXPECT_EQ (set.getParameterNameGroupMemberIndex (kGain), set.getParameterNameGroupMember (kGain));
}

//==============================================================================
TEST (ParameterSet, TaperRoundTrips)
{
    TestParameterSet set (4);

    // How the expected values come about: Gain is linear over -24..24, so 0.25 gives -24 + 0.25 *
    // 48 = -12. Freq gives 20 + 19981^n - 1, about 160.35 at 0.5. Mix gives (1001^n - 1) / 1000,
    // about 0.0306 at 0.5. For Curve, 0.0625 is 0.5 to the fourth power and gives half of 0..10.
    // Oversampling gives n * 4.
    struct Case
    {
        int32_t index;
        double normalized;
        double value;
    };

    // value = normalizedToParameterValue (normalized); parameterValueToNormalized (value) gives
    // normalized back (exactly, for positions that land on a step).
    const Case cases[] = {
        { kGain, 0.0, -24.0 },
        { kGain, 0.25, -12.0 },
        { kGain, 0.5, 0.0 },
        { kGain, 1.0, 24.0 },
        { kFreq, 0.0, 20.0 },
        { kFreq, 0.5, std::sqrt (1.0 + 19980.0) - 1.0 + 20.0 },
        { kFreq, 1.0, 20000.0 },
        { kMix, 0.0, 0.0 },
        { kMix, 0.5, (std::sqrt (1001.0) - 1.0) / 1000.0 },
        { kMix, 1.0, 1.0 },
        { kCurve, 0.0, 0.0 },
        { kCurve, 0.0625, 5.0 },
        { kCurve, 1.0, 10.0 },
        { kOversampling, 0.0, 0.0 },
        { kOversampling, 0.5, 2.0 },
        { kOversampling, 0.75, 3.0 },
        { kOversampling, 1.0, 4.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (set.getParameterName (c.index)) + " at " + std::to_string (c.normalized));
        const double value = set.normalizedToParameterValue (static_cast<uint32_t> (c.index), c.normalized);
        // The tolerance grows with the value but never falls below 1e-9: 20000 may be off by 2e-5,
        // while an expected 0 still has a usable margin.
        EXPECT_NEAR (value, c.value, 1e-9 * std::max (1.0, std::fabs (c.value)));
        // Converts the computed value back, not the one from the table, so this is a true round
        // trip. It would fail for a position between two steps, because the value is snapped on
        // the way.
        EXPECT_NEAR (set.parameterValueToNormalized (static_cast<uint32_t> (c.index), value), c.normalized, 1e-12);
    }
}

// Gain at 0.123456 is -24 + 5.925888 = -18.074112, or -1807.4112 steps of 0.01. Rounded to -1807
// steps this is -18.07, which the first check expects.
TEST (ParameterSet, TaperConversionsEdgeValues)
{
    TestParameterSet set (4);
    const auto toValue = [&] (int32_t index, double n) { return set.normalizedToParameterValue (static_cast<uint32_t> (index), n); };
    const auto toNormalized = [&] (int32_t index, double v) { return set.parameterValueToNormalized (static_cast<uint32_t> (index), v); };

    // Linear values snap to the step, stepped values to whole numbers.
    EXPECT_DOUBLE_EQ (toValue (kGain, 0.123456), std::round (-1807.4112) * 0.01);
    // 0.6 * 4 = 2.4, rounded to the whole exponent 2.
    EXPECT_DOUBLE_EQ (toValue (kOversampling, 0.6), 2.0);
    EXPECT_DOUBLE_EQ (toNormalized (kOversampling, 3.0), 0.75);
    // The inverse of Mix's curve: log (1 + 1000 * 0.5) / log (1001), about 0.9. Half the value
    // range thus lies near the top of the control.
    EXPECT_NEAR (toNormalized (kMix, 0.5), std::log (501.0) / std::log (1001.0), 1e-15);

    // Whatever the value, a host receives a normalized value inside 0..1.
    EXPECT_DOUBLE_EQ (toNormalized (kGain, 30.0), 1.0);
    EXPECT_DOUBLE_EQ (toNormalized (kGain, -30.0), 0.0);
    EXPECT_DOUBLE_EQ (toNormalized (kFreq, 1.0e9), 1.0);
    EXPECT_DOUBLE_EQ (toNormalized (kMix, 5.0), 1.0);
    EXPECT_DOUBLE_EQ (toNormalized (kCurve, 20.0), 1.0);
    EXPECT_DOUBLE_EQ (toNormalized (kGain, kInf), 1.0);
    EXPECT_DOUBLE_EQ (toNormalized (kGain, -kInf), 0.0);
    // A NaN compares false with both limits, so a plain clamp would let it through to the host. It
    // has to come out as 0.0.
    EXPECT_DOUBLE_EQ (toNormalized (kGain, kNaN), 0.0);

    // An index past the table answers 0.0 both ways.
    EXPECT_DOUBLE_EQ (toValue (set.getNumParameters(), 0.5), 0.0);
    EXPECT_DOUBLE_EQ (toNormalized (set.getNumParameters(), 5.0), 0.0);
}

TEST (ParameterSet, EmptyRangeNormalizesToZero)
{
    KXParameterDescriptor fixed = kRows[kGain];
    // With equal limits the range is 0, and dividing by it would give 0 / 0. The position is
    // therefore fixed at 0.0, and any position, such as 0.7, leads back to 3.0.
    fixed.minValue = fixed.maxValue = 3.0;
    TestParameterSet set (0, &fixed, 1);

    EXPECT_DOUBLE_EQ (set.parameterValueToNormalized (0, 3.0), 0.0);
    EXPECT_DOUBLE_EQ (set.normalizedToParameterValue (0, 0.7), 3.0);
}

//==============================================================================
TEST (ParameterSet, FormatsValues)
{
    TestParameterSet set (4);

    struct Case
    {
        int32_t index;
        double value;
        const char* text;
    };

    // Short numbers keep at most two decimals and drop trailing zeros: 12.3456 gives "12.35", -5.0
    // gives "-5". For names the fraction is cut off, not rounded, so 1.9 is still "On". NaN and
    // 1.0e300 have to be refused before the conversion to an integer index, which C++ leaves
    // undefined for them.
    const Case cases[] = {
        // No formatter, no names: a short number, thousands with "k".
        { kMix, 2500.0, "2.5k" },
        { kMix, 12.3456, "12.35" },
        { kMix, 1.23456, "1.23" },
        { kMix, -5.0, "-5" },
        { kMix, -kInf, "-inf" },
        // The row's formatter.
        { kGain, 2500.0, "2.5k" },
        { kGain, -6.0, "-6" },
        // Value names, indexed by the whole value above the minimum.
        { kBypass, 0.0, "Off" },
        { kBypass, 1.0, "On" },
        { kBypass, 1.9, "On" },
        { kOversampling, 2.0, "4x" },
        { kOversampling, 0.0, "None" },
        { kMode, 1.0, "Warm" },
        // No name: outside the range, past a short list, not a number.
        { kOversampling, 9.0, "<unset>" },
        { kOversampling, -1.0, "<unset>" },
        { kMode, 2.0, "<unset>" },
        { kMode, 3.0, "<unset>" },
        { kMode, kNaN, "<unset>" },
        { kMode, 1.0e300, "<unset>" },
        // Index outside the table.
        { -1, 1.0, "<unset>" },
        { kOversampling + 1, 1.0, "<unset>" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.index) + " / " + std::to_string (c.value));
        EXPECT_EQ (format (set, c.index, c.value), c.text);
    }

    // A short buffer cuts a name, always terminated; a null buffer is answered as is.
    char small[3] = { 'x', 'x', 'x' };
    // Two characters and the terminator fit. The array starts without a terminator, so the
    // comparison shows that the call writes one.
    set.formatParameterValue (&set, kOversampling, 4.0, small, sizeof (small));
    EXPECT_STREQ (small, "16");
    EXPECT_EQ (set.formatParameterValue (&set, kMix, 1.0, nullptr, 10), nullptr);
}

TEST (ParameterSet, FormatsValuesWithUnit)
{
    TestParameterSet set (4);
    char buffer[32];

    // Filled anew before each call, so that text left by the call before cannot pass for a result.
    std::strcpy (buffer, "<unset>");
    set.formatParameterValueWithUnit (&set, kFreq, 2500.0, buffer, sizeof (buffer));
    EXPECT_STREQ (buffer, "2.5 kHz");

    std::strcpy (buffer, "<unset>");
    // Mix gets "2.5k" from formatParameterValue for this value, but no text here: the short number
    // used without a formatter does not stand in for a text with a unit.
    set.formatParameterValueWithUnit (&set, kMix, 2500.0, buffer, sizeof (buffer));
    EXPECT_STREQ (buffer, "<unset>");
}

TEST (ParameterSet, EngineeringFormatters)
{
    // A context whose every parameter is in Hz.
    struct HertzContext : KX::IKXParameterFormatContext
    {
        char* copyParameterUnit (int32_t, char* buffer, int32_t size) override
        {
            return copyStringTruncated (buffer, "Hz", size, 3);
        }
    } hertz;

    struct Case
    {
        double value;
        const char* withUnit;
        const char* plain;
    };

    // The prefix scales the number: 0.0005 is 0.5 milli. 0.5 and 0 get none, so not everything
    // below 1 turns into milli. The bytes C2 B5 are the micro sign in UTF-8, two bytes for one
    // character when a buffer is sized; its text has no space before the sign.
    const Case cases[] = {
        { 2500.0, "2.5 kHz", "2.5k" },
        { -2500.0, "-2.5 kHz", "-2.5k" },
        { 0.0005, "0.5 mHz", "0.5m" },
        { 0.0, "0 Hz", "0" },
        { 0.0000005, "0.5\xC2\xB5Hz", "0.5\xC2\xB5" },
        { 50.0, "50 Hz", "50" },
        { 0.5, "0.5 Hz", "0.5" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        char buffer[32];
        kxFormatEngineeringWithUnit (&hertz, 0, c.value, buffer, sizeof (buffer));
        EXPECT_STREQ (buffer, c.withUnit);
        kxFormatEngineering (&hertz, 0, c.value, buffer, sizeof (buffer));
        EXPECT_STREQ (buffer, c.plain);
    }

    // Without a context the unit is empty.
    char buffer[32];
    // The space between number and unit stays even when the unit is empty.
    kxFormatEngineeringWithUnit (nullptr, 0, 50.0, buffer, sizeof (buffer));
    EXPECT_STREQ (buffer, "50 ");
}

TEST (ParameterSet, ParsesEngineeringText)
{
    struct Case
    {
        const char* text;
        double value;
    };

    // Case matters for m (milli) and M (mega), but not for k. Every m counts, so "10 mm" is 10 /
    // 1000 / 1000 = 0.00001. The letters of "dB" leave the number as it is.
    const Case cases[] = {
        { "2.5k", 2500.0 },
        { "2.5K", 2500.0 },
        { "10 mm", 0.00001 }, // both letters divide
        { "3M", 3000000.0 },
        { "1.5u", 0.0000015 },
        { "-6", -6.0 },
        { "12 dB", 12.0 },
        { "abc", 0.0 },
        { "", 0.0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        // Starts at a value that no case expects, so "abc" and "" show that 0.0 is really written.
        // The call answers 0 for them too, so its result does not tell text without a number from
        // a real zero.
        double value = 123.0;
        EXPECT_EQ (kxParseEngineering (nullptr, 0, c.text, &value), 0);
        EXPECT_NEAR (value, c.value, 1e-12 * std::max (1.0, std::fabs (c.value)));
    }

    // "-Inf" parses to minus infinity; the values never store it (see the values tests).
    double value = 0.0;
    kxParseEngineering (nullptr, 0, "-Inf", &value);
    EXPECT_TRUE (std::isinf (value) && value < 0.0);
}

//==============================================================================
TEST (ParameterSet, NamesAndNameGroups)
{
    TestParameterSet set (4);
    char buffer[32];

    // A full name is put together from the group's name, the member's name and the parameter's
    // own: "Band", "Low", "Gain". Without a group, as for Bypass, the name stands alone.
    EXPECT_STREQ (set.copyParameterFullName (kGain, buffer, sizeof (buffer)), "Band Low Gain");
    EXPECT_STREQ (set.copyParameterFullName (kFreq, buffer, sizeof (buffer)), "Out Freq");
    EXPECT_STREQ (set.copyParameterFullName (kBypass, buffer, sizeof (buffer)), "Bypass");
    // The cut applies to the joined name: five characters and the terminator, so the space after
    // "Band" is the last to fit.
    EXPECT_STREQ (set.copyParameterFullName (kGain, buffer, 6), "Band ");

    EXPECT_STREQ (set.copyNameGroupName (1, buffer, sizeof (buffer)), "Band");
    EXPECT_STREQ (set.copyNameGroupName (7, buffer, sizeof (buffer)), "");
    // Works without a buffer too: the name comes back as the return value.
    EXPECT_STREQ (set.getNameGroupMemberName (1, 1, nullptr, 0), "High");
    EXPECT_STREQ (set.getNameGroupMemberName (1, 0, buffer, sizeof (buffer)), "Low");
    // Where there is no name the answer is an empty string, not null, so callers can use it
    // without a check.
    EXPECT_STREQ (set.getNameGroupMemberName (3, 0, buffer, sizeof (buffer)), "");
    EXPECT_STREQ (set.getNameGroupMemberName (1, 2, buffer, sizeof (buffer)), "");
    EXPECT_STREQ (set.getNameGroupMemberName (-1, 0, buffer, sizeof (buffer)), "");

    EXPECT_STREQ (set.copyParameterName (kFreq, buffer, 3), "Fr");
    EXPECT_STREQ (set.copyParameterUnit (kFreq, buffer, sizeof (buffer)), "Hz");
    EXPECT_STREQ (set.getParameterUnit (kGain), "dB");
}

//==============================================================================
// Once built, the set is read from the message thread, host threads and every instance.
TEST (ParameterSetThreads, LookupsAndTextsFromManyThreads)
{
    TestParameterSet set (4);
    // Threads count mismatches here and the test's own thread checks the sum once they are joined,
    // which keeps the assertions out of the threads.
    std::atomic<int> mismatches { 0 };
    std::vector<std::thread> threads;

    for (int t = 0; t < 4; ++t)
    {
        // t is captured by value because the loop goes on changing it. The set and the counter are
        // captured by reference and outlive the threads, which are joined below.
        threads.emplace_back ([&set, &mismatches, t] {
            for (int i = 0; i < 2000; ++i)
            {
                // The offset t starts the threads on different rows, and the modulo takes each of
                // them over the whole table again and again. Id and index lead back to each other
                // only while no id occurs twice.
                const int32_t index = (i + t) % set.getNumParameters();
                if (set.findParameterIndex (set.getParameterId (index)) != static_cast<uint32_t> (index))
                    ++mismatches;

                // The text and the position are not compared. These calls are here to overlap with
                // the lookups of the other threads on the shared table.
                char buffer[32];
                set.formatParameterValue (&set, index, set.getParameterDefault (index), buffer, sizeof (buffer));
                set.parameterValueToNormalized (static_cast<uint32_t> (index), 0.5);
            }
        });
    }

    for (auto& thread : threads)
        thread.join();

    EXPECT_EQ (mismatches.load(), 0);
}

// Getters with an index outside the table answer as for a blank row: name and unit are empty
// strings that can be read at once, while value names and formatter are null and need a check
// before use. Tried just before the table, just past it and far beyond.
TEST (ParameterSet, IndicesOutsideTheTableReadANeutralRow)
{
    TestParameterSet set (4);
    for (int32_t index : { -1, set.getNumParameters(), 100000 })
    {
        SCOPED_TRACE (index);
        ASSERT_NE (set.getParameterName (index), nullptr);
        EXPECT_STREQ (set.getParameterName (index), "");
        EXPECT_STREQ (set.getParameterUnit (index), "");
        EXPECT_EQ (set.getParameterMin (index), 0.0);
        EXPECT_EQ (set.getParameterMax (index), 0.0);
        EXPECT_EQ (set.getParameterDefault (index), 0.0);
        EXPECT_EQ (set.getParameterValueNames (index), nullptr);
        EXPECT_EQ (set.getParameterFormatter (index), nullptr);
        EXPECT_FALSE (set.isParameterAutomatable (index));
    }
}
