// The host's automation as it comes in process's parameter queues, in every process mode: where
// in the block it takes effect, what the audio thread does for it, and that it stays the host's.
#include "Vst3HostFakes.h"

#include "adapters/common/KXHostParameterMirror.h"
#include "adapters/common/KXHostValueWords.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "support/Eventually.h"
#include "support/KXRealtimeChecker.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"
#include "tests/adapters/unit/common/SteppedEchoClock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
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

constexpr double kAutomationRate = 48000.0;
constexpr int32 kAutomationBlock = 256;

// A set-up's largest block that gives the watchdog a limit of 10 s at kAutomationRate: a pause
// in an export that tests make is shorter, and only a watchdog step the test calls with a later
// time than now finds the export quiet.
constexpr int32 kTenSecondsLimitBlock = 240000;

/** Drive's normalised value for a plain value in dB (-24..24). */
double driveNormalized (double decibels)
{
    return (decibels + 24.0) / 48.0;
}

/** An effect at kAutomationRate, active and processing, in mode, set up for blocks of maxBlock
    samples at most. */
struct AutomatedEffect
{
    explicit AutomatedEffect (int32 mode, int32 maxBlock = kAutomationBlock, FakeRunLoopHost* host = nullptr)
        : holder (host != nullptr ? static_cast<Linux::IRunLoop*> (host) : nullptr)
    {
        holder.setup (kAutomationRate, maxBlock, mode);
        holder->setActive (true);
        holder->setProcessing (true);
    }

    KXShellVST3* operator->() const { return holder.effect.get(); }

    ParamID id (uint32_t parameterId) const { return ParamID (holder->getPlugIn()->findParameterIndex (parameterId)); }

    double plain (uint32_t parameterId) const
    {
        IQRAPlugIn* plugIn = holder->getPlugIn();
        return plugIn->getParameterValue (plugIn->findParameterIndex (parameterId));
    }

    EffectHolder holder;
};

/** A stereo block of a sine loud enough for Drive to be heard, starting at sample first. */
struct SineBlock
{
    SineBlock (int32 samples, int32 first) : audio (2, samples)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (int32 i = 0; i < samples; ++i)
                audio.inputStore[ch][size_t (i)] = 0.3f * std::sin (0.031f * float (first + i) + float (ch));
    }

    AudioFixture audio;
};

using Points = std::vector<std::pair<int32, double>>; // (offset, Drive in dB)

/** Renders blocks of kAutomationBlock samples through the effect; the points of each block
    come in a Drive queue of that block. */
std::vector<float> renderWithQueues (AutomatedEffect& effect, const std::vector<Points>& blocks)
{
    std::vector<float> rendered;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        SineBlock block (kAutomationBlock, int32 (b) * kAutomationBlock);
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        if (! blocks[b].empty())
        {
            IParamValueQueue* queue = changes->addParameterData (effect.id (kDriveId), index);
            for (const auto& [offset, decibels] : blocks[b])
                queue->addPoint (offset, driveNormalized (decibels), index);
        }
        block.audio.data.inputParameterChanges = changes;
        effect->process (block.audio.data);
        rendered.insert (rendered.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
    }
    return rendered;
}

/** The reference: the same input cut into pieces by hand, Drive set through the edit controller
    (the parameter values' own road) before each piece. pieces are (start, Drive), ascending
    from 0, over the whole render. */
std::vector<float> renderInPieces (AutomatedEffect& effect, const std::vector<std::pair<int32, double>>& pieces, int32 total)
{
    std::vector<float> rendered;
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        const int32 start = pieces[p].first;
        const int32 end = p + 1 < pieces.size() ? pieces[p + 1].first : total;
        effect->setParamNormalized (effect.id (kDriveId), driveNormalized (pieces[p].second));

        // The input of the piece as the blocks above make it: sample i of block b is first + i.
        SineBlock block (end - start, start);
        effect->process (block.audio.data);
        rendered.insert (rendered.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
    }
    return rendered;
}

/** The user's registers apart (A: Drive -24 dB, Comp 0; B: +24 dB, 20) and a recording handler
    attached to effect, with what attaching it brought delivered. */
IPtr<RecordingHandler> setUpBlend (AutomatedEffect& effect)
{
    KXTest::Product::setUserRegisters (*effect->getPlugIn());
    IPtr<RecordingHandler> handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    EXPECT_TRUE (deliverPending (*effect.holder.effect));
    return handler;
}

