// Whose word a value the VST3 host sets is, as it comes by both roads (the controller's
// setParamNormalized and the processor's queues) and comes back late: a repeat of what the queues
// brought or an echo of what the plug-in told never undoes a newer value, however often it comes
// back by its road, the host's own automation never goes back to it, and a value of its own wins,
// even one it was told before, once the road it comes by went past that or (the queues) the
// echo's life ended. A controller call alone equal to a told value the controller has not gone
// past is the mirror's, however late it comes, while the value is among the last kKept a
// parameter keeps. The queues bringing the controller's latest word are its timing, and send
// nothing back. What the host's blend moves is also told as the host's edits where its run loop
// drives.
#include "Vst3HostFakes.h"
#include "Vst3AutomationFixture.h"

#include "adapters/common/KXHostParameterMirror.h"
#include "adapters/common/KXHostValueWords.h"
#include "core/model/IQRAPlugIn.h"
#include "support/Eventually.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/SteppedEchoClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kCompId;
using KXTest::Product::kDriveId;
} // namespace

//==============================================================================
TEST (Vst3EffectAutomation, AQueueValueFromBeforeTheHostsLatestControllerCallIsOlder)
{
    // Hosts that set the controller and queue the same value for the processor (the user turning
    // a host's own control) may deliver a block queued before their latest call after it.
    struct Case
    {
        const char* name;
        std::vector<double> controller; // Drive in dB, set through the controller in this order
        int emptyCallsBetween;          // process calls without Drive before the queue's
        double queued;                  // the queue's value in the next call
        double expected;
    };
    const Case cases[] {
        { "the value before the latest controller call", { -6.0, 12.0 }, 0, -6.0, 12.0 },
        { "a value the controller never had: automation", { -6.0, 12.0 }, 0, 3.0, 3.0 },
        { "automation right after a single controller call", { 12.0 }, 0, -6.0, -6.0 },
        { "the controller's value itself", { -6.0, 12.0 }, 0, 12.0, 12.0 },
        { "a call later, the host's word again", { -6.0, 12.0 }, 1, -6.0, -6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AutomatedEffect effect (kRealtime);
        for (const double decibels : c.controller)
            effect->setParamNormalized (effect.id (kDriveId), driveNormalized (decibels));
        for (int i = 0; i < c.emptyCallsBetween; ++i)
            renderWithQueues (effect, { {} });
        renderWithQueues (effect, { { { 0, c.queued } } });

        EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == c.expected && effect->isHostValueTickAsleep(); }))
            << "Drive is " << effect.plain (kDriveId);
    }
}

TEST (Vst3EffectAutomation, AControllerCallRepeatingWhatTheQueuesBroughtChangesNothing)
{
    // Ardour's GUI repeats the automation's values to the controller a block or two late.
    KXTest::SteppedEchoClock clock;
    AutomatedEffect effect (kRealtime);
    std::atomic<int> changes { 0 };
    KX::KXInstanceChangeWatcher watcher (*effect->getPlugIn(), [&] (int32_t, const uint32_t*, const double*) { ++changes; });
    renderWithQueues (effect, { { { 0, 6.0 } }, { { 0, 18.0 } } });
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 18.0 && effect->isHostValueTickAsleep(); }));

    const int before = changes.load();
    for (const double repeated : { 6.0, 18.0 })
    {
        effect->setParamNormalized (effect.id (kDriveId), driveNormalized (repeated));
        EXPECT_EQ (effect.plain (kDriveId), 18.0) << repeated;
    }
    EXPECT_EQ (changes.load(), before);

    // A value of its own is the host's word: once its queues are at rest, the instance takes it
    // at once (while they bring points, it waits for theirs: see
    // AControllerWordWaitsForTheQueuesWhileTheyBringPoints).
    clock.advance (KX::KXHostValueWords::kEchoLifeMs + 1);
    effect->setParamNormalized (effect.id (kDriveId), driveNormalized (-3.0));
    EXPECT_EQ (effect.plain (kDriveId), -3.0);
    // And once the controller moved it, the queues' older values are no longer repeated ones.
    effect->setParamNormalized (effect.id (kDriveId), driveNormalized (18.0));
    EXPECT_EQ (effect.plain (kDriveId), 18.0);
}

