/*
 * Exercises a plug-in UI between its widgets, the plug-in instance, the parameter controller and
 * the host, by comparing logged calls and delivered values. Changes enter through the environment:
 * on the message thread they reach the UI at once, while from other threads they queue in the
 * parameter handler until a flush delivers them as a batch. The editor is made and deleted on the
 * message thread in each test. The threaded tests hold it by raw pointer so that it lives across
 * several visits to that thread, and delete it only after the producer threads are joined.
 */
#include "core/presets/KXGenericPreset.h"
#include "shell/view/KXPlugInUIParameterHandler.h"
#include "support/GuiTestHelpers.h"
#include "tests/shell/view/PlugInUITestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <utility>
#include <vector>

using namespace KXTest;

namespace
{
/** An instance, its environment and a UI made for it, with a recording controller. */
struct UIEditor
{
    // Member order matters: plugIn keeps a reference to controller.log, and ui is given the
    // addresses of plugIn and environment. Destruction runs in reverse, so drive goes first and,
    // as a juce::Component, takes itself out of ui.
    RecordingController controller;
    EditorPlugIn plugIn { controller.log };
    QRAPlugInEnvironment environment;
    std::unique_ptr<TestPlugInUI> ui = std::make_unique<TestPlugInUI> (&plugIn, &environment);
    SlotWidget drive;

    UIEditor()
    {
        // The widget has to be a child before setParameterController runs, because TestPlugInUI
        // hands the controller only to the children it has at that moment.
        ui->addAndMakeVisible (drive);
        drive.bindParameter (0, (int) kDrive);
        ui->setParameterController (&controller);
        // Drops whatever the setup logged, so that a test compares only the calls it makes itself.
        controller.log.clear();
    }
};
} // namespace

TEST (PlugInUI, AKnobDragReachesTheHostOnTheRightParameter)
{
    onMessageThread ([] {
        UIEditor e;
        e.drive.beginParameterGesture (0);
        e.drive.setParameterValueAt (0, 0.5, true);
        e.drive.endParameterGesture (0);

        // Both sides hear the gesture, the controller first: kDrive is index 2 of EditorPlugIn,
        // hence "touch driv" and then "plugin begin 2". The value itself goes to the controller
        // alone, so there is no "plugin set" line.
        const std::vector<std::string> expected { "touch driv", "plugin begin 2",
                                                  "depth+", "value driv 0.50 widget", "depth-",
                                                  "release driv", "plugin end 2" };
        EXPECT_EQ (e.controller.log, expected);
    });
}

TEST (PlugInUI, SetParameterFromUITellsTheControllerAndTheInstance)
{
    onMessageThread ([] {
        UIEditor e;
        e.ui->performParameterChange (2, 0.25);
        // One call makes a whole gesture: touch and begin, the value to controller and instance,
        // then release and end.
        const std::vector<std::string> expected { "touch driv", "plugin begin 2", "value driv 0.25",
                                                  "plugin set 2 0.25 ui", "release driv", "plugin end 2" };
        EXPECT_EQ (e.controller.log, expected);

        e.controller.log.clear();
        e.ui->restoreParameterValue (2, 0.25);
        // Restoring a value is logged exactly like performing a change, so the same expected list
        // serves again.
        EXPECT_EQ (e.controller.log, expected);

        e.controller.log.clear();
        e.ui->setParameterFromUIById (kDrive, 0.75);
        // Setting by ID sends the value alone, without touch or release around it. The ID is
        // turned into index 2 for the instance.
        EXPECT_EQ (e.controller.log, (std::vector<std::string> { "value driv 0.75", "plugin set 2 0.75 ui" }));
        EXPECT_FALSE (e.ui->isSettingFromUI());
    });
}

TEST (PlugInUI, ChangesOnTheMessageThreadArriveAtOnce)
{
    onMessageThread ([] {
        UIEditor e;
        RecordingHost host;
        e.ui->setUIHost (&host);
        e.environment.parameterChanged (&e.plugIn, 3, 0.5, false);
        // Nothing pending shows that the change was handed over directly and did not wait in the
        // queue for a flush.
        EXPECT_EQ (e.ui->getParameterHandler()->getNumPending(), 0u);
        EXPECT_EQ (host.log, (std::vector<std::string> { "changed 3 0.50" }));
        EXPECT_EQ (e.ui->hooked, (std::vector<std::pair<int, double>> { { 3, 0.5 } }));

        const uint32_t indices[] = { 1, 2 };
        const double values[] = { 0.1, 0.2 };
        e.environment.parametersChanged (&e.plugIn, 2, indices, values, false);
        // One parametersChanged call arrives as one batch that holds both pairs, not as two
        // batches of one.
        EXPECT_EQ (e.ui->takeBatches(), (std::vector<std::vector<std::pair<int, double>>> { { { 1, 0.1 }, { 2, 0.2 } } }));
        // host is declared after e and is therefore destroyed first. Clearing the link keeps the
        // UI from holding a dead host while it is torn down.
        e.ui->setUIHost (nullptr);
    });
}

