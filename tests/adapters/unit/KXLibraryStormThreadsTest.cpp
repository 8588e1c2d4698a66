// A host that scans or loads a session creates and destroys effects of the one library from many
// threads at once, in all three formats, while the library's message thread starts and stops
// under them. Run under ThreadSanitizer (label "threads"): no hang, no race, nothing left behind.
#include "adapters/aax/KXAAXGlobals.h"
#include "adapters/aax/KXShell_EffectParameters.h"
#include "adapters/vst3/KXShellVST3.h"
#include "core/messaging/KXMessageThread.h"
#include "platform/KXExport.h"
#include "support/MessageThreadHelpers.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

KX_EXPORT bool ModuleEntry (void* libraryHandle);
KX_EXPORT bool ModuleExit();

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace
{
constexpr int kThreads = 8;
constexpr auto kStormLength = std::chrono::milliseconds (2000);

// One VST3 effect's life as a scanning host gives it: module entry, create, initialise, set up,
// one block, terminate, release, module exit.
void liveVST3()
{
    ASSERT_TRUE (ModuleEntry (nullptr));
    {
        IPtr<KXShellVST3> effect = owned (static_cast<KXShellVST3*> (static_cast<IAudioProcessor*> (createKXShellVST3 (nullptr))));
        ASSERT_NE (effect, nullptr);
        ASSERT_EQ (effect->initialize (nullptr), kResultOk);
        ProcessSetup setup { kRealtime, kSample32, 64, 44100.0 };
        effect->setupProcessing (setup);
        effect->setActive (true);
        effect->setProcessing (true);

        std::vector<float> left (64, 0.25f), right (64, 0.25f);
        float* channels[] = { left.data(), right.data() };
        AudioBusBuffers in {}, out {};
        in.numChannels = out.numChannels = 2;
        in.channelBuffers32 = out.channelBuffers32 = channels;
        ProcessData data {};
        data.processMode = kRealtime;
        data.symbolicSampleSize = kSample32;
        data.numSamples = 64;
        data.numInputs = data.numOutputs = 1;
        data.inputs = &in;
        data.outputs = &out;
        effect->process (data);

        effect->setProcessing (false);
        effect->terminate();
    }
    EXPECT_TRUE (ModuleExit());
}

// A VST2 effect: opened, switched on and off, closed and deleted.
void liveVST2 (const KXTest::FakeHost& host)
{
    auto effect = KXTest::makeEffect (host);
    KXTest::dispatch (*effect, effOpen);
    KXTest::dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    KXTest::dispatch (*effect, effSetBlockSize, 0, 64);
    KXTest::dispatch (*effect, effMainsChanged, 0, 1);
    KXTest::dispatch (*effect, effMainsChanged, 0, 0);
    effect->close();
}

// An AAX effect inserted on the library's own environment and group, then taken out.
void liveAAX()
{
    KXTest::KXShellInsertedEffect inserted (gAAXEnvironment, gAAXTypeGroup, AAX_eStemFormat_Stereo, 48000.0f);
    EXPECT_EQ (inserted.initialise(), AAX_SUCCESS);
}
} // namespace

TEST (LibraryStormThreads, EightThreadsCreateAndDestroyEffectsOfEveryFormat)
{
    // Without the test program's own use, the message thread starts and stops with the effects.
    KXTest::WithoutMainMessageThreadUse withoutMainUse;
    KXTest::FakeHost host;

    std::atomic<bool> stop { false };
    std::atomic<int> lives[3] = {};
    std::vector<std::thread> threads;
    auto finished = std::make_shared<std::promise<void>>();
    auto allFinished = finished->get_future();
    std::thread storm ([&, finished] {
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back ([&, t] {
                for (int round = 0; ! stop.load(); ++round)
                {
                    const int format = (t + round) % 3;
                    if (format == 0)
                        liveVST3();
                    else if (format == 1)
                        liveVST2 (host);
                    else
                        liveAAX();
                    ++lives[format];
                }
            });
        for (auto& thread : threads)
            thread.join();
        finished->set_value();
    });

    std::this_thread::sleep_for (kStormLength);
    stop = true;
    if (allFinished.wait_for (std::chrono::seconds (60)) != std::future_status::ready)
    {
        std::fprintf (stderr, "the storm's threads did not finish: the library hangs\n");
        std::fflush (stderr);
        std::_Exit (1);
    }
    storm.join();

    for (int format = 0; format < 3; ++format)
        EXPECT_GT (lives[format].load(), 0) << "format " << format << " had effects";
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), 0) << "every effect gave its use back";
    EXPECT_FALSE (KX::KXMessageThread::isRunning()) << "the last one stopped the message thread";
}