TEST (Vst3EffectAutomationThreads, AValueTheHostSetsAgainAfterAnotherStaysThoughItWasRecent)
{
    // A host that sets each value through the controller and queues it for the processor too,
    // from whichever thread moved it: 6 dB, then -3 dB from its UI thread while a block reads a
    // queue that goes from 6 to -3 itself, then 6 dB again. The controller's 6 repeats a value
    // the queues brought just before; the queue's 6 that follows is the host's word all the same.
    AutomatedEffect effect (kRealtime);
    const ParamID drive = effect.id (kDriveId);
    effect->setParamNormalized (drive, driveNormalized (6.0));

    auto changes = owned (new FakeChanges());
    int32 index = 0;
    auto* queue = static_cast<FakeQueue*> (changes->addParameterData (drive, index));
    queue->addPoint (0, driveNormalized (6.0), index);
    queue->addPoint (64, driveNormalized (-3.0), index);
    queue->onFirstRead (1, [&] { std::thread ([&] { effect->setParamNormalized (drive, driveNormalized (-3.0)); }).join(); });
    SineBlock block (kAutomationBlock, 0);
    block.audio.data.inputParameterChanges = changes;
    effect->process (block.audio.data);
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == -3.0 && effect->isHostValueTickAsleep(); }));

    effect->setParamNormalized (drive, driveNormalized (6.0));
    renderWithQueues (effect, { { { 0, 6.0 } } });
    EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 6.0; })) << "Drive stays at " << effect.plain (kDriveId);
}

TEST (Vst3EffectAutomation, TheControllersLateRepeatsNeverHideTheLanesNextValue)
{
    // Ardour 7.3 plays its lanes in the queues alone and repeats each value to the controller
    // from its GUI thread later: a lane at 6 dB that blips to -3 and comes back to 6 right after
    // the GUI repeated both.
    AutomatedEffect effect (kRealtime);
    renderWithQueues (effect, { { { 0, 6.0 } }, { { 0, -3.0 } } });
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == -3.0 && effect->isHostValueTickAsleep(); }));
    for (const double repeated : { 6.0, -3.0 })
        effect->setParamNormalized (effect.id (kDriveId), driveNormalized (repeated));

    renderWithQueues (effect, { { { 0, 6.0 } } });
    EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 6.0; })) << "Drive stays at " << effect.plain (kDriveId);
}

TEST (Vst3EffectAutomationThreads, TheHostsAutomationNeverComesBackToIt)
{
    AutomatedEffect effect (kRealtime);
    IPtr<RecordingHandler> handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);

    std::atomic<int> changes { 0 };
    KX::KXInstanceChangeWatcher watcher (*effect->getPlugIn(), [&] (int32_t, const uint32_t*, const double*) { ++changes; });

    renderWithQueues (effect, { { { 0, -6.0 }, { 40, 18.0 }, { kAutomationBlock, 18.0 } }, { { 0, 18.0 } } });
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 18.0; }));

    // An export: blocks back to back, the lane moving in each, far faster than the parameter
    // side stores: what it has not stored yet is still the host's own.
    std::vector<Points> lane;
    for (int b = 0; b < 3000; ++b)
        lane.push_back ({ { 0, -24.0 + 0.016 * b }, { kAutomationBlock, -24.0 + 0.016 * (b + 1) } });
    lane.push_back ({ { 0, 18.0 } });
    renderWithQueues (effect, lane);
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 18.0; }));
    EXPECT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }, std::chrono::seconds (2)))
        << "the tick goes back to sleep once nothing more comes";
    ASSERT_TRUE (KXTest::flushMessageThread());

    EXPECT_TRUE (handler->edits().empty()) << "no edit of the host's own automation";
    for (const int32 flags : handler->restarts())
        EXPECT_EQ (flags & kParamValuesChanged, 0) << "its values are no news to it";
    EXPECT_TRUE (handler->dirtyCalls().empty()) << "nor a change to save";
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), driveNormalized (18.0));

    // The host's controller hears the same value later, as Ardour's GUI sends it: nothing moves.
    const int before = changes.load();
    EXPECT_EQ (effect->setParamNormalized (effect.id (kDriveId), driveNormalized (18.0)), kResultTrue);
    EXPECT_EQ (changes.load(), before);
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (handler->edits().empty());
    EXPECT_TRUE (handler->dirtyCalls().empty());
}

