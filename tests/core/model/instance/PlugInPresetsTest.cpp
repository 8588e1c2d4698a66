/*
 * Covers how whole states go in and out of an instance: presets, snapshot records, and the 64-bit
 * reference that remembers which preset is loaded. Tests capture a state, change the live values,
 * apply the state again and check both the values and the reference. Inputs that must be refused
 * are checked for leaving no trace in the values or in what the type hears. A second fixture
 * repeats the snapshot work on a type without a parameter set, where the instance keeps raw values
 * itself.
 */
#include "tests/core/model/instance/InstanceTestProduct.h"

#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/presets/KXGenericPreset.h"
#include "tests/core/model/SnapshotRecordPtr.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <memory>

using namespace KXTest;

namespace
{
using Record = KXTest::SnapshotRecordPtr;

class PlugInPresets : public ::testing::Test
{
protected:
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log };
    TestPlugIn plugIn { type, nullptr, &environment };

    // Takes the instance's current preset so that identity and format fit, then changes the gain
    // and the id. An id of 0 means the preset has none.
    KXGenericPreset presetWithGain (double gain, uint64_t uniqueId)
    {
        KXGenericPreset preset;
        plugIn.getCurrentPreset (preset, false);
        preset.setValue (kGainId, gain);
        preset.setUniqueId (uniqueId);
        return preset;
    }
};
} // namespace

TEST_F (PlugInPresets, PresetReferenceWithAndWithoutGenericPresetSnapshots)
{
    struct Row
    {
        bool generic;
        uint64_t set;
        uint64_t expected;
    };

    // With generic preset snapshots on, the ids ending in 1 and 0 under the top bit read back as
    // 0, while 0x8000000012345678 is kept. With them off, the first id survives as well.
    const Row rows[] = {
        { true, 0x8000000000000001ull, 0 },
        { true, 0x8000000000000000ull, 0 },
        { true, 0x8000000012345678ull, 0x8000000012345678ull },
        { true, 0, 0 },
        { false, 0x8000000000000001ull, 0x8000000000000001ull },
        { false, 0x8000000012345678ull, 0x8000000012345678ull },
    };

    for (const auto& row : rows)
    {
        type.mSet.setGenericPresetSnapshots (row.generic);
        plugIn.setCurrentPresetReference (row.set);
        EXPECT_EQ (plugIn.getCurrentPresetReference(), row.expected) << std::hex << row.set << (row.generic ? " generic" : "");
    }
    type.mSet.setGenericPresetSnapshots (false);
}

TEST_F (PlugInPresets, LoadPresetKeepsItsUniqueIdAsTheReference)
{
    EXPECT_TRUE (plugIn.loadPreset (presetWithGain (4.0, 0x8000000000000077ull), 0, nullptr));
    EXPECT_EQ (plugIn.getParameterValue (kGain), 4.0);

    KXPresetLocation location;
    plugIn.getCurrentPresetRef (location);
    EXPECT_EQ (location, KXPresetLocation::fromUniqueId (0x8000000000000077ull));

    KXGenericPreset current;
    plugIn.getCurrentPreset (current, true);
    // The reference travels back out with the exported preset, so loading that preset again would
    // restore the same id.
    EXPECT_EQ (current.getUniqueId(), 0x8000000000000077ull);

    // Id 0 replaces the earlier reference; keeping 0x77 would name a preset whose values are no
    // longer loaded.
    plugIn.loadPreset (presetWithGain (5.0, 0), 0, nullptr);
    plugIn.getCurrentPresetRef (location);
    EXPECT_EQ (location.mValid, 0u) << "a preset without id leaves the reference invalid";
}

TEST_F (PlugInPresets, RefusedPresetChangesNothing)
{
    // Gives the refusals a known state: gain 4 and reference 0x77. The bad presets carry gain 9
    // and 0x99, so anything applied before the refusal would show.
    plugIn.loadPreset (presetWithGain (4.0, 0x8000000000000077ull), 0, nullptr);
    type.takeKinds();
    log.take();

    // Another product's preset, a format newer than this instance reads, a state that does not
    // validate: each is refused, and the caller hears so.
    KXGenericPreset foreign = presetWithGain (9.0, 0x8000000000000099ull);
    foreign.setIdentity2 (KXFourCC ("Xplg"));
    KXGenericPreset newer = presetWithGain (9.0, 0x8000000000000099ull);
    newer.mIdentity[0] = 0x7FFF;
    KXGenericPreset badState = presetWithGain (9.0, 0x8000000000000099ull);
    badState.setExtraState ({ { "mParameterNicknames", { "x" } } });

    // Each preset is valid except for one altered part, so that part alone explains the refusal.
    // The type must hear nothing, since nothing changed.
    for (const auto* preset : { &foreign, &newer, &badState })
    {
        EXPECT_FALSE (plugIn.loadPreset (*preset, 0, nullptr));
        EXPECT_EQ (plugIn.getParameterValue (kGain), 4.0);
        EXPECT_EQ (plugIn.getCurrentPresetReference(), 0x8000000000000077ull);
        EXPECT_TRUE (type.takeKinds().empty());
    }
}

