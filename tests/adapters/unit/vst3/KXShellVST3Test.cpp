// The VST3 effect driven as a host drives it: buses and types, processing, the watchdog, the
// channel context, latency reports and the lifetimes of replaced instances and posted work.
#include "Vst3HostFakes.h"

#include "adapters/vst3/KXVST3Globals.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRATransportInfo.h"
#include "core/support/KXCodes.h"
#include "shell/editors/KXTooltipWindow.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "support/Eventually.h"
#include "support/KXRealtimeChecker.h"
#include "support/MessageThreadHelpers.h"

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/vstspeaker.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kBlendId;
using KXTest::Product::kDriveId;
using KXTest::Product::kOversamplingId;

std::string busName (KXShellVST3* effect, BusDirection direction)
{
    BusInfo info {};
    effect->getBusInfo (kAudio, direction, 0, info);
    return toUtf8 (info.name);
}

SpeakerArrangement busArrangement (KXShellVST3* effect, BusDirection direction)
{
    SpeakerArrangement arrangement = 0;
    effect->getBusArrangement (direction, 0, arrangement);
    return arrangement;
}

double drivePlain (KXShellVST3* effect)
{
    IQRAPlugIn* plugIn = effect->getPlugIn();
    return plugIn->getParameterValue (plugIn->findParameterIndex (kDriveId));
}
} // namespace

//==============================================================================
TEST (Vst3EffectCreate, CreateFunctionAnswersTheAudioProcessorOfANewEffect)
{
    FUnknown* unknown = createKXShellVST3 (nullptr);
    ASSERT_NE (unknown, nullptr);

    IAudioProcessor* processor = nullptr;
    ASSERT_EQ (unknown->queryInterface (IAudioProcessor::iid, reinterpret_cast<void**> (&processor)), kResultOk);
    EXPECT_EQ (static_cast<FUnknown*> (processor), unknown);

    ChannelContext::IInfoListener* listener = nullptr;
    EXPECT_EQ (unknown->queryInterface (ChannelContext::IInfoListener::iid, reinterpret_cast<void**> (&listener)), kResultOk);
    EXPECT_NE (listener, nullptr);
    listener->release();

    processor->release();
    unknown->release();
}

TEST (Vst3EffectCreate, InitializeMakesStereoBusesAndTheStereoInstance)
{
    EffectHolder effect;
    EXPECT_EQ (effect->getBusCount (kAudio, kInput), 1);
    EXPECT_EQ (effect->getBusCount (kAudio, kOutput), 1);
    EXPECT_EQ (busName (effect.effect, kInput), "Stereo In");
    EXPECT_EQ (busName (effect.effect, kOutput), "Stereo Out");
    EXPECT_EQ (effect->getTypeIndex(), 1);
    ASSERT_NE (effect->getPlugIn(), nullptr);
    EXPECT_EQ (effect->getPlugIn()->getNumInputs(), 2);
    EXPECT_EQ (effect->getPlugIn()->getProcessingHost()->getRuntimeArchitecture(), 13);
    EXPECT_EQ (effect->getProcessContextRequirements() & IProcessContextRequirements::kNeedContinousTimeSamples,
               uint32 (IProcessContextRequirements::kNeedContinousTimeSamples));
    EXPECT_EQ (effect->getParameterCount(), effect->getPlugIn()->getNumParameters());
}

TEST (Vst3EffectCreate, ClassNameAndParentsForTypeQueries)
{
    EffectHolder effect;
    EXPECT_STREQ (effect->isA(), "KXShellVST3");
    EXPECT_TRUE (effect->isTypeOf ("SingleComponentEffect"));
    EXPECT_TRUE (effect->isTypeOf ("EditController"));
    EXPECT_TRUE (effect->isTypeOf ("FObject"));
}

//==============================================================================
TEST (Vst3EffectBuses, BusNamesFollowTheSpeakerCount)
{
    struct Case
    {
        SpeakerArrangement arrangement;
        bool input;
        const char* name;
    };
    const Case cases[] = {
        { SpeakerArr::kMono, true, "Mono In" },
        { SpeakerArr::kStereo, false, "Stereo Out" },
        { SpeakerArr::k51, true, "6 Channel In" },
        { SpeakerArr::k71Cine, false, "8 Channel Out" },
        { SpeakerArr::kEmpty, true, "0 Channel In" },
    };
    for (const auto& c : cases)
        EXPECT_EQ (makeBusName (c.arrangement, c.input), c.name);
}