TEST (Vst3EffectAutomation, TheEditorsBlendComingBackInTheQueuesIsNoNewsFromTheBlock)
{
    // A host hands the editor's performEdit on to the processor: the blend the user drags comes
    // back in a later block's queue. What it moved the UI thread tells the host; the block that
    // runs before that restart must not tell it again from the audio thread. A value of the
    // host's own after it (its lane) is news again, even one equal to an earlier edit.
    using KXTest::Product::kBlendId;
    AutomatedEffect effect (kRealtime);
    IPtr<RecordingHandler> handler = setUpBlend (effect);
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    const int32_t blend = plugIn.findParameterIndex (kBlendId);

    for (const double edit : { 0.25, 1.0 })
    {
        plugIn.beginParameterGesture (blend);
        plugIn.setParameterValue (blend, edit, true);
        plugIn.endParameterGesture (blend);
    }
    ASSERT_FALSE (handler->edits().empty());
    EXPECT_EQ (processTold (effect, kRealtime, { { kBlendId, 0, 0.25 }, { kBlendId, 10, 1.0 } }), Told {});
    EXPECT_DOUBLE_EQ (effect.plain (kDriveId), 24.0);

    // The host's lane: A (Comp's 0 the host was told last already), then, once the parameter
    // side stored that, B again, the value the editor sent last.
    EXPECT_EQ (processTold (effect, kRealtime, { { kBlendId, 0, 0.0 } }), (Told { { effect.id (kDriveId), 0, 0.0 } }));
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kBlendId) == 0.0 && effect.plain (kDriveId) == -24.0; }));
    EXPECT_EQ (processTold (effect, kRealtime, { { kBlendId, 0, 1.0 } }), (Told { { effect.id (kDriveId), 0, 1.0 }, { effect.id (kCompId), 0, 0.5 } }));
    EXPECT_EQ (handler->callsOffUiThread(), 0);
}

TEST (Vst3EffectAutomation, AToldValueTheHostSetsBackLateNeverUndoesTheBlendsNewerValue)
{
    // Ardour 7.3 keeps each output queue's last point as a float in its shadow values and sends
    // it back through setParamNormalized from its GUI thread whenever it reads the value (its
    // generic controls, its automation, its session save), a block or more after the block told
    // it: by then the blend may have moved on. The plug-in keeps running the blend's values; a
    // value of the host's own still wins.
    using KXTest::Product::kBlendId;
    KXTest::SteppedEchoClock clock;
    AutomatedEffect effect (kRealtime);
    IPtr<RecordingHandler> handler = setUpBlend (effect);

    // The blend's last point of each block, as the host keeps it: (parameter, value).
    const auto blend = [&] (double value) {
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        changes->addParameterData (effect.id (kBlendId), index)->addPoint (0, value, index);
        auto outputs = owned (new FakeChanges());
        SineBlock audio (kAutomationBlock, 0);
        audio.audio.data.inputParameterChanges = changes;
        audio.audio.data.outputParameterChanges = outputs;
        effect->process (audio.audio.data);
        std::vector<std::pair<ParamID, float>> kept;
        for (int32 q = 0; q < outputs->getParameterCount(); ++q)
        {
            IParamValueQueue* queue = outputs->getParameterData (q);
            int32 offset = 0;
            ParamValue last = 0.0;
            queue->getPoint (queue->getPointCount() - 1, offset, last);
            kept.emplace_back (queue->getParameterId(), float (last));
        }
        return kept;
    };
    const auto echo = [&] (const std::vector<std::pair<ParamID, float>>& kept) {
        for (const auto& [id, value] : kept)
            effect->setParamNormalized (id, value);
    };
    const auto runsB = [&] { return effect.plain (kDriveId) == 24.0 && effect.plain (kCompId) == 20.0; };

    // A ramp from A to B over three blocks: the host sends each block's values back after the
    // next one (mid-ramp), the ramp's middle right after its end and once more later (Ardour reads
    // a value again whenever its GUI asks for it).
    const auto quarter = blend (0.25);
    ASSERT_EQ (quarter.size(), 2u) << "the blend moved nothing the host heard of";
    const auto half = blend (0.5);
    echo (quarter);
    const auto whole = blend (1.0);
    echo (half);
    ASSERT_TRUE (KXTest::eventually (runsB)) << "Drive " << effect.plain (kDriveId) << " dB, Comp " << effect.plain (kCompId);
    echo (half);
    EXPECT_TRUE (runsB()) << "Drive " << effect.plain (kDriveId) << " dB, Comp " << effect.plain (kCompId);
    echo (whole); // the last told value: nothing changes
    EXPECT_TRUE (runsB());
    ASSERT_TRUE (KXTest::eventually (runsB));

    // The host's own values win, a value it was told before included once it set one itself
    // (with its queues at rest: the instance takes a controller word at once).
    clock.advance (KX::KXHostValueWords::kEchoLifeMs + 1);
    effect->setParamNormalized (effect.id (kDriveId), driveNormalized (0.0));
    EXPECT_EQ (effect.plain (kDriveId), 0.0);
    ASSERT_EQ (quarter.front().first, effect.id (kDriveId));
    effect->setParamNormalized (effect.id (kDriveId), quarter.front().second);
    EXPECT_NEAR (effect.plain (kDriveId), -12.0, 1.0e-4);
    EXPECT_EQ (handler->callsOffUiThread(), 0);
}