/** How many of the restarts the host heard told it of new values. */
size_t countValuesNews (RecordingHandler& handler)
{
    size_t n = 0;
    for (const int32 flags : handler.restarts())
        n += (flags & kParamValuesChanged) != 0 ? 1 : 0;
    return n;
}

/** Blocks of an export (marked offline in the call), the blend's lane at 0 in the first and at 1
    from the second on: the blend moves Drive and Comp, news to the host. */
void exportBlendStep (AutomatedEffect& effect, int blocks)
{
    for (int b = 0; b < blocks; ++b)
    {
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        changes->addParameterData (effect.id (KXTest::Product::kBlendId), index)->addPoint (0, b < 1 ? 0.0 : 1.0, index);
        SineBlock block (kAutomationBlock, b * kAutomationBlock);
        block.audio.data.processMode = kOffline;
        block.audio.data.inputParameterChanges = changes;
        effect->process (block.audio.data);
    }
}

/** An export ends as hosts end it: a real-time block, or processing switched off. */
void endExport (AutomatedEffect& effect, bool withRealTimeBlock)
{
    if (withRealTimeBlock)
    {
        SineBlock block (kAutomationBlock, 0);
        effect->process (block.audio.data);
    }
    else
    {
        effect->setProcessing (false);
    }
}

/** The host switches processing off and its UI thread calls in once: what waits goes. */
void setProcessingOffAndDeliver (AutomatedEffect& effect)
{
    effect->setProcessing (false);
    ASSERT_TRUE (deliverPending (*effect.holder.effect));
}

/** (parameter, offset, normalised value) of every output point of a block. */
using Told = std::vector<std::tuple<ParamID, int32, double>>;

/** (parameter id, offset, normalised value) of the host's points in a block. */
using InputPoints = std::vector<std::tuple<uint32_t, int32, double>>;

/** One block of kAutomationBlock samples in mode with points in its queues: what it told the
    host in its output changes. */
