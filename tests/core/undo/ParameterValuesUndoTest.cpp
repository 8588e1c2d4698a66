/*
 * Drives a parameter set through the undo handler and checks which actions become undo steps, what
 * the steps are called and what undo and redo restore. Stores count when they fall inside a
 * gesture, while preset loads and blend moves are recorded without one. A group joins whatever
 * happens between its begin and end into one step. The tests share a fixture that is built anew
 * for each of them, so they start with empty undo and redo lists and default values.
 */
#include "tests/core/parameters/ValuesWithUndoHandler.h"

#include <gtest/gtest.h>

#include <string>

using namespace KXTest;

namespace
{
class ValuesUndoFixture : public ::testing::Test
{
protected:
    TestParameterSet set;
    // Holds the address of `set`, so `set` has to be declared first: it is then built earlier and
    // destroyed later.
    ValuesWithUndoHandler values { &set };

    std::string undoName()
    {
        std::string name;
        values.getUndoName (name);
        return name;
    }
};
} // namespace

TEST_F (ValuesUndoFixture, GestureIsOneStepBothWays)
{
    EXPECT_EQ (undoName(), "Unknown");

    values.beginParameterGesture (kGain);
    // Ten stores still give one step: undo goes straight from 10 back to 0, not to 9.
    for (int k = 1; k <= 10; ++k)
        values.setParameterValue (kGain, k, nullptr);
    values.endParameterGesture (kGain);

    EXPECT_EQ (values.getUndoCount(), 1);
    EXPECT_EQ (undoName(), "Set Gain");

    values.undo();
    EXPECT_EQ (values.getParameterValue (kGain), 0.0);
    EXPECT_EQ (values.getRedoCount(), 1);

    values.redo();
    EXPECT_EQ (values.getParameterValue (kGain), 10.0);
    EXPECT_EQ (values.getUndoCount(), 1);
    EXPECT_EQ (values.getRedoCount(), 0);
}

TEST_F (ValuesUndoFixture, StoresWithoutAGestureRecordNothing)
{
    values.setParameterValue (kGain, 4.0, nullptr);
    EXPECT_FALSE (values.canUndo());
}

TEST_F (ValuesUndoFixture, UndoDuringAGestureTakesOnlyItsLastCommand)
{
    values.beginParameterGesture (kGain);
    values.setParameterValue (kGain, 2.0, nullptr);
    values.beginParameterGesture (kFreq);
    values.setParameterValue (kFreq, 50.0, nullptr);

    // The gesture on kFreq was opened last, so undo takes back 50 to the default 1000 and leaves
    // kGain at 2. Ending that gesture afterwards adds no step for it.
    values.undo();
    EXPECT_EQ (values.getParameterValue (kFreq), 1000.0);
    EXPECT_EQ (values.getParameterValue (kGain), 2.0);

    values.endParameterGesture (kFreq);
    values.endParameterGesture (kGain);
    EXPECT_EQ (values.getUndoCount(), 1);
    EXPECT_EQ (undoName(), "Set Gain");
}

TEST_F (ValuesUndoFixture, NewStepClearsRedoButRestoringDoesNot)
{
    KXGenericPreset preset;
    values.getDefaultPreset (preset);
    preset.setValue (kGainId, 5.0);
    values.loadPreset (preset, 0, nullptr);
    values.undo();
    EXPECT_TRUE (values.canRedo());

    // A gesture without a store is still a new step, which is enough to drop the redo list.
    values.beginParameterGesture (kMix);
    values.endParameterGesture (kMix);
    EXPECT_FALSE (values.canRedo());
}

TEST_F (ValuesUndoFixture, PresetLoadUndoAndRedo)
{
    KXGenericPreset preset;
    values.getDefaultPreset (preset);
    preset.setValue (kGainId, 5.0);
    preset.setUniqueId (KXGenericPreset::kUniqueIdMark | 1);

    values.loadPreset (preset, 0, nullptr);
    values.undo();
    EXPECT_EQ (values.getParameterValue (kGain), 0.0);
    EXPECT_EQ (values.getCurrentPresetUniqueId(), 0u);

    std::string name;
    values.getRedoName (name);
    EXPECT_EQ (name, "Set Preset");

    values.redo();
    EXPECT_EQ (values.getParameterValue (kGain), 5.0);
    EXPECT_EQ (values.getCurrentPresetUniqueId(), KXGenericPreset::kUniqueIdMark | 1);
}

TEST_F (ValuesUndoFixture, BlendMoveInsideAGroupIsRecordedOnce)
{
    values.setParameterValue (kGain, -10.0, nullptr);
    values.selectSnapshot (0, 1, nullptr);
    values.selectSnapshot (1, 1, nullptr);
    values.setParameterValue (kGain, 10.0, nullptr);

    values.beginUndoGroup();
    // The blend goes from 0.5 to 0.1 to 0.2. Undo returns to 0.5 and redo to 0.2, so the middle
    // value is not a step.
    values.setSnapshotBlend (0.1f, 0.1f, nullptr);
    values.setSnapshotBlend (0.2f, 0.2f, nullptr);
    values.endUndoGroup();
    EXPECT_EQ (values.getUndoCount(), 1);
    EXPECT_EQ (undoName(), "Set Snapshot Blend Amount");

    values.undo();
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.5f);
    values.redo();
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.2f);
}

TEST_F (ValuesUndoFixture, NestedGroupsFormOneStep)
{
    values.beginUndoGroup();
    values.beginParameterGesture (kGain);
    values.endParameterGesture (kGain);
    values.beginParameterGesture (kFreq);
    values.endParameterGesture (kFreq);
    values.endUndoGroup();
    EXPECT_EQ (values.getUndoCount(), 1);
}
