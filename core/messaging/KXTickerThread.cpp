#include "core/messaging/KXTickerThread.h"

#include "core/messaging/KXWakeSignal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <pthread.h>

namespace KX
{
/* requested and asleep are the two sides of a hand-shake without a lock: the waker raises
   requested and then looks at asleep; the thread lowers requested before a tick, raises asleep
   after a tick that answered false and then looks at requested. Whichever comes second sees the
   other's mark, so a wake is never lost and costs a system call only when the entry sleeps. */
struct KXTickerThread::Waker::State
{
    std::atomic<bool> requested { false };
    std::atomic<bool> asleep { false };
};

namespace
{
using Clock = std::chrono::steady_clock;

struct Entry
{
    KXTickerThread::Id id;
    Clock::duration period;
    Clock::time_point due;
    std::function<bool()> tick;
    std::shared_ptr<KXTickerThread::Waker::State> waker; // null: ticks for ever
};

struct State
{
    std::mutex lifecycle; // starting and joining the thread, one at a time
    std::mutex mutex;     // everything below
    std::condition_variable changed;
    std::vector<std::shared_ptr<Entry>> entries;
    KXTickerThread::Id nextId = 1;
    KXTickerThread::Id running = 0; // the entry whose tick runs now
    bool stopRequested = false;
    std::thread thread;
    std::thread::id threadId;
    KXWakeSignal wakeups; // entries added or woken, the stop
};

State& state()
{
    // Never destroyed: a host may call exit() while the thread runs, and destroying a joinable
    // thread (or a condition variable it waits on) would end or hang the process. In static
    // storage, so that a library loaded and unloaded many times leaves nothing behind.
    alignas (State) static unsigned char storage[sizeof (State)];
    static auto* s = new (storage) State;
    return *s;
}

bool isAsleep (const Entry& e)
{
    return e.waker != nullptr && e.waker->asleep.load();
}

void threadBody()
{
    pthread_setname_np (pthread_self(), "KX Ticker");
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    while (! s.stopRequested)
    {
        // Taken before the entries are looked at: a wake or an add after this ends the wait.
        const auto token = s.wakeups.prepare();
        const auto now = Clock::now();
        std::shared_ptr<Entry> next;
        for (const auto& e : s.entries)
        {
            if (isAsleep (*e))
            {
                if (! e->waker->requested.load())
                    continue;
                e->waker->asleep = false;
                e->due = now;
            }
            if (next == nullptr || e->due < next->due)
                next = e;
        }

        if (next == nullptr)
        {
            lock.unlock();
            s.wakeups.wait (token);
            lock.lock();
            continue;
        }
        if (now < next->due)
        {
            lock.unlock();
            s.wakeups.waitUntil (token, next->due);
            lock.lock();
            continue;
        }

        next->due += next->period;
        if (next->due <= now)
            next->due = now + next->period;
        s.running = next->id;
        if (next->waker != nullptr)
            next->waker->requested = false; // what this tick sees, it deals with
        lock.unlock();
        bool more = true;
        try
        {
            more = next->tick();
        }
        catch (...)
        {
            // A tick that failed once is tried again at its next period; nothing unwinds into
            // the thread's start.
        }
        lock.lock();
        // An entry removed meanwhile leaves its waker alone: it may have been added again.
        if (! more && next->waker != nullptr && std::find (s.entries.begin(), s.entries.end(), next) != s.entries.end())
            next->waker->asleep = true;
        s.running = 0;
        s.changed.notify_all();
    }
}

KXTickerThread::Id addEntry (int periodMs, std::function<bool()> tick, std::shared_ptr<KXTickerThread::Waker::State> waker)
{
    auto& s = state();
    const std::lock_guard<std::mutex> starting (s.lifecycle);
    std::lock_guard<std::mutex> lock (s.mutex);

    if (waker != nullptr)
    {
        waker->asleep = false;
        waker->requested = false;
    }
    const auto period = std::chrono::milliseconds (std::max (periodMs, 1));
    auto entry = std::make_shared<Entry> (Entry { s.nextId++, period, Clock::now() + period, std::move (tick), std::move (waker) });
    s.entries.push_back (entry);

    if (! s.thread.joinable())
    {
        s.stopRequested = false;
        s.thread = std::thread (threadBody);
        s.threadId = s.thread.get_id();
    }
    else
        s.wakeups.signal();
    return entry->id;
}

// Out of the list; a waker of it that is called later finds it awake and does nothing.
void forget (std::shared_ptr<Entry> entry)
{
    if (entry->waker != nullptr)
        entry->waker->asleep = false;
}
} // namespace

//==============================================================================
KXTickerThread::Waker::Waker() : mState (std::make_shared<State>()) {}

void KXTickerThread::Waker::wake() const noexcept
{
    if (mState->requested.exchange (true))
        return;
    if (mState->asleep.load())
        state().wakeups.signal();
}

bool KXTickerThread::Waker::isAsleep() const noexcept
{
    return mState->asleep.load();
}

KXTickerThread::Id KXTickerThread::add (int periodMs, std::function<void()> tick)
{
    return addEntry (periodMs, [t = std::move (tick)] { t(); return true; }, nullptr);
}

KXTickerThread::Id KXTickerThread::add (int periodMs, std::function<bool()> tick, const Waker& waker)
{
    return addEntry (periodMs, std::move (tick), waker.mState);
}

void KXTickerThread::remove (Id id)
{
    if (id == 0)
        return;

    auto& s = state();
    const auto matches = [id] (const auto& e) { return e->id == id; };
    if (isTickerThread())
    {
        std::lock_guard<std::mutex> lock (s.mutex);
        const auto found = std::find_if (s.entries.begin(), s.entries.end(), matches);
        if (found != s.entries.end())
        {
            forget (*found);
            s.entries.erase (found);
        }
        return;
    }

    const std::lock_guard<std::mutex> stopping (s.lifecycle);
    std::thread finished;
    {
        std::unique_lock<std::mutex> lock (s.mutex);
        const auto found = std::find_if (s.entries.begin(), s.entries.end(), matches);
        if (found == s.entries.end())
            return;
        forget (*found);
        s.entries.erase (found);

        // A tick never waits for a host thread, so neither wait here can last.
        s.changed.wait (lock, [&] { return s.running != id; });
        if (! s.entries.empty())
            return;

        s.stopRequested = true;
        s.wakeups.signal();
        finished = std::move (s.thread);
        s.threadId = {};
    }
    finished.join();
}

bool KXTickerThread::isTickerThread()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.threadId != std::thread::id() && s.threadId == std::this_thread::get_id();
}

bool KXTickerThread::isRunning()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.thread.joinable();
}
} // namespace KX
