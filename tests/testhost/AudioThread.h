#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace KXTestHost
{
/** A host's audio thread: calls processBlock once per block period, paced like a sound card. */
class AudioThread
{
public:
    AudioThread (std::string name, std::chrono::microseconds period, std::function<void()> processBlock);
    ~AudioThread(); // stops and joins

    AudioThread (const AudioThread&) = delete;
    AudioThread& operator= (const AudioThread&) = delete;

    void stop();

    int64_t blocks() const { return mBlocks.load(); }

    /** True on an audio thread of the host. */
    static bool isAudioThread();

    /** Runs fn on a new audio thread of the host's, named name, and waits for it to end. */
    static void runOnNewThread (const char* name, const std::function<void()>& fn);

    /** An audio thread that processes one block of blockSize frames per block period. */
    static std::unique_ptr<AudioThread> startBlocks (double sampleRate, int blockSize, std::function<void()> processBlock);

    /** Stops audio as a bounded step, reports its block count and drops it; false when there
        was none. */
    static bool stopBlocks (std::unique_ptr<AudioThread>& audio);

    /** Runs processBlock (0), processBlock (1) ... processBlock (blocks - 1) on a new audio thread
        of the host and returns once it ended: one block per period, as a sound card paces them,
        or back to back when the period is 0, as a host runs an export. */
    static void runBlocks (int blocks, std::chrono::microseconds period, const std::function<void (int)>& processBlock);

private:
    void run();

    std::string mName;
    std::chrono::microseconds mPeriod;
    std::function<void()> mProcessBlock;
    std::atomic<bool> mStop { false };
    std::atomic<int64_t> mBlocks { 0 };
    std::thread mThread;
};
} // namespace KXTestHost
