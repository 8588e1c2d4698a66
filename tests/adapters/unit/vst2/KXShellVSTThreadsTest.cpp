// The VST2 effect between the host's audio thread, the host's other threads and the message
// thread: the audio thread only ever resets the engine and hands values over (no lock, no
// allocation), the parameter side runs elsewhere and in order, the watchdog reads no set-up
// that host threads write, and no timer call outlives the effect.
#include "core/messaging/KXMessageThread.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "support/KXRealtimeChecker.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::Product::kDriveIndex;
using KXTest::Product::kOversamplingIndex;

class RecordingVST : public KXShellVST
{
public:
    using KXShellVST::KXShellVST;
    ~RecordingVST() override { stopWatchdog(); }

    std::atomic<int> resets { 0 };
    std::atomic<int> resetsOnAudio { 0 };
    std::atomic<int> engineResets { 0 };
    std::atomic<int> engineResetsElsewhere { 0 };
    std::atomic<std::thread::id> audioThread {};

    void resetAfterStall() override
    {
        ++(std::this_thread::get_id() == audioThread.load() ? resetsOnAudio : resets);
        KXShellVST::resetAfterStall();
    }

    void resetEngineAfterStall() override
    {
        ++(std::this_thread::get_id() == audioThread.load() ? engineResets : engineResetsElsewhere);
        KXShellVST::resetEngineAfterStall();
    }
};

/** An opened effect at 44.1 kHz, blocks of 64, resumed. */
template <typename Effect = RecordingVST>
std::unique_ptr<Effect> openEffect (FakeHost& host)
{
    auto effect = makeEffect<Effect> (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch (*effect, effSetBlockSize, 0, 64);
    dispatch (*effect, effOpen); // starts the 100 ms watchdog
    dispatch (*effect, effMainsChanged, 0, 1);
    return effect;
}

/** Blocks of 64 frames for processReplacing. */
struct Block
{
    std::vector<float> in = std::vector<float> (64, 0.25f), left = std::vector<float> (64), right = std::vector<float> (64);
    float* inputs[2] = { in.data(), in.data() };
    float* outputs[2] = { left.data(), right.data() };
};

void expectRealtime (const RealtimeChecker& checker)
{
    const RealtimeCounts counts = checker.counts();
    EXPECT_EQ (counts.allocations, 0u);
    EXPECT_EQ (counts.locks, 0u);
    EXPECT_EQ (counts.lockWaits, 0u);
}
} // namespace

TEST (KXShellVSTThreads, AfterAStallTheAudioThreadOnlyResetsTheEngine)
{
    FakeHost host;
    auto effect = openEffect (host);
    RealtimeChecker checker;

    std::thread audio ([&] {
        effect->audioThread.store (std::this_thread::get_id());
        Block block;
        checker.markCurrentThread();
        auto play = [&] (std::chrono::milliseconds length) {
            const auto end = std::chrono::steady_clock::now() + length;
            while (std::chrono::steady_clock::now() < end)
            {
                effect->processReplacing (block.inputs, block.outputs, 64);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        };
        play (std::chrono::milliseconds (150));
        std::this_thread::sleep_for (std::chrono::milliseconds (450)); // the host stalls
        play (std::chrono::milliseconds (50));
        checker.unmarkCurrentThread();
    });
    audio.join();

    effect->close(); // effClose would delete the effect, which the test owns
    EXPECT_GE (effect->resets.load(), 1);
    EXPECT_EQ (effect->resetsOnAudio.load(), 0);
    EXPECT_GE (effect->engineResets.load(), 1);
    EXPECT_EQ (effect->engineResetsElsewhere.load(), 0);
    expectRealtime (checker);
}

TEST (KXShellVSTThreads, AutomationOnTheAudioThreadIsHandedOverAndAppliedInOrder)
{
    FakeHost host;
    auto effect = openEffect (host);
    const int32_t count = effect->getAeffect()->numParams;
    ASSERT_GT (count, kOversamplingIndex);
    RealtimeChecker checker;

    // Every parameter moves in every block, the oversampling switches on and off, and the host
    // reads each value back, as JUCE's VST2 host does in its setValue. (A stepped value may
    // already have snapped when it is read; Drive is continuous.)
    int driveMisses = 0;
    std::thread audio ([&] {
        Block block;
        checker.markCurrentThread();
        for (int b = 0; b < 200; ++b)
        {
            for (int32_t p = 0; p < count; ++p)
            {
                const float value = p == kOversamplingIndex ? (b % 2 == 0 ? 0.25f : 0.0f) : float ((b + p) % 10) / 10.0f;
                effect->setParameter (p, value);
                if (p == kDriveIndex && std::abs (effect->getParameter (p) - value) > 1.0e-6f)
                    ++driveMisses;
            }
            effect->processReplacing (block.inputs, block.outputs, 64);
        }
        // The last values: Drive set twice, the later one wins.
        effect->setParameter (kDriveIndex, 0.25f);
        effect->setParameter (kOversamplingIndex, 0.25f);
        effect->setParameter (kDriveIndex, 0.875f);
        checker.unmarkCurrentThread();
    });
    audio.join();
    expectRealtime (checker);
    EXPECT_EQ (driveMisses, 0);

    // The parameter side applies them promptly, by itself; the host hears of the latency in its
    // next call, on the thread it makes it from.
    ASSERT_TRUE (settle (*effect));
    IQRAPlugIn* plugIn = effect->getPlugIn();
    EXPECT_FLOAT_EQ (float (plugIn->parameterValueToNormalized (kDriveIndex, plugIn->getParameterValue (kDriveIndex))), 0.875f);
    EXPECT_FLOAT_EQ (effect->getParameter (kDriveIndex), 0.875f);
    EXPECT_TRUE (host.callsOf (KXVST2::audioMasterIOChanged).empty()) << "no host call came yet";
    std::thread ui ([&] { dispatch (*effect, effEditIdle); });
    const auto uiThread = ui.get_id();
    ui.join();
    EXPECT_EQ (effect->getAeffect()->initialDelay, int32_t (plugIn->getLatencySamples()));
    EXPECT_GT (effect->getAeffect()->initialDelay, 0);

    const auto reports = host.callsOf (KXVST2::audioMasterIOChanged);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].thread, uiThread);
    effect->close();
}

