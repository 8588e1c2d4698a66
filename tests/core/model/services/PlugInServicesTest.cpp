/*
 * Checks the undo history of a plug-in instance and the sharing of parameter state between
 * instances of one numbered group. The tests change parameters, presets or group numbers on
 * instances of one recording type, then compare values, log lines and the (kind, instance) pairs
 * that takeKinds hands over. Undo takes one of two paths: with an editor open the request goes to
 * the editor, without one the instance applies the value itself. Logs are emptied just before the
 * step under test, so that only the entries of that step are compared.
 */
#include "tests/core/model/instance/InstanceTestProduct.h"

#include "core/presets/KXGenericPreset.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KXTest;

namespace
{
// googletest builds a new fixture for each test, so no history or group membership carries over.
// The member order matters: type is built on log, and plugIn on type and environment. Destruction
// runs in reverse, so the instance goes while its type, environment and log still exist.
class PlugInServices : public ::testing::Test
{
protected:
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log };
    TestPlugIn plugIn { type, nullptr, &environment };

    // These need a finished plugIn, so they stand below it. The group tests use the same indexes
    // on other instances, which works because those share the type.
    const int32_t gain = plugIn.findParameterIndex (kGainId);
    const int32_t freq = plugIn.findParameterIndex (kFreqId);

    /** A change of `index` as the editor makes it: one gesture, one undo command. */
    static void edit (TestPlugIn& target, int32_t index, double value)
    {
        target.beginParameterGesture (index);
        target.setParameterValue (index, value, false);
        target.endParameterGesture (index);
    }
};
} // namespace

//==============================================================================
// Undo
TEST_F (PlugInServices, UndoMenuTextsFollowTheHistory)
{
    EXPECT_EQ (plugIn.getUndoMenuText(), "Nothing to Undo");
    EXPECT_EQ (plugIn.getRedoMenuText(), "Nothing to Redo");

    edit (plugIn, gain, 6.0);
    EXPECT_EQ (plugIn.getUndoMenuText(), "Undo Set Gain");
    EXPECT_EQ (plugIn.getRedoMenuText(), "Nothing to Redo");
    EXPECT_EQ (plugIn.getUndoCount(), 1);

    // The single command moves from the undo side to the redo side, so the two texts swap roles.
    plugIn.undo();
    EXPECT_EQ (plugIn.getUndoMenuText(), "Nothing to Undo");
    EXPECT_EQ (plugIn.getRedoMenuText(), "Redo Set Gain");
    EXPECT_EQ (plugIn.getRedoCount(), 1);

    // One redo step is pending here, so the check of canRedo shows that clearing empties the redo
    // side as well.
    plugIn.clearUndoHistory();
    EXPECT_FALSE (plugIn.canRedo());
    EXPECT_FALSE (plugIn.canUndo());
}

// No editor is created here. The history is gain 0 to 6, then freq 1000 to 500. Undo runs newest
// first: freq returns to 1000 while gain keeps 6, then gain returns to 0. Redo replays oldest
// first, so gain comes back before freq.
TEST_F (PlugInServices, UndoWithoutEditorAppliesTheValueItself)
{
    edit (plugIn, gain, 6.0);
    edit (plugIn, freq, 500.0);

    plugIn.undo();
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (freq), 1000.0);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 6.0);
    plugIn.undo();
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 0.0);

    plugIn.redo();
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 6.0);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (freq), 1000.0);
    plugIn.redo();
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (freq), 500.0);
    EXPECT_FALSE (plugIn.canRedo());
}