TEST (Vst3EffectAutomation, TheQueuesTimingOfTheControllersWordSendsNothingBack)
{
    // The host tells the controller first, then its queue brings the same value at 100 (Ardour's
    // GUI timer ahead of the block, JUCE's hosting always). The engine takes it there; the host
    // hears nothing of its own value back, in the block or after it: no output point, no edit,
    // nothing to save. What its blend moved is news once, from the controller's word (a restart
    // as the call ends, where the host reads Drive and Comp back), not again from the block.
    using KXTest::Product::kBlendId;
    struct Case
    {
        const char* name;
        uint32_t parameter;
        double normalized;
        size_t news; // restarts for new values
    };
    const Case cases[] {
        { "the host's Drive", kDriveId, driveNormalized (12.0), 0 },
        { "the host's blend to B", kBlendId, 1.0, 1 },
    };
    for (const int32 mode : { int32 (kRealtime), int32 (kOffline) })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (mode == kOffline ? " (offline)" : " (real time)"));
            AutomatedEffect effect (kRealtime); // set up real-time, the export's calls marked offline (Ardour)
            IPtr<RecordingHandler> handler = setUpBlend (effect);
            const size_t edits = handler->edits().size();
            const size_t dirty = handler->dirtyCalls().size();
            const size_t news = countRestartsWith (handler->restarts(), kParamValuesChanged);

            effect->setParamNormalized (effect.id (c.parameter), c.normalized);
            EXPECT_EQ (processTold (effect, mode, { { c.parameter, 100, c.normalized } }), Told {});
            EXPECT_EQ (processTold (effect, mode, { { c.parameter, 0, c.normalized } }), Told {}) << "the lane holding still";
            effect->setProcessing (false);
            ASSERT_TRUE (deliverPending (*effect.holder.effect));

            EXPECT_EQ (handler->edits().size(), edits) << "an edit of the host's own value";
            EXPECT_EQ (countRestartsWith (handler->restarts(), kParamValuesChanged), news + c.news);
            EXPECT_EQ (handler->dirtyCalls().size(), dirty) << "a change to save";
            EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (c.parameter)), c.normalized);
            if (c.parameter == kBlendId)
            {
                // The blend ends on B in sound (the render rows), knobs and what the host reads.
                EXPECT_EQ (effect.plain (kDriveId), 24.0);
                EXPECT_EQ (effect.plain (kCompId), 20.0);
                EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), 1.0);
                EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kCompId)), 0.5);
            }
            EXPECT_EQ (handler->callsOffUiThread(), 0);
        }
}