TEST (Vst3EffectBuses, ArrangementTable)
{
    const SpeakerArrangement sixteen = (SpeakerArrangement (1) << 16) - 1;
    const SpeakerArrangement all = ~SpeakerArrangement (0);
    struct Case
    {
        const char* what;
        std::vector<SpeakerArrangement> ins;
        std::vector<SpeakerArrangement> outs;
        tresult result;
        SpeakerArrangement expectIn;
        SpeakerArrangement expectOut;
        int32_t typeIndex;
    };
    const Case cases[] = {
        { "mono", { SpeakerArr::kMono }, { SpeakerArr::kMono }, kResultTrue, SpeakerArr::kMono, SpeakerArr::kMono, 0 },
        { "stereo", { SpeakerArr::kStereo }, { SpeakerArr::kStereo }, kResultTrue, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "mono in, stereo out", { SpeakerArr::kMono }, { SpeakerArr::kStereo }, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "5.1", { SpeakerArr::k51 }, { SpeakerArr::k51 }, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "16 channels", { sixteen }, { sixteen }, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "64 channels", { all }, { all }, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "empty", { SpeakerArr::kEmpty }, { SpeakerArr::kEmpty }, kResultFalse, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "mono side-chain", { SpeakerArr::kStereo, SpeakerArr::kMono }, { SpeakerArr::kStereo }, kResultTrue, SpeakerArr::kStereo, SpeakerArr::kStereo, 1 },
        { "3-speaker side-chain", { SpeakerArr::kMono, SpeakerArr::k30Cine }, { SpeakerArr::kMono }, kResultTrue, SpeakerArr::kMono, SpeakerArr::kMono, 0 },
        { "4-speaker side-chain", { SpeakerArr::kMono, SpeakerArr::k40Cine }, { SpeakerArr::kMono }, kResultFalse, SpeakerArr::kMono, SpeakerArr::kMono, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EffectHolder effect;
        auto ins = c.ins;
        auto outs = c.outs;
        EXPECT_EQ (effect->setBusArrangements (ins.data(), int32 (ins.size()), outs.data(), int32 (outs.size())), c.result);
        EXPECT_EQ (busArrangement (effect.effect, kInput), c.expectIn);
        EXPECT_EQ (busArrangement (effect.effect, kOutput), c.expectOut);
        EXPECT_EQ (busName (effect.effect, kInput), makeBusName (c.expectIn, true));
        EXPECT_EQ (busName (effect.effect, kOutput), makeBusName (c.expectOut, false));
        EXPECT_EQ (effect->getTypeIndex(), c.typeIndex);
        ASSERT_NE (effect->getPlugIn(), nullptr);
    }
}

TEST (Vst3EffectBuses, OtherBusCountsAreRefusedAndChangeNothing)
{
    EffectHolder effect;
    SpeakerArrangement mono = SpeakerArr::kMono;
    ASSERT_EQ (effect->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);

    SpeakerArrangement ins[3] = { SpeakerArr::kStereo, SpeakerArr::kStereo, SpeakerArr::kStereo };
    SpeakerArrangement outs[2] = { SpeakerArr::kStereo, SpeakerArr::kStereo };
    EXPECT_EQ (effect->setBusArrangements (ins, 3, outs, 1), kResultFalse);
    EXPECT_EQ (effect->setBusArrangements (ins, 1, outs, 2), kResultFalse);
    EXPECT_EQ (effect->setBusArrangements (nullptr, 1, outs, 1), kResultFalse);
    EXPECT_EQ (busArrangement (effect.effect, kInput), SpeakerArr::kMono);
    EXPECT_EQ (effect->getTypeIndex(), 0);
}

//==============================================================================
TEST (Vst3EffectTypes, ChannelCountChoosesTheTypeAndStateIsCarriedOver)
{
    EffectHolder effect;
    effect.setup (48000.0, 256);
    IQRAPlugIn* stereo = effect->getPlugIn();
    const uint32_t stereoCode = gVST3TypeGroup->getPlugInTypeCode (1);
    ASSERT_TRUE (gVST3TypeGroup->containsPlugIn (stereoCode, stereo));

    effect->performParameterEdit (kDriveId, 6.0);
    ASSERT_DOUBLE_EQ (drivePlain (effect.effect), 6.0);
    effect->setParamNormalized (kBlendId, 0.25);

    SpeakerArrangement mono = SpeakerArr::kMono;
    ASSERT_EQ (effect->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
    ASSERT_NE (effect->getPlugIn(), stereo);
    EXPECT_EQ (effect->getParamNormalized (kBlendId), 0.25);
    EXPECT_EQ (effect->getTypeIndex(), 0);
    EXPECT_EQ (effect->getPlugIn()->getNumInputs(), 1);
    EXPECT_DOUBLE_EQ (drivePlain (effect.effect), 6.0);
    EXPECT_DOUBLE_EQ (effect->getPlugIn()->getSampleRate(), 48000.0);
    EXPECT_EQ (effect->getParameterCount(), effect->getPlugIn()->getNumParameters());

    // The replaced instance's deletion went to the message thread.
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_FALSE (gVST3TypeGroup->containsPlugIn (stereoCode, stereo));

    // Activation with an unchanged channel count keeps the instance.
    IQRAPlugIn* current = effect->getPlugIn();
    effect->setActive (true);
    EXPECT_EQ (effect->getPlugIn(), current);
}

TEST (Vst3EffectTypes, ACountThatNamesNoTypeFallsBackToStereo)
{
    EffectHolder effect;
    SpeakerArrangement mono = SpeakerArr::kMono;
    ASSERT_EQ (effect->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);
    ASSERT_EQ (effect->getTypeIndex(), 0);

    // A bus changed behind the adapter's back (the SDK's bus object itself).
    for (const SpeakerArrangement arrangement : { SpeakerArr::k30Cine, SpeakerArrangement (~0ull), SpeakerArr::kEmpty })
    {
        effect->getAudioInput (0)->setArrangement (SpeakerArr::kMono);
        effect->setActive (true);
        ASSERT_EQ (effect->getTypeIndex(), 0);

        effect->getAudioInput (0)->setArrangement (arrangement);
        effect->setActive (true);
        EXPECT_EQ (effect->getTypeIndex(), 1);
        ASSERT_NE (effect->getPlugIn(), nullptr);
        EXPECT_EQ (effect->getPlugIn()->getNumInputs(), 2);
    }
}

TEST (Vst3EffectThreads, ReplacedInstanceIsDetachedBeforeItsDeletionIsPosted)
{
    EffectHolder effect;
    IQRAPlugIn* old = effect->getPlugIn();
    ASSERT_NE (old->getParameterController(), nullptr);
    const uint32_t stereoCode = gVST3TypeGroup->getPlugInTypeCode (1);

    {
        KXTest::MessageThreadBlocker blocker;
        SpeakerArrangement mono = SpeakerArr::kMono;
        ASSERT_EQ (effect->setBusArrangements (&mono, 1, &mono, 1), kResultTrue);

        // Still alive: its deletion waits behind the blocker, detached from us.
        ASSERT_TRUE (gVST3TypeGroup->containsPlugIn (stereoCode, old));
        EXPECT_EQ (old->getParameterController(), nullptr);
        EXPECT_EQ (old->getProcessingHost(), nullptr);
        EXPECT_NE (effect->getPlugIn()->getParameterController(), nullptr);
    }

    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_FALSE (gVST3TypeGroup->containsPlugIn (stereoCode, old));
}

//==============================================================================
TEST (Vst3EffectProcess, ProcessesStereoAndMonoBlocks)
{
    for (const int32 channels : { 2, 1 })
    {
        SCOPED_TRACE (channels);
        EffectHolder effect;
        SpeakerArrangement arrangement = channels == 2 ? SpeakerArr::kStereo : SpeakerArr::kMono;
        effect.setup (44100.0, 64);
        ASSERT_EQ (effect->setBusArrangements (&arrangement, 1, &arrangement, 1), kResultTrue);
        effect->setProcessing (true);

        AudioFixture audio (channels, 64);
        EXPECT_EQ (effect->process (audio.data), kResultOk);
        EXPECT_TRUE (effect->hasProcessed());
        for (const auto& channel : audio.outputStore)
            EXPECT_NE (channel[32], 0.0f);
    }
}

TEST (Vst3EffectProcess, EmptyBlocksNeitherProcessNorArmTheWatchdog)
{
    EffectHolder effect;
    effect.setup (44100.0, 64);
    effect->setActive (true);

    AudioFixture zeroSamples (2, 64);
    zeroSamples.data.numSamples = 0;
    EXPECT_EQ (effect->process (zeroSamples.data), kResultOk);

    AudioFixture noOutputs (2, 64);
    noOutputs.data.numOutputs = 0;
    EXPECT_EQ (effect->process (noOutputs.data), kResultOk);

    AudioFixture tooManyChannels (17, 64);
    EXPECT_EQ (effect->process (tooManyChannels.data), kResultOk);

    EXPECT_FALSE (effect->hasProcessed());
    EXPECT_EQ (zeroSamples.outputStore[0][10], 0.0f);
    EXPECT_EQ (tooManyChannels.outputStore[0][10], 0.0f);
}

TEST (Vst3EffectProcess, TempoOfTheProcessContextReachesTheEnvironment)
{
    EffectHolder effect;
    effect->setActive (true);
    AudioFixture audio (2, 32);
    audio.context.state = ProcessContext::kTempoValid;
    audio.context.tempo = 93.5;
    effect->process (audio.data);
    EXPECT_DOUBLE_EQ (effect->getTempo(), 93.5);

    // The instance's sample-rate posts write the environment's record on the message thread.
    ASSERT_TRUE (KXTest::flushMessageThread());
    QRATransportInfo info;
    info.flags = QRATransportInfo::kRequestTempo;
    gVST3Environment.getTransportInfo (info);
    EXPECT_DOUBLE_EQ (info.tempo, 93.5);

    // Without the valid flag the tempo stays.
    audio.context.state = 0;
    audio.context.tempo = 60.0;
    effect->process (audio.data);
    EXPECT_DOUBLE_EQ (effect->getTempo(), 93.5);
}

//==============================================================================
TEST (Vst3EffectWatchdog, LimitIsTwoBlocksButAtLeastATenthOfASecond)
{
    struct Case
    {
        int32 block;
        double rate;
        double limit;
    };
    const Case cases[] = {
        { 512, 44100.0, 0.1 },
        { 8192, 44100.0, 0.371519 },
        { 2205, 44100.0, 0.1 },
        { 4096, 48000.0, 0.170667 },
        { 0, 44100.0, 0.1 },
        { 512, 0.0, 0.1 },
    };
    for (const auto& c : cases)
        EXPECT_NEAR (KXShellVST3::getWatchdogLimitSeconds (c.block, c.rate), c.limit, 1e-5) << c.block << " @ " << c.rate;
}

TEST (Vst3EffectWatchdog, StalledHostGetsAResetRequestedThatTheNextBlockCarriesOut)
{
    EffectHolder effect;
    effect.setup (44100.0, 8192);
    effect->setActive (true);
    effect->setProcessing (true);

    AudioFixture audio (2, 64);
    const int64 before = juce::Time::getHighResolutionTicks();
    effect->process (audio.data);
    ASSERT_TRUE (effect->hasProcessed());

    // Within the limit (about 0.37 s at this block size) nothing happens.
    effect->checkWatchdog (before + juce::Time::secondsToHighResolutionTicks (0.3));
    EXPECT_FALSE (effect->isResetPending());
    EXPECT_TRUE (effect->hasProcessed());

    // Past it the watchdog disarms and only asks for the reset.
    const int64 stalled = juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (0.5);
    effect->checkWatchdog (stalled);
    EXPECT_TRUE (effect->isResetPending());
    EXPECT_FALSE (effect->hasProcessed());

    // Disarmed: asking again changes nothing.
    effect->checkWatchdog (stalled + juce::Time::secondsToHighResolutionTicks (5.0));
    EXPECT_TRUE (effect->isResetPending());

    effect->process (audio.data);
    EXPECT_FALSE (effect->isResetPending());
    EXPECT_TRUE (effect->hasProcessed());
}

TEST (Vst3EffectWatchdog, TheBlockAfterAStallOnlyResetsTheEngine)
{
    EffectHolder effect;
    effect.setup (48000.0, 512);
    effect->setActive (true);
    effect->setProcessing (true);
    AudioFixture audio (2, 64);
    effect->process (audio.data);

    // The host paused; the watchdog (here this thread) does the parameter side of the reset.
    effect->checkWatchdog (juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (10.0));
    ASSERT_TRUE (effect->isResetPending());
    EXPECT_DOUBLE_EQ (effect->getPlugIn()->getSampleRate(), 48000.0);

    KXTest::RealtimeChecker checker;
    checker.markCurrentThread();
    effect->process (audio.data);
    effect->process (audio.data);
    checker.unmarkCurrentThread();

    EXPECT_FALSE (effect->isResetPending());
    EXPECT_TRUE (effect->hasProcessed());
    EXPECT_EQ (checker.counts().allocations, 0u);
    EXPECT_EQ (checker.counts().locks, 0u);
    EXPECT_EQ (checker.counts().lockWaits, 0u);
}

TEST (Vst3EffectWatchdog, OfflineRenderingIsNeverAStall)
{
    EffectHolder effect;
    effect.setup (44100.0, 512, kOffline);
    effect->setActive (true);
    AudioFixture audio (2, 64);
    effect->process (audio.data);

    // A slow bounce leaves long gaps between blocks; resetting in one would break the render.
    effect->checkWatchdog (juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (10.0));
    EXPECT_FALSE (effect->isResetPending());
    EXPECT_TRUE (effect->hasProcessed());
}

TEST (Vst3EffectWatchdog, ABlockTheCallMarksOfflineIsNeverAStall)
{
    // Ardour sets processing up for real time and marks each call of an export offline: a slow
    // export leaves long gaps between its blocks too, and a reset in one would break the render.
    EffectHolder effect;
    effect.setup (44100.0, 512);
    effect->setActive (true);
    effect->setProcessing (true);
    AudioFixture audio (2, 64);
    effect->process (audio.data); // real time first: the watchdog is awake and armed
    audio.data.processMode = kOffline;
    effect->process (audio.data);
    ASSERT_TRUE (effect->hasProcessed());

    effect->checkWatchdog (juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (10.0));
    EXPECT_FALSE (effect->isResetPending());
    EXPECT_TRUE (effect->hasProcessed());

    // Real-time blocks again: a pause after them is a stall.
    audio.data.processMode = kRealtime;
    effect->process (audio.data);
    effect->checkWatchdog (juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (10.0));
    EXPECT_TRUE (effect->isResetPending());
}

TEST (Vst3EffectWatchdog, StoppingProcessingCarriesOutAPendingReset)
{
    EffectHolder effect;
    effect->setActive (true);
    AudioFixture audio (2, 64);
    effect->process (audio.data);
    effect->checkWatchdog (juce::Time::getHighResolutionTicks() + juce::Time::secondsToHighResolutionTicks (10.0));
    ASSERT_TRUE (effect->isResetPending());

    effect->setProcessing (false);
    EXPECT_FALSE (effect->isResetPending());
    EXPECT_FALSE (effect->hasProcessed());
}

TEST (Vst3EffectWatchdog, TheWatchdogNoticesAStallByItself)
{
    EffectHolder effect;
    effect.setup (44100.0, 64);
    effect->setActive (true);
    AudioFixture audio (2, 64);
    effect->process (audio.data);

    // The 100 ms watchdog on the ticker thread notices the stall (limit 0.1 s) by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! effect->isResetPending() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    EXPECT_TRUE (effect->isResetPending());
}

// An active effect that gets no audio costs nothing: its watchdog sleeps until a real-time
// block wakes it, and sleeps again after the reset that follows the last block.
TEST (Vst3EffectWatchdogThreads, AnActiveEffectWithoutAudioLetsTheWatchdogSleep)
{
    EffectHolder effect;
    effect.setup (44100.0, 64);
    effect->setActive (true);
    effect->setProcessing (true);
    using KXTest::eventually;
    ASSERT_TRUE (eventually ([&] { return effect->isWatchdogAsleep(); })) << "an idle effect's watchdog keeps ticking";

    AudioFixture audio (2, 64);
    std::thread ([&] { effect->process (audio.data); }).join();
    EXPECT_TRUE (eventually ([&] { return effect->isResetPending(); })) << "the block did not wake the watchdog";
    EXPECT_TRUE (eventually ([&] { return effect->isWatchdogAsleep(); }));
}

// The watchdog's parameter side runs beside blocks (the host may resume at any moment): its
// coefficients go through the queue, which the blocks read without a lock.
TEST (Vst3EffectWatchdogThreads, WatchdogResetBesideProcessingRacesNothing)
{
    EffectHolder effect;
    effect.setup (44100.0, 64);
    effect->setActive (true);
    effect->setProcessing (true);

    std::atomic<bool> stop { false };
    KXTest::RealtimeChecker checker;
    std::thread audio ([&] {
        AudioFixture block (2, 64);
        checker.markCurrentThread();
        for (int i = 0; i < 400 || ! stop; ++i)
            effect->process (block.data);
        checker.unmarkCurrentThread();
    });

    const int64 farFuture = juce::Time::secondsToHighResolutionTicks (3600.0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    int resets = 0;
    while (resets < 20 && std::chrono::steady_clock::now() < deadline)
    {
        effect->checkWatchdog (juce::Time::getHighResolutionTicks() + farFuture);
        resets += effect->isResetPending() ? 1 : 0;
        std::this_thread::yield();
    }
    stop = true;
    audio.join();
    effect->setProcessing (false);
    EXPECT_FALSE (effect->isResetPending());
    EXPECT_GT (resets, 0);
    // The blocks that carried the resets out stayed real-time.
    EXPECT_EQ (checker.counts().allocations, 0u);
    EXPECT_EQ (checker.counts().locks, 0u);
}

// The host stops and restarts processing at another sample rate on its thread while the
// watchdog (here a thread of the test, in place of the timer) resets the stalled instance: the
// two resets take turns on the instance.
TEST (Vst3EffectWatchdogThreads, TheHostsResetsTakeTurnsWithTheWatchdogs)
{
    EffectHolder effect;
    effect.setup (44100.0, 64);
    effect->setActive (true);

    std::atomic<bool> stop { false };
    std::atomic<int> watchdogResets { 0 };
    std::thread watchdog ([&] {
        const int64 farFuture = juce::Time::secondsToHighResolutionTicks (3600.0);
        while (! stop)
        {
            const bool armed = effect->hasProcessed();
            effect->checkWatchdog (juce::Time::getHighResolutionTicks() + farFuture);
            watchdogResets += armed && ! effect->hasProcessed() ? 1 : 0;
            std::this_thread::yield();
        }
    });

    AudioFixture block (2, 64);
    for (int i = 0; i < 200; ++i)
    {
        effect->setActive (false);
        effect.setup (i % 2 == 0 ? 48000.0 : 44100.0, 64);
        effect->setActive (true);
        effect->setProcessing (true);
        effect->process (block.data);
        std::this_thread::sleep_for (std::chrono::microseconds (200)); // the watchdog's window
        effect->setProcessing (false);
    }
    stop = true;
    watchdog.join();

    EXPECT_GT (watchdogResets.load(), 0);
    EXPECT_EQ (effect->getPlugIn()->getSampleRate(), 44100.0);
}

//==============================================================================
TEST (Vst3ChannelContext, EachKeyIsTakenWhenPresent)
{
    EffectHolder effect;
    IQRAPlugIn* plugIn = effect->getPlugIn();

    auto all = owned (new FakeAttributeList());
    all->putString (ChannelContext::kChannelNameKey, "Bass DI \xC3\xA9");
    all->putInt (ChannelContext::kChannelColorKey, 0xFF336699);
    all->putInt (ChannelContext::kChannelIndexKey, 7);
    EXPECT_EQ (effect->setChannelContextInfos (all), kResultTrue);
    EXPECT_EQ (effect->getChannelName(), "Bass DI \xC3\xA9");
    EXPECT_EQ (effect->getChannelColor(), 0xFF336699u);
    EXPECT_EQ (effect->getChannelIndex(), 7u);
    EXPECT_EQ (plugIn->getChannelName(), "Bass DI \xC3\xA9");
    EXPECT_EQ (plugIn->getChannelIndex(), 7);

    auto colourOnly = owned (new FakeAttributeList());
    colourOnly->putInt (ChannelContext::kChannelColorKey, 0x10);
    EXPECT_EQ (effect->setChannelContextInfos (colourOnly), kResultTrue);
    EXPECT_EQ (effect->getChannelColor(), 0x10u);
    EXPECT_EQ (effect->getChannelName(), "Bass DI \xC3\xA9");
    EXPECT_EQ (effect->getChannelIndex(), 7u);

    auto indexOnly = owned (new FakeAttributeList());
    indexOnly->putInt (ChannelContext::kChannelIndexKey, 3);
    EXPECT_EQ (effect->setChannelContextInfos (indexOnly), kResultTrue);
    EXPECT_EQ (effect->getChannelIndex(), 3u);
    EXPECT_EQ (plugIn->getChannelIndex(), 3);

    EXPECT_EQ (effect->setChannelContextInfos (nullptr), kResultTrue);
    EXPECT_EQ (effect->getChannelIndex(), 3u);

    // A new instance gets the channel's name and index.
    SpeakerArrangement mono = SpeakerArr::kMono;
    effect->setBusArrangements (&mono, 1, &mono, 1);
    EXPECT_EQ (effect->getPlugIn()->getChannelName(), "Bass DI \xC3\xA9");
    EXPECT_EQ (effect->getPlugIn()->getChannelIndex(), 3);
}

//==============================================================================
TEST (Vst3EffectLatencyThreads, OversamplingOnIsReportedOnceFromOurMessageThreadWithoutARunLoop)
{
    EffectHolder effect;
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    IQRAPlugIn* plugIn = effect->getPlugIn();
    const uint32_t before = effect->getLatencySamples();

    effect->performParameterEdit (kOversamplingId, 1.0);
    ASSERT_EQ (effect->getLatencySamples(), before + 64);

    // The gesture ends on a thread that is not in a host call; no host thread runs what it posts
    // (no run loop, no editor), and a host whose editor is closed may never call on its UI
    // thread: the latency goes from our message thread, without waiting for such a call.
    std::thread editor ([&] { effect->endEdit (ParamID (plugIn->findParameterIndex (kOversamplingId))); });
    editor.join();
    ASSERT_TRUE (KXTest::flushMessageThread());
    ASSERT_EQ (handler->restarts(), std::vector<int32> { KXShellVST3::kLatencyChangedFlag });
    EXPECT_EQ (handler->restartThreadIds().back(), messageThreadId());

    // No change since the last report: nothing more.
    effect->endEdit (ParamID (plugIn->findParameterIndex (kOversamplingId)));
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (handler->restarts().size(), 1u);

    // Values of ours the host has not read wait for its UI call, which does not come; a latency
    // change after them still goes (loading user presets in a row with the editor closed).
    std::thread ([&] {
        plugIn->setParameterValue (plugIn->findParameterIndex (kDriveId), 6.0, false);
        plugIn->setParameterValue (plugIn->findParameterIndex (kOversamplingId), 0.0, false);
        effect->endEdit (ParamID (plugIn->findParameterIndex (kOversamplingId)));
    }).join();
    ASSERT_TRUE (KXTest::flushMessageThread() && KXTest::flushMessageThread());
    ASSERT_EQ (handler->restarts(), (std::vector<int32> { KXShellVST3::kLatencyChangedFlag, KXShellVST3::kLatencyChangedFlag }));
    EXPECT_EQ (handler->restartThreadIds().back(), messageThreadId());

    // The host's UI call brings the values, and no latency again.
    ASSERT_TRUE (deliverPending (*effect.effect));
    ASSERT_EQ (handler->restarts().size(), 3u);
    EXPECT_EQ (handler->restarts().back(), kParamValuesChanged);
}

TEST (Vst3EffectLatencyThreads, OfflineBlockLatencyChangeReachesAHostWithoutARunLoopByItself)
{
    EffectHolder effect;
    effect.setup (44100.0, 64, kOffline);
    effect->setActive (true);
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    IQRAPlugIn* plugIn = effect->getPlugIn();
    const int32_t index = plugIn->findParameterIndex (kOversamplingId);
    const uint32_t before = effect->getLatencySamples();

    auto changes = owned (new FakeChanges());
    int32 point = 0;
    changes->addParameterData (ParamID (index), point)->addPoint (0, plugIn->parameterValueToNormalized (index, 1.0), point);
    AudioFixture audio (2, 64);
    audio.data.inputParameterChanges = changes;
    std::thread audioThread ([&] { effect->process (audio.data); });
    audioThread.join();
    ASSERT_EQ (effect->getLatencySamples(), before + 64);

    // The block only leaves a note (and wakes the watchdog), which asks for the restart; the host
    // offers no run loop and makes no call: our message thread tells it.
    ASSERT_TRUE (KXTest::eventually ([&] { return ! handler->restarts().empty(); }));
    ASSERT_EQ (handler->restarts(), std::vector<int32> { KXShellVST3::kLatencyChangedFlag });
    EXPECT_EQ (handler->restartThreadIds()[0], messageThreadId());
}

// The editor runs on our own message thread until the host's run loop drives it: its edits never
// reach the host from there (its UI state may be per thread; Ardour writes a Write lane from
// performEdit). They wait, in order, for the host's next call on its UI thread; an edit made on
// that thread goes after them.
TEST (Vst3EffectLatencyThreads, EditsMadeOnOurMessageThreadWaitForTheHostsUIThreadInOrder)
{
    EffectHolder effect;
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    ASSERT_TRUE (deliverPending (*effect.effect));
    IQRAPlugIn* plugIn = effect->getPlugIn();
    const ParamID drive = ParamID (plugIn->findParameterIndex (kDriveId));

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        effect->beginEdit (drive);
        effect->performParameterEdit (kDriveId, 6.0);
        effect->endEdit (drive);
    }));
    ASSERT_TRUE (KXTest::flushMessageThread() && KXTest::flushMessageThread());
    EXPECT_TRUE (handler->edits().empty()) << "told from our own message thread";
    EXPECT_EQ (plugIn->getParameterValue (ParamID (drive)), 6.0) << "the instance runs it at once";

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { effect->performParameterEdit (kDriveId, 9.0); }));
    effect->performParameterEdit (kDriveId, 12.0); // on the host's UI thread
    const auto edits = handler->edits();
    const double normalized6 = plugIn->parameterValueToNormalized (ParamID (drive), 6.0);
    const double normalized9 = plugIn->parameterValueToNormalized (ParamID (drive), 9.0);
    const double normalized12 = plugIn->parameterValueToNormalized (ParamID (drive), 12.0);
    ASSERT_EQ (edits.size(), 5u);
    const std::vector<std::pair<char, double>> expected { { 'b', 0.0 }, { 'p', normalized6 }, { 'e', 0.0 }, { 'p', normalized9 }, { 'p', normalized12 } };
    for (size_t k = 0; k < expected.size(); ++k)
    {
        EXPECT_EQ (edits[k].kind, expected[k].first) << k;
        EXPECT_EQ (edits[k].id, drive) << k;
        EXPECT_DOUBLE_EQ (edits[k].value, expected[k].second) << k;
    }
    EXPECT_EQ (handler->callsOffUiThread(), 0);

    // Nothing waits any more: the host's next call brings nothing.
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_EQ (handler->edits().size(), 5u);
}