TEST_F (PlugInServices, UndoWithEditorGoesThroughTheEditor)
{
    RecordingUI ui (log);
    // createPlugInUI hands back the object set here, so it has to be set before that call.
    type.mUI = &ui;
    ASSERT_EQ (plugIn.createPlugInUI (0), &ui);
    edit (plugIn, gain, 6.0);
    log.take();

    plugIn.undo();
    // The editor applies it as a gesture and the host brings it back; the instance does not.
    EXPECT_EQ (log.take(), (std::vector<std::string> { "ui: restore 1=0.000000" }));
    // Still 6, because the recording editor only logs the request for 0 and no host carries it
    // out.
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 6.0);

    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, false);
    preset.setValue (kGainId, -3.0);
    plugIn.loadPreset (preset, 0, nullptr);
    log.take();
    // A loaded preset is undone as a whole: the editor receives one preset and a location, not a
    // restore line for each value.
    plugIn.undo();
    EXPECT_EQ (log.take(), (std::vector<std::string> { "ui: preset 1", "ui: location" }));
    // ui is a local and is destroyed before the fixture's plugIn, so the instance is told of the
    // closing while ui still exists.
    plugIn.plugInUIClosed (&ui);
}

// The preset starts as a copy of the current state (gain 6, freq 1000) and then gets two new
// values. Loading it is one undo step, so a single undo brings both values back and a single redo
// sets -3 and 250 again.
TEST_F (PlugInServices, PresetUndoWithoutEditorLoadsThePresetItself)
{
    edit (plugIn, gain, 6.0);
    KXGenericPreset preset;
    plugIn.getCurrentPreset (preset, false);
    preset.setValue (kGainId, -3.0);
    preset.setValue (kFreqId, 250.0);
    plugIn.loadPreset (preset, 0, nullptr);
    ASSERT_DOUBLE_EQ (plugIn.getParameterValue (gain), -3.0);
    ASSERT_TRUE (plugIn.canUndo());

    plugIn.undo();
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 6.0);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (freq), 1000.0);

    plugIn.redo();
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), -3.0);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (freq), 250.0);
}

// A state the host restores (a session, a host preset) is the host's business, with its own
// undo: it leaves nothing to undo or redo, already when its change reaches the editor. A preset
// the user loads stays one step.
TEST_F (PlugInServices, AStateTheHostRestoresLeavesNothingToUndo)
{
    // Notes at every parameter change whether an undo or redo is on offer at that moment. Checks
    // made after the restore could not tell whether the history was cleared before or after the
    // editor heard of the change.
    struct UndoSeenAtDispatch : QRAParameterHandler
    {
        using QRAParameterHandler::QRAParameterHandler;
        void parametersChanged (int32_t, const uint32_t*, const double*, bool) override
        {
            seen.push_back (mPlugIn->canUndo() || mPlugIn->canRedo());
        }
        std::vector<bool> seen;
    } handler { &plugIn };

    KXGenericPreset state;
    plugIn.getCurrentPreset (state, false);
    state.setValue (kGainId, -3.0);

    // Two edits and one undo leave a step on each side, so the checks after the restore cover both
    // the undo and the redo history.
    edit (plugIn, gain, 6.0);
    edit (plugIn, freq, 500.0);
    plugIn.undo();
    ASSERT_TRUE (plugIn.canUndo() && plugIn.canRedo());

    // Registered only around the restore, so the first entry in seen belongs to it and not to the
    // edits above.
    environment.addParameterHandler (&handler);
    ASSERT_TRUE (plugIn.restoreHostState (state, 0));
    environment.removeParameterHandler (&handler);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), -3.0);
    EXPECT_FALSE (plugIn.canUndo());
    EXPECT_FALSE (plugIn.canRedo());
    // front() on an empty vector is undefined, so this has to stop the test if no change was
    // dispatched.
    ASSERT_FALSE (handler.seen.empty());
    EXPECT_FALSE (handler.seen.front()) << "the editor would show an undo that is gone";

    // Gain stands at -3 after the restore. A different value makes the load a real change.
    state.setValue (kGainId, 2.0);
    ASSERT_TRUE (plugIn.loadPreset (state, 0, nullptr));
    EXPECT_TRUE (plugIn.canUndo()) << "a preset the user loads stays undoable";
}

TEST (PlugInServicesWithoutValues, UndoAndMenuTextsAnswerNothing)
{
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log, false };
    TestPlugIn plugIn { type, nullptr, &environment };

    // Called before any query, to show that both do nothing when there is no step to take.
    plugIn.undo();
    plugIn.redo();
    EXPECT_FALSE (plugIn.canUndo());
    EXPECT_FALSE (plugIn.canRedo());
    EXPECT_EQ (plugIn.getUndoCount(), 0);
    EXPECT_EQ (plugIn.getRedoCount(), 0);
    EXPECT_EQ (plugIn.getUndoMenuText(), "Nothing to Undo");
    EXPECT_EQ (plugIn.getRedoMenuText(), "Nothing to Redo");
}

