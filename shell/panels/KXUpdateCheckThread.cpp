#include "shell/panels/KXUpdateCheckThread.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/support/KXLog.h"
#include "platform/KXLibraryPin.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <system_error>

struct KXUpdateCheckThread::Shared
{
    Request request;
    std::atomic<bool> stopRequested { false };

    std::mutex mutex;
    std::condition_variable finishedChanged;
    bool finished = false;     // guarded by mutex
    AnswerHandler onAnswer;    // guarded by mutex; null once the owner let go
};

KXUpdateCheckThread::KXUpdateCheckThread (Request request, AnswerHandler onAnswer, int stopWaitMs)
    : mShared (std::make_shared<Shared>()), mStopWaitMs (stopWaitMs)
{
    mShared->request = std::move (request);
    mShared->onAnswer = std::move (onAnswer);
    try
    {
        mThread = std::thread (body, mShared);
    }
    catch (const std::system_error& e)
    {
        logMessage (1, "Error: the update check's thread could not start: %s\n", e.what());
        std::lock_guard<std::mutex> lock (mShared->mutex);
        mShared->finished = true;
    }
}

KXUpdateCheckThread::~KXUpdateCheckThread()
{
    AnswerHandler dropped; // destroyed after the lock is let go
    {
        std::lock_guard<std::mutex> lock (mShared->mutex);
        dropped = std::move (mShared->onAnswer);
        mShared->onAnswer = nullptr;
        mShared->stopRequested = true;
    }
    if (waitUntilFinished (mStopWaitMs) || ! mThread.joinable())
        return;

    // Never killed: it ends when its transport returns and then only touches its own state.
    mThread.detach();
    // It runs code of this library until it ends, and a host unloads the library soon after the
    // last release.
    KX::KXLibraryPin::keepThisLibraryLoaded();
    logMessage (1, "Error: the update check's worker did not stop within %d ms; it is left to end on its own\n", mStopWaitMs);
}

bool KXUpdateCheckThread::waitUntilFinished (int timeoutMs)
{
    {
        std::unique_lock<std::mutex> lock (mShared->mutex);
        if (! mShared->finishedChanged.wait_for (lock, std::chrono::milliseconds (std::max (timeoutMs, 0)), [this] { return mShared->finished; }))
            return false;
    }
    // Past its last step the worker only lets go of its state: the join returns at once.
    if (mThread.joinable())
        mThread.join();
    return true;
}

void KXUpdateCheckThread::body (std::shared_ptr<Shared> shared)
{
    juce::Thread::setCurrentThreadName ("KX Update Check");
    const auto answer = shared->request ([s = shared.get()] { return s->stopRequested.load(); });

    // The post happens under the lock: an owner that let go (and so a library that may be
    // shutting down) is never posted to.
    std::lock_guard<std::mutex> lock (shared->mutex);
    if (answer && shared->onAnswer != nullptr)
    {
        auto message = [s = shared, a = *answer] {
            AnswerHandler handler;
            {
                std::lock_guard<std::mutex> deliveryLock (s->mutex);
                handler = s->onAnswer;
            }
            if (handler != nullptr)
                handler (a);
        };
        KXPortableMessageDispatcher::getInstance().postAsync (new KXAsyncPortableLambdaMessage<decltype (message)> (std::move (message)));
    }
    shared->finished = true;
    shared->finishedChanged.notify_all();
}
