/*
 * Follows a parameter change from its caller to everyone who has to hear of it: the instance's
 * values, the handlers in the environment, the type, a host-side controller and the other members
 * of an instance group. Tests add named instances, each with its own recording handler, and
 * compare the shared log and the type's list of change kinds with what is expected. Both are
 * emptied by reading, so tests drain them before the step they measure. The last test drives two
 * grouped instances from two threads to show that forwarding between them cannot lock up.
 */
#include "tests/core/model/instance/InstanceTestProduct.h"

#include "tests/core/model/LogCapture.h"

#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/presets/KXGenericPreset.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

using namespace KXTest;

namespace
{
// Holds any number of instances, each paired with a handler that keeps a raw pointer to it.
// `handlers` is declared after `plugIns`, so handlers are destroyed first.
class PlugInParameters : public ::testing::Test
{
protected:
    EventLog log;
    QRAPlugInEnvironment environment;
    TestPlugInType type { log };
    std::vector<std::unique_ptr<TestPlugIn>> plugIns;
    std::vector<std::unique_ptr<RecordingHandler>> handlers;

    // Runs before any member is destroyed, so the environment never holds a freed handler while
    // the instances are torn down.
    ~PlugInParameters() override
    {
        for (auto& handler : handlers)
            environment.removeParameterHandler (handler.get());
    }

    /** A new instance with a handler named `name`. */
    TestPlugIn& add (const std::string& name)
    {
        // Instances live on the heap, so references returned earlier stay valid when the vector
        // grows.
        plugIns.push_back (std::make_unique<TestPlugIn> (type, nullptr, &environment));
        handlers.push_back (std::make_unique<RecordingHandler> (plugIns.back().get(), log, name));
        environment.addParameterHandler (handlers.back().get());
        return *plugIns.back();
    }