// The instance's controller and the adapter's endEdit tell the host of one latency change once:
// they share one record of what the host was told.
TEST (Vst3EffectLatencyThreads, ControllerAndEndEditShareOneRecordOfTheReportedLatency)
{
    EffectHolder effect;
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    IKXParameterController* controller = effect->getPlugIn()->getParameterController();
    ASSERT_NE (controller, nullptr);

    effect->performParameterEdit (kOversamplingId, 2.0);
    std::thread instance ([&] { controller->updateLatency (0); });
    instance.join();
    ASSERT_TRUE (deliverPending (*effect.effect));
    ASSERT_EQ (handler->restarts(), std::vector<int32> { KXShellVST3::kLatencyChangedFlag });

    // The same latency again, from either of them: nothing more.
    effect->endEdit (ParamID (effect->getPlugIn()->findParameterIndex (kOversamplingId)));
    controller->updateLatency (0);
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_EQ (handler->restarts().size(), 1u);
}

// Ardour 7.3 holds its process lock around setState (loading a preset) and takes it again in
// restartComponent: a restart made inside setState on the host's thread never returns. What a
// host call changes reaches the host after the call, on another thread.
TEST (Vst3EffectLatencyThreads, HostAutomationAndLoadedStatesAreReportedAfterTheCallReturns)
{
    EffectHolder effect;
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    HostCallLock hostLock;
    thread_local bool insideHostCall = false;
    std::atomic<int> restartsInsideHostCall { 0 };
    handler->onRestart = [&] {
        if (insideHostCall)
            ++restartsInsideHostCall;
        hostLock.takeBriefly();
    };
    const auto hostCall = [&] (auto&& fn) {
        return hostLock.around ([&] {
            insideHostCall = true;
            const auto result = fn();
            insideHostCall = false;
            return result;
        });
    };
    const ParamID oversampling = ParamID (effect->getPlugIn()->findParameterIndex (kOversamplingId));

    // Host automation from a host thread.
    std::thread host ([&] { hostCall ([&] { return effect->setParamNormalized (oversampling, 0.25); }); });
    host.join();
    ASSERT_TRUE (deliverPending (*effect.effect));
    ASSERT_EQ (handler->restarts(), std::vector<int32> { KXShellVST3::kLatencyChangedFlag });

    // A state without oversampling brings the latency back down; then one with it, loaded
    // through the controller's call.
    EffectHolder plain;
    auto state = owned (new FakeStream());
    ASSERT_EQ (plain->getState (state), kResultOk);
    EffectHolder fourTimes;
    fourTimes->performParameterEdit (kOversamplingId, 2.0);
    auto fourTimesState = owned (new FakeStream());
    ASSERT_EQ (fourTimes->getState (fourTimesState), kResultOk);

    state->rewind();
    ASSERT_EQ (hostCall ([&] { return effect->setState (state); }), kResultOk);
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_EQ (handler->restarts().size(), 2u);
    EXPECT_EQ (effect->getLatencySamples(), plain->getLatencySamples());
    fourTimesState->rewind();
    ASSERT_EQ (hostCall ([&] { return effect->setComponentState (fourTimesState); }), kResultOk);
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_EQ (handler->restarts().size(), 3u);
    EXPECT_EQ (effect->getLatencySamples(), fourTimes->getLatencySamples());

    // Loading it again changes nothing, so nothing is reported.
    fourTimesState->rewind();
    ASSERT_EQ (hostCall ([&] { return effect->setState (fourTimesState); }), kResultOk);
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_EQ (handler->restarts().size(), 3u);

    // A latency is told from our message thread (the host offers no run loop), after the call.
    for (const auto id : handler->restartThreadIds())
        EXPECT_EQ (id, messageThreadId());
    EXPECT_EQ (restartsInsideHostCall.load(), 0) << "restartComponent came inside the host's own call";
    EXPECT_EQ (hostLock.timedOut(), 0) << "restartComponent waited for the lock the host holds around its call";
}

