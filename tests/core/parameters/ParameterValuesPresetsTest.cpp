/*
 * Checks how the live parameter values become a preset, how a preset's identity decides whether it
 * fits, and how a preset is applied back. Presets are either captured from the live values or
 * built by hand on a compatible identity, then loaded, compared or turned into index and value
 * pairs. The tests look as much at what must stay put as at what must change: a refused load
 * leaves values, undo history and preset id alone, and the blend value has its own restore call,
 * apart from loading. The fixture builds new objects for each test, so a test starts from default
 * values and an empty undo history.
 */
#include "tests/core/parameters/ValuesWithUndoHandler.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace KXTest;
using json = nlohmann::json;

namespace
{
class PresetFixture : public ::testing::Test
{
protected:
    TestParameterSet set;
    // Takes the address of the set, so the set has to be declared first: members are built in
    // order and destroyed in reverse.
    ValuesWithUndoHandler values { &set };

    // Returns a preset that passes the compatibility check and leaves the values to the caller.
    // Tests then spoil one identity word or add values, so that a refusal can be traced to that
    // one change.
    KXGenericPreset compatiblePreset()
    {
        KXGenericPreset preset;
        preset.mIdentity[0] = 0;
        preset.setIdentity1 (kFamilyCode);
        preset.setIdentity2 (kPluginCode);
        preset.setIdentity3 (KXGenericPreset::kIdentityMark);
        return preset;
    }

    // Reads the values by index into a plain vector, so that two moments can be compared with a
    // single exact ==.
    std::vector<double> liveValues()
    {
        std::vector<double> result;
        for (int32_t i = 0; i < values.getNumParameters(); ++i)
            result.push_back (values.getParameterValue (i));
        return result;
    }
};
} // namespace

TEST_F (PresetFixture, CurrentPresetCarriesIdentityValuesAndState)
{
    values.setParameterValue (kGain, 6.0, nullptr);
    KXGenericPreset preset;
    // With false the snapshot registers stay out of the extra state; the second capture below
    // passes true and gets them.
    values.getCurrentPreset (preset, false);

    EXPECT_EQ (preset.mIdentity[0], 0u);
    EXPECT_EQ (preset.getIdentity1(), kFamilyCode);
    EXPECT_EQ (preset.getIdentity2(), kPluginCode);
    EXPECT_EQ (preset.getIdentity3(), 0x2A2A2A2Au);
    // Bypass, AB Blend and Oversampling count among the eight, although loads and comparisons
    // treat some of them specially.
    EXPECT_EQ (preset.mValues.size(), 8u);
    EXPECT_EQ (preset.getValue (kGainId), 6.0);
    EXPECT_TRUE (preset.hasValue (kBypassId));
    EXPECT_TRUE (preset.hasValue (kBlendId));
    EXPECT_TRUE (preset.hasValue (kOversamplingId));
    EXPECT_TRUE (preset.getExtraState().contains ("instance_group_data"));
    EXPECT_TRUE (preset.getExtraState().contains ("variation_data"));
    EXPECT_FALSE (preset.getExtraState().contains ("mSnapshots"));

    KXGenericPreset withSnapshots;
    values.getCurrentPreset (withSnapshots, true);
    EXPECT_TRUE (withSnapshots.getExtraState().contains ("mSnapshots"));

    KXGenericPreset defaults;
    values.getDefaultPreset (defaults);
    EXPECT_EQ (defaults.getValue (kFreqId), 1000.0);
    EXPECT_TRUE (defaults.getExtraState().is_null());
}