Told processTold (AutomatedEffect& effect, int32 mode, const InputPoints& points)
{
    auto changes = owned (new FakeChanges());
    for (const auto& [id, offset, value] : points)
    {
        int32 index = 0;
        changes->addParameterData (effect.id (id), index)->addPoint (offset, value, index);
    }
    auto outputs = owned (new FakeChanges());
    SineBlock audio (kAutomationBlock, 0);
    audio.audio.data.processMode = mode;
    audio.audio.data.inputParameterChanges = changes;
    audio.audio.data.outputParameterChanges = outputs;
    effect->process (audio.audio.data);
    Told told;
    for (int32 q = 0; q < outputs->getParameterCount(); ++q)
    {
        IParamValueQueue* queue = outputs->getParameterData (q);
        for (int32 p = 0; p < queue->getPointCount(); ++p)
        {
            int32 offset = 0;
            ParamValue value = 0.0;
            queue->getPoint (p, offset, value);
            told.emplace_back (queue->getParameterId(), offset, value);
        }
    }
    return told;
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    for (size_t i = 0; i < std::min (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return i;
    return std::min (a.size(), b.size());
}
} // namespace

//==============================================================================
TEST (Vst3EffectAutomation, TheBlockIsCutWhereTheHostsValueChanges)
{
    struct Case
    {
        const char* name;
        std::vector<Points> blocks;                     // the host's queues, block by block
        std::vector<std::pair<int32, double>> expected; // where Drive changes in the render
    };
    const int32 n = kAutomationBlock;
    const std::vector<Case> cases {
        // Ardour's way: the value at the cycle's start, each event, the value at the cycle's end.
        { "step inside a block", { { { 0, -24.0 }, { n, -24.0 } }, { { 0, -24.0 }, { 100, 24.0 }, { n, 24.0 } }, { { 0, 24.0 }, { n, 24.0 } } },
          { { 0, -24.0 }, { n + 100, 24.0 } } },
        { "step on a block's first sample", { { { 0, -24.0 } }, { { 0, 24.0 } }, {} }, { { 0, -24.0 }, { n, 24.0 } } },
        { "step on a block's last sample", { { { 0, -24.0 } }, { { 0, -24.0 }, { n - 1, 12.0 } }, {} },
          { { 0, -24.0 }, { 2 * n - 1, 12.0 } } },
        { "several changes in one block", { { { 0, -24.0 } }, { { 0, -12.0 }, { 64, 0.0 }, { 65, 6.0 }, { 200, 24.0 } }, {} },
          { { 0, -24.0 }, { n, -12.0 }, { n + 64, 0.0 }, { n + 65, 6.0 }, { n + 200, 24.0 } } },
        // A point at the block's end is the value after the block, not inside it.
        { "a point at the end only", { { { 0, -24.0 } }, { { n, 24.0 } }, {} }, { { 0, -24.0 }, { 2 * n, 24.0 } } },
        { "repeated values cut nothing audible", { { { 0, 6.0 }, { 10, 6.0 }, { n, 6.0 } }, { { 0, 6.0 } }, {} }, { { 0, 6.0 } } },
    };

    for (const int32 mode : { int32 (kRealtime), int32 (kOffline) })
        for (const auto& c : cases)
        {
            SCOPED_TRACE (std::string (c.name) + (mode == kOffline ? " (offline)" : " (real time)"));
            const auto total = int32 (c.blocks.size()) * n;

            AutomatedEffect automated (mode);
            const auto output = renderWithQueues (automated, c.blocks);

            AutomatedEffect reference (mode);
            const auto expected = renderInPieces (reference, c.expected, total);
            ASSERT_EQ (output.size(), expected.size());
            EXPECT_EQ (firstDifference (output, expected), output.size()) << "the automated render differs from the cut one";

            // The first change is heard from its own sample on, not from the block's start or a
            // block later: the engine's drive ramp starts at that sample and moves the gain from
            // the next one.
            if (c.expected.size() > 1)
            {
                AutomatedEffect unchanged (mode);
                const auto flat = renderInPieces (unchanged, { c.expected.front() }, total);
                EXPECT_EQ (firstDifference (output, flat), size_t (c.expected[1].first) + 1);
            }
        }
}

TEST (Vst3EffectAutomation, EveryProcessModeTakesTheLastPointOfEachQueue)
{
    for (const int32 mode : { int32 (kOffline), int32 (kRealtime), int32 (kPrefetch) })
    {
        SCOPED_TRACE (mode);
        AutomatedEffect effect (mode);

        auto changes = owned (new FakeChanges());
        changes->addNullQueue();
        int32 index = 0;
        IParamValueQueue* queue = changes->addParameterData (effect.id (kDriveId), index);
        queue->addPoint (0, 0.25, index);
        queue->addPoint (10, 0.75, index); // -24 + 0.75 * 48 = 12 dB
        changes->addParameterData (ParamID (0x7FFFFFFF), index)->addPoint (0, 0.5, index); // unknown id

        AudioFixture audio (2, 64);
        audio.data.inputParameterChanges = changes;
        EXPECT_EQ (effect->process (audio.data), kResultOk);

        // Offline, the block's own thread stores it; in real time the host-value tick does.
        if (mode == kOffline)
            EXPECT_DOUBLE_EQ (effect.plain (kDriveId), 12.0);
        EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 12.0; }));
        EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), 0.75);
    }
}

TEST (Vst3EffectAutomation, ACallWithoutAudioStillHandsItsValuesOver)
{
    // Hosts flush parameter changes with process calls that carry no samples (or no buses).
    for (const bool noBuses : { false, true })
    {
        SCOPED_TRACE (noBuses);
        AutomatedEffect effect (kRealtime);
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        changes->addParameterData (effect.id (kCompId), index)->addPoint (0, 0.5, index); // 20 dB

        AudioFixture audio (2, 64);
        audio.data.numSamples = 0;
        if (noBuses)
            audio.data.numInputs = audio.data.numOutputs = 0;
        audio.data.inputParameterChanges = changes;
        EXPECT_EQ (effect->process (audio.data), kResultOk);
        EXPECT_FALSE (effect->hasProcessed());
        EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kCompId) == 20.0; }));
    }
}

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

    // A value of its own is the host's word.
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

