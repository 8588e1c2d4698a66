// The host's automation as it comes in process's parameter queues, in every process mode: where
// in the block it takes effect, what the audio thread does for it, and how what the host's blend
// moves reaches the host (in the block's output changes, or as news once an export is over).
#include "Vst3HostFakes.h"
#include "Vst3AutomationFixture.h"
#include "tests/adapters/unit/common/TwoLanes.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "support/Eventually.h"
#include "support/KXRealtimeChecker.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"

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

// A set-up's largest block that gives the watchdog a limit of 10 s at kAutomationRate: a pause
// in an export that tests make is shorter, and only a watchdog step the test calls with a later
// time than now finds the export quiet.
constexpr int32 kTenSecondsLimitBlock = 240000;

/** The reference: the same input cut into pieces by hand, Drive set by the parameter values
    themselves (their own road, which the engine takes from the next block on) before each piece.
    pieces are (start, Drive), ascending from 0, over the whole render. */
std::vector<float> renderInPieces (AutomatedEffect& effect, const std::vector<std::pair<int32, double>>& pieces, int32 total)
{
    std::vector<float> rendered;
    for (size_t p = 0; p < pieces.size(); ++p)
    {
        const int32 start = pieces[p].first;
        const int32 end = p + 1 < pieces.size() ? pieces[p + 1].first : total;
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        plugIn.setParameterValue (plugIn.findParameterIndex (kDriveId), pieces[p].second, false);

        // The input of the piece as renderWithQueues cuts it: sample i of block b is first + i.
        SineBlock block (end - start, start);
        effect->process (block.audio.data);
        rendered.insert (rendered.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
    }
    return rendered;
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
            EXPECT_EQ (KXTest::firstDifference (output, expected), output.size()) << "the automated render differs from the cut one";

            // The first change is heard from its own sample on, not from the block's start or a
            // block later: the engine's drive ramp starts at that sample and moves the gain from
            // the next one.
            if (c.expected.size() > 1)
            {
                AutomatedEffect unchanged (mode);
                const auto flat = renderInPieces (unchanged, { c.expected.front() }, total);
                EXPECT_EQ (KXTest::firstDifference (output, flat), size_t (c.expected[1].first) + 1);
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
        EXPECT_EQ (KXTest::firstDifference (output, expected), output.size()) << "the automated render differs from the cut one";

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

//==============================================================================
TEST (Vst3EffectAutomation, TheQueuesPointSetsTheEngineWhateverTheControllerBroughtFirst)
{
    // Ardour's GUI repeats each automated value to the controller from its timer, also before
    // the block whose queue carries it reaches the point; JUCE's hosting tells the controller
    // first by design. A controller call has no sample: the instance stores its word at once,
    // and the engine would hear it whenever the record that store made comes round, behind the
    // ones the parameter side made of the blocks before. The queue's point is the host's timing.
    // Each order renders what the queues alone render, sample for sample, in an export's
    // offline blocks, and ends on the same values.
    using KXTest::Product::kBlendId;
    const int32 n = kAutomationBlock;
    enum When
    {
        kBeforeBlock,  // between the block before and this one
        kWhileReading, // from another thread while this block reads its queues
        kAfterBlock    // once this block is over
    };
    struct Call
    {
        int block;
        When when;
        uint32_t parameter;
        double normalized;
    };
    struct Point
    {
        uint32_t parameter;
        int32 offset;
        double normalized;
    };
    struct Case
    {
        const char* name;
        std::vector<std::vector<Point>> blocks; // the host's queues, block by block
        std::vector<Call> calls;                // what its controller hears meanwhile
    };
    // Drive and Comp step in the block before: the parameter side stores both once it is over,
    // two records that wait for the engine ahead of whatever the controller's store makes.
    const double d6 = driveNormalized (6.0), d12 = driveNormalized (12.0), dm3 = driveNormalized (-3.0);
    const std::vector<Point> before { { kDriveId, 0, driveNormalized (-6.0) }, { kCompId, 0, 0.5 } };
    const std::vector<Point> start { { kDriveId, 0, driveNormalized (-12.0) }, { kCompId, 0, 0.25 }, { kBlendId, 0, 0.0 } };
    const std::vector<Case> cases {
        { "the controller's word between the blocks, the queue's point at 100 of the next",
          { start, before, { { kDriveId, 100, d12 } }, {} }, { { 2, kBeforeBlock, kDriveId, d12 } } },
        { "the controller's word while the block reads the point it repeats",
          { start, before, { { kDriveId, 100, d12 } }, {} }, { { 2, kWhileReading, kDriveId, d12 } } },
        { "the controller's word, then the queue's point at 100 and again at the block's end",
          { start, before, { { kDriveId, 100, d12 }, { kDriveId, n, d12 } }, { { kDriveId, 0, d12 } } },
          { { 2, kBeforeBlock, kDriveId, d12 } } },
        { "the queue's point first, the controller's repeat after the block",
          { start, before, { { kDriveId, 100, d12 } }, {} }, { { 2, kAfterBlock, kDriveId, d12 } } },
        { "the controller between two queue points",
          { start, { { kDriveId, 40, d6 }, { kCompId, 0, 0.5 } }, { { kDriveId, 200, dm3 } }, {} },
          { { 1, kAfterBlock, kDriveId, d6 }, { 2, kBeforeBlock, kDriveId, dm3 } } },
        { "the controller's word, the queue's point in the same block, the lane moving on in the next",
          { start, before, { { kDriveId, 100, d12 } }, { { kDriveId, 0, d12 }, { kDriveId, 50, d6 } } },
          { { 2, kWhileReading, kDriveId, d12 }, { 3, kAfterBlock, kDriveId, d6 } } },
        { "the blend's step the controller brought first moves Drive and Comp on its sample",
          { start, before, { { kBlendId, 100, 1.0 } }, { { kBlendId, 0, 1.0 } } }, { { 2, kBeforeBlock, kBlendId, 1.0 } } },
        { "the blend's middle by the controller while the block reads it, then its end by both",
          { start, before, { { kBlendId, 60, 0.5 } }, { { kBlendId, 0, 0.5 }, { kBlendId, 30, 1.0 } } },
          { { 2, kWhileReading, kBlendId, 0.5 }, { 3, kBeforeBlock, kBlendId, 1.0 } } },
    };

    const auto render = [&] (const Case& c, bool withController, std::vector<double>& ends) {
        AutomatedEffect effect (kRealtime); // set up real-time, the export's calls marked offline (Ardour)
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        KXTest::Product::setUserRegisters (plugIn);
        const auto call = [&] (int block, When when) {
            if (withController)
                for (const auto& k : c.calls)
                    if (k.block == block && k.when == when)
                        effect->setParamNormalized (effect.id (k.parameter), k.normalized);
        };
        std::vector<float> output;
        for (size_t b = 0; b < c.blocks.size(); ++b)
        {
            call (int (b), kBeforeBlock);
            auto changes = owned (new FakeChanges());
            FakeQueue* first = nullptr;
            for (const auto& point : c.blocks[b])
            {
                int32 index = 0;
                auto* queue = static_cast<FakeQueue*> (changes->addParameterData (effect.id (point.parameter), index));
                queue->addPoint (point.offset, point.normalized, index);
                first = first != nullptr ? first : queue;
            }
            if (first != nullptr)
                first->onFirstRead (0, [&] { std::thread ([&] { call (int (b), kWhileReading); }).join(); });
            SineBlock block (n, int32 (b) * n);
            block.audio.data.processMode = kOffline;
            block.audio.data.inputParameterChanges = changes;
            effect->process (block.audio.data);
            output.insert (output.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
            call (int (b), kAfterBlock);
        }
        ends = { effect.plain (kDriveId), effect.plain (kCompId), effect.plain (kBlendId) };
        return output;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<double> queuesEnd, bothEnd;
        const auto queuesAlone = render (c, false, queuesEnd);
        const auto withController = render (c, true, bothEnd);
        ASSERT_EQ (withController.size(), queuesAlone.size());
        const size_t first = KXTest::firstDifference (withController, queuesAlone);
        EXPECT_EQ (first, withController.size()) << "differs from sample " << first << " (block " << first / size_t (n) << ", offset "
                                                 << first % size_t (n) << ")";
        EXPECT_EQ (bothEnd, queuesEnd) << "Drive, Comp and the blend the plug-in ends with";
    }
}
