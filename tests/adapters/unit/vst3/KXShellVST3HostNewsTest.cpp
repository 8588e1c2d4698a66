// What the VST3 host hears when the plug-in changes values or its latency by itself, and what it
// does not hear: its own automation and the states it loads.
#include "Vst3HostFakes.h"

#include "../common/PlugInOwnChanges.h"

#include "core/model/IQRAPlugIn.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>

#include <thread>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kBlendIndex;
using KXTest::Product::kCompIndex;
using KXTest::Product::kDriveIndex;
using KXTest::Product::kOversamplingIndex;

struct NewsFixture
{
    NewsFixture()
    {
        effect->setComponentHandler (handler);
        host.set = [this] (int32_t index, double normalized) { effect->setParamNormalized (ParamID (index), normalized); };
    }

    IQRAPlugIn& plugIn() const { return *effect->getPlugIn(); }

    /** Whatever is on its way reaches the host before the next step counts. */
    void settle() { ASSERT_TRUE (deliverPending (*effect.effect)); }

    EffectHolder effect;
    IPtr<RecordingHandler> handler = owned (new RecordingHandler());
    KXTest::HostValueSetter host;
};
} // namespace

TEST (Vst3HostNewsThreads, WhatThePlugInChangesByItselfReachesTheHostOnceOnItsThreadWithTheNewValues)
{
    for (const auto& c : KXTest::ownChanges())
    {
        SCOPED_TRACE (c.name);
        NewsFixture f;
        IQRAPlugIn& plugIn = f.plugIn();
        c.prepare (plugIn, f.host);
        f.settle();
        const size_t restartsBefore = f.handler->restarts().size();
        const size_t editsBefore = f.handler->edits().size();
        const uint32 latencyBefore = f.effect->getLatencySamples();

        // The host's own picture: every value as it read it, then as edits and restarts tell it.
        const int32_t count = plugIn.getNumParameters();
        std::vector<double> picture;
        for (int32_t i = 0; i < count; ++i)
            picture.push_back (f.effect->getParamNormalized (ParamID (i)));
        uint32 hostLatency = latencyBefore;
        f.handler->onRestart = [&] {
            const int32 flags = f.handler->restarts().back();
            if ((flags & kParamValuesChanged) != 0)
                for (int32_t i = 0; i < count; ++i)
                    picture[static_cast<size_t> (i)] = f.effect->getParamNormalized (ParamID (i));
            if ((flags & KXShellVST3::kLatencyChangedFlag) != 0)
                hostLatency = f.effect->getLatencySamples();
        };

        // The editor's work on the host's UI thread, outside any call of the host's (no run loop
        // here, no editor attached): our message thread tells the host.
        std::thread ([&] { c.change (plugIn); }).join();
        ASSERT_TRUE (deliverPending (*f.effect.effect));
        f.handler->onRestart = nullptr;
        const auto edits = f.handler->edits();
        for (size_t k = editsBefore; k < edits.size(); ++k)
            if (edits[k].kind == 'p')
                picture[edits[k].id] = edits[k].value;

        for (int32_t i = 0; i < count; ++i)
            EXPECT_NEAR (picture[static_cast<size_t> (i)], plugIn.parameterValueToNormalized (i, plugIn.getParameterValue (i)), 1e-9)
                << "the host's picture of parameter " << i;
        EXPECT_EQ (hostLatency, plugIn.getLatencySamples()) << "the latency the host read";
        if (c.changesLatency)
            EXPECT_NE (hostLatency, latencyBefore);

        // The values on the host's UI thread; a latency, which hosts take on any thread, from our
        // message thread without waiting for such a call (no run loop here). One notice of each.
        const auto restarts = f.handler->restarts();
        const auto onUiThread = f.handler->restartThreads();
        const auto threads = f.handler->restartThreadIds();
        const auto messageThread = messageThreadId();
        size_t latencyNotices = 0, valuesNotices = 0;
        for (size_t k = restartsBefore; k < restarts.size(); ++k)
        {
            EXPECT_EQ (restarts[k] & ~(kParamValuesChanged | KXShellVST3::kLatencyChangedFlag), 0);
            if ((restarts[k] & KXShellVST3::kLatencyChangedFlag) != 0)
            {
                ++latencyNotices;
                EXPECT_EQ (restarts[k], KXShellVST3::kLatencyChangedFlag);
                EXPECT_EQ (threads[k], messageThread);
            }
            if ((restarts[k] & kParamValuesChanged) != 0)
            {
                ++valuesNotices;
                EXPECT_TRUE (onUiThread[k]);
            }
        }
        EXPECT_EQ (latencyNotices, c.changesLatency ? 1u : 0u);
        EXPECT_LE (valuesNotices, 1u);
        EXPECT_GE (restarts.size(), restartsBefore + 1) << "the host heard nothing";

        f.effect->getParamNormalized (0);
        ASSERT_TRUE (deliverPending (*f.effect.effect));
        EXPECT_EQ (f.handler->restarts().size(), restarts.size()) << "one notice per change";
    }
}