// With no editor open a host may call nothing for a long time: a latency change that automation
// makes is in the record at once (a host that reads it after every block sees it), while the
// notice waits for the host's next call and reaches the host on the thread of that call, never on
// the library's own threads, however long the host takes.
TEST (KXShellVSTThreads, ALatencyChangeByAutomationWaitsForTheHostsNextCall)
{
    FakeHost host;
    auto effect = openEffect (host);
    const int32_t base = effect->getAeffect()->initialDelay;
    host.clear();

    std::thread automation ([&] { effect->setParameter (kOversamplingIndex, 0.25f); });
    automation.join();
    ASSERT_TRUE (settle (*effect));
    IQRAPlugIn* plugIn = effect->getPlugIn();
    ASSERT_EQ (plugIn->getLatencySamples(), uint32_t (base + 64));
    EXPECT_EQ (effect->getAeffect()->initialDelay, base + 64);
    std::this_thread::sleep_for (std::chrono::milliseconds (150)); // many ticks, no host call
    EXPECT_TRUE (host.callsOf (KXVST2::audioMasterIOChanged).empty());

    // Calls the host makes from its audio thread tell nothing; the next other one does. The
    // opcodes as a host sends them: events, variable I/O, start and stop of processing, bypass.
    std::thread audio ([&] {
        for (const int opcode : { 25, 41, 71, 72, 44 })
            dispatch (*effect, opcode);
    });
    audio.join();
    EXPECT_TRUE (host.callsOf (KXVST2::audioMasterIOChanged).empty());
    std::thread ui ([&] {
        char name[KXVST2::kVstMaxParamStrLen] = {};
        dispatch (*effect, effGetParamDisplay, kDriveIndex, 0, name);
    });
    const auto uiThread = ui.get_id();
    ui.join();
    const auto reports = host.callsOf (KXVST2::audioMasterIOChanged);
    ASSERT_EQ (reports.size(), 1u);
    EXPECT_EQ (reports[0].thread, uiThread);
    EXPECT_FALSE (reports[0].onMessageThread);
    EXPECT_EQ (effect->getAeffect()->initialDelay, base + 64);

    // Told once: later calls have nothing to add.
    dispatch (*effect, effGetProgram);
    EXPECT_EQ (host.callsOf (KXVST2::audioMasterIOChanged).size(), 1u);
    effect->close();
}