// A host may call from several threads at once: a restart that comes due while one of them is
// inside a call waits until that call has returned.
TEST (Vst3EffectLatencyThreads, ARestartWaitsForTheHostCallThatIsOpenOnAnotherThread)
{
    EffectHolder effect;
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    EffectHolder plain;
    auto saved = owned (new FakeStream());
    ASSERT_EQ (plain->getState (saved), kResultOk);

    // The host's loading thread is held inside setState, in the middle of reading the state.
    std::promise<void> reading, release;
    auto releaseFuture = release.get_future().share();
    auto held = owned (new FakeStream (saved->bytes()));
    held->onRead = [&, first = true]() mutable {
        if (! std::exchange (first, false))
            return;
        reading.set_value();
        releaseFuture.wait();
    };
    std::thread loader ([&] { effect->setState (held); });
    reading.get_future().wait();

    effect->performParameterEdit (kOversamplingId, 2.0);
    effect->endEdit (ParamID (effect->getPlugIn()->findParameterIndex (kOversamplingId)));
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_TRUE (handler->restarts().empty()) << "a restart came while the host was inside setState";

    release.set_value();
    loader.join();
    ASSERT_TRUE (deliverPending (*effect.effect));
    EXPECT_EQ (handler->restarts(), std::vector<int32> { KXShellVST3::kLatencyChangedFlag })
        << "the restart that waited for the host's call did not come after it";
}