TEST (Vst3EffectAutomation, RealTimeBlocksWithAutomationNeitherLockNorAllocate)
{
    // The blend moving Comp besides, told back in the host's output changes (made beforehand).
    AutomatedEffect effect (kRealtime);
    KXTest::Product::setUserRegisters (*effect->getPlugIn());
    std::vector<IPtr<FakeChanges>> blocks, outputs;
    for (int b = 0; b < 8; ++b)
    {
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        IParamValueQueue* drive = changes->addParameterData (effect.id (kDriveId), index);
        drive->addPoint (0, 0.1 * b, index);
        drive->addPoint (17, 0.1 * b + 0.05, index);
        changes->addParameterData (effect.id (kCompId), index)->addPoint (3, 0.02 * b, index);
        changes->addParameterData (ParamID (0), index)->addPoint (0, b % 2, index); // Master Bypass
        changes->addParameterData (effect.id (KXTest::Product::kBlendId), index)->addPoint (10, b % 2, index);
        blocks.push_back (changes);
        outputs.push_back (owned (new FakeChanges()));
        outputs.back()->prepare ({ ParamID (0), effect.id (kDriveId), effect.id (kCompId) }, 16);
    }

    SineBlock audio (kAutomationBlock, 0);
    effect->process (audio.audio.data); // the first block after activation is allowed its wake-up

    KXTest::RealtimeChecker checker;
    checker.markCurrentThread();
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        audio.audio.data.inputParameterChanges = blocks[b];
        audio.audio.data.outputParameterChanges = outputs[b];
        effect->process (audio.audio.data);
    }
    checker.unmarkCurrentThread();
    int told = 0;
    for (auto& changes : outputs)
        for (int32 q = 0; q < changes->getParameterCount(); ++q)
            told += changes->getParameterData (q)->getPointCount();
    EXPECT_GT (told, 0) << "the blend moved nothing the host heard of";

    EXPECT_EQ (checker.counts().allocations, 0u);
    EXPECT_EQ (checker.counts().locks, 0u);
    EXPECT_EQ (checker.counts().lockWaits, 0u);
    EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == -24.0 + 48.0 * 0.75; }));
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

TEST (Vst3EffectAutomationThreads, ALaneThatHoldsStillWakesNothing)
{
    // Ardour sends an automated parameter's value at every block's start and end while it plays.
    AutomatedEffect effect (kRealtime);
    renderWithQueues (effect, { { { 0, 6.0 }, { kAutomationBlock, 6.0 } } });
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 6.0 && effect->isHostValueTickAsleep(); }));

    // Nothing is handed over: the handoff's number for Drive stays where it was.
    auto* values = dynamic_cast<QRAPlugIn&> (*effect->getPlugIn()).getParameterValues();
    ASSERT_NE (values, nullptr);
    const int32_t drive = effect->getPlugIn()->findParameterIndex (kDriveId);
    const uint64_t before = values->getHostParameterHandoff().read (drive).sequence;
    for (int b = 0; b < 50; ++b)
    {
        renderWithQueues (effect, { { { 0, 6.0 }, { kAutomationBlock, 6.0 } } });
        ASSERT_EQ (values->getHostParameterHandoff().read (drive).sequence, before) << "block " << b;
        ASSERT_TRUE (effect->isHostValueTickAsleep()) << "block " << b;
    }

    // The editor moves it: the lane's next block is the host's word again.
    effect->getPlugIn()->setParameterValue (effect->getPlugIn()->findParameterIndex (kDriveId), -6.0, false);
    renderWithQueues (effect, { { { 0, 6.0 }, { kAutomationBlock, 6.0 } } });
    EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 6.0; }));
}

TEST (Vst3EffectAutomationThreads, TheSavedStateHoldsWhatTheAutomationSetLast)
{
    // A state read right after a real-time block, before the host-value tick came round.
    AutomatedEffect effect (kRealtime);
    renderWithQueues (effect, { { { 0, 9.0 } } });

    auto stream = owned (new FakeStream());
    ASSERT_EQ (effect->getState (stream), kResultOk);
    stream->rewind();

    AutomatedEffect other (kRealtime);
    ASSERT_EQ (other->setState (stream), kResultOk);
    EXPECT_DOUBLE_EQ (other.plain (kDriveId), 9.0);
}

//==============================================================================
TEST (Vst3EffectAutomation, ABlockTheCallMarksOfflineIsOfflineWhateverTheSetUpSaid)
{
    // Ardour sets processing up for real time once and marks each block of an export offline in
    // the call alone.
    AutomatedEffect effect (kRealtime);
    ASSERT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }, std::chrono::seconds (2)));

    auto changes = owned (new FakeChanges());
    int32 index = 0;
    changes->addParameterData (effect.id (kDriveId), index)->addPoint (0, 0.75, index); // 12 dB
    SineBlock block (kAutomationBlock, 0);
    block.audio.data.processMode = kOffline;
    block.audio.data.inputParameterChanges = changes;
    EXPECT_EQ (effect->process (block.audio.data), kResultOk);

    // The block's own thread stored it, as offline blocks do; the real-time road's tick was not
    // needed.
    EXPECT_DOUBLE_EQ (effect.plain (kDriveId), 12.0);
    EXPECT_TRUE (effect->isHostValueTickAsleep());
}