TEST (KXShellVSTThreads, HostThreadsSettingUpRaceNothingWithTheWatchdog)
{
    FakeHost host;
    auto effect = openEffect (host);
    std::atomic<bool> stop { false };

    // The host changes the set-up on its thread while blocks arrive in bursts with gaps the
    // watchdog takes for stalls. Each gap outlasts the stall limit plus one timer period, so at
    // least one watchdog tick inside it sees the stall however the two clocks fall.
    std::thread setUp ([&] {
        for (int i = 0; ! stop; ++i)
        {
            dispatch (*effect, effSetSampleRate, 0, 0, nullptr, i % 2 == 0 ? 44100.0f : 48000.0f);
            dispatch (*effect, effSetBlockSize, 0, i % 2 == 0 ? 64 : 128);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    Block block;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (700);
    while (std::chrono::steady_clock::now() < end)
    {
        effect->processReplacing (block.inputs, block.outputs, 64);
        std::this_thread::sleep_for (std::chrono::milliseconds (250));
    }
    stop = true;
    setUp.join();

    effect->close();
    EXPECT_GE (effect->resets.load(), 1);
    EXPECT_NEAR (effect->getWatchdogLimitSeconds(), 0.1, 1.0e-6); // 2 x 128 / 44100 is below the floor
}

namespace
{
/** An effect whose stall reset takes its time on the message thread. */
class SlowResetVST : public RecordingVST
{
public:
    using RecordingVST::RecordingVST;
    ~SlowResetVST() override { stopWatchdog(); }

    std::atomic<bool> resetStarted { false };
    std::atomic<bool>* resetFinished = nullptr;

    void resetAfterStall() override
    {
        resetStarted = true;
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        RecordingVST::resetAfterStall(); // the effect is still whole here
        resetFinished->store (true);
    }
};
} // namespace

TEST (KXShellVSTThreads, DestructionWaitsForARunningTimerCall)
{
    FakeHost host;
    std::atomic<bool> finished { false };
    auto effect = openEffect<SlowResetVST> (host);
    effect->resetFinished = &finished;
    Block block;
    effect->processReplacing (block.inputs, block.outputs, 64);

    // The watchdog's reset starts on the message thread; the effect dies meanwhile, and its
    // destruction returns only once the call has.
    ASSERT_TRUE (waitUntil ([&] { return effect->resetStarted.load(); }));
    EXPECT_FALSE (finished.load());
    effect.reset();
    EXPECT_TRUE (finished.load());
    ASSERT_TRUE (flushMessageThread());
}

TEST (KXShellVSTThreads, EffectsComeAndGoWhileTheTimerRuns)
{
    FakeHost host;
    const int uses = KX::KXMessageThread::getUseCount();
    for (int i = 0; i < 5; ++i)
    {
        auto effect = makeEffect (host);
        dispatch (*effect, effOpen);
        effect->setParameter (kDriveIndex, 0.1f * float (i)); // the host-value timer has work
        EXPECT_EQ (KX::KXMessageThread::getUseCount(), uses + 1) << "the effect holds the message thread";
        std::this_thread::sleep_for (std::chrono::milliseconds (i * 30));
        effect.reset(); // without close: the destructor stops the timers itself

        // The effect gave its use back and left the message thread serving, nothing stuck on it.
        EXPECT_EQ (KX::KXMessageThread::getUseCount(), uses);
        EXPECT_TRUE (KXTest::flushMessageThread()) << "round " << i;
    }
}

namespace
{
/** A host whose audioMasterIOChanged takes a moment and reads the record's delay there, as hosts
    do; it notes how many of its calls overlapped and the delay the last one read. One at a time
    (the callback is a plain function). */
struct SlowIOChangedHost
{
    static inline std::atomic<int> inside { 0 };
    static inline std::atomic<int> mostInside { 0 };
    static inline std::atomic<int> calls { 0 };
    static inline std::atomic<int> lastDelayRead { -1 };

    static VstIntPtr callback (AEffect* effect, int opcode, int, VstIntPtr, void*, float)
    {
        if (opcode == audioMasterVersion)
            return 2400;
        if (opcode != KXVST2::audioMasterIOChanged)
            return 0;

        const int now = ++inside;
        for (int most = mostInside.load(); now > most && ! mostInside.compare_exchange_weak (most, now);)
            ;
        // As a host reads it on a thread of its own while the audio thread may bring it up.
        lastDelayRead = std::atomic_ref<VstInt32> (effect->initialDelay).load (std::memory_order_relaxed);
        std::this_thread::sleep_for (std::chrono::microseconds (300));
        --inside;
        ++calls;
        return 1;
    }
};

std::vector<uint8_t> currentChunk (KXShellVSTEffectBase& effect)
{
    void* data = nullptr;
    const VstInt32 size = effect.getChunk (&data, false);
    const auto* bytes = static_cast<const uint8_t*> (data);
    return size > 0 ? std::vector<uint8_t> (bytes, bytes + size) : std::vector<uint8_t>();
}
} // namespace

// A latency change reaches the host from the host's thread that loads a state and, for the
// automation the ticker applies, from another host thread's calls, at the same moment: the host
// hears one ioChanged at a time, never reads the record while it changes, and the last call tells
// the latest latency.
TEST (KXShellVSTThreads, LatencyReportsOfTwoThreadsReachTheHostOneAtATime)
{
    auto effect = std::make_unique<KXShellVST> (&SlowIOChangedHost::callback);
    effect->finishSetup();
    dispatch (*effect, effOpen);
    dispatch (*effect, effMainsChanged, 0, 1);

    auto oversampled = std::make_unique<KXShellVST> (&SlowIOChangedHost::callback);
    oversampled->finishSetup();
    oversampled->setParameter (kOversamplingIndex, 0.25f);
    ASSERT_TRUE (settle (*oversampled));
    const auto chunkOn = currentChunk (*oversampled);
    oversampled->setParameter (kOversamplingIndex, 0.0f);
    ASSERT_TRUE (settle (*oversampled));
    const auto chunkOff = currentChunk (*oversampled);
    oversampled.reset();
    ASSERT_FALSE (chunkOn.empty());
    ASSERT_NE (chunkOn, chunkOff);

    SlowIOChangedHost::mostInside = 0;
    SlowIOChangedHost::calls = 0;
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        Block block;
        for (int b = 0; ! stop; ++b)
        {
            effect->setParameter (kOversamplingIndex, b % 2 == 0 ? 0.25f : 0.0f);
            effect->processReplacing (block.inputs, block.outputs, 64);
            std::this_thread::sleep_for (std::chrono::milliseconds (1));
        }
    });
    std::thread ui ([&] {
        while (! stop)
        {
            dispatch (*effect, effEditIdle);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    for (int i = 0; i < 150; ++i)
    {
        auto chunk = i % 2 == 0 ? chunkOn : chunkOff;
        EXPECT_EQ (dispatch (*effect, effSetChunk, 0, VstIntPtr (chunk.size()), chunk.data()), 1);
    }
    stop = true;
    audio.join();
    ui.join();
    ASSERT_TRUE (settle (*effect));
    dispatch (*effect, effEditIdle); // what the last automation changed

    EXPECT_EQ (SlowIOChangedHost::mostInside.load(), 1);
    EXPECT_GT (SlowIOChangedHost::calls.load(), 2);
    const int latency = int (effect->getPlugIn()->getLatencySamples());
    EXPECT_EQ (effect->getAeffect()->initialDelay, latency);
    EXPECT_EQ (SlowIOChangedHost::lastDelayRead.load(), latency);
    effect->close();
}

// An editor opening shows the instance's sample rate: its view reads it on the message thread
// while it installs the UI. The host may load a state on its own thread meanwhile, which passes
// the rate to the instance again.
TEST (KXShellVSTThreads, AStateLoadRacesNothingWithAViewReadingTheSampleRate)
{
    FakeHost host;
    auto effect = openEffect (host);
    const auto chunk = currentChunk (*effect);

    std::atomic<bool> loaded { false };
    std::thread loader ([&] {
        for (int i = 0; i < 100; ++i)
        {
            dispatch (*effect, effSetSampleRate, 0, 0, nullptr, i % 2 == 0 ? 48000.0f : 44100.0f);
            auto bytes = chunk;
            EXPECT_EQ (dispatch (*effect, effSetChunk, 0, VstIntPtr (bytes.size()), bytes.data()), 1);
        }
        loaded = true;
    });
    int reads = 0;
    bool rateShown = true;
    while (! loaded)
    {
        if (! runOnMessageThread ([&] {
                const double rate = effect->getPlugIn()->getSampleRate();
                rateShown = rateShown && (rate == 44100.0 || rate == 48000.0);
            }))
            break;
        ++reads;
    }
    loader.join();

    EXPECT_GT (reads, 0);
    EXPECT_TRUE (rateShown);
    EXPECT_EQ (effect->getPlugIn()->getSampleRate(), 44100.0);
    effect->close();
}

//==============================================================================
// An effect that is open and resumed but gets no audio and no automation costs nothing: both
// ticks sleep. A value handed over, a change the instance makes itself and blocks wake them,
// and once the work is done they sleep again.
TEST (KXShellVSTThreads, IdleTicksSleepAndAutomationInstanceChangesAndBlocksWakeThem)
{
    FakeHost host;
    auto effect = openEffect (host);
    ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); })) << "an idle effect keeps ticking";

    // A change the instance makes itself (a grouped instance, MIDI, undo) reaches getParameter.
    effect->getPlugIn()->setParameterValue (kDriveIndex, 12.0, false);
    EXPECT_TRUE (waitUntil ([&] { return effect->getParameter (kDriveIndex) == 0.75f; })) << effect->getParameter (kDriveIndex);
    ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));

    // Automation from the host's audio thread with no block: handed over without a lock or an
    // allocation, and applied.
    RealtimeChecker checker;
    std::thread audio ([&] {
        checker.markCurrentThread();
        effect->setParameter (kDriveIndex, 0.25f);
        checker.unmarkCurrentThread();
    });
    audio.join();
    expectRealtime (checker);
    IQRAPlugIn* plugIn = effect->getPlugIn();
    EXPECT_TRUE (waitUntil ([&] {
        return std::abs (plugIn->parameterValueToNormalized (kDriveIndex, plugIn->getParameterValue (kDriveIndex)) - 0.25) < 1.0e-6;
    }));
    ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));

    // Blocks wake the watchdog; when they stop it resets once, and both sleep again.
    Block block;
    effect->audioThread = std::this_thread::get_id();
    effect->processReplacing (block.inputs, block.outputs, 64);
    EXPECT_TRUE (waitUntil ([&] { return effect->isResetRequested(); }));
    EXPECT_EQ (effect->resets.load(), 1);
    EXPECT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
}