TEST (Vst3EffectLatencyThreads, AHostRunLoopGetsTheRestartsOnItsUIThread)
{
    auto host = owned (new FakeRunLoopHost());
    auto handler = owned (new RecordingHandler());
    {
        EffectHolder effect (static_cast<Linux::IRunLoop*> (host.get()));
        ASSERT_TRUE (effect->usesHostRunLoop());
        EXPECT_EQ (host->handlerCount(), 1u);
        effect->setComponentHandler (handler);
        IKXParameterController* controller = effect->getPlugIn()->getParameterController();
        const ParamID oversampling = ParamID (effect->getPlugIn()->findParameterIndex (kOversamplingId));

        auto waitForRestarts = [&] (size_t count) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
            while (handler->restarts().size() < count && std::chrono::steady_clock::now() < deadline)
                std::this_thread::sleep_for (std::chrono::milliseconds (5));
            return handler->restarts().size();
        };

        // From a host thread and from our message thread alike.
        std::thread ([&] { effect->setParamNormalized (oversampling, 0.25); }).join();
        ASSERT_EQ (waitForRestarts (1), 1u);
        effect->performParameterEdit (kOversamplingId, 0.0);
        ASSERT_TRUE (KXTest::runOnMessageThread ([&] { controller->updateLatency (0); }));
        ASSERT_EQ (waitForRestarts (2), 2u);

        EXPECT_EQ (handler->restarts(), (std::vector<int32> { KXShellVST3::kLatencyChangedFlag, KXShellVST3::kLatencyChangedFlag }));
        for (const auto& thread : handler->restartThreadIds())
            EXPECT_EQ (thread, host->uiThread()) << "restarts run on the host's UI thread, not on ours";
    }
    EXPECT_EQ (host->handlerCount(), 0u) << "terminate leaves the host's loop";
    host->stop();
}