TEST (Vst3HostNewsThreads, TheHostsOwnAutomationIsNotSentBackButWhatTheBlendDerivesFromItIs)
{
    NewsFixture f;
    IQRAPlugIn& plugIn = f.plugIn();
    KXTest::hostSetsABApart (plugIn, f.host);
    f.settle();
    const size_t before = f.handler->restarts().size();

    // A value the host set is no news to it, stepped ones included.
    f.host.set (kCompIndex, 0.4);
    f.host.set (kOversamplingIndex, 0.0);
    f.settle();
    EXPECT_EQ (f.handler->restarts().size(), before);

    // Its automation of the blend moves Drive, which it has to read again, once its call has
    // returned.
    std::thread ([&] { f.host.set (kBlendIndex, 0.5); }).join();
    f.settle();
    const auto restarts = f.handler->restarts();
    ASSERT_EQ (restarts.size(), before + 1);
    EXPECT_EQ (restarts.back(), kParamValuesChanged);
    EXPECT_TRUE (f.handler->restartThreads().back());
    EXPECT_NEAR (f.effect->getParamNormalized (ParamID (kDriveIndex)), 0.5, 1e-6);
}

TEST (Vst3HostNewsThreads, AStateTheHostLoadsLeavesNothingToUndoAndOnlyItsLatencyIsTold)
{
    // The state a host saved: oversampling on, Drive at 6 dB.
    NewsFixture saved;
    KXTest::editInEditor (saved.plugIn(), saved.host, kOversamplingIndex, 2.0);
    KXTest::editInEditor (saved.plugIn(), saved.host, kDriveIndex, 6.0);
    auto state = owned (new FakeStream());
    ASSERT_EQ (saved.effect->getState (state), kResultOk);

    for (const bool asController : { false, true })
    {
        SCOPED_TRACE (asController ? "setComponentState" : "setState");
        NewsFixture f;
        KXTest::editInEditor (f.plugIn(), f.host, kCompIndex, 3.0);
        f.settle();
        ASSERT_TRUE (f.plugIn().canUndo());
        const size_t before = f.handler->restarts().size();
        const size_t editsBefore = f.handler->edits().size();

        state->rewind();
        ASSERT_EQ (asController ? f.effect->setComponentState (state) : f.effect->setState (state), kResultOk);
        f.settle();

        EXPECT_FALSE (f.plugIn().canUndo()) << "the host's load is no step of ours to undo";
        EXPECT_FALSE (f.plugIn().canRedo());
        const auto restarts = f.handler->restarts();
        ASSERT_EQ (restarts.size(), before + 1);
        EXPECT_EQ (restarts.back(), KXShellVST3::kLatencyChangedFlag) << "the host reads the values back itself";
        EXPECT_DOUBLE_EQ (f.plugIn().getParameterValue (kDriveIndex), 6.0);
        EXPECT_EQ (f.handler->edits().size(), editsBefore) << "the loaded values are not sent back as edits";
    }
}