TEST_F (PlugInPresets, SnapshotRoundTripCarriesTheReference)
{
    plugIn.setParameterValue (kFreq, 300.0, false);
    plugIn.setCurrentPresetReference (0x8000000000000055ull);
    // Made with true, and the reference can then be read from the record itself without the
    // instance.
    const Record saved (plugIn.createSnapshot (true));
    ASSERT_NE (saved, nullptr);
    EXPECT_EQ (QRAPlugInSnapshot::getPresetUniqueId (saved.get()), 0x8000000000000055ull);
    EXPECT_TRUE (plugIn.canRestoreSnapshot (saved.get()));

    // Both the value and the reference are moved away, so the restore has to bring back each of
    // them.
    plugIn.setParameterValue (kFreq, 50.0, false);
    plugIn.setCurrentPresetReference (0);
    EXPECT_FALSE (plugIn.snapshotMatchesCurrentValues (saved.get()));

    EXPECT_TRUE (plugIn.restoreSnapshot (saved.get(), 0));
    EXPECT_EQ (plugIn.getParameterValue (kFreq), 300.0);
    EXPECT_EQ (plugIn.getCurrentPresetReference(), 0x8000000000000055ull);
    EXPECT_TRUE (plugIn.snapshotMatchesCurrentValues (saved.get()));

    // This record is made with false and the saved one with true, yet the two still count as
    // equivalent.
    const Record now (plugIn.createSnapshot (false));
    EXPECT_TRUE (plugIn.snapshotsAreEquivalent (saved.get(), now.get()));

    const Record defaults (plugIn.createDefaultSnapshot());
    // The frequency is 300 at this point; the default record holds 1000 because it does not follow
    // the live values.
    EXPECT_EQ (defaults->getValues()[kFreq], 1000.0);
}

TEST_F (PlugInPresets, GenericPresetHandedInAsSnapshotLoadsAsPreset)
{
    type.mSet.setGenericPresetSnapshots (true);
    KXGenericPreset preset = presetWithGain (8.0, 0x8000000000000033ull);

    // The cast hides the real type, so the instance has to find out by itself that the object is a
    // preset and take the loading path, which also sets the reference.
    plugIn.restoreSnapshot (reinterpret_cast<QRAPlugInSnapshot*> (&preset), 0);
    EXPECT_EQ (plugIn.getParameterValue (kGain), 8.0);
    EXPECT_EQ (plugIn.getCurrentPresetReference(), 0x8000000000000033ull);

    // A real record still restores as a record.
    plugIn.setParameterValue (kGain, 1.0, false);
    // The option is still on, so the same call must tell a record from a preset and bring back the
    // gain of 1.
    const Record record (plugIn.createSnapshot (false));
    plugIn.setParameterValue (kGain, 2.0, false);
    plugIn.restoreSnapshot (record.get(), 0);
    EXPECT_EQ (plugIn.getParameterValue (kGain), 1.0);
    type.mSet.setGenericPresetSnapshots (false);
}

TEST_F (PlugInPresets, GenericPresetHandedInAsSnapshotIsRefusedWithoutGenericPresetSnapshots)
{
    // Read as a snapshot record, a preset object's header would be checked past its end.
    type.mSet.setGenericPresetSnapshots (false);
    plugIn.setParameterValue (kGain, 3.0, false);
    KXGenericPreset preset = presetWithGain (8.0, 0x8000000000000044ull);
    // The refusal must come before any value is copied: gain stays at 3 and the preset's id does
    // not become the reference.
    EXPECT_FALSE (plugIn.restoreSnapshot (reinterpret_cast<QRAPlugInSnapshot*> (&preset), 0));
    EXPECT_EQ (plugIn.getParameterValue (kGain), 3.0);
    EXPECT_NE (plugIn.getCurrentPresetReference(), 0x8000000000000044ull);
}

TEST_F (PlugInPresets, RefusedSnapshotAnswersFalseAndAnnouncesNothing)
{
    plugIn.setParameterValue (kGain, 3.0, false);
    type.takeKinds();

    // Nicknames that are no parameter ids used to throw the JSON library's type error out of
    // the restore, or convert out of range.
    for (const nlohmann::json& nicknames : { nlohmann::json { "x" }, nlohmann::json { 1e20 } })
    {
        SCOPED_TRACE (nicknames.dump());
        const nlohmann::json state = { { "mParameterNicknames", nicknames } };
        // Sized for this instance and given the right codes below, so the nicknames are the only
        // thing left to refuse.
        const Record record (QRAPlugInSnapshot::create (uint32_t (plugIn.getNumParameters()), &state));
        record->mFamilyCode = kFamilyCode;
        record->mPluginCode = kPluginCode;
        record->getValues()[kGain] = 7.0;

        // Starts as true so that the check below also fails if the call throws before assigning a
        // result.
        bool restored = true;
        EXPECT_NO_THROW (restored = plugIn.restoreSnapshot (record.get(), 0));
        EXPECT_FALSE (restored);
        EXPECT_EQ (plugIn.getParameterValue (kGain), 3.0);
        EXPECT_TRUE (type.takeKinds().empty());
    }

    // Null is answered with false instead of being read.
    EXPECT_FALSE (plugIn.restoreSnapshot (nullptr, 0));
}