//==============================================================================
// A host that plays audio while nothing changes (a session at rest, the transport stopped) gets
// blocks for hours: nothing but the watchdog may tick for them. The host-value tick wakes for a
// value handed over or a change of the instance's own, never for a block.
TEST (KXShellVSTThreads, BlocksWithNothingChangingWakeOnlyTheWatchdog)
{
    FakeHost host;
    auto effect = openEffect (host);
    ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
    const uint64_t ticksBefore = effect->getHostValueTicks();

    // Half a second of blocks of 64 at a sound card's pace, more or less: a tick of its own every
    // 5 ms would run about 100 times.
    RealtimeChecker checker;
    bool watchdogAwake = false;
    std::thread audio ([&] {
        Block block;
        checker.markCurrentThread();
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds (500);
        while (std::chrono::steady_clock::now() < end)
        {
            effect->processReplacing (block.inputs, block.outputs, 64);
            std::this_thread::sleep_for (std::chrono::microseconds (1450));
        }
        checker.unmarkCurrentThread();
        watchdogAwake = ! effect->areTicksAsleep();
    });
    audio.join();
    expectRealtime (checker);
    EXPECT_TRUE (watchdogAwake) << "the watchdog watches the blocks";
    EXPECT_EQ (effect->getHostValueTicks(), ticksBefore) << "the host-value tick ran for blocks alone";

    // A value handed over between blocks still wakes it, and so does a change the instance makes
    // itself; both reach getParameter and the instance.
    effect->setParameter (kDriveIndex, 0.25f);
    ASSERT_TRUE (settle (*effect));
    IQRAPlugIn* plugIn = effect->getPlugIn();
    EXPECT_FLOAT_EQ (float (plugIn->parameterValueToNormalized (kDriveIndex, plugIn->getParameterValue (kDriveIndex))), 0.25f);
    plugIn->setParameterValue (kDriveIndex, 12.0, false);
    EXPECT_TRUE (waitUntil ([&] { return effect->getParameter (kDriveIndex) == 0.75f; })) << effect->getParameter (kDriveIndex);
    EXPECT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
    effect->close();
}

