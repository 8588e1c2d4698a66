// The VST2 watchdog on the message thread against processReplacing on an audio thread: a stall
// is reset by the audio thread itself, never by the timer while a block may be running.
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace KXTest;

namespace
{
class RecordingVST : public KXShellVST
{
public:
    using KXShellVST::KXShellVST;
    ~RecordingVST() override { stopWatchdog(); }

    std::atomic<int> resets { 0 };
    std::atomic<int> resetsElsewhere { 0 };
    std::atomic<std::thread::id> audioThread {};

    void resetAfterStall() override
    {
        if (std::this_thread::get_id() == audioThread.load())
            ++resets;
        else
            ++resetsElsewhere;
        KXShellVST::resetAfterStall();
    }
};
} // namespace

TEST (KXShellVSTThreads, StallResetRunsOnTheAudioThread)
{
    FakeHost host;
    auto effect = makeEffect<RecordingVST> (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 44100.0f);
    dispatch (*effect, effSetBlockSize, 0, 64);
    dispatch (*effect, effOpen); // starts the 100 ms watchdog
    dispatch (*effect, effMainsChanged, 0, 1);

    std::thread audio ([&] {
        effect->audioThread.store (std::this_thread::get_id());
        std::vector<float> in (64, 0.25f), outL (64), outR (64);
        float* inputs[] = { in.data(), in.data() };
        float* outputs[] = { outL.data(), outR.data() };
        auto play = [&] (std::chrono::milliseconds length) {
            const auto end = std::chrono::steady_clock::now() + length;
            while (std::chrono::steady_clock::now() < end)
            {
                effect->processReplacing (inputs, outputs, 64);
                std::this_thread::sleep_for (std::chrono::milliseconds (1));
            }
        };
        play (std::chrono::milliseconds (150));
        std::this_thread::sleep_for (std::chrono::milliseconds (450)); // the host stalls
        play (std::chrono::milliseconds (50));
    });
    audio.join();

    effect->close(); // effClose would delete the effect, which the test owns
    EXPECT_GE (effect->resets.load(), 1);
    EXPECT_EQ (effect->resetsElsewhere.load(), 0);
}

TEST (KXShellVSTThreads, EffectsComeAndGoWhileTheTimerRuns)
{
    FakeHost host;
    for (int i = 0; i < 5; ++i)
    {
        auto effect = makeEffect (host);
        dispatch (*effect, effOpen);
        std::this_thread::sleep_for (std::chrono::milliseconds (i * 30));
        effect.reset(); // without close: the destructor stops the timer itself
    }
    SUCCEED();
}