//==============================================================================
namespace
{
/** An instance whose type has no parameter set: raw values from the built-in description. */
class PlugInWithoutValues : public ::testing::Test
{
protected:
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log, false };
    TestPlugIn plugIn { type, nullptr, &environment };
};
} // namespace

TEST_F (PlugInWithoutValues, SnapshotHoldsTheRawValuesAndTheTypesCodes)
{
    ASSERT_EQ (plugIn.getParameterValues(), nullptr);
    ASSERT_EQ (plugIn.getNumParameters(), static_cast<int32_t> (kNumProductRows));
    plugIn.setParameterValue (kGain, 3.0, false);
    EXPECT_EQ (plugIn.getParameterValue (kGain), 3.0);

    const Record record (plugIn.createSnapshot (false));
    ASSERT_NE (record, nullptr);
    // The record takes 280 bytes plus 8 for each value, so two values would make 296.
    EXPECT_EQ (record->getTotalSize(), 280u + 8u * kNumProductRows);
    EXPECT_EQ (record->mFamilyCode, kFamilyCode);
    EXPECT_EQ (record->mPluginCode, kPluginCode);
    EXPECT_EQ (record->getValues()[kGain], 3.0);
    EXPECT_TRUE (plugIn.canRestoreSnapshot (record.get()));
    EXPECT_TRUE (plugIn.snapshotMatchesCurrentValues (record.get()));

    // Moves the gain away from the recorded 3 and drains the kinds, so the checks below see the
    // work of the restore alone.
    plugIn.setParameterValue (kGain, -4.0, false);
    type.takeKinds();
    plugIn.restoreSnapshot (record.get(), 0);
    EXPECT_EQ (plugIn.getParameterValue (kGain), 3.0);
    EXPECT_FALSE (type.takeKinds().empty());
}

TEST_F (PlugInWithoutValues, DefaultSnapshotIsTheStateAtTheFirstCall)
{
    // Changed before the first call on purpose: that call freezes the state it finds, so gain 3
    // becomes the default and the later 9 is ignored.
    plugIn.setParameterValue (kGain, 3.0, false);
    const Record first (plugIn.createDefaultSnapshot());
    plugIn.setParameterValue (kGain, 9.0, false);
    const Record second (plugIn.createDefaultSnapshot());

    EXPECT_EQ (first->getValues()[kGain], 3.0);
    EXPECT_EQ (second->getValues()[kGain], 3.0);

    // This call builds from the parameters' own defaults instead, so gain is 0 here although the
    // frozen default says 3.
    const Record defaults (plugIn.createDefaultSnapshotRecord());
    EXPECT_EQ (defaults->getValues()[kGain], 0.0);
    EXPECT_EQ (defaults->getValues()[kFreq], 1000.0);
}

TEST_F (PlugInWithoutValues, ComparisonsRefuseRecordsOfOtherLengthsAndIgnoreTheBypass)
{
    const Record a (plugIn.createSnapshot (false));
    const Record b (plugIn.createSnapshot (false));
    // Only two values long. Comparing it value by value with a full record would read past its
    // end, so the length has to be checked first.
    const Record shorter (QRAPlugInSnapshot::create (2));

    EXPECT_TRUE (plugIn.snapshotsAreEquivalent (a.get(), b.get()));
    EXPECT_FALSE (plugIn.snapshotsAreEquivalent (a.get(), shorter.get()));
    EXPECT_FALSE (plugIn.snapshotMatchesCurrentValues (shorter.get()));

    // The bypass is left out of the comparison, so records that differ in it alone are equal. It
    // stays set for the next check, where the mix value makes the difference.
    b->getValues()[kBypass] = 1.0;
    EXPECT_TRUE (plugIn.snapshotsAreEquivalent (a.get(), b.get()));
    b->getValues()[kMix] = 0.5;
    EXPECT_FALSE (plugIn.snapshotsAreEquivalent (a.get(), b.get()));
}

TEST_F (PlugInWithoutValues, BypassUsesTheRawTable)
{
    // The bypass index is found without a parameter set, and switching it on and off has to work
    // on the raw values.
    EXPECT_EQ (plugIn.getBypassParameterIndex(), static_cast<int32_t> (kBypass));
    plugIn.setBypass (true);
    EXPECT_TRUE (plugIn.isBypassed());
    plugIn.setBypass (false);
    EXPECT_FALSE (plugIn.isBypassed());
}