TEST (Vst3EffectAutomation, TheHostsOlderValueIsNeverToldBackWhileItsControllersWordWaitsForTheQueue)
{
    // Ardour's export: the lane's value at each block's end, the GUI's controller call of it
    // while the block runs, before the queue's point, with the engine running records made
    // before the lane's last value was stored (the host's Comp calls before the export made them). The engine still runs the lane's
    // value that the queues handed over; the host picture holds the controller's newer word. That
    // older value is the host's own: it never goes back to it, and the queue's point of the
    // controller's word is its timing (the engine takes it after the block, as the queues alone).
    const int32 n = kAutomationBlock;
    const double a = driveNormalized (6.0), b = driveNormalized (9.0);
    const auto run = [&] (bool withController, Told& told) {
        AutomatedEffect effect (kRealtime);
        const ParamID drive = effect.id (kDriveId), comp = effect.id (kCompId);
        std::vector<float> output;
        // The lane: -6 dB, a ramp's step to 6 dB at the second block's end, to 9 dB at the third's.
        const std::vector<std::pair<double, double>> lane { { driveNormalized (-6.0), driveNormalized (-6.0) }, { driveNormalized (-6.0), a },
                                                             { a, b }, { b, b } };
        for (int block = 0; block < int (lane.size()); ++block)
        {
            auto changes = owned (new FakeChanges());
            int32 index = 0;
            auto* queue = static_cast<FakeQueue*> (changes->addParameterData (drive, index));
            queue->addPoint (0, lane[size_t (block)].first, index);
            queue->addPoint (n, lane[size_t (block)].second, index);
            // The host's Comp calls right before the second block, each run alike (made while
            // that block reads its queues, they reached its second piece or not as the parameter
            // side's thread came round: the two renders differed there on a loaded machine); the
            // GUI's call of 9 dB as the third block reads its queues, after the lane's value at
            // its start.
            if (block == 1)
                std::thread ([&] {
                    for (const double value : { 0.1, 0.2, 0.3 })
                        effect->setParamNormalized (comp, value);
                }).join();
            queue->onFirstRead (1, [&, block] {
                if (block == 2 && withController)
                    std::thread ([&] { effect->setParamNormalized (drive, b); }).join();
            });
            auto outputs = owned (new FakeChanges());
            SineBlock audio (n, block * n);
            audio.audio.data.processMode = kOffline;
            audio.audio.data.inputParameterChanges = changes;
            audio.audio.data.outputParameterChanges = outputs;
            effect->process (audio.audio.data);
            output.insert (output.end(), audio.audio.outputStore[0].begin(), audio.audio.outputStore[0].end());
            const Told points = pointsOf (*outputs);
            told.insert (told.end(), points.begin(), points.end());
        }
        EXPECT_EQ (effect.plain (kDriveId), 9.0);
        return output;
    };
    Told toldAlone, toldWithController;
    const auto alone = run (false, toldAlone);
    const auto withController = run (true, toldWithController);
    EXPECT_EQ (toldAlone, Told {});
    EXPECT_EQ (toldWithController, Told {}) << "the host's own Drive told back";
    ASSERT_EQ (withController.size(), alone.size());
    size_t first = 0;
    while (first < alone.size() && alone[first] == withController[first])
        ++first;
    EXPECT_EQ (first, alone.size()) << "the render differs from the queues' alone at block " << first / size_t (n) << ", offset "
                                    << first % size_t (n);
}

//==============================================================================
TEST (Vst3EffectAutomation, TheBlendsValueEqualToTheLanesLastIsToldOnceTheEditorMovedOnFromIt)
{
    // The host's Drive lane handed over +24 dB, then the user turned Drive to 0 dB in the editor
    // (the host heard that edit), then the host's blend lane moves to B, whose Drive is +24 dB. No
    // controller word waits for the queues: the host believes 0 dB, and the blend's +24 dB is
    // news to it, though it equals the value its lane handed over last.
    using KXTest::Product::kBlendId;
    AutomatedEffect effect (kRealtime);
    IPtr<RecordingHandler> handler = setUpBlend (effect);
    IQRAPlugIn& plugIn = *effect->getPlugIn();

    EXPECT_EQ (processTold (effect, kRealtime, { { kDriveId, 0, driveNormalized (24.0) } }), Told {});
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 24.0; }));

    const int32_t drive = plugIn.findParameterIndex (kDriveId);
    plugIn.beginParameterGesture (drive);
    plugIn.setParameterValue (drive, 0.0, true);
    plugIn.endParameterGesture (drive);
    ASSERT_FALSE (handler->edits().empty());

    EXPECT_EQ (processTold (effect, kRealtime, { { kBlendId, 0, 1.0 } }),
               (Told { { effect.id (kDriveId), 0, driveNormalized (24.0) }, { effect.id (kCompId), 0, 0.5 } }))
        << "the blend's Drive not told: the host keeps the editor's 0 dB";
    EXPECT_EQ (handler->callsOffUiThread(), 0);
}