TEST (PlugInUIThreads, ChangesFromThreeThreadsCoalesceIntoOneBatch)
{
    UIEditor* e = nullptr;
    onMessageThread ([&] { e = new UIEditor(); });
    {
        // While the message thread is held, three threads report in turn: parameter 3 twice,
        // then parameter 1.
        MessageThreadBlocker hold;
        const std::pair<uint32_t, double> changes[] = { { 3, 0.2 }, { 3, 0.7 }, { 1, 0.4 } };
        // Joining each thread before the next starts fixes the order of the reports, so 0.7 is
        // certain to come after 0.2. The init captures are there because C++17 lambdas cannot
        // capture structured bindings directly.
        for (const auto& [index, value] : changes)
            std::thread ([&, index = index, value = value] { e->environment.parameterChanged (&e->plugIn, index, value, false); }).join();
        // Three reports leave two entries, since 0.7 replaces 0.2 for parameter 3. The count has
        // to be read while hold is alive, as the message thread may drain the queue afterwards.
        EXPECT_EQ (e->ui->getParameterHandler()->getNumPending(), 2u);
    }
    ASSERT_TRUE (waitOnMessageThread ([&] { return e->ui->getParameterHandler()->getNumPending() == 0; }));
    flushMessageThread();

    const auto batches = e->ui->takeBatches();
    ASSERT_EQ (batches.size(), 1u);
    // Pairs come in ascending parameter index, not in order of arrival: parameter 1 was reported
    // last and stands first.
    EXPECT_EQ (batches[0], (std::vector<std::pair<int, double>> { { 1, 0.4 }, { 3, 0.7 } }));
    EXPECT_EQ (e->ui->batchesOffMessageThread, 0);
    onMessageThread ([&] { delete e; });
}

TEST (PlugInUIThreads, ConcurrentProducersEndWithTheirLastValues)
{
    UIEditor* e = nullptr;
    onMessageThread ([&] { e = new UIEditor(); });
    constexpr int kSteps = 2000;
    std::vector<std::thread> producers;
    // Each thread reports only the parameter with its own number, so the values of one parameter
    // rise from 1 to kSteps in a known order, however the threads interleave.
    for (uint32_t t = 0; t < 3; ++t)
        producers.emplace_back ([e, t] {
            for (int i = 1; i <= kSteps; ++i)
            {
                // Odd steps use the batch call and even steps the single call, so both entry
                // points feed the same parameter in turn. The last step, 2000, is even and goes
                // through parameterChanged.
                if (i % 2 == 0)
                {
                    e->environment.parameterChanged (&e->plugIn, t, i, false);
                }
                else
                {
                    const uint32_t index = t;
                    const double value = i;
                    e->environment.parametersChanged (&e->plugIn, 1, &index, &value, false);
                }
            }
        });
    for (auto& p : producers)
        p.join();
    ASSERT_TRUE (waitOnMessageThread ([&] { return e->ui->getParameterHandler()->getNumPending() == 0; }));
    flushMessageThread();

    std::map<int, double> last;
    for (const auto& batch : e->ui->takeBatches())
    {
        for (size_t i = 1; i < batch.size(); ++i)
            EXPECT_LT (batch[i - 1].first, batch[i].first); // one value per parameter, ascending
        for (const auto& [index, value] : batch)
        {
            // The map starts a new parameter at 0, which the smallest reported value, 1, already
            // exceeds. The strict comparison also fails if a value is delivered twice.
            EXPECT_GT (value, last[index]); // later batches carry later values
            last[index] = value;
        }
    }
    // Values in between may be merged away, but the final 2000 of each parameter has to arrive.
    EXPECT_EQ (last, (std::map<int, double> { { 0, kSteps }, { 1, kSteps }, { 2, kSteps } }));
    EXPECT_EQ (e->ui->batchesOffMessageThread, 0);
    onMessageThread ([&] { delete e; });
}