namespace
{
/** A resumed effect at 48 kHz with blocks of 512, the set-up of a host playing in real time. */
std::unique_ptr<RecordingVST> openPlayingEffect (FakeHost& host)
{
    auto effect = makeEffect<RecordingVST> (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (*effect, effSetBlockSize, 0, 512);
    dispatch (*effect, effOpen);
    dispatch (*effect, effMainsChanged, 0, 1);
    return effect;
}

/** Stereo blocks of 512 frames of a 220 Hz sine at -6 dBFS, block after block. */
struct SineBlocks
{
    std::vector<float> in = std::vector<float> (512), left = std::vector<float> (512), right = std::vector<float> (512);
    float* inputs[2] = { in.data(), in.data() };
    float* outputs[2] = { left.data(), right.data() };
    int64_t position = 0;

    void next()
    {
        for (size_t i = 0; i < in.size(); ++i)
            in[i] = 0.5f * float (std::sin (2.0 * 3.14159265358979 * 220.0 * double (position + int64_t (i)) / 48000.0));
        position += int64_t (in.size());
    }
};
} // namespace

// Where a value the host sets takes effect: the engine runs the very next block it processes with
// it, whichever thread set it and however fast the blocks come, while the host-value tick stores it
// in the parameter values on the ticker thread. A host that sets a value on its audio thread right
// before a block (Ardour, as it splits a cycle at an automation event) hears it in that block, in
// real time and in an export that runs the blocks back to back; one that sets it from another
// thread between two blocks (a host's UI thread) hears it in the next block.
TEST (KXShellVSTThreads, AValueTheHostSetsIsInTheNextBlock)
{
    struct Case
    {
        const char* host;
        bool fromAudioThread; // right before block N, else from another thread halfway before it
        bool paced;           // blocks at the real-time rate, else back to back
    };
    const Case cases[] = {
        { "set on the audio thread before the block", true, true },
        { "set on the audio thread before the block, back to back", true, false },
        { "set on another thread between blocks", false, true },
        { "set on another thread between blocks, back to back", false, false },
    };
    constexpr auto kPeriod = std::chrono::microseconds (10667); // 512 frames at 48 kHz
    constexpr int kChangeBlock = 20;
    constexpr int kBlocks = 30;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        FakeHost host;
        // The same blocks through two effects; only the first gets the new Drive. The first block
        // whose output differs is the first the engine ran with it.
        auto changed = openPlayingEffect (host);
        auto reference = openPlayingEffect (host);
        ASSERT_TRUE (waitUntil ([&] { return changed->areTicksAsleep() && reference->areTicksAsleep(); }));

        RealtimeChecker checker;
        int firstDifferent = -1;
        std::thread audio ([&] {
            SineBlocks blocks;
            std::vector<float> expected (512);
            checker.markCurrentThread();
            auto next = std::chrono::steady_clock::now();
            for (int b = 0; b < kBlocks; ++b)
            {
                if (b == kChangeBlock && ! c.fromAudioThread)
                {
                    if (c.paced)
                        std::this_thread::sleep_until (next - kPeriod / 2);
                    std::thread ui ([&] { changed->setParameter (kDriveIndex, 1.0f); });
                    ui.join();
                }
                if (c.paced)
                    std::this_thread::sleep_until (next);
                next += kPeriod;
                blocks.next();
                if (b == kChangeBlock && c.fromAudioThread)
                    changed->setParameter (kDriveIndex, 1.0f);
                reference->processReplacing (blocks.inputs, blocks.outputs, 512);
                std::copy (blocks.left.begin(), blocks.left.end(), expected.begin());
                changed->processReplacing (blocks.inputs, blocks.outputs, 512);
                if (firstDifferent < 0 && ! std::equal (expected.begin(), expected.end(), blocks.left.begin()))
                    firstDifferent = b;
            }
            checker.unmarkCurrentThread();
        });
        audio.join();
        // The other thread's start and join lock and allocate; that thread is not the audio's.
        if (c.fromAudioThread)
            expectRealtime (checker);
        EXPECT_EQ (firstDifferent, kChangeBlock) << "first block with the new Drive: " << firstDifferent;
        changed->close();
        reference->close();
    }
}

namespace
{
/** A host thread other than the audio thread (its UI, where a control on its own panel sets a
    value): the audio thread hands it a value to set and waits until it is set, without a lock
    or an allocation of its own. */
class OtherHostThread
{
public:
    explicit OtherHostThread (KXShellVSTEffectBase& effect)
        : mThread ([this, &effect] {
              while (! mStop.load())
              {
                  if (const int32_t index = mIndex.load(); index >= 0)
                  {
                      effect.setParameter (index, mValue.load());
                      mIndex.store (-1);
                  }
                  std::this_thread::sleep_for (std::chrono::microseconds (50));
              }
          })
    {
    }

    ~OtherHostThread()
    {
        mStop.store (true);
        mThread.join();
    }

    void set (int32_t index, float value)
    {
        mValue.store (value);
        mIndex.store (index);
        while (mIndex.load() >= 0)
            std::this_thread::yield();
    }

private:
    std::atomic<bool> mStop { false };
    std::atomic<int32_t> mIndex { -1 };
    std::atomic<float> mValue { 0.0f };
    std::thread mThread;
};

/** Stereo blocks with an impulse on each block's first frame: where it comes out is the latency
    the engine ran the block with. */
struct ImpulseBlocks
{
    explicit ImpulseBlocks (int frames) : in (size_t (frames), 0.0f), left (size_t (frames)), right (size_t (frames)) { in[0] = 0.5f; }

    std::vector<float> in, left, right;
    float* inputs[2] = { in.data(), in.data() };
    float* outputs[2] = { left.data(), right.data() };

