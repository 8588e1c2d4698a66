#pragma once

#include "core/messaging/KXMessageThread.h"

#include <juce_events/juce_events.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <memory>
#include <thread>

namespace KXTest
{
/** Runs fn on the message thread and waits for it (fails the wait after a few seconds). */
inline bool runOnMessageThread (std::function<void()> fn, std::chrono::milliseconds timeout = std::chrono::seconds (5))
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    if (! juce::MessageManager::callAsync ([fn = std::move (fn), done] { fn(); done->set_value(); }))
        return false;
    return future.wait_for (timeout) == std::future_status::ready;
}

/** Runs fn on a thread of its own and answers whether it returned within the time. A call that
    hangs (in the message thread's stop, in a destructor that waits) leaves nothing sane to test
    after it: the program ends with a line that names it. */
inline bool returnsWithin (std::function<void()> fn, std::chrono::milliseconds limit, const char* what)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread ([fn = std::move (fn), done] { fn(); done->set_value(); }).detach();
    if (finished.wait_for (limit) == std::future_status::ready)
        return true;

    std::fprintf (stderr, "%s did not return within %lld ms: it hangs\n", what, static_cast<long long> (limit.count()));
    std::fflush (stderr);
    std::_Exit (1);
}

/** Waits until everything posted to the message thread before this call has run. */
inline bool flushMessageThread()
{
    return runOnMessageThread ([] {});
}
/** Holds the message thread (inside a posted call) until released or destroyed, so that posts
    made meanwhile wait in its queue. */
class MessageThreadBlocker
{
public:
    MessageThreadBlocker()
    {
        std::promise<void> blocked;
        auto isBlocked = blocked.get_future();
        auto release = mRelease.get_future().share();
        juce::MessageManager::callAsync ([&blocked, release] {
            blocked.set_value();
            release.wait();
        });
        isBlocked.wait();
    }

    ~MessageThreadBlocker() { release(); }

    void release()
    {
        if (! mReleased)
            mRelease.set_value();
        mReleased = true;
    }

    MessageThreadBlocker (const MessageThreadBlocker&) = delete;
    MessageThreadBlocker& operator= (const MessageThreadBlocker&) = delete;

private:
    std::promise<void> mRelease;
    bool mReleased = false;
};
} // namespace KXTest

namespace KXTest
{
/** Gives up the test program's own use of the message thread for its lifetime, so that a test can
    take the thread through its last release; takes the use back at the end. */
class WithoutMainMessageThreadUse
{
public:
    WithoutMainMessageThreadUse() { KX::KXMessageThread::release(); }
    ~WithoutMainMessageThreadUse() { KX::KXMessageThread::acquire(); }

    WithoutMainMessageThreadUse (const WithoutMainMessageThreadUse&) = delete;
    WithoutMainMessageThreadUse& operator= (const WithoutMainMessageThreadUse&) = delete;
};
} // namespace KXTest