// A host may wait inside restartComponent for another of its threads, which is just deleting the
// effect. The restart that the watchdog's timer reports must not come while the adapter holds a
// lock that the deletion waits for.
TEST (Vst3EffectLatencyThreads, TheHostMayDeleteTheEffectWhileItIsInRestartComponent)
{
    // The host's run loop delivers: its UI thread is in no call of the effect it deletes.
    auto host = owned (new FakeRunLoopHost());
    auto handler = owned (new RecordingHandler());
    IPtr<KXShellVST3> effect = owned (new KXShellVST3());
    effect->initialize (static_cast<Linux::IRunLoop*> (host.get()));
    ProcessSetup setup { kOffline, kSample32, 64, 44100.0 };
    effect->setupProcessing (setup);
    effect->setActive (true);
    effect->setComponentHandler (handler);

    std::promise<void> deleted;
    // A host ends its process call before it tears the component down; the restart may come
    // while the block that asked for it is still returning.
    std::promise<void> processReturned;
    auto processDone = processReturned.get_future().share();
    auto deletedInTime = std::make_shared<std::atomic<int>> (-1);
    std::thread deleter;
    handler->onRestart = [&] {
        if (effect == nullptr)
            return;
        auto last = std::move (effect);
        deleter = std::thread ([&deleted, processDone, last = std::move (last)] () mutable {
            processDone.wait();
            last->terminate();
            last = nullptr;
            deleted.set_value();
        });
        *deletedInTime = deleted.get_future().wait_for (std::chrono::seconds (2)) == std::future_status::ready ? 1 : 0;
    };

    // An offline block changes the latency; the 100 ms timer asks for the restart, which our
    // message thread makes. The host drops its reference inside restartComponent, and another
    // thread deletes the adapter meanwhile.
    IQRAPlugIn* plugIn = effect->getPlugIn();
    const int32_t index = plugIn->findParameterIndex (kOversamplingId);
    auto changes = owned (new FakeChanges());
    int32 point = 0;
    changes->addParameterData (ParamID (index), point)->addPoint (0, plugIn->parameterValueToNormalized (index, 1.0), point);
    AudioFixture audio (2, 64);
    audio.data.inputParameterChanges = changes;
    KXShellVST3* processing = effect.get();
    processing->process (audio.data);
    processReturned.set_value();

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (deletedInTime->load() < 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    ASSERT_TRUE (KXTest::flushMessageThread());
    if (deleter.joinable())
        deleter.join();

    EXPECT_EQ (handler->restarts(), std::vector<int32> { KXShellVST3::kLatencyChangedFlag });
    EXPECT_EQ (deletedInTime->load(), 1) << "the effect's deletion waited for the thread inside restartComponent";
}

// The same with a "modified" notice to follow the restart: it goes to the host's handler, which
// the delivery holds, never through the adapter the host is deleting meanwhile.
TEST (Vst3EffectLatencyThreads, SetDirtyFollowsARestartInWhichTheHostDeletesTheEffect)
{
    auto handler = owned (new RecordingHandler());
    IPtr<KXShellVST3> effect = owned (new KXShellVST3());
    effect->initialize (nullptr);
    effect->setComponentHandler (handler);

    std::promise<void> deleted;
    std::thread deleter;
    handler->onRestart = [&] {
        if (effect == nullptr)
            return;
        deleter = std::thread ([&deleted, last = std::move (effect)] () mutable {
            last->terminate();
            last = nullptr;
            deleted.set_value();
        });
        deleted.get_future().wait_for (std::chrono::seconds (2));
    };

    // A change of ours from a thread that is no host call (undo, a preset: no edit the host
    // heard): values the host must read and a state to save. The delivery waits until it is done.
    {
        KXTest::MessageThreadBlocker blocker;
        KXShellVST3* const edited = effect.get();
        std::thread ([edited] {
            IQRAPlugIn* plugIn = edited->getPlugIn();
            plugIn->setParameterValue (plugIn->findParameterIndex (KXTest::Product::kDriveId), 12.0, false);
        }).join();
    }
    {
        // The host's next call on its UI thread delivers; the host holds the effect across it.
        IPtr<KXShellVST3> called = effect;
        ASSERT_TRUE (deliverPending (*called));
    }
    if (deleter.joinable())
        deleter.join();

    EXPECT_EQ (handler->restarts(), std::vector<int32> { kParamValuesChanged });
    EXPECT_EQ (handler->dirtyCalls(), std::vector<bool> { true }); // and nothing read the deleted effect (AddressSanitizer)
}

TEST (Vst3EffectLatencyThreads, RestartPostedForAnAdapterThatIsGoneIsDropped)
{
    auto handler = owned (new RecordingHandler());
    {
        KXTest::MessageThreadBlocker blocker;
        EffectHolder effect;
        effect->setComponentHandler (handler);
        effect->performParameterEdit (kOversamplingId, 1.0);
        effect->endEdit (ParamID (effect->getPlugIn()->findParameterIndex (kOversamplingId)));
        effect->terminate();
        effect.effect = nullptr;
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (handler->restarts().empty());
}

//==============================================================================
TEST (Vst3EffectLifetime, TempoGetterIsWithdrawnWithItsAdapter)
{
    auto first = owned (new KXShellVST3());
    auto second = owned (new KXShellVST3());
    ASSERT_TRUE (static_cast<bool> (gVST3Environment.getTransportCallbacks().tempo));
    EXPECT_TRUE (gVST3Environment.getTransportCallbacks().enabled);

    // The first adapter's getter is no longer installed, so its end leaves the second's.
    first = nullptr;
    ASSERT_TRUE (static_cast<bool> (gVST3Environment.getTransportCallbacks().tempo));
    EXPECT_DOUBLE_EQ (gVST3Environment.getTransportCallbacks().tempo(), 120.0);

    second = nullptr;
    EXPECT_FALSE (static_cast<bool> (gVST3Environment.getTransportCallbacks().tempo));
}

TEST (Vst3EffectLifetime, InitializeAfterTerminateHasBusesAndParametersAgain)
{
    EffectHolder effect;
    IQRAPlugIn* plugIn = effect->getPlugIn();
    ASSERT_EQ (effect->terminate(), kResultOk);
    EXPECT_EQ (effect->getBusCount (kAudio, kInput), 0);

    ASSERT_EQ (effect->initialize (nullptr), kResultOk);
    EXPECT_EQ (effect->getPlugIn(), plugIn);
    EXPECT_EQ (busName (effect.effect, kInput), "Stereo In");
    EXPECT_EQ (effect->getParameterCount(), plugIn->getNumParameters());
}

TEST (Vst3EffectLifetime, TerminateAndReleaseWithoutProcessing)
{
    auto effect = owned (new KXShellVST3());
    EXPECT_EQ (effect->getLatencySamples(), 0u);
    EXPECT_EQ (effect->getTailSamples(), 0u);
    AudioFixture audio (2, 16);
    EXPECT_EQ (effect->process (audio.data), kResultOk);
    EXPECT_EQ (effect->createView ("other"), nullptr);
    EXPECT_EQ (effect->initialize (nullptr), kResultOk);
    EXPECT_EQ (effect->terminate(), kResultOk);
}

//==============================================================================
TEST (Vst3SharedTooltipWindowThreads, AnEffectWithoutAnEditorMakesNoWindow)
{
    const int before = getSharedTooltipWindowUseCount();
    {
        EffectHolder effect;
        effect.setup (44100.0, 64);
        effect->setActive (true);
        AudioFixture audio (2, 64);
        EXPECT_EQ (effect->process (audio.data), kResultOk);
        EXPECT_EQ (effect->createView ("other"), nullptr);
        EXPECT_EQ (getSharedTooltipWindowUseCount(), before);

        bool exists = true;
        ASSERT_TRUE (KXTest::runOnMessageThread ([&] { exists = getSharedTooltipWindow() != nullptr; }));
        if (before == 0)
            EXPECT_FALSE (exists) << "no editor, no tooltip window";
    }
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before);
}

TEST (Vst3SharedTooltipWindowThreads, UsersShareOneWindowMadeAndDeletedOnTheMessageThread)
{
    const int before = getSharedTooltipWindowUseCount();
    auto windowExists = [] {
        bool exists = false;
        EXPECT_TRUE (KXTest::runOnMessageThread ([&] { exists = getSharedTooltipWindow() != nullptr; }));
        return exists;
    };

    // Editors take their uses on the message thread, adapters may drop theirs from host threads.
    ASSERT_TRUE (KXTest::runOnMessageThread ([] { acquireSharedTooltipWindow(); }));
    std::thread ([] { acquireSharedTooltipWindow(); }).join();
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before + 2);
    EXPECT_TRUE (windowExists());

    juce::TooltipWindow* window = nullptr;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { window = getSharedTooltipWindow(); }));
    ASSERT_NE (window, nullptr);
    bool onDesktopOrParented = true;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { onDesktopOrParented = window->getParentComponent() != nullptr; }));
    EXPECT_FALSE (onDesktopOrParented);

    std::thread ([] { releaseSharedTooltipWindow(); }).join();
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before + 1);
    EXPECT_TRUE (windowExists());

    releaseSharedTooltipWindow();
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before);
    if (before == 0)
        EXPECT_FALSE (windowExists());

    // Releasing more often than acquiring never drives the count below zero.
    if (before == 0)
    {
        releaseSharedTooltipWindow();
        EXPECT_EQ (getSharedTooltipWindowUseCount(), 0);
    }
}