    int32_t engineLatency() const
    {
        const auto peak = std::max_element (left.begin(), left.end(), [] (float x, float y) { return std::abs (x) < std::abs (y); });
        return int32_t (peak - left.begin());
    }
};

/** One value of OS Ratio the host sets, and the latency the engine runs with then. */
struct LatencyStep
{
    float normalized;
    int32_t latency;
};

/** What a host that reads the record after every block saw of each block: the latency the engine
    ran the block with (where an impulse on the block's first frame came out) and the record read
    right after the block; and the block each step was set before. */
struct BlockReadings
{
    std::vector<int32_t> engine, record;
    std::vector<int> setBefore;
};

/** Plays blocks of 512 frames with an impulse on each block's first frame and sets OS Ratio to
    each step's value in turn: the first before block gap, each next one gap blocks after the
    engine first ran a block with the one before (offline the engine takes a value when the
    host-value tick applies it, which may be many blocks later), the last gap blocks before the
    end; at most maxBlocks blocks. The host sets a value on the audio thread right before the
    block, or from its other thread (halfway between the blocks in real time, right before the
    block otherwise). Real time paces the blocks as a sound card does; otherwise they come back to
    back, as an offline render runs them. No host call comes between the blocks. */
BlockReadings playOversamplingSteps (KXShellVSTEffectBase& effect, const std::vector<LatencyStep>& steps, int gap, int maxBlocks,
                                     bool fromAudioThread, bool realTime, RealtimeChecker& checker)
{
    constexpr int kFrames = 512;
    constexpr auto kPeriod = std::chrono::microseconds (10667); // 512 frames at 48 kHz
    BlockReadings readings;
    readings.engine.reserve (size_t (maxBlocks));
    readings.record.reserve (size_t (maxBlocks));
    readings.setBefore.reserve (steps.size());
    OtherHostThread other (effect);
    std::thread audio ([&] {
        ImpulseBlocks blocks (kFrames);
        checker.markCurrentThread();
        auto next = std::chrono::steady_clock::now();
        size_t step = 0;
        int due = gap, end = maxBlocks;
        for (int b = 0; b < end; ++b)
        {
            const bool change = step < steps.size() && b == due;
            if (change && ! fromAudioThread)
            {
                if (realTime)
                    std::this_thread::sleep_until (next - kPeriod / 2);
                other.set (kOversamplingIndex, steps[step].normalized);
            }
            if (realTime)
                std::this_thread::sleep_until (next);
            next += kPeriod;
            if (change && fromAudioThread)
                effect.setParameter (kOversamplingIndex, steps[step].normalized);
            if (change)
            {
                readings.setBefore.push_back (b);
                due = -1;
            }
            effect.processReplacing (blocks.inputs, blocks.outputs, kFrames);
            readings.engine.push_back (blocks.engineLatency());
            readings.record.push_back (recordedLatency (effect));
            if (due < 0 && readings.engine.back() == steps[step].latency)
            {
                ++step;
                due = b + gap;
                if (step == steps.size())
                    end = std::min (end, due);
            }
        }
        checker.unmarkCurrentThread();
    });
    audio.join();
    return readings;
}
} // namespace

// Ardour reads the record after every block, makes no call of its own between blocks while no
// window of the plug-in's is open, and answers ioChanged with 0 without reading anything: the
// record is all it learns the latency from. Whichever way the host sets the oversampling, in real
// time or rendering offline, the record read after a block equals the latency the engine ran that
// block with, but for the blocks right at the engine's change (the engine takes the value at the
// start of a block, and the record is written off the audio thread as the value is applied, so
// it may come a block early; the block where the engine runs it brings it up, so never a block
// late). The host is told (ioChanged) in its next call, once.
TEST (KXShellVSTThreads, TheRecordFollowsTheEnginesLatencyByTheBlockAfterWithNoHostCall)
{
    // When the engine takes a value the host set is the business of the test above; here the
    // record follows the engine, whenever that is.
    struct Case
    {
        const char* host;
        bool fromAudioThread;
        bool realTime;
    };
    const Case cases[] = {
        { "real time, set on the audio thread before the block", true, true },
        { "real time, set on another thread between blocks", false, true },
        { "offline, set on the audio thread before the block", true, false },
        { "offline, set on another thread between blocks", false, false },
    };
    // OS Ratio 16x, None, 16x, None, 2x, as a user switching it in Ardour's generic controls.
    const std::vector<LatencyStep> steps = { { 1.0f, 64 }, { 0.0f, 0 }, { 1.0f, 64 }, { 0.0f, 0 }, { 0.25f, 64 } };
    constexpr int kGap = 8;
    constexpr int kMaxBlocks = 20000;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.host);
        FakeHost host;
        auto effect = openPlayingEffect (host);
        ASSERT_EQ (recordedLatency (*effect), 0);
        ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
        host.clear();

        RealtimeChecker checker;
        const auto seen = playOversamplingSteps (*effect, steps, kGap, kMaxBlocks, c.fromAudioThread, c.realTime, checker);
        expectRealtime (checker);
        ASSERT_EQ (seen.setBefore.size(), steps.size()) << "the engine never ran with a value set";
        const int blocks = int (seen.engine.size());
        ASSERT_LT (blocks, kMaxBlocks) << "the engine never ran with the last value";

        for (size_t k = 0; k < steps.size(); ++k)
        {
            SCOPED_TRACE (::testing::Message() << "value " << k << ", set before block " << seen.setBefore[k]);
            const int set = seen.setBefore[k];
            const int end = k + 1 < steps.size() ? seen.setBefore[k + 1] : blocks;
            const auto first = std::find (seen.engine.begin() + set, seen.engine.begin() + end, steps[k].latency) - seen.engine.begin();
            for (int b = int (first); b < end; ++b)
                EXPECT_EQ (seen.engine[size_t (b)], steps[k].latency) << "block " << b;
            EXPECT_EQ (seen.record[size_t (end - 1)], steps[k].latency) << "the record after the value's last block";
        }
        for (int b = 0; b < blocks; ++b)
        {
            const size_t i = size_t (b);
            const bool engineChangesHere = b > 0 && seen.engine[i] != seen.engine[i - 1];
            const bool engineChangesNext = b + 1 < blocks && seen.engine[i + 1] != seen.engine[i];
            if (! engineChangesHere && ! engineChangesNext)
                EXPECT_EQ (seen.record[i], seen.engine[i]) << "the record read after block " << b;
        }

        // Nothing was said to the host meanwhile; its next call brings one notice.
        EXPECT_TRUE (host.callsOf (KXVST2::audioMasterIOChanged).empty());
        EXPECT_TRUE (host.callsOf (audioMasterAutomate).empty());
        dispatch (*effect, effEditIdle);
        EXPECT_EQ (host.callsOf (KXVST2::audioMasterIOChanged).size(), 1u);
        EXPECT_EQ (recordedLatency (*effect), 64);
        effect->close();
    }
}

