#pragma once

#include "core/messaging/KXMessageThread.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>

namespace KXTest
{
/** A host's UI thread: runs the calls it is given in order and, between them, pumps JUCE
    (KXMessageThread::pump) whenever this thread drives it, as a host's run loop or idle timer
    would. */
class HostUIThread
{
public:
    HostUIThread() : mThread ([this] { run(); }) {}

    ~HostUIThread()
    {
        {
            std::lock_guard<std::mutex> lock (mLock);
            mQuit = true;
        }
        mWake.notify_all();
        mThread.join();
    }

    /** Runs fn on this thread and waits for it; false when it did not finish in time. */
    bool call (std::function<void()> fn, std::chrono::milliseconds timeout = std::chrono::seconds (10))
    {
        auto done = std::make_shared<std::promise<void>>();
        auto future = done->get_future();
        {
            std::lock_guard<std::mutex> lock (mLock);
            mCalls.push_back ([fn = std::move (fn), done] { fn(); done->set_value(); });
        }
        mWake.notify_all();
        return future.wait_for (timeout) == std::future_status::ready;
    }

    /** What the host does between calls instead of pumping JUCE itself (a VST2 host's
        effEditIdle, say); set before the first call. */
    void setIdle (std::function<void()> idle)
    {
        std::lock_guard<std::mutex> lock (mLock);
        mIdle = std::move (idle);
    }

    /** Stops or resumes the pumping (a host busy elsewhere). */
    void setPumping (bool on) { mPumping = on; }

    /** Number of pumps that dispatched. */
    int getPumps() const { return mPumps; }

    std::thread::id getId() const { return mThread.get_id(); }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mLock);
        while (! mQuit)
        {
            while (! mCalls.empty())
            {
                auto fn = std::move (mCalls.front());
                mCalls.pop_front();
                lock.unlock();
                fn();
                lock.lock();
            }
            auto idle = mIdle;
            lock.unlock();
            if (idle)
                idle();
            else if (mPumping && KX::KXMessageThread::pump ([] { KX::KXMessageThread::dispatchPendingMessages(); }))
                ++mPumps;
            lock.lock();
            mWake.wait_for (lock, std::chrono::milliseconds (2), [this] { return mQuit || ! mCalls.empty(); });
        }
    }

    std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mCalls;
    std::function<void()> mIdle;
    bool mQuit = false;
    std::atomic<bool> mPumping { true };
    std::atomic<int> mPumps { 0 };
    std::thread mThread;
};
} // namespace KXTest