TEST_F (PresetFixture, CompatibilityAndVersionChecks)
{
    struct Case
    {
        uint32_t version, family, plugin;
        bool compatible;
    };
    // Each row after the first departs from the fitting identity in one word, so a wrong verdict
    // points at the check of that word.
    const Case cases[] = {
        { 0, kFamilyCode, kPluginCode, true },
        { 1, kFamilyCode, kPluginCode, false },          // newer than the values
        { 0xFFFFFFFFu, kFamilyCode, kPluginCode, true }, // -1 as a signed version
        { 0, KXFourCC ("othr"), kPluginCode, false },
        { 0, kFamilyCode, KXFourCC ("othr"), false },
    };

    for (const auto& c : cases)
    {
        KXGenericPreset preset = compatiblePreset();
        preset.mIdentity[0] = c.version;
        preset.setIdentity1 (c.family);
        preset.setIdentity2 (c.plugin);
        preset.setIdentity3 (0); // word 3 plays no part
        EXPECT_EQ (values.isPresetCompatible (preset), c.compatible) << c.version;
    }

    EXPECT_TRUE (values.isPluginFamilyCode (kFamilyCode));
    EXPECT_FALSE (values.isPluginCode (kFamilyCode));
}

TEST_F (PresetFixture, PairsGiveEveryParameterInIdOrderThenDefaults)
{
    KXGenericPreset preset = compatiblePreset();
    preset.setValue (kGainId, 6.0);
    preset.setValue (kBypassId, 1.0);
    preset.setValue (KXFourCC ("zzzz"), 9.0); // unknown: no pair

    KX::KXIndexValueList pairs;
    values.presetToIndexValueList (preset, pairs, nullptr);

    // Gain and Bypass come from the preset. The other six are absent from it and get their
    // defaults, such as 1000 for Freq and 2 for Curve, so the list covers the whole set.
    const KX::KXIndexValueList expected = {
        { kGain, 6.0 },  { kBypass, 1.0 }, { kFreq, 1000.0 }, { kMix, 1.0 },
        { kCurve, 2.0 }, { kMode, 0.0 },   { kBlend, 0.0 },   { kOversampling, 0.0 },
    };
    EXPECT_EQ (pairs, expected);

    // Version 5 is newer than the values' version 0. The list is emptied first, so that finding it
    // empty afterwards proves the call added nothing.
    preset.mIdentity[0] = 5;
    pairs.clear();
    values.presetToIndexValueList (preset, pairs, nullptr);
    EXPECT_TRUE (pairs.empty());
}

TEST_F (PresetFixture, LoadAppliesValuesDefaultsStateAndIdButNeverTheBlend)
{
    // Moves Freq off its default, so that its return to 1000 shows that a parameter missing from
    // the preset is reset, not kept.
    values.setParameterValue (kFreq, 500.0, nullptr);
    KXGenericPreset preset = compatiblePreset();
    preset.setValue (kGainId, 6.0);
    preset.setValue (kBlendId, 0.9);
    preset.setUniqueId (KXGenericPreset::kUniqueIdMark | 7);
    // The "j_" prefix marks a JSON property: "j_thing" here is read back below as "thing".
    preset.setExtraState ({ { "j_thing", 3 }, { "instance_group_data", { { "grp", 4 }, { "comment", "c" } } } });

    EXPECT_TRUE (values.loadPreset (preset, 0, nullptr));
    EXPECT_EQ (values.getParameterValue (kGain), 6.0);
    EXPECT_EQ (values.getParameterValue (kFreq), 1000.0);
    EXPECT_EQ (values.getParameterValue (kBlend), 0.0);
    EXPECT_EQ (values.getCurrentPresetUniqueId(), KXGenericPreset::kUniqueIdMark | 7);
    EXPECT_EQ (values.getInstanceGroup(), 0u); // not asked for
    json j;
    EXPECT_TRUE (values.getJsonProperty ("thing", j));
    // The whole load is one undo step, however many parameters it touches, and any accumulation it
    // opens is closed again when it returns.
    EXPECT_EQ (values.getUndoCount(), 1);
    EXPECT_EQ (values.accumulateDepth(), 0);

    // The second argument set to 1 also takes over the instance group, which the first load left
    // at 0. Repeating the same values still records a step.
    EXPECT_TRUE (values.loadPreset (preset, 1, nullptr));
    EXPECT_EQ (values.getInstanceGroup(), 4u);
    EXPECT_EQ (values.getUndoCount(), 2);

    std::string name;
    values.getUndoName (name);
    EXPECT_EQ (name, "Set Preset");
}