TEST (Vst3EffectAutomation, TheHostsBlendLandsOnItsPointAndALaterDriveStays)
{
    using KXTest::Product::kBlendId;
    const int32 n = kAutomationBlock;
    for (const int32 mode : { int32 (kRealtime), int32 (kOffline) })
    {
        SCOPED_TRACE (mode == kOffline ? "offline" : "real time");
        AutomatedEffect effect (mode);
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        KXTest::Product::setUserRegisters (plugIn);

        // Two blocks: the blend steps to B at 100 in the second, the host's Drive follows at 200.
        std::vector<float> output;
        for (int32 b = 0; b < 2; ++b)
        {
            SineBlock block (n, b * n);
            auto changes = owned (new FakeChanges());
            int32 index = 0;
            if (b == 1)
            {
                changes->addParameterData (effect.id (kBlendId), index)->addPoint (100, 1.0, index);
                changes->addParameterData (effect.id (kDriveId), index)->addPoint (200, driveNormalized (6.0), index);
            }
            block.audio.data.inputParameterChanges = changes;
            effect->process (block.audio.data);
            output.insert (output.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
        }

        // The reference: the same input in pieces, both values set at once before each.
        AutomatedEffect reference (mode);
        KXTest::Product::setUserRegisters (*reference->getPlugIn());
        const uint32_t indices[] = { uint32_t (KXTest::Product::kDriveIndex), uint32_t (KXTest::Product::kCompIndex) };
        const std::vector<std::tuple<int32, double, double>> pieces { { 0, -24.0, 0.0 }, { n + 100, 24.0, 20.0 }, { n + 200, 6.0, 20.0 } };
        std::vector<float> expected;
        for (size_t p = 0; p < pieces.size(); ++p)
        {
            const auto [start, drive, comp] = pieces[p];
            const int32 end = p + 1 < pieces.size() ? std::get<0> (pieces[p + 1]) : 2 * n;
            const double settings[] = { drive, comp };
            reference->getPlugIn()->setParameterValues (2, indices, settings);
            SineBlock block (end - start, start);
            reference->process (block.audio.data);
            expected.insert (expected.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
        }
        EXPECT_EQ (firstDifference (output, expected), output.size()) << "the automated render differs from the cut one";

        // The host hears its own Drive back, not the blend's, from the moment it placed it.
        EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), driveNormalized (6.0));
        EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kBlendId)), 1.0);
        EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 6.0 && effect.plain (kCompId) == 20.0; }));
        EXPECT_DOUBLE_EQ (effect.plain (kBlendId), 1.0);
    }
}

TEST (Vst3EffectAutomation, AReadBackRightAfterABlockAnswersWhatTheHostPlaced)
{
    // Ardour reads every value back after a restart we asked for and queues whatever differs
    // from its own picture: an answer older than its automation would go back into the engine.
    using KXTest::Product::kBlendId;
    AutomatedEffect effect (kRealtime);
    KXTest::Product::setUserRegisters (*effect->getPlugIn());

    auto changes = owned (new FakeChanges());
    int32 index = 0;
    changes->addParameterData (effect.id (kBlendId), index)->addPoint (0, 0.5, index);
    SineBlock block (kAutomationBlock, 0);
    block.audio.data.inputParameterChanges = changes;
    effect->process (block.audio.data);

    EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kBlendId)), 0.5);
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), driveNormalized (0.0));
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kCompId)), 0.25); // 10 of 40 dB
    EXPECT_TRUE (KXTest::eventually ([&] { return effect.plain (kCompId) == 10.0; }));
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (effect.id (kDriveId)), driveNormalized (0.0));
}

