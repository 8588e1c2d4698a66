/*
 * Runs a host's audio callback on threads of its own, either in an endless paced loop or for a
 * fixed number of blocks. Each such thread sets a thread-local flag first, so code called from the
 * callback can ask whether it is on an audio thread. The loop ends through an atomic stop flag,
 * seen between blocks.
 */
#include "AudioThread.h"

#include "HostThreads.h"
#include "Output.h"

namespace KXTestHost
{
namespace
{
thread_local bool tIsAudioThread = false;
}

// mThread is declared last, so the stop flag, block count and callback exist before run() starts
// using them.
AudioThread::AudioThread (std::string name, std::chrono::microseconds period, std::function<void()> processBlock)
    : mName (std::move (name)), mPeriod (period), mProcessBlock (std::move (processBlock)), mThread ([this] { run(); })
{
}

AudioThread::~AudioThread() { stop(); }

void AudioThread::stop()
{
    // The join waits for the current block and its sleep. A second call, as from the destructor,
    // finds nothing to join.
    mStop = true;
    if (mThread.joinable())
        mThread.join();
}

bool AudioThread::isAudioThread() { return tIsAudioThread; }

void AudioThread::runOnNewThread (const char* name, const std::function<void()>& fn)
{
    std::thread thread ([name, &fn] {
        nameThisThread (name);
        tIsAudioThread = true;
        fn();
    });
    thread.join();
}

void AudioThread::run()
{
    nameThisThread (mName.c_str());
    tIsAudioThread = true;
    auto next = std::chrono::steady_clock::now();
    while (! mStop.load())
    {
        mProcessBlock();
        ++mBlocks;
        next += mPeriod;
        // A block that took too long is not made up for: a sound card drops it.
        const auto now = std::chrono::steady_clock::now();
        // With a 10 ms period and a 25 ms block, next moves from 10 to 25, so the next block
        // starts at once and the pace continues from there.
        if (next < now)
            next = now;
        std::this_thread::sleep_until (next);
    }
}

void AudioThread::runBlocks (int blocks, std::chrono::microseconds period, const std::function<void (int)>& processBlock)
{
    std::thread audio ([&] {
        nameThisThread ("kxh-audio");
        tIsAudioThread = true;
        auto next = std::chrono::steady_clock::now();
        for (int block = 0; block < blocks; ++block)
        {
            processBlock (block);
            if (period.count() == 0)
                continue;
            // Deadlines count from the start: after a late block the following ones run without
            // sleeping until they catch up.
            next += period;
            std::this_thread::sleep_until (next);
        }
    });
    audio.join();
}

std::unique_ptr<AudioThread> AudioThread::startBlocks (double sampleRate, int blockSize, std::function<void()> processBlock)
{
    // Truncated to whole microseconds: 512 frames at 48000 Hz give 10666.
    const auto period = std::chrono::microseconds ((int64_t) (1e6 * blockSize / sampleRate));
    return std::make_unique<AudioThread> ("kxh-audio", period, std::move (processBlock));
}

bool AudioThread::stopBlocks (std::unique_ptr<AudioThread>& audio)
{
    if (audio == nullptr)
        return false;
    step ("stop the audio thread", [&] { audio->stop(); });
    line ("  %lld blocks processed", (long long) audio->blocks());
    audio = nullptr;
    return true;
}
} // namespace KXTestHost