TEST (PlugInUIThreads, TheUIEndsOnTheLastValueReportedWhicheverThreadReportedIt)
{
    // The core reports in the order it stores. A change reported on the message thread (a host's
    // UI thread that drives JUCE) reaches the UI at once; one reported from another thread (the
    // ticker's) waits for the timer. Each step runs to its end before the next, and the message
    // thread is held throughout, so the timer delivers nothing before the last step.
    struct Step
    {
        bool onMessageThread;
        std::vector<std::pair<uint32_t, double>> changes; // one parameterChanged, or one batch
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        std::map<int, double> shown; // the last value the UI was given, per parameter
    };
    // In the first case 0.3 is queued and 0.9 then shown at once. If the queued 0.3 stayed, the
    // flush would deliver it late and the UI would end on 0.3. The last case checks the other
    // side: only parameter 2 is overtaken, so parameter 1 must still get its 0.4 from the flush.
    const std::vector<Case> cases {
        { "the message thread's change after one queued", { { false, { { 2, 0.3 } } }, { true, { { 2, 0.9 } } } }, { { 2, 0.9 } } },
        { "the message thread's batch after one queued", { { false, { { 2, 0.3 } } }, { true, { { 1, 0.5 }, { 2, 0.9 } } } },
          { { 1, 0.5 }, { 2, 0.9 } } },
        { "a change queued after the message thread's", { { true, { { 2, 0.9 } } }, { false, { { 2, 0.3 } } } }, { { 2, 0.3 } } },
        { "another parameter queued stays queued", { { false, { { 1, 0.4 }, { 2, 0.3 } } }, { true, { { 2, 0.9 } } } },
          { { 1, 0.4 }, { 2, 0.9 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        onMessageThread ([&] {
            UIEditor e;
            RecordingHost host; // a UI without its host takes no batch
            e.ui->setUIHost (&host);
            const auto report = [&e] (const std::vector<std::pair<uint32_t, double>>& changes) {
                // A lone change takes the single call and several take the batch call, so the
                // cases cover both entry points.
                if (changes.size() == 1)
                {
                    e.environment.parameterChanged (&e.plugIn, changes[0].first, changes[0].second, false);
                    return;
                }
                std::vector<uint32_t> indices;
                std::vector<double> values;
                for (const auto& [index, value] : changes)
                {
                    indices.push_back (index);
                    values.push_back (value);
                }
                e.environment.parametersChanged (&e.plugIn, (int32_t) indices.size(), indices.data(), values.data(), false);
            };
            for (const auto& step : c.steps)
            {
                // This code already runs on the message thread, so a direct call takes the
                // immediate path. The other path needs a real thread, and joining it keeps the
                // steps in order.
                if (step.onMessageThread)
                    report (step.changes);
                else
                    std::thread ([&] { report (step.changes); }).join();
            }
            e.ui->getParameterHandler()->flushPendingChanges(); // the timer's work

            // Replays the hook calls in order, so a later value overwrites an earlier one and the
            // map ends with what the UI shows last.
            std::map<int, double> shown;
            for (const auto& [index, value] : e.ui->hooked)
                shown[index] = value;
            EXPECT_EQ (shown, c.shown);
            e.ui->setUIHost (nullptr);
        });
    }
}

TEST (PlugInUIThreads, TheUIMayReportBackWhileABatchIsDelivered)
{
    // The batch is delivered after the handler's lock is released: a producer that reports
    // while the UI handles the batch does not wait for it.
    UIEditor* e = nullptr;
    onMessageThread ([&] { e = new UIEditor(); });
    std::atomic<bool> reported { false };
    bool once = true;
    e->ui->onBatch = [&] {
        // Only the first batch sends a report. The report causes a second batch, and without this
        // check each batch would cause another.
        if (! std::exchange (once, false))
            return;
        // The message thread waits in join until the report returns. If the handler still held its
        // lock during delivery, the two would wait for each other and the test would hang.
        std::thread ([&] {
            e->environment.parameterChanged (&e->plugIn, 0, 0.9, false);
            reported = true;
        }).join();
    };
    std::thread ([&] { e->environment.parameterChanged (&e->plugIn, 1, 0.5, false); }).join();
    // Both conditions are needed: the queue can be empty before the nested report has been made.
    ASSERT_TRUE (waitOnMessageThread ([&] { return reported.load() && e->ui->getParameterHandler()->getNumPending() == 0; }));
    flushMessageThread();
    const auto batches = e->ui->takeBatches();
    // The nested report cannot join the batch already being delivered, so it forms a second one.
    EXPECT_EQ (batches, (std::vector<std::vector<std::pair<int, double>>> { { { 1, 0.5 } }, { { 0, 0.9 } } }));
    onMessageThread ([&] { delete e; });
}

TEST (PlugInUI, HostChangesMoveWidgetsWithoutSendingThemBack)
{
    onMessageThread ([] {
        UIEditor e;
        // A panel sets its bound widgets from the plug-in's value with notify off.
        e.ui->onHook = [&] (int index, double value) {
            // The hook gets an index but the widget was bound by ID, so the index is converted
            // first: 2 gives kDrive.
            if (e.ui->getParameterID (index) == (uint32_t) e.drive.getParameterIndex (0))
                e.drive.setParameterValue (value, 0, false);
        };
        int moved = 0;
        e.drive.valueListeners.push_back ([&] (KXWidget*) { ++moved; });
        e.environment.parameterChanged (&e.plugIn, 2, 0.6, false);
        EXPECT_DOUBLE_EQ (e.drive.shown, 0.6);
        EXPECT_TRUE (e.controller.log.empty());
        // With notify off, neither the controller nor the widget's value listeners hear of the
        // move, so a host's change is not echoed back to it.
        EXPECT_EQ (moved, 0);
    });
}

TEST (PlugInUI, ForwardingAndNeutralAnswers)
{
    onMessageThread ([] {
        UIEditor e;
        EXPECT_EQ (e.ui->getParameterValueTexts (1), (std::vector<std::string> { "0", "1" }));
        // Parameter 3 runs from 0.5 to 5, yet its texts start at 0 and go up in whole steps, which
        // makes six.
        EXPECT_EQ (e.ui->getParameterValueTexts (3), (std::vector<std::string> { "0", "1", "2", "3", "4", "5" }));
        EXPECT_EQ (e.ui->getParameterID (2), kDrive);
        EXPECT_EQ (e.ui->getParameterIndex (kDrive), 2);
        EXPECT_FALSE (e.ui->hasSideChainInput());
        // Two inputs of role 0 gave false above; a third with role 22 turns the answer to true.
        e.plugIn.roles = { 0, 0, 22 };
        EXPECT_TRUE (e.ui->hasSideChainInput());
        EXPECT_EQ (e.ui->getDisplayModeTooltip(), "UI Display Mode: Click to cycle through display modes/pane visibility");
        EXPECT_TRUE (e.ui->hasHelp());
        EXPECT_FALSE (e.ui->hasDisplayModes());
        EXPECT_FALSE (e.ui->hasMagnificationChoices());

        // Setting 100 on a fresh UI calls no hook, while 150 calls it once.
        e.ui->setMagnification (100);
        EXPECT_EQ (e.ui->magnificationHooks, 0);
        e.ui->setMagnification (150);
        EXPECT_EQ (e.ui->magnificationHooks, 1);
        EXPECT_EQ (e.ui->getMagnification(), 150);

        // The instance goes away: every forwarding operation answers with nothing.
        e.ui->detachFromPlugIn();
        EXPECT_EQ (e.ui->getPlugIn(), nullptr);
        EXPECT_EQ (e.ui->getParameterID (2), 0xFFFFFFFFu);
        EXPECT_EQ (e.ui->getParameterIndex (kDrive), -1);
        EXPECT_TRUE (e.ui->getParameterValueTexts (3).empty());
        EXPECT_FALSE (e.ui->hasSideChainInput());
        e.controller.log.clear();
        e.ui->performParameterChange (2, 0.5);
        // The four FF bytes are the ID 0xFFFFFFFF written as characters. The controller still
        // hears the gesture, but no "plugin" line appears because the instance is detached.
        EXPECT_EQ (e.controller.log, (std::vector<std::string> { "touch \xFF\xFF\xFF\xFF", "value \xFF\xFF\xFF\xFF 0.50", "release \xFF\xFF\xFF\xFF" }));
    });
}

TEST (PlugInUI, HostLinks)
{
    onMessageThread ([] {
        UIEditor e;
        RecordingHost host;
        e.ui->setUIHost (&host);
        e.ui->setHelpEnabled (true);
        EXPECT_TRUE (e.ui->requestBounds ({ 0, 0, 300, 200 }));
        e.ui->loadPreset (KXGenericPreset(), 1);
        EXPECT_EQ (e.ui->statesApplied, 1);
        // Loading a preset reaches the host as index -1 with value 0, which names no single
        // parameter.
        EXPECT_EQ (host.log, (std::vector<std::string> { "help on", "bounds 300x200", "changed -1 0.00" }));
        EXPECT_EQ (e.controller.log, (std::vector<std::string> { "plugin preset 1" }));

        // A shown UI only leaves its host on release.
        host.log.clear();
        // With a host set, release must not delete the UI: e.ui still owns it and uses it below.
        e.ui->release();
        EXPECT_EQ (host.log, (std::vector<std::string> { "clear" }));
        EXPECT_EQ (e.ui->getUIHost(), nullptr);
        EXPECT_FALSE (e.ui->requestBounds ({}));

        // Destroying the UI tells the instance that made it.
        auto* raw = e.ui.get();
        e.ui.reset();
        EXPECT_EQ (e.plugIn.closed, raw);
    });
}

TEST (PlugInUI, ReleaseWithoutHostDeletes)
{
    onMessageThread ([] {
        RecordingController controller;
        EditorPlugIn plugIn (controller.log);
        QRAPlugInEnvironment environment;
        // Made with plain new because release deletes a UI that has no host; an owning pointer
        // would delete it a second time. Afterwards only the address is compared.
        auto* ui = new TestPlugInUI (&plugIn, &environment);
        ui->release();
        EXPECT_EQ (plugIn.closed, ui);
    });
}

TEST (PlugInUI, AttachingToAHostDropsCachedWidgetLooks)
{
    onMessageThread ([] {
        UIEditor e;
        e.ui->setSize (100, 100);
        e.drive.setBounds (0, 0, 10, 10);
        auto image = juce::Image (juce::Image::ARGB, 1, 1, true);
        juce::Graphics g (image);
        e.drive.paintCached (g, 1.0f);
        // Without a valid cache at this point the check after setUIHost would prove nothing.
        ASSERT_TRUE (e.drive.isCacheValid());
        RecordingHost host;
        e.ui->setUIHost (&host);
        EXPECT_FALSE (e.drive.isCacheValid());
        e.ui->setUIHost (nullptr);
    });
}

TEST (PlugInUI, PaintsItsColourOrItsScaledBackground)
{
    onMessageThread ([] {
        UIEditor e;
        e.ui->setSize (40, 20);
        e.ui->setOwnColour (juce::Colours::green);
        auto image = juce::Image (juce::Image::ARGB, 40, 20, true);
        {
            juce::Graphics g (image);
            e.ui->paint (g);
        }
        EXPECT_EQ (image.getPixelAt (5, 5), juce::Colours::green);

        // Half the UI's size each way, so pixel (35, 15) lies outside the unscaled image and turns
        // red only if it is stretched to 40x20.
        auto background = juce::Image (juce::Image::RGB, 20, 10, true);
        background.clear (background.getBounds(), juce::Colours::red);
        e.ui->setBackgroundImage (background, "bg");
        {
            juce::Graphics g (image);
            e.ui->paint (g);
        }
        EXPECT_EQ (image.getPixelAt (35, 15), juce::Colours::red); // scaled to the full size
        // The scaled image is kept in JUCE's image cache under the name joined with the target
        // size.
        EXPECT_TRUE (juce::ImageCache::getFromHashCode (juce::String ("bg40x20").hashCode64()).isValid());
    });
}

TEST (PlugInUI, EnclosingPlugInUI)
{
    onMessageThread ([] {
        UIEditor e;
        EXPECT_EQ (findEnclosingPlugInUI (&e.drive), e.ui.get());
        juce::Component top, child;
        top.addChildComponent (child);
        // With no plug-in UI among the parents, the search answers the topmost component.
        EXPECT_EQ (findEnclosingPlugInUI (&child), &top);
    });
}

// A state loaded on a host thread, or the watchdog's reset on the ticker, passes the sample rate
// on while the editor reads it on the message thread.
TEST (PlugInUIThreads, TheSampleRateMayChangeOnAnyThreadWhileTheEditorReadsIt)
{
    UIEditor* e = nullptr;
    onMessageThread ([&] { e = new UIEditor(); });
    std::thread host ([e] {
        for (int i = 0; i < 500; ++i)
            e->ui->setSampleRate (i % 2 == 0 ? 48000.0 : 96000.0);
        // Differs from both values of the loop, so the read after join has just one right answer.
        e->ui->setSampleRate (88200.0);
    });
    double seen = 0.0;
    for (int i = 0; i < 50; ++i)
        onMessageThread ([&] { seen = e->ui->getSampleRate(); });
    host.join();
    // 44100 is allowed because a read may come before the thread's first write.
    EXPECT_TRUE (seen == 44100.0 || seen == 48000.0 || seen == 96000.0 || seen == 88200.0);
    onMessageThread ([&] { seen = e->ui->getSampleRate(); });
    EXPECT_EQ (seen, 88200.0);
    onMessageThread ([&] { delete e; });
}
