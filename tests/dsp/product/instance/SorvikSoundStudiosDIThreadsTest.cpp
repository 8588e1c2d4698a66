#include "core/model/IQRAPlugInType.h"
#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "support/ProductParameters.h"
#include "tests/core/parameters/StoppedLogWriter.h"

#include <gtest/gtest.h>

#include <chrono>

#include <atomic>
#include <cmath>
#include <memory>
#include <thread>
#include <vector>

namespace
{
using KXTest::Product::kOversamplingIndex;
constexpr int kBlockFrames = 128;

/** A stereo instance made through its type and connected to a native host. */
struct StereoRig
{
    StereoRig()
    {
        auto* owned = createPlugInTypeGroup (&environment);
        environment.addPlugInTypeGroup (owned);
        plugIn = dynamic_cast<SorvikSoundStudiosDI*> (owned->getPlugInType (1)->createPlugInInstance());
        plugIn->setProcessingHost (&host);
    }

    ~StereoRig()
    {
        plugIn->setProcessingHost (nullptr);
        plugIn->release();
    }

    QRAPlugInEnvironment environment;
    KXShellPlugInProcessingHost host { &environment };
    SorvikSoundStudiosDI* plugIn = nullptr;
};

/** Processes blocks of a loud stereo sine until told to stop; counts blocks whose output
    is not finite. */
/** The processing host's meter request, straight from a polling thread, until stop: counts the
    answers, and those that are no gain. */
void pollMeterUntil (SorvikSoundStudiosDI& plugIn, const std::atomic<bool>& stop, std::atomic<int>& answers, std::atomic<int>& bad)
{
    while (! stop.load())
    {
        float gain = -1.0f;
        QRAPacket request (16, 1);
        request.makeRequest (QRAPacket::kRequestMeterWords, &gain);
        plugIn.receiveRequestPacket (request);
        if (gain != -1.0f)
        {
            ++answers;
            if (! (gain > 0.0f && gain <= 1.0f))
                ++bad;
        }
    }
}

void processUntil (SorvikSoundStudiosDI& plugIn, const std::atomic<bool>& stop, std::atomic<int>& blocks, std::atomic<int>& bad)
{
    std::vector<float> in[2], out[2];
    for (int ch = 0; ch < 2; ++ch)
    {
        in[ch].resize (kBlockFrames);
        out[ch].resize (kBlockFrames);
        for (int i = 0; i < kBlockFrames; ++i)
            in[ch][size_t (i)] = 0.8f * std::sin (0.07f * float (i) + float (ch));
    }
    float* inputs[2] = { in[0].data(), in[1].data() };
    float* outputs[2] = { out[0].data(), out[1].data() };
    QRAAudioBlock input { kBlockFrames, 2, 0, inputs };
    QRAAudioBlock output { kBlockFrames, 2, 0, outputs };

    while (! stop.load() || blocks.load() < 50)
    {
        plugIn.process (input, output);
        for (int ch = 0; ch < 2; ++ch)
            for (float s : out[ch])
                if (! std::isfinite (s))
                    ++bad;
        ++blocks;
    }
}
} // namespace

//==============================================================================
TEST (SorvikSoundStudiosDIThreads, AutomationWhileTheAudioThreadProcessesAndTheEditorPolls)
{
    StereoRig rig;
    auto& plugIn = *rig.plugIn;
    plugIn.prepareToProcess();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, bad { 0 };
    std::thread audio ([&] { processUntil (plugIn, stop, blocks, bad); });

    std::thread meter ([&] {
        while (! stop.load())
        {
            const float g = plugIn.getMeterValue (1);
            if (! (g > 0.0f && g <= 1.0f))
                ++bad;
            std::this_thread::yield();
        }
    });

    std::thread automation ([&] {
        for (int i = 0; i < 400; ++i)
        {
            plugIn.setParameterValue (KX::kSorvikSoundStudiosDIDrive, double ((i * 7) % 48 - 24), false);
            plugIn.setParameterValue (KX::kSorvikSoundStudiosDIComp, double ((i * 3) % 41), false);
            if (i % 50 == 0)
                plugIn.setParameterValue (kOversamplingIndex, double ((i / 50) % 5), false);
        }
        plugIn.setParameterValue (KX::kSorvikSoundStudiosDIDrive, 3.0, false);
    });

    automation.join();
    stop = true;
    audio.join();
    meter.join();

    EXPECT_EQ (bad.load(), 0);
    EXPECT_GE (blocks.load(), 50);
    EXPECT_EQ (plugIn.getParameterValue (KX::kSorvikSoundStudiosDIDrive), 3.0);
}