TEST_F (PresetFixture, RestoredBlendValueIsOnlyAValue)
{
    // A and B differ in Gain; the state is blended at 0.25, and a gesture then moves Gain off
    // the blend and leaves the blended state before the save, so a blend applied on restore
    // would show in Gain.
    values.setParameterValue (kGain, -10.0, nullptr);
    // A captures Gain -10, then B captures and becomes active. The next Gain edit therefore goes
    // into B and leaves A at -10.
    values.selectSnapshot (0, 1, nullptr);
    values.selectSnapshot (1, 1, nullptr);
    values.setParameterValue (kGain, 10.0, nullptr);
    // The blend runs from A to B: -10 + 0.25 * 20 gives -5.
    values.setParameterValue (kBlend, 0.25, nullptr);
    ASSERT_NEAR (values.getParameterValue (kGain), -5.0, 1e-9);
    values.beginParameterGesture (kGain);
    values.setParameterValue (kGain, 3.0, nullptr);
    values.endParameterGesture (kGain);
    ASSERT_EQ (values.getActiveSnapshot(), -1);

    KXGenericPreset saved;
    values.getCurrentPreset (saved, true);

    // Blends again before loading: -10 + 0.8 * 20 gives 6, so Gain and the blend value both differ
    // from the saved 0.25 and 3.
    values.setParameterValue (kBlend, 0.8, nullptr);
    ASSERT_NEAR (values.getParameterValue (kGain), 6.0, 1e-9);

    ASSERT_TRUE (values.loadPreset (saved, 0, nullptr));
    EXPECT_EQ (values.getParameterValue (kBlend), 0.8); // a load leaves the blend alone
    // Taken after the load, so any difference found below comes from the restore call alone.
    const auto registerA = values.snapshot (0);
    const auto registerB = values.snapshot (1);
    const float position = values.getSnapshotBlend (0);
    const int32_t active = values.getActiveSnapshot();
    const int32_t steps = values.getUndoCount();

    QRAParameterChangeList changes;
    values.restoreBlendParameterValue (saved, &changes);
    EXPECT_EQ (values.getParameterValue (kBlend), 0.25);
    EXPECT_EQ (values.getParameterValue (kGain), 3.0);
    // The blend value is the single change reported. Had the restore also blended, Gain would have
    // gone from 3 to -5 and been listed too.
    ASSERT_EQ (changes.size(), 1);
    EXPECT_EQ (changes.getIndices()[0], uint32_t (kBlend));
    EXPECT_EQ (changes.getValues()[0], 0.25);
    EXPECT_EQ (values.snapshot (0), registerA);
    EXPECT_EQ (values.snapshot (1), registerB);
    EXPECT_EQ (values.getSnapshotBlend (0), position);
    EXPECT_EQ (values.getActiveSnapshot(), active);
    EXPECT_EQ (values.getUndoCount(), steps);

    // The same value again changes nothing and reports nothing.
    QRAParameterChangeList again;
    values.restoreBlendParameterValue (saved, &again);
    EXPECT_EQ (again.size(), 0);
}

TEST_F (PresetFixture, RestoredBlendValueFromOddPresets)
{
    struct Case
    {
        const char* what;
        bool withValue;
        double value;
        uint32_t version;
        double expected;
    };
    // Finite values are clamped to 0..1, so 1.5 becomes 1 and -0.5 becomes 0. A value that is not
    // finite, a missing value or a version that does not fit leaves the current 0.4 in place.
    const Case cases[] = {
        { "in range", true, 0.6, 0, 0.6 },
        { "above the range", true, 1.5, 0, 1.0 },
        { "below the range", true, -0.5, 0, 0.0 },
        { "not a number", true, kNaN, 0, 0.4 },
        { "infinite", true, kInf, 0, 0.4 },
        { "absent", false, 0.0, 0, 0.4 },
        { "incompatible", true, 0.6, 1, 0.4 },
    };

    for (const auto& c : cases)
    {
        // The rows share one object, so the starting value is set again each time. 0.4 matches no
        // result that comes from a preset.
        values.setParameterValue (kBlend, 0.4, nullptr);
        KXGenericPreset preset = compatiblePreset();
        preset.mIdentity[0] = c.version;
        if (c.withValue)
            preset.setValue (kBlendId, c.value);

        values.restoreBlendParameterValue (preset, nullptr);
        EXPECT_EQ (values.getParameterValue (kBlend), c.expected) << c.what;
    }
}