TEST (Vst3EffectAutomationThreads, TheValuesNewsOfAnExportWaitsForItsEnd)
{
    // A host that hears of new values reads them all back under the lock its process call tries,
    // and skips the plug-in for a block that finds it taken: in an export, a block missing from
    // the render. What the host's blend moves is news to it, but only once the export is over,
    // however long a heavy session or a slow disk keeps the next block: the set-up's own limits
    // (a tenth of a second for a stall), pauses of 0.1 s and 0.5 s between blocks, the host's UI
    // thread asking for values' texts all the while.
    using KXTest::Product::kBlendId;
    for (const auto pause : { std::chrono::milliseconds (100), std::chrono::milliseconds (500) })
        for (const bool endsWithRealTimeBlock : { false, true })
        {
            SCOPED_TRACE (std::to_string (pause.count()) + " ms pauses, "
                          + (endsWithRealTimeBlock ? "a real-time block after it" : "processing switched off after it"));
            AutomatedEffect effect (kRealtime);
            KXTest::Product::setUserRegisters (*effect->getPlugIn());
            IPtr<RecordingHandler> handler = owned (new RecordingHandler());
            effect->setComponentHandler (handler);
            ASSERT_TRUE (deliverPending (*effect.holder.effect));
            const size_t before = countValuesNews (*handler);
            const auto hostWaits = [&] (std::chrono::milliseconds length) {
                const auto until = std::chrono::steady_clock::now() + length;
                while (std::chrono::steady_clock::now() < until)
                {
                    std::this_thread::sleep_for (std::chrono::milliseconds (10));
                    hostUiCall (*effect.holder.effect);
                }
            };

            for (int b = 0; b < 20; ++b)
            {
                auto changes = owned (new FakeChanges());
                int32 index = 0;
                changes->addParameterData (effect.id (kBlendId), index)->addPoint (0, b < 10 ? 0.0 : 1.0, index);
                SineBlock block (kAutomationBlock, b * kAutomationBlock);
                block.audio.data.processMode = kOffline;
                block.audio.data.inputParameterChanges = changes;
                effect->process (block.audio.data);
                if (b % 5 == 0 || b == 10)
                    hostWaits (pause);
            }
            ASSERT_EQ (effect.plain (kDriveId), 24.0);
            hostWaits (pause);
            ASSERT_TRUE (deliverPending (*effect.holder.effect));
            EXPECT_EQ (countValuesNews (*handler), before) << "told while the export ran";

            endExport (effect, endsWithRealTimeBlock);
            EXPECT_TRUE (KXTest::eventually ([&] {
                hostUiCall (*effect.holder.effect);
                return countValuesNews (*handler) == before + 1;
            })) << "told once it was over";
            EXPECT_EQ (handler->callsOffUiThread(), 0) << "a call of the host's handler off its UI thread";
        }
}

TEST (Vst3EffectAutomationThreads, TheNewsHeldAsTheExportEndsIsNeverLost)
{
    // A delivery reads that an export runs and decides to hold the values' news; before it holds
    // it, the export ends (the first real-time block, or processing switched off), which finds
    // nothing held yet. The delivery must then tell the host itself, in this forced order.
    for (const bool endsWithRealTimeBlock : { true, false })
    {
        SCOPED_TRACE (endsWithRealTimeBlock ? "a real-time block ends it" : "processing switched off ends it");
        // The host's run loop delivers, on a UI thread of its own that the hook may hold.
        auto host = owned (new FakeRunLoopHost());
        AutomatedEffect effect (kRealtime, kTenSecondsLimitBlock, host); // the watchdog ends nothing here
        KXTest::Product::setUserRegisters (*effect->getPlugIn());
        IPtr<RecordingHandler> handler = owned (new RecordingHandler());
        effect->setComponentHandler (handler);
        ASSERT_TRUE (KXTest::flushMessageThread());
        const size_t before = countValuesNews (*handler);

        // The first delivery that decides on the values' news waits between its reading of the run
        // and its holding of the news until the test has ended the export.
        auto reached = std::make_shared<std::promise<void>>();
        auto reachedFuture = reached->get_future();
        auto ended = std::make_shared<std::promise<void>>();
        auto endedFuture = ended->get_future().share();
        auto first = std::make_shared<std::atomic<bool>> (true);
        effect->setNewsHoldHook ([reached, endedFuture, first] {
            if (! first->exchange (false))
                return;
            reached->set_value();
            endedFuture.wait_for (std::chrono::seconds (10));
        });

        exportBlendStep (effect, 3);
        ASSERT_EQ (effect.plain (kDriveId), 24.0);
        ASSERT_EQ (reachedFuture.wait_for (std::chrono::seconds (5)), std::future_status::ready) << "no delivery decided on the news";
        EXPECT_EQ (countValuesNews (*handler), before) << "told while the export ran";

        endExport (effect, endsWithRealTimeBlock);
        ended->set_value();

        EXPECT_TRUE (KXTest::eventually ([&] { return countValuesNews (*handler) == before + 1; })) << "the export's news was lost";
        EXPECT_FALSE (effect->holdsValuesNews());
        effect.holder.effect->terminate();
        effect.holder.effect = nullptr;
        host->stop();
    }
}