// The thread that applies a value of OS Ratio hands the engine its coefficients first and writes
// the record afterwards; a loaded machine may stop it right between the two for as long as it
// likes, while the host goes on playing blocks back to back and reading the record after each.
// Held there, the record must still follow the engine: the blocks bring it up to what the engine
// ran, from the block where the engine changes on, with no lock, allocation or host call.
TEST (KXShellVSTThreads, TheRecordFollowsTheEngineWhileTheThreadThatChangedItIsHeldBeforeWritingIt)
{
    struct Case
    {
        const char* value;
        float normalized;
        int32_t latency;
    };
    const Case cases[] = { { "16x", 1.0f, 64 }, { "None", 0.0f, 0 } };
    constexpr int kFrames = 512;
    constexpr int kBlocksHeld = 24;

    FakeHost host;
    auto effect = openPlayingEffect (host);
    ASSERT_EQ (recordedLatency (*effect), 0);
    ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        std::promise<void> reached, release;
        auto released = release.get_future().share();
        std::atomic<bool> held { false };
        const auto tester = std::this_thread::get_id();
        effect->setLatencyFollowHook ([&reached, released, &held, tester] {
            if (std::this_thread::get_id() != tester && ! held.exchange (true))
            {
                reached.set_value();
                released.wait();
            }
        });

        RealtimeChecker checker;
        std::vector<int32_t> engine, record;
        engine.reserve (kBlocksHeld);
        record.reserve (kBlocksHeld);
        std::thread audio ([&] {
            ImpulseBlocks blocks (kFrames);
            checker.markCurrentThread();
            effect->setParameter (kOversamplingIndex, c.normalized);
            checker.unmarkCurrentThread();
            // The engine has the coefficients once the applying thread reaches the record.
            reached.get_future().wait();
            checker.markCurrentThread();
            for (int b = 0; b < kBlocksHeld; ++b)
            {
                effect->processReplacing (blocks.inputs, blocks.outputs, kFrames);
                engine.push_back (blocks.engineLatency());
                record.push_back (recordedLatency (*effect));
            }
            checker.unmarkCurrentThread();
        });
        audio.join();
        release.set_value();
        expectRealtime (checker);

        for (int b = 0; b < kBlocksHeld; ++b)
        {
            EXPECT_EQ (engine[size_t (b)], c.latency) << "the engine's latency in block " << b;
            EXPECT_EQ (record[size_t (b)], engine[size_t (b)]) << "the record read after block " << b;
        }
        ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
        effect->setLatencyFollowHook (nullptr);
        EXPECT_EQ (recordedLatency (*effect), c.latency);
    }
    effect->close();
}

// The same thread held a step earlier: it pushed the coefficients into the engine's queue and has
// not finished pushing them (the queue's next block takes them already). The blocks the host plays
// meanwhile run the new latency, and the record read after each must say so.
TEST (KXShellVSTThreads, TheRecordFollowsTheEngineWhileTheThreadThatChangedItIsHeldPushingTheCoefficients)
{
    struct Case
    {
        const char* value;
        float normalized;
        int32_t latency;
    };
    const Case cases[] = { { "16x", 1.0f, 64 }, { "None", 0.0f, 0 }, { "2x", 0.25f, 64 } };
    constexpr int kFrames = 512;
    constexpr int kBlocksHeld = 8;

    // What the blocks played inside the hook saw; it outlives the effect, whose threads may push
    // until it is gone.
    struct Played
    {
        std::vector<int32_t> engine, record;
        std::atomic<bool> armed { false }, done { false };
    } played;
    FakeHost host;
    auto effect = openPlayingEffect (host);
    ASSERT_EQ (recordedLatency (*effect), 0);
    auto* instance = dynamic_cast<SorvikSoundStudiosDI*> (effect->getPlugIn());
    ASSERT_NE (instance, nullptr);
    ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
    // The first push once armed (the parameter side's thread applying the value: nothing else
    // pushes while the ticks sleep): the host's audio thread plays its blocks right there.
    instance->setPushHook ([&] {
        if (! played.armed.exchange (false))
            return;
        std::thread ([&] {
            ImpulseBlocks blocks (kFrames);
            for (int b = 0; b < kBlocksHeld; ++b)
            {
                effect->processReplacing (blocks.inputs, blocks.outputs, kFrames);
                played.engine.push_back (blocks.engineLatency());
                played.record.push_back (recordedLatency (*effect));
            }
        }).join();
        played.done.store (true, std::memory_order_release);
    });

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        played.engine.clear();
        played.record.clear();
        played.done.store (false);
        played.armed.store (true);
        std::thread ([&] { effect->setParameter (kOversamplingIndex, c.normalized); }).join();
        ASSERT_TRUE (settle (*effect));
        ASSERT_TRUE (waitUntil ([&] { return played.done.load (std::memory_order_acquire); }))
            << "the parameter side pushed no coefficients";

        ASSERT_EQ (played.engine.size(), size_t (kBlocksHeld));
        for (int b = 0; b < kBlocksHeld; ++b)
        {
            EXPECT_EQ (played.engine[size_t (b)], c.latency) << "the engine's latency in block " << b;
            EXPECT_EQ (played.record[size_t (b)], played.engine[size_t (b)]) << "the record read after block " << b;
        }
        EXPECT_EQ (recordedLatency (*effect), c.latency);
        // The watchdog resets after the blocks stop and pushes coefficients again (the hook is no
        // longer armed): the next value comes once it is done.
        ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));
    }
    effect->close();
}