TEST (Vst3EffectAutomation, WhoSetAValueLastWinsThroughBothRoads)
{
    // The host's word and the echo of what the plug-in told it, as hosts interleave them: each
    // case a sequence of what the editor performed, what the blend told in a block's output
    // changes, and what the host set through its controller or queued for a block. The value
    // the plug-in ends with is the last writer's.
    using KXTest::Product::kBlendId;
    using KXTest::Product::kBypassId;
    enum Kind
    {
        kEdit,    // the editor performs the value (the host hears it as an edit)
        kBlendTo, // the host's AB Blend lane in a block that reads output changes (value: blend)
        kQueue,   // a block whose queue brings the value
        kCtrl,    // setParamNormalized
        kBlocks,  // value: that many blocks without points
        kRest     // value: that many milliseconds pass with no block
    };
    struct Step
    {
        Kind kind;
        double value; // in dB for Drive, 0/1 for the bypass, 0..1 for the blend, a count for kBlocks
    };
    struct Case
    {
        const char* name;
        uint32_t parameter;
        std::vector<Step> steps;
        double expected;
    };
    const int echoLife = int (KX::KXHostValueWords::kEchoLifeBlocks);
    const double echoLifeMs = KX::KXHostValueWords::kEchoLifeMs;
    KXTest::SteppedEchoClock clock; // the rows' order and blocks decide, not how fast they run
    const Case cases[] {
        // Ardour 7.3 queues each performEdit for the next block, then plays its lane.
        { "typed 3 then 6, their echoes, then the lane at 3", kDriveId,
          { { kEdit, 3.0 }, { kEdit, 6.0 }, { kQueue, 3.0 }, { kQueue, 6.0 }, { kQueue, 3.0 } }, 3.0 },
        { "typed 5, 3, 6 long before an export whose lane is at 3", kDriveId,
          { { kEdit, 5.0 }, { kEdit, 3.0 }, { kEdit, 6.0 }, { kBlocks, echoLife + 1.0 }, { kQueue, 3.0 } }, 3.0 },
        { "typed 3 then 6, the echo of 3 alone (6 was skipped), then the lane at 3 later", kDriveId,
          { { kEdit, 3.0 }, { kEdit, 6.0 }, { kQueue, 3.0 }, { kBlocks, echoLife + 1.0 }, { kQueue, 3.0 } }, 3.0 },
        { "the echo of an edit the user went past stays an echo", kDriveId,
          { { kEdit, 3.0 }, { kEdit, 6.0 }, { kQueue, 3.0 } }, 6.0 },
        { "bypass clicked on and off, their echoes, then the host's bypass on", kBypassId,
          { { kEdit, 1.0 }, { kEdit, 0.0 }, { kQueue, 1.0 }, { kQueue, 0.0 }, { kBlocks, 2.0 }, { kQueue, 1.0 } }, 1.0 },
        { "bypass clicked on and off, a host that never echoes, then its bypass on", kBypassId,
          { { kEdit, 1.0 }, { kEdit, 0.0 }, { kBlocks, echoLife + 1.0 }, { kQueue, 1.0 } }, 1.0 },
        // The blend told Drive -12, 0, +12 and +24 dB in output changes; the user then sets 0 dB
        // in the host.
        // A host's word reaches the processor by its queues; JUCE's hosting tells the controller
        // first, Ardour queues first.
        { "blend told -12, 0, +12, +24, the host's 0 a moment later, the controller first", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kBlocks, echoLife + 1.0 }, { kCtrl, 0.0 }, { kQueue, 0.0 } }, 0.0 },
        { "blend told -12, 0, +12, +24, the host's 0 a moment later, the queues first", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kBlocks, echoLife + 1.0 }, { kQueue, 0.0 }, { kCtrl, 0.0 } }, 0.0 },
        // While the queues bring points a controller word waits for them: these never bring it,
        // and it goes when its life ends.
        { "blend told -12 .. +24, the host's echo of +24, then its 0", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kCtrl, 24.0 }, { kCtrl, 0.0 }, { kBlocks, 2.0 } }, 0.0 },
        { "blend told -12 .. +24, the host's late echo of 0", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kCtrl, 0.0 } }, 24.0 },
        // The same told value may come back by its road more than once: Ardour's GUI reads a value
        // whenever it shows or saves it.
        { "blend told -12 .. +24, the controller's echo of 0 twice", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kCtrl, 0.0 }, { kCtrl, 0.0 } }, 24.0 },
        // The controller is the host's mirror: a call of it alone equal to a value told that it has
        // not gone past is its picture's, however many blocks and milliseconds later; the host's
        // word comes by its queues too, and wins there once the echo's life ended.
        { "blend told -12 .. +24, long after in blocks and time the controller alone at 0: the mirror's", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kBlocks, echoLife + 1.0 },
            { kRest, echoLifeMs + 1.0 }, { kCtrl, 0.0 } }, 24.0 },
        { "blend told -12 .. +24, long after in blocks and time the host's 0 by both roads", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kBlocks, echoLife + 1.0 },
            { kRest, echoLifeMs + 1.0 }, { kCtrl, 0.0 }, { kQueue, 0.0 } }, 0.0 },
        // Ardour sends what it was told back by both roads: the queue in its next block, the
        // controller from its GUI timer, which during an export comes many blocks and, on a busy
        // machine, a long time later.
        { "blend told -12 .. +24, the middle echoed by the queue, then by the controller late in blocks and in time", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kQueue, 0.0 }, { kBlocks, echoLife + 1.0 },
            { kRest, echoLifeMs + 1.0 }, { kCtrl, 0.0 } }, 24.0 },
        // The edit of the blend's middle (performed on the host's UI thread while the blend went on)
        // comes back three times from Ardour: the controller at once inside performEdit, the
        // queue in its next block, the controller again from its GUI timer.
        { "the edit of the blend's middle reaches the host after the blend's end, and comes back thrice", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kEdit, 0.0 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kCtrl, 0.0 }, { kQueue, 0.0 },
            { kCtrl, 0.0 } }, 24.0 },
        { "the blend's end echoed by both roads, then the host's -12 by both", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kQueue, 24.0 }, { kCtrl, 24.0 }, { kCtrl, -12.0 },
            { kQueue, -12.0 } }, -12.0 },
        // A host that sets its controller and queues the same value (JUCE's hosting), A-B-A.
        { "A, B, A through both roads", kDriveId,
          { { kCtrl, -6.0 }, { kQueue, -6.0 }, { kCtrl, 6.0 }, { kQueue, 6.0 }, { kCtrl, -6.0 }, { kQueue, -6.0 } }, -6.0 },
        { "A, B, A by the controller, the queues bringing the last", kDriveId,
          { { kCtrl, -6.0 }, { kCtrl, 6.0 }, { kCtrl, -6.0 }, { kQueue, -6.0 } }, -6.0 },
        // The queues bringing the controller's latest word are its timing (the engine takes it
        // on its sample); a word older than something newer the queues may still bring is not.
        { "the controller's 6, the editor's 12, the queue's 6 a block later: the editor's stays", kDriveId,
          { { kCtrl, 6.0 }, { kEdit, 12.0 }, { kQueue, 6.0 } }, 12.0 },
        { "the controller's 6 then 12, the queues bringing 6 then 12", kDriveId,
          { { kCtrl, 6.0 }, { kCtrl, 12.0 }, { kQueue, 6.0 }, { kQueue, 12.0 } }, 12.0 },
        // Ardour plays a lane in the queues and repeats its values to the controller later.
        { "the lane A, B, A, then the GUI's late repeats", kDriveId,
          { { kQueue, -6.0 }, { kQueue, 6.0 }, { kQueue, -6.0 }, { kCtrl, 6.0 }, { kCtrl, -6.0 } }, -6.0 },
        { "the lane at 6, the editor's touch at 12, the lane's 6 again", kDriveId,
          { { kQueue, 6.0 }, { kEdit, 12.0 }, { kQueue, 12.0 }, { kQueue, 6.0 } }, 6.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AutomatedEffect effect (kRealtime);
        IPtr<RecordingHandler> handler = setUpBlend (effect);
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        const int32_t index = plugIn.findParameterIndex (c.parameter);
        const auto normalized = [&] (double value) { return c.parameter == kDriveId ? driveNormalized (value) : value; };
        for (const auto& step : c.steps)
        {
            switch (step.kind)
            {
                case kEdit:
                    effect->performParameterEdit (c.parameter, step.value);
                    break;
                case kBlendTo:
                    processTold (effect, kRealtime, { { kBlendId, 0, step.value } });
                    // The parameter side stores the blend's step (and what it moves) on its tick; the
                    // host's next value comes after that.
                    ASSERT_TRUE (KXTest::eventually ([&] { return plugIn.getParameterValue (plugIn.findParameterIndex (kBlendId)) == step.value; }));
                    break;
                case kQueue:
                    processTold (effect, kRealtime, { { c.parameter, 0, normalized (step.value) } });
                    break;
                case kCtrl:
                    effect->setParamNormalized (effect.id (c.parameter), float (normalized (step.value)));
                    break;
                case kBlocks:
                    for (int b = 0; b < int (step.value); ++b)
                        processTold (effect, kRealtime, {});
                    break;
                case kRest:
                    clock.advance (uint32_t (step.value));
                    break;
            }
        }
        EXPECT_TRUE (KXTest::eventually ([&] {
            return std::abs (plugIn.getParameterValue (index) - c.expected) < 1.0e-4 && effect->isHostValueTickAsleep();
        })) << "the plug-in runs " << plugIn.getParameterValue (index);
        EXPECT_EQ (handler->callsOffUiThread(), 0);
    }
}