    /** The entries of the log that start with `prefix`. */
    std::vector<std::string> takeStartingWith (const std::string& prefix)
    {
        // Empties the whole log: entries with another prefix are lost, not left for a later call.
        // An empty prefix matches every entry, which gives the complete log in order.
        std::vector<std::string> matching;
        for (auto& event : log.take())
            if (event.rfind (prefix, 0) == 0)
                matching.push_back (event);
        return matching;
    }
};

// Builds the text a handler records, for example "b: changed 1=6.000000" for gain 6 without the
// flag.
std::string changed (const std::string& handler, uint32_t index, double value, bool flag)
{
    return handler + ": changed" + (flag ? " (flag)" : "") + " " + std::to_string (index) + "=" + std::to_string (value);
}

TEST_F (PlugInParameters, ChangeKindFollowsBypassAndMajorChanges)
{
    struct Row
    {
        std::vector<uint32_t> indices;
        bool major;
        int32_t expectedKind;
    };

    // Kind 3 is a plain change; kind 4 needs the bypass in the list or a major change. The last
    // row puts the bypass second, so looking at the first index alone would fail it.
    const Row rows[] = {
        { { kGain }, false, 3 },
        { { kBypass }, false, 4 },
        { { kGain }, true, 4 },
        { { kGain, kBypass }, false, 4 },
    };

    auto& plugIn = add ("a");
    for (const auto& row : rows)
    {
        plugIn.mMajor = row.major;
        QRAParameterChangeList changes;
        for (const uint32_t index : row.indices)
            changes.add (index, 1.0);

        type.takeKinds();
        plugIn.dispatchParameterChanges (changes, false);
        const auto kinds = type.takeKinds();
        ASSERT_EQ (kinds.size(), 1u);
        EXPECT_EQ (kinds[0].first, row.expectedKind) << "first index " << row.indices[0] << ", major " << row.major;
        EXPECT_EQ (kinds[0].second, &plugIn);
    }

    // The handler log has not been drained since the instance was made, so the count of 4 covers
    // one call for each row and none for the empty list.
    plugIn.dispatchParameterChanges (QRAParameterChangeList(), true);
    EXPECT_TRUE (type.takeKinds().empty()) << "an empty list tells nobody";
    EXPECT_TRUE (takeStartingWith ("a: changed").size() == 4u);
}

TEST_F (PlugInParameters, EachCallerPassesItsFlagToTheHandlers)
{
    struct Row
    {
        const char* caller;
        std::function<void (TestPlugIn&)> prepare;
        std::function<void (TestPlugIn&)> act;
        bool flag;
    };

    // Registers A (Gain -10) and B (Gain 10), B left active.
    auto captureAB = [] (TestPlugIn& p)
    {
        p.setParameterValue (kGain, -10.0, false);
        p.selectSnapshot (0, 1);
        p.selectSnapshot (1, 1);
        // Set while B is selected, so A keeps -10 and B gets 10. With different gains, a switch,
        // blend or copy between them has something to report.
        p.setParameterValue (kGain, 10.0, false);
    };

    auto presetWithGain = [] (TestPlugIn& p, double gain)
    {
        // Starts from the instance's own preset so that its identity matches and it is accepted;
        // only the gain differs.
        KXGenericPreset preset;
        p.getCurrentPreset (preset, false);
        preset.setValue (kGainId, gain);
        return preset;
    };

    // Single values, value arrays, snapshot switches and blends pass false. Bypass, preset loads,
    // record restores, and storing or copying into a snapshot pass true.
    const Row rows[] = {
        { "setParameterValue", {}, [] (TestPlugIn& p) { p.setParameterValue (kGain, 3.0, false); }, false },
        { "setParameterValues", {}, [] (TestPlugIn& p)
          {
              const uint32_t index = kGain;
              const double value = 4.0;
              p.setParameterValues (1, &index, &value);
          },
          false },
        { "setBypass", {}, [] (TestPlugIn& p) { p.setBypass (true); }, true },
        { "loadPreset", {}, [&] (TestPlugIn& p) { p.loadPreset (presetWithGain (p, 5.0), 0, nullptr); }, true },
        { "restoreSnapshot", {}, [] (TestPlugIn& p)
          {
              // The record has its own release function, so the smart pointer must call that
              // instead of `delete`.
              std::unique_ptr<QRAPlugInSnapshot, void (*) (QRAPlugInSnapshot*)> record (p.createSnapshot (false), QRAPlugInSnapshot::destroy);
              record->getValues()[kGain] = 6.0;
              p.restoreSnapshot (record.get(), 0);
          },
          true },
        { "selectSnapshot", captureAB, [] (TestPlugIn& p) { p.selectSnapshot (0, 1); }, false },
        { "setSnapshotBlend", captureAB, [] (TestPlugIn& p) { p.setSnapshotBlend (0.25f, 0.25f); }, false },
        { "storePresetInSnapshot", captureAB, [&] (TestPlugIn& p) { p.storePresetInSnapshot (1, presetWithGain (p, 7.0)); }, true },
        { "copySnapshot", captureAB, [] (TestPlugIn& p) { p.copySnapshot (0, 1); }, true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.caller);
        auto& plugIn = add (row.caller);
        if (row.prepare)
            row.prepare (plugIn);
        log.take();

        row.act (plugIn);

        // The colon in the prefix matters: without it "setParameterValue" would also match entries
        // of the "setParameterValues" instance.
        const auto heard = takeStartingWith (std::string (row.caller) + ": changed");
        // One action makes one call to the handler, even where a whole preset or snapshot is
        // applied.
        ASSERT_EQ (heard.size(), 1u);
        const bool flagged = heard[0].find ("(flag)") != std::string::npos;
        EXPECT_EQ (flagged, row.flag) << heard[0];
    }
}

TEST_F (PlugInParameters, ChangesReachTheOtherMembersOfTheGroupOnce)
{
    // `a` stays in group 0, `b` and `c` share group 3, and `d` sits alone in group 5.
    auto& a = add ("a");
    auto& b = add ("b");
    auto& c = add ("c");
    auto& d = add ("d");
    b.setInstanceGroup (3);
    c.setInstanceGroup (3);
    d.setInstanceGroup (5);
    type.takeKinds();
    log.take();

    b.setParameterValue (kGain, 6.0, false);

    EXPECT_EQ (c.getParameterValue (kGain), 6.0);
    EXPECT_EQ (a.getParameterValue (kGain), 0.0);
    EXPECT_EQ (d.getParameterValue (kGain), 0.0);
    // The complete log: the instance that was set comes first without the flag, then its group
    // partner with it. `a` and `d` have no entries at all.
    EXPECT_EQ (takeStartingWith (""), (std::vector<std::string> { changed ("b", kGain, 6.0, false), changed ("c", kGain, 6.0, true) }));

    const auto kinds = type.takeKinds();
    ASSERT_EQ (kinds.size(), 1u) << "the member that applied the change reports nothing";
    EXPECT_EQ (kinds[0], std::make_pair (3, static_cast<IQRAPlugIn*> (&b)));

    a.setParameterValue (kFreq, 200.0, false);
    EXPECT_EQ (b.getParameterValue (kFreq), 1000.0) << "group 0 is no group";
    EXPECT_EQ (c.getParameterValue (kFreq), 1000.0);
    EXPECT_EQ (d.getParameterValue (kFreq), 1000.0);
}

TEST_F (PlugInParameters, SyncingFromTheGroupReachesOnlyTheHandlers)
{
    auto& b = add ("b");
    auto& c = add ("c");
    b.setInstanceGroup (3);
    c.setInstanceGroup (3);
    type.takeKinds();
    log.take();

    // While this is on, the value is stored and the instance's own handlers hear of it, but
    // neither the type nor the group does. Without that stop, a change received from the group
    // could be sent back into it.
    b.setSyncingFromGroup (true);
    b.setParameterValue (kGain, 6.0, false);

    EXPECT_EQ (takeStartingWith (""), (std::vector<std::string> { changed ("b", kGain, 6.0, false) }));
    EXPECT_EQ (c.getParameterValue (kGain), 0.0);
    EXPECT_TRUE (type.takeKinds().empty());
}

TEST_F (PlugInParameters, ValuesFromTheEditorGoToTheHostAdapterFirst)
{
    auto& plugIn = add ("a");
    RecordingController controller (log);
    plugIn.setParameterController (&controller);
    log.take();

    plugIn.setParameterValue (kGain, 6.0, true);
    plugIn.setBypass (true);

    // The value reaches the controller between a begin and an end. The instance does not store it,
    // so gain still reads 0 and the bypass is off afterwards.
    EXPECT_EQ (log.take(), (std::vector<std::string> { "controller: begin", "controller: gain=6.000000", "controller: end",
                                                       "controller: begin", "controller: mbyp=1.000000", "controller: end" }));
    EXPECT_EQ (plugIn.getParameterValue (kGain), 0.0);
    EXPECT_FALSE (plugIn.isBypassed());

    // With false as the last argument the value is stored directly. Sending it to the controller
    // again would make it circle between host and instance.
    plugIn.setParameterValue (kGain, 6.0, false);
    EXPECT_EQ (plugIn.getParameterValue (kGain), 6.0) << "the value the host brings back";

    // The controller is local to the test while the instance lives in the fixture, so it has to be
    // detached here.
    plugIn.setParameterController (nullptr);
    plugIn.setParameterValue (kGain, 2.0, true);
    EXPECT_EQ (plugIn.getParameterValue (kGain), 2.0) << "without a controller the editor's value is stored";
}

TEST_F (PlugInParameters, GenericEditorColumnsComeFromTheValuesExtraInformation)
{
    auto& plugIn = add ("a");
    EXPECT_EQ (plugIn.getGenericUIColumns(), 0) << "null: the editor's default";
    plugIn.values().mColumns = 5;
    EXPECT_EQ (plugIn.getGenericUIColumns(), 5);

    // A type made with false has no parameter set, so there are no values to ask and the answer is
    // 0, the same as for no column count.
    TestPlugInType withoutValues (log, false);
    TestPlugIn bare (withoutValues, nullptr, &environment);
    EXPECT_EQ (bare.getGenericUIColumns(), 0);
}

TEST_F (PlugInParameters, IndicesOutsideTheTableAreLoggedAndGoNowhere)
{
    LogCapture capture;
    auto& plugIn = add ("a");
    log.take();

    // The count is the first index past the table and -1 the last one before it, so both edges are
    // tried.
    const int32_t count = plugIn.getNumParameters();
    plugIn.setParameterValue (count, 1.0, false);
    plugIn.setParameterValue (-1, 1.0, false);
    plugIn.setParameterValueById (KXFourCC ("none"), 1.0, false);

    const std::string text = capture.take();
    EXPECT_NE (text.find ("Error: got unexpected parameter index: " + std::to_string (count) + "\n"), std::string::npos);
    EXPECT_NE (text.find ("Error: got unexpected parameter index: -1\n"), std::string::npos);
    EXPECT_TRUE (takeStartingWith ("a: changed").empty());
    EXPECT_TRUE (type.takeKinds().empty());

    // A known id still gets through, so the silence above comes from the bad indices and not from
    // a deaf instance.
    plugIn.setParameterValueById (kFreqId, 250.0, false);
    EXPECT_EQ (plugIn.getParameterValue (kFreq), 250.0);
}

TEST_F (PlugInParameters, GesturesReachTheHandlersAndOpenOneUndoStep)
{
    auto& plugIn = add ("a");
    // Compared as a difference, so steps that already exist do not matter. Two values inside one
    // gesture add one step.
    const int32_t undo = plugIn.getUndoCount();

    plugIn.beginParameterGesture (kGain);
    plugIn.setParameterValue (kGain, 1.0, false);
    plugIn.setParameterValue (kGain, 2.0, false);
    plugIn.endParameterGesture (kGain);

    EXPECT_EQ (plugIn.getUndoCount(), undo + 1);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ (plugIn.getUndoMenuText().rfind ("Undo ", 0), 0u);
}

//==============================================================================
class PlugInParametersThreads : public PlugInParameters
{
};

TEST_F (PlugInParametersThreads, GroupedInstancesChangingOnTwoThreadsDoNotWaitForEachOther)
{
    auto& b = add ("b");
    auto& c = add ("c");
    b.setInstanceGroup (3);
    c.setInstanceGroup (3);

    KXGenericPreset preset;
    b.getCurrentPreset (preset, false);

    auto setValues = [] (TestPlugIn& p, int32_t index)
    {
        // The values run from 0 to 19 and start over, so neighbouring calls always differ and each
        // one is a real change.
        for (int i = 0; i < 20000; ++i)
            p.setParameterValue (index, static_cast<double> (i % 20), false);
    };

    auto loadPresets = [preset] (TestPlugIn& p, uint32_t id)
    {
        // Each thread edits its own copy, so the two share nothing but the grouped instances.
        KXGenericPreset own = preset;
        for (int i = 0; i < 2000; ++i)
        {
            own.setValue (id, static_cast<double> (i % 20));
            p.loadPreset (own, 0, nullptr);
        }
    };

    // Not a speed limit: only a deadlock takes this long, and then nothing can be joined.
    auto finish = [] (std::future<void>& a, std::future<void>& b)
    {
        const auto limit = std::chrono::seconds (120);
        if (a.wait_for (limit) != std::future_status::ready || b.wait_for (limit) != std::future_status::ready)
        {
            ADD_FAILURE() << "grouped instances deadlocked";
            // A future from `std::async` waits for its thread when destroyed, so returning
            // normally would hang here for good.
            std::_Exit (1);
        }
    };

    {
        // Each instance forwards to the other, so the two threads cross in opposite directions. If
        // either kept its own lock while waiting for its partner's, they would block each other.
        // `std::ref` is needed because `std::async` copies its arguments.
        auto first = std::async (std::launch::async, setValues, std::ref (b), static_cast<int32_t> (kGain));
        auto second = std::async (std::launch::async, setValues, std::ref (c), static_cast<int32_t> (kFreq));
        finish (first, second);
    }
    // Frequency was written on `c` alone, so equal values show that its changes arrived at `b`.
    EXPECT_EQ (b.getParameterValue (kFreq), c.getParameterValue (kFreq));

    {
        auto first = std::async (std::launch::async, loadPresets, std::ref (b), kGainId);
        auto second = std::async (std::launch::async, loadPresets, std::ref (c), kFreqId);
        finish (first, second);
    }
    EXPECT_EQ (b.getParameterValue (kGain), c.getParameterValue (kGain));
}
} // namespace