TEST (Vst3EffectAutomationThreads, TheNewsOfAnExportThatWentQuietGoesOut)
{
    // A host marks blocks offline, then sends no block at all, switches nothing off and activates
    // nothing (a track it stopped processing): after kQuietOfflineRunSeconds without a block the
    // export is over, and the news it held goes out, on the host's UI thread. The engine is left as it is: a host's next
    // start (setActive, setProcessing) resets it.
    AutomatedEffect effect (kRealtime); // the set-up's stall limit is a tenth of a second
    KXTest::Product::setUserRegisters (*effect->getPlugIn());
    IPtr<RecordingHandler> handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    ASSERT_TRUE (KXTest::flushMessageThread());
    const size_t before = countValuesNews (*handler);

    exportBlendStep (effect, 3);
    ASSERT_TRUE (KXTest::eventually ([&] {
        hostUiCall (*effect.holder.effect); // a delivery decides to hold
        return effect->holdsValuesNews();
    })) << "the export's news was not held";

    // Within the limit the export goes on.
    effect->checkWatchdog (juce::Time::getHighResolutionTicks());
    EXPECT_TRUE (effect->holdsValuesNews());
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (countValuesNews (*handler), before) << "told while the export ran";

    // Past it the export is over (a faked clock: the real limit is 10 s away).
    const double limit = KXShellVST3::kQuietOfflineRunSeconds;
    effect->checkWatchdog (juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (limit + 1.0));
    EXPECT_FALSE (effect->holdsValuesNews());
    EXPECT_TRUE (KXTest::eventually ([&] {
        hostUiCall (*effect.holder.effect);
        return countValuesNews (*handler) == before + 1;
    })) << "the quiet export's news never went";
    EXPECT_FALSE (effect->isResetPending()) << "the watchdog reset the engine after an export";

    // A later export holds its news again, until its own end.
    exportBlendStep (effect, 1); // the blend back at 0: news again
    ASSERT_TRUE (KXTest::eventually ([&] {
        hostUiCall (*effect.holder.effect); // a delivery decides to hold
        return effect->holdsValuesNews();
    })) << "the next export's news was not held";
    EXPECT_EQ (countValuesNews (*handler), before + 1);
    effect->setProcessing (false);
    EXPECT_TRUE (KXTest::eventually ([&] {
        hostUiCall (*effect.holder.effect);
        return countValuesNews (*handler) == before + 2;
    }));
}

//==============================================================================
TEST (Vst3EffectAutomation, WhatTheHostsBlendMovesGoesBackInTheBlockOnItsSample)
{
    // A host that reads the block's output changes (Ardour takes each one's last point into its
    // picture) hears Drive and Comp from the blend there, on the blend's sample, and nothing of
    // its own values: no restart is left to make.
    using KXTest::Product::kBlendId;
    const int32 n = kAutomationBlock;
    for (const int32 mode : { int32 (kRealtime), int32 (kOffline) })
    {
        SCOPED_TRACE (mode == kOffline ? "offline" : "real time");
        AutomatedEffect effect (kRealtime); // set up real-time, the export's calls marked offline (Ardour)
        IPtr<RecordingHandler> handler = setUpBlend (effect);
        const size_t before = countValuesNews (*handler);

        const auto block = [&] (const InputPoints& points) { return processTold (effect, mode, points); };

        // The blend steps to B at 100; the host's own Drive follows at 200.
        EXPECT_EQ (block ({ { KXTest::Product::kBlendId, 0, 0.0 } }), Told {});
        EXPECT_EQ (block ({ { kBlendId, 0, 0.0 }, { kBlendId, 100, 1.0 }, { kDriveId, 200, driveNormalized (6.0) } }),
                   (Told { { effect.id (kDriveId), 100, 1.0 }, { effect.id (kCompId), 100, 0.5 } }));
        // The lane holds still: nothing more, and nothing once the parameter side stored it all.
        EXPECT_EQ (block ({ { kBlendId, 0, 1.0 } }), Told {});
        ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 6.0 && effect.plain (kCompId) == 20.0; }));
        EXPECT_EQ (block ({}), Told {});
        // Back to A: both again.
        EXPECT_EQ (block ({ { kBlendId, 30, 0.0 } }), (Told { { effect.id (kDriveId), 30, 0.0 }, { effect.id (kCompId), 30, 0.0 } }));
        // A point at the block's end is the value after it: told at the block's last sample.
        ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == -24.0 && effect.plain (kCompId) == 0.0; }));
        EXPECT_EQ (block ({ { kBlendId, n, 1.0 } }), (Told { { effect.id (kDriveId), n - 1, 1.0 }, { effect.id (kCompId), n - 1, 0.5 } }));

        setProcessingOffAndDeliver (effect);
        EXPECT_EQ (countValuesNews (*handler), before) << "a restart for what the block told";
        EXPECT_EQ (handler->callsOffUiThread(), 0);
    }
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