TEST (Vst3EffectAutomationThreads, WhatTheHostsBlendMovesIsAlsoAnEditWhileItsRunLoopDrives)
{
    // Ardour 7.3 takes output changes into its shadow values only: its controls, the values it
    // saves and its Write lanes follow performEdit alone. While the host's run loop drives our
    // delivery, what its blend moved goes there too, as one gesture per value, on its UI thread;
    // a host without one hears the output changes and nothing more.
    using KXTest::Product::kBlendId;
    for (const bool runLoop : { true, false })
    {
        SCOPED_TRACE (runLoop ? "the host's context offers a run loop" : "no run loop");
        IPtr<FakeRunLoopHost> host = runLoop ? owned (new FakeRunLoopHost()) : IPtr<FakeRunLoopHost>();
        AutomatedEffect effect (kRealtime, kAutomationBlock, host.get());
        IPtr<RecordingHandler> handler = setUpBlend (effect);
        const size_t before = handler->edits().size();
        const ParamID drive = effect.id (kDriveId), comp = effect.id (kCompId);
        const auto runsB = [&] { return effect.plain (kDriveId) == 24.0 && effect.plain (kCompId) == 20.0; };

        EXPECT_EQ (processTold (effect, kRealtime, { { kBlendId, 0, 1.0 } }), (Told { { drive, 0, 1.0 }, { comp, 0, 0.5 } }));
        ASSERT_TRUE (KXTest::eventually (runsB));
        if (runLoop)
        {
            ASSERT_TRUE (KXTest::eventually ([&] { return handler->edits().size() >= before + 6; }));
            const auto edits = handler->edits();
            const auto threads = handler->editThreads();
            const std::vector<std::tuple<char, ParamID, double>> expected {
                { 'b', drive, 0.0 }, { 'p', drive, 1.0 }, { 'e', drive, 0.0 }, { 'b', comp, 0.0 }, { 'p', comp, 0.5 }, { 'e', comp, 0.0 },
            };
            ASSERT_EQ (edits.size(), before + expected.size());
            for (size_t k = 0; k < expected.size(); ++k)
            {
                const auto& e = edits[before + k];
                EXPECT_EQ (std::make_tuple (e.kind, e.id, e.value), expected[k]) << "edit " << k;
                EXPECT_EQ (threads[before + k], host->uiThread()) << "edit " << k;
            }
            // The host brings its edits back in the next block's queues: nothing changes, nothing
            // goes back to it.
            EXPECT_EQ (processTold (effect, kRealtime, { { kDriveId, 0, 1.0 }, { kCompId, 0, 0.5 } }), Told {});
            ASSERT_TRUE (KXTest::flushMessageThread());
            EXPECT_TRUE (runsB());
            EXPECT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }));
            EXPECT_EQ (handler->edits().size(), before + expected.size());
        }
        else
        {
            ASSERT_TRUE (deliverPending (*effect.holder.effect));
            EXPECT_EQ (handler->edits().size(), before) << "edits for a host whose run loop does not drive";
        }
        effect.holder.effect->terminate();
        effect.holder.effect = nullptr;
        if (host)
            host->stop();
    }
}