TEST_F (PresetFixture, IncompatiblePresetChangesNothing)
{
    KXGenericPreset preset = compatiblePreset();
    // One version too new is enough for refusal, even though the Gain value and the id are valid
    // in themselves.
    preset.mIdentity[0] = 1;
    preset.setValue (kGainId, 6.0);
    preset.setUniqueId (99);

    EXPECT_FALSE (values.loadPreset (preset, 1, nullptr));
    EXPECT_EQ (values.getParameterValue (kGain), 0.0);
    EXPECT_EQ (values.getUndoCount(), 0);
    EXPECT_EQ (values.getCurrentPresetUniqueId(), 0u);
}

TEST_F (PresetFixture, CorruptExtraStateIsRefusedWhole)
{
    // Each state uses a known key with content of the wrong type, such as text for the registers
    // or a number for a comment.
    const std::vector<json> corrupt = {
        { { "mSnapshots", "text" } },
        { { "mActiveSnapshot", "one" } },
        { { "variation_data", { { "mVariations", { 1 } } } } },
        { { "instance_group_data", { { "comment", 1 } } } },
    };

    values.setParameterValue (kFreq, 500.0, nullptr);
    // The gesture supplies the one undo step expected below; the Freq edit outside a gesture and
    // the property add none.
    values.beginParameterGesture (kGain);
    values.setParameterValue (kGain, 3.0, nullptr);
    values.endParameterGesture (kGain);
    values.setJsonProperty ("keep", 1);

    for (const auto& state : corrupt)
    {
        KXGenericPreset preset = compatiblePreset();
        preset.setValue (kGainId, 12.0);
        preset.setUniqueId (5);
        preset.setExtraState (state);

        // Gain is 3 here and the preset asks for 12, so values applied before the extra state was
        // rejected would show up.
        const auto before = liveValues();
        EXPECT_FALSE (values.loadPreset (preset, 1, nullptr)) << state.dump();
        EXPECT_EQ (liveValues(), before);
        EXPECT_EQ (values.accumulateDepth(), 0);
        EXPECT_EQ (values.getUndoCount(), 1);
        // A load that applied first and then undid itself could leave a redo step behind, which
        // this would reveal.
        EXPECT_FALSE (values.canRedo());
        EXPECT_EQ (values.getCurrentPresetUniqueId(), 0u);
        json j;
        EXPECT_TRUE (values.getJsonProperty ("keep", j));
    }
}

TEST_F (PresetFixture, ComparisonsIgnoreBypassAndBlend)
{
    KXGenericPreset a;
    values.getCurrentPreset (a, false);
    EXPECT_TRUE (values.presetMatchesCurrentState (a));

    KXGenericPreset b = a;
    b.setValue (kBypassId, 1.0);
    b.setValue (kBlendId, 0.7);
    EXPECT_TRUE (values.presetsEqual (a, b));

    // Gain does count: 1 against the default 0 makes the presets differ, from each other and from
    // the live state.
    b.setValue (kGainId, 1.0);
    EXPECT_FALSE (values.presetsEqual (a, b));
    EXPECT_FALSE (values.presetMatchesCurrentState (b));

    // Bypass is ignored on the live side as well, so switching it on does not make the state look
    // edited.
    values.setBypassed (true, nullptr);
    EXPECT_TRUE (values.presetMatchesCurrentState (a));
}