//==============================================================================
// Instance group
TEST_F (PlugInServices, JoiningAGroupTakesOverTheLastMembersState)
{
    TestPlugIn first (type, nullptr, &environment);
    TestPlugIn second (type, nullptr, &environment);
    TestPlugIn outsider (type, nullptr, &environment);

    // Two members with different states (kept apart while they are set up).
    first.setInstanceGroup (3);
    second.setInstanceGroup (3);
    // While this flag is set, a member's changes are not passed on to the group. Without it the 7
    // set on second would also overwrite the 5 in first, and the order of the take-over could not
    // be seen.
    first.setSyncingFromGroup (true);
    second.setSyncingFromGroup (true);
    first.setParameterValue (gain, 5.0, false);
    second.setParameterValue (gain, 7.0, false);
    second.setParameterValue (freq, 300.0, false);
    first.setSyncingFromGroup (false);
    second.setSyncingFromGroup (false);
    outsider.setParameterValue (gain, -9.0, false);
    type.takeKinds();

    plugIn.setInstanceGroup (3);

    // In list order, so the later member's state stands.
    EXPECT_EQ (plugIn.getInstanceGroup(), 3u);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 7.0);
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (freq), 300.0);

    // The take-over did not travel back into the group.
    EXPECT_DOUBLE_EQ (first.getParameterValue (gain), 5.0);
    EXPECT_DOUBLE_EQ (outsider.getParameterValue (gain), -9.0);
    const auto kinds = type.takeKinds();
    ASSERT_FALSE (kinds.empty());
    // Only the last entry is compared: the report of the group change, kind 6, comes after
    // whatever the take-over itself reported.
    EXPECT_EQ (kinds.back(), std::make_pair (6, static_cast<IQRAPlugIn*> (&plugIn)));

    // Once joined, the instance's own changes reach the group again.
    plugIn.setParameterValue (gain, 2.0, false);
    // Both members now follow, first from 5 and second from 7, while the outsider keeps its -9.
    EXPECT_DOUBLE_EQ (first.getParameterValue (gain), 2.0);
    EXPECT_DOUBLE_EQ (second.getParameterValue (gain), 2.0);
    EXPECT_DOUBLE_EQ (outsider.getParameterValue (gain), -9.0);
}

TEST_F (PlugInServices, GroupChangesWithoutMembersOrToTheSameGroup)
{
    plugIn.setParameterValue (gain, 4.0, false);
    type.takeKinds();

    // An instance starts in group 0, so this is no change and reports nothing.
    plugIn.setInstanceGroup (0);
    EXPECT_TRUE (type.takeKinds().empty());

    plugIn.setInstanceGroup (8); // nobody else in it: the state stays
    EXPECT_DOUBLE_EQ (plugIn.getParameterValue (gain), 4.0);
    EXPECT_EQ (type.takeKinds(), (std::vector<std::pair<int32_t, IQRAPlugIn*>> { { 6, &plugIn } }));

    // Joining the group it is already in is no change either, so there is no second report.
    plugIn.setInstanceGroup (8);
    EXPECT_TRUE (type.takeKinds().empty());

    plugIn.setInstanceGroup (0);
    EXPECT_EQ (plugIn.getInstanceGroup(), 0u);
    EXPECT_EQ (type.takeKinds(), (std::vector<std::pair<int32_t, IQRAPlugIn*>> { { 6, &plugIn } }));

    plugIn.setInstanceGroupComment ("Drums");
    // Setting an equal comment again is silent: two calls leave one entry, of kind 5.
    plugIn.setInstanceGroupComment ("Drums");
    EXPECT_EQ (plugIn.getInstanceGroupComment(), "Drums");
    EXPECT_EQ (type.takeKinds(), (std::vector<std::pair<int32_t, IQRAPlugIn*>> { { 5, &plugIn } }));
}