//==============================================================================
// IComponentHandler2::setDirty: the host's "modified" mark for what it cannot see itself (Ardour
// lists only automatable parameters, so it never hears of the oversampling or the A/B registers).
TEST (Vst3HostDirtyThreads, EachChangeOfOursAsksOnceToBeSavedAfterItsRestart)
{
    for (const auto& c : KXTest::ownChanges())
    {
        SCOPED_TRACE (c.name);
        NewsFixture f;
        c.prepare (f.plugIn(), f.host);
        f.settle();
        const size_t before = f.handler->dirtyCalls().size(); // the preparation may hold an edit of ours

        std::thread ([&] { c.change (f.plugIn()); }).join();
        f.settle();
        const auto dirty = f.handler->dirtyCalls();
        ASSERT_EQ (dirty.size(), before + 1) << "one notice per change";
        EXPECT_TRUE (dirty.back());
        EXPECT_EQ (f.handler->dirtyAfterRestarts().back(), f.handler->restarts().size())
            << "setDirty came before the restart that tells the values";

        f.effect->allParametersChanged();
        f.settle();
        EXPECT_EQ (f.handler->dirtyCalls().size(), before + 1) << "asked again with nothing changed since";
    }
}

TEST (Vst3HostDirtyThreads, WhatTheStateSavesBesideTheValuesAsksToBeSavedToo)
{
    NewsFixture f;
    IQRAPlugIn& plugIn = f.plugIn();
    const size_t restartsBefore = f.handler->restarts().size();

    // Register B takes the current values: no value moves, the saved state does. The editor
    // tells the adapter as for a whole new state.
    ASSERT_FALSE (plugIn.isSnapshotPopulated (1));
    plugIn.selectSnapshot (1, 1);
    ASSERT_TRUE (plugIn.isSnapshotPopulated (1));
    f.effect->allParametersChanged();
    f.settle();
    EXPECT_EQ (f.handler->dirtyCalls(), std::vector<bool> { true });
    EXPECT_EQ (f.handler->restarts().size(), restartsBefore) << "no value changed, so none is told";

    // A copy of B into A.
    plugIn.copySnapshot (1, 0);
    f.effect->allParametersChanged();
    f.settle();
    EXPECT_EQ (f.handler->dirtyCalls().size(), 2u);

    // The preset reference.
    plugIn.setCurrentPresetReference (0x1234);
    f.effect->allParametersChanged();
    f.settle();
    EXPECT_EQ (f.handler->dirtyCalls().size(), 3u);
}

TEST (Vst3HostDirtyThreads, WhatTheHostDoesItselfNeverAsksToBeSaved)
{
    NewsFixture saved;
    KXTest::editInEditor (saved.plugIn(), saved.host, kOversamplingIndex, 4.0);
    auto state = owned (new FakeStream());
    ASSERT_EQ (saved.effect->getState (state), kResultOk);

    NewsFixture f;
    // Its automation, from its threads, of the oversampling too.
    std::thread ([&] {
        f.host.set (kOversamplingIndex, 0.5);
        f.host.set (kDriveIndex, 0.7);
    }).join();
    f.settle();
    // A state it loads (a session opened, a preset of its own), both ways, and states it reads.
    for (const bool asController : { false, true })
    {
        state->rewind();
        ASSERT_EQ (asController ? f.effect->setComponentState (state) : f.effect->setState (state), kResultOk);
        f.settle();
        auto read = owned (new FakeStream());
        ASSERT_EQ (f.effect->getState (read), kResultOk);
        f.settle();
    }
    EXPECT_FALSE (f.handler->restarts().empty()) << "the loaded state's latency was not told";
    EXPECT_TRUE (f.handler->dirtyCalls().empty());

    // A change of ours after the host saved asks once; the host reading the state again before the
    // notice went leaves nothing to ask for.
    KXTest::editInEditor (f.plugIn(), f.host, kOversamplingIndex, 0.0);
    f.settle();
    EXPECT_EQ (f.handler->dirtyCalls().size(), 1u);
    {
        KXTest::MessageThreadBlocker blocker;
        KXTest::editInEditor (f.plugIn(), f.host, kOversamplingIndex, 2.0);
        auto read = owned (new FakeStream());
        ASSERT_EQ (f.effect->getState (read), kResultOk);
    }
    f.settle();
    EXPECT_EQ (f.handler->dirtyCalls().size(), 1u) << "asked to save what the host had just saved";
}