// The tick that stores the host's values goes on ticking for a while after its last work, and may
// take a value the moment setParameter hands it to the parameter side, before setParameter has
// handed it to the engine too. Stored then, the instance must take it as the host's latest value
// (not as one older than the engine's previous value, which it would refuse): the value reaches
// the instance, getParameter and, for OS Ratio, the latency.
TEST (KXShellVSTThreads, AValueTheTickTakesWhileSetParameterHandsItOverReachesTheInstance)
{
    struct Case
    {
        const char* parameter;
        int32_t index;
        float before, after;
    };
    const Case cases[] = {
        { "OS Ratio, None then 2x", kOversamplingIndex, 0.0f, 0.25f },
        { "OS Ratio, 16x then None", kOversamplingIndex, 1.0f, 0.0f },
        { "Drive", kDriveIndex, 0.25f, 0.75f },
        { "AB Blend", KXTest::Product::kBlendIndex, 0.0f, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.parameter);
        FakeHost host;
        auto effect = openPlayingEffect (host);
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        const auto instanceValue = [&] {
            return static_cast<float> (plugIn.parameterValueToNormalized (c.index, plugIn.getParameterValue (c.index)));
        };
        // The host's controls set the value there and back before (as a user switches OS Ratio
        // back and forth), and the parameter side stored each.
        for (const float value : { c.after, c.before })
        {
            std::thread ([&] { effect->setParameter (c.index, value); }).join();
            ASSERT_TRUE (settle (*effect));
            ASSERT_NEAR (instanceValue(), value, 1.0e-6);
        }

        // The next value, taken by the parameter side between setParameter's two hand-overs.
        int taken = -1;
        effect->setHandOverHook ([&] { taken = effect->applyHostValues(); });
        std::thread ([&] { effect->setParameter (c.index, c.after); }).join();
        effect->setHandOverHook (nullptr);
        ASSERT_NE (taken, -1) << "setParameter never reached its seam";
        ASSERT_TRUE (settle (*effect));

        EXPECT_NEAR (instanceValue(), c.after, 1.0e-6) << "the instance's value";
        EXPECT_EQ (effect->getParameter (c.index), c.after) << "getParameter";
        if (c.index == kOversamplingIndex)
        {
            const auto latency = c.after > 0.0f ? 64 : 0;
            EXPECT_EQ (static_cast<int32_t> (plugIn.getLatencySamples()), latency);
            EXPECT_TRUE (waitUntil ([&] { return recordedLatency (*effect) == latency; })) << "the record holds "
                                                                                        << recordedLatency (*effect);
        }
        effect->close();
    }
}

// The host's UI thread is inside ioChanged, told of one latency, when the oversampling goes back
// and the host's audio thread plays on: the blocks bring the record up to what the engine runs now,
// while the host may already have read the record in that call. Whatever it read there, the last
// ioChanged it gets reads the latency the engine ends with.
TEST (KXShellVSTThreads, AnIOChangedTheBlocksChangedTheRecordUnderIsFollowedByOneWithTheEnginesLatency)
{
    struct Case
    {
        const char* name;
        float start, told, after; // OS Ratio: before, as the held call tells it, while it is held
        int32_t toldLatency, endLatency;
    };
    const Case cases[] = { { "16x, then None", 0.0f, 1.0f, 0.0f, 64, 0 }, { "None, then 16x", 1.0f, 0.0f, 1.0f, 0, 64 } };
    constexpr int kFrames = 512;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        FakeHost host;
        auto effect = openPlayingEffect (host);
        effect->setParameter (kOversamplingIndex, c.start);
        ASSERT_TRUE (settle (*effect));
        dispatch (*effect, effEditIdle); // the host hears of the starting latency
        ASSERT_EQ (recordedLatency (*effect), c.endLatency);
        host.clear();

        std::mutex readLock;
        std::vector<VstInt32> reads; // the record as each ioChanged read it
        std::promise<void> reached, release;
        auto released = release.get_future().share();
        std::atomic<bool> held { false };
        host.onCall (KXVST2::audioMasterIOChanged, [&, released] {
            {
                const std::lock_guard<std::mutex> lock (readLock);
                reads.push_back (recordedLatency (*effect));
            }
            if (! held.exchange (true))
            {
                reached.set_value();
                released.wait();
            }
        });
        std::thread ui ([&] {
            effect->setParameter (kOversamplingIndex, c.told);
            dispatch (*effect, effEditIdle);
        });
        const bool reachedCall = reached.get_future().wait_for (std::chrono::seconds (5)) == std::future_status::ready;

        RealtimeChecker checker;
        if (reachedCall)
        {
            std::thread audio ([&] {
                ImpulseBlocks blocks (kFrames);
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
                checker.markCurrentThread();
                effect->setParameter (kOversamplingIndex, c.after);
                while (recordedLatency (*effect) != c.endLatency && std::chrono::steady_clock::now() < deadline)
                {
                    effect->processReplacing (blocks.inputs, blocks.outputs, kFrames);
                    std::this_thread::sleep_for (std::chrono::milliseconds (1));
                }
                checker.unmarkCurrentThread();
            });
            audio.join();
        }
        release.set_value();
        ui.join();
        ASSERT_TRUE (reachedCall) << "the host was never told " << c.toldLatency;
        EXPECT_EQ (recordedLatency (*effect), c.endLatency) << "the blocks left the record as the held call had it";
        expectRealtime (checker);

        dispatch (*effect, effEditIdle); // the host's next call on its UI thread
        const auto told = host.callsOf (KXVST2::audioMasterIOChanged);
        for (const auto& call : told)
            EXPECT_TRUE (call.insideHostCall);
        ASSERT_FALSE (reads.empty());
        EXPECT_EQ (reads.front(), c.toldLatency);
        EXPECT_EQ (reads.back(), c.endLatency) << "the host's last ioChanged read " << reads.back() << " of " << reads.size();
        EXPECT_EQ (int32_t (effect->getPlugIn()->getLatencySamples()), c.endLatency);
        effect->close();
    }
}