TEST (SorvikSoundStudiosDIThreads, PrepareAndReleaseNeverPullTheEngineOrQueueFromUnderOtherThreads)
{
    StereoRig rig;
    auto& plugIn = *rig.plugIn;
    plugIn.setParameterValue (KX::kSorvikSoundStudiosDIComp, 20.0, false);
    plugIn.prepareToProcess();

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, bad { 0 }, answers { 0 };
    std::thread audio ([&] { processUntil (plugIn, stop, blocks, bad); });

    // The processing host's meter request, straight from a polling thread.
    std::thread meter ([&] { pollMeterUntil (plugIn, stop, answers, bad); });

    // The flusher: every change pushes a record into the queue.
    std::thread automation ([&] {
        for (int i = 0; ! stop.load(); ++i)
            plugIn.setParameterValue (KX::kSorvikSoundStudiosDIDrive, double (i % 25), false);
    });

    for (int i = 0; i < 40; ++i)
    {
        plugIn.releaseProcessing();
        std::this_thread::yield();
        plugIn.prepareToProcess();
        plugIn.resetProcessing();
        std::this_thread::yield();
    }

    // Processing is prepared again: give a slow (sanitized) run the chance to answer at least
    // once, so the meter road is known to have been exercised.
    for (int waited = 0; answers.load() == 0 && waited < 10000; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    stop = true;
    audio.join();
    meter.join();
    automation.join();

    EXPECT_EQ (bad.load(), 0);
    EXPECT_GT (answers.load(), 0);
}

TEST (SorvikSoundStudiosDIThreads, RestartsAskedFromAnyThreadRunInTheBlocksBesideMeterReads)
{
    // A host restarts processing from its UI thread or its audio thread while the editor's poll
    // reads the published gains: the engine's reset runs in the next block, on the audio thread,
    // and its stores of what the poll reads are atomic (ThreadSanitizer finds any race).
    StereoRig rig;
    SorvikSoundStudiosDI& plugIn = *rig.plugIn;
    plugIn.prepareToProcess();
    plugIn.setParameterValue (KX::kSorvikSoundStudiosDIComp, 30.0, false);

    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 }, bad { 0 }, answers { 0 };
    std::thread audio ([&] { processUntil (plugIn, stop, blocks, bad); });
    std::thread meter ([&] { pollMeterUntil (plugIn, stop, answers, bad); });

    // Each restart waits for a block to run it, so the resets really meet the poll's reads.
    for (int i = 0; i < 100; ++i)
    {
        const int before = blocks.load();
        plugIn.restartProcessing();
        while (blocks.load() == before)
            std::this_thread::yield();
    }
    for (int waited = 0; (answers.load() == 0 || blocks.load() < 50) && waited < 10000; ++waited)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));

    stop = true;
    audio.join();
    meter.join();

    EXPECT_EQ (bad.load(), 0);
    EXPECT_GT (answers.load(), 0);
}

TEST (SorvikSoundStudiosDIThreads, AThreadStoppedInTheMiddleOfAHandOverHoldsBackNoPointOfTheAudioThreads)
{
    // A host's GUI thread hands Drive over and is preempted between the steps of its hand-over;
    // the audio thread's Comp point goes right before the block it belongs to, which must run it.
    for (const auto step : { KX::KXHostValueLog::WriteStep::kReserved, KX::KXHostValueLog::WriteStep::kClaimed })
    {
        SCOPED_TRACE (step == KX::KXHostValueLog::WriteStep::kReserved ? "stopped after taking its position"
                                                                       : "stopped after claiming its slot");
        StereoRig rig;
        SorvikSoundStudiosDI& plugIn = *rig.plugIn;
        plugIn.prepareToProcess();
        KXTest::StoppedLogWriter stopped;
        plugIn.getParameterValues()->getHostParameterHandoff().setLogWriteHook (&KXTest::StoppedLogWriter::hook, &stopped);

        std::vector<float> silence (kBlockFrames, 0.0f);
        std::vector<float> out[2] { std::vector<float> (kBlockFrames), std::vector<float> (kBlockFrames) };
        float* inputs[2] = { silence.data(), silence.data() };
        float* outputs[2] = { out[0].data(), out[1].data() };
        const auto runBlock = [&] {
            QRAAudioBlock in { kBlockFrames, 2, 0, inputs };
            QRAAudioBlock output { kBlockFrames, 2, 0, outputs };
            plugIn.process (in, output);
        };
        runBlock();

        std::thread gui ([&] {
            stopped.arm (step);
            plugIn.handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, 6.0);
        });
        stopped.waitUntilStopped();
        ASSERT_TRUE (plugIn.handOverHostParameterValue (KX::kSorvikSoundStudiosDIComp, 20.0));
        runBlock();
        EXPECT_EQ (plugIn.getEngineValue (KX::kSorvikSoundStudiosDIComp), 20.0) << "the audio thread's point, in its block";
        EXPECT_EQ (plugIn.getEngineValue (KX::kSorvikSoundStudiosDIDrive), 0.0);

        stopped.release();
        gui.join();
        runBlock();
        EXPECT_EQ (plugIn.getEngineValue (KX::kSorvikSoundStudiosDIDrive), 6.0) << "the stopped point, once written";
        plugIn.applyHostParameterValues ({});
        EXPECT_EQ (plugIn.getParameterValue (KX::kSorvikSoundStudiosDIDrive), 6.0);
        EXPECT_EQ (plugIn.getParameterValue (KX::kSorvikSoundStudiosDIComp), 20.0);
        plugIn.getParameterValues()->getHostParameterHandoff().setLogWriteHook (nullptr, nullptr);
    }
}