TEST (Vst3EffectAutomationThreads, WithoutARunLoopTheNewsWaitsForACallOnTheHostsUIThread)
{
    // Ardour 7.3 offers no run loop in its context, and its UI state is per thread (a thread of
    // ours has no tempo map; writing its lane from there crashes it): what the host's blend moved,
    // stored by the parameter side on the library's ticker, reaches the host only when it calls
    // in for its display on the thread that handed the handler over, after that call, never
    // from inside its read-backs (getParamNormalized, under its own lock) or from another thread.
    using KXTest::Product::kBlendId;
    AutomatedEffect effect (kRealtime);
    IPtr<RecordingHandler> handler = setUpBlend (effect);
    const size_t before = handler->restarts().size();

    auto changes = owned (new FakeChanges());
    int32 index = 0;
    changes->addParameterData (effect.id (kBlendId), index)->addPoint (0, 1.0, index);
    SineBlock block (kAutomationBlock, 0);
    block.audio.data.inputParameterChanges = changes; // no output changes: the host reads none
    effect->process (block.audio.data);
    ASSERT_TRUE (KXTest::eventually ([&] { return effect.plain (kDriveId) == 24.0; }));
    std::this_thread::sleep_for (std::chrono::milliseconds (200)); // the watchdog's turn too
    ASSERT_TRUE (KXTest::flushMessageThread() && KXTest::flushMessageThread());
    EXPECT_EQ (handler->restarts().size(), before) << "told from a thread of ours";

    effect->getParamNormalized (effect.id (kDriveId));
    std::thread ([&] { hostUiCall (*effect.holder.effect); }).join();
    EXPECT_EQ (handler->restarts().size(), before) << "told inside a read-back or on another thread";

    // Inside the restart the host reads its values and their texts back: nothing more comes.
    handler->onRestart = [&] {
        effect->getParamNormalized (effect.id (kDriveId));
        hostUiCall (*effect.holder.effect);
    };
    hostUiCall (*effect.holder.effect);
    handler->onRestart = nullptr;
    const auto restarts = handler->restarts();
    ASSERT_EQ (restarts.size(), before + 1);
    EXPECT_EQ (restarts.back(), kParamValuesChanged);
    EXPECT_TRUE (handler->restartThreads().back());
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
    // next one (mid-ramp), the ramp's middle after its end.
    const auto quarter = blend (0.25);
    ASSERT_EQ (quarter.size(), 2u) << "the blend moved nothing the host heard of";
    const auto half = blend (0.5);
    echo (quarter);
    const auto whole = blend (1.0);
    ASSERT_TRUE (KXTest::eventually (runsB));
    echo (half);
    EXPECT_TRUE (runsB()) << "Drive " << effect.plain (kDriveId) << " dB, Comp " << effect.plain (kCompId);
    echo (whole); // the last told value: nothing changes
    EXPECT_TRUE (runsB());
    ASSERT_TRUE (KXTest::eventually (runsB));

    // The host's own values win, a value it was told before included once it set one itself.
    effect->setParamNormalized (effect.id (kDriveId), driveNormalized (0.0));
    EXPECT_EQ (effect.plain (kDriveId), 0.0);
    ASSERT_EQ (quarter.front().first, effect.id (kDriveId));
    effect->setParamNormalized (effect.id (kDriveId), quarter.front().second);
    EXPECT_NEAR (effect.plain (kDriveId), -12.0, 1.0e-4);
    EXPECT_EQ (handler->callsOffUiThread(), 0);
}

//==============================================================================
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
        { "blend told -12 .. +24, the host's echo of +24, then its 0", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kCtrl, 24.0 }, { kCtrl, 0.0 } }, 0.0 },
        { "blend told -12 .. +24, the host's late echo of 0", kDriveId,
          { { kBlendTo, 0.25 }, { kBlendTo, 0.5 }, { kBlendTo, 0.75 }, { kBlendTo, 1.0 }, { kCtrl, 0.0 } }, 24.0 },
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
