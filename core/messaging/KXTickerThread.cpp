#include "core/messaging/KXTickerThread.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace KX
{
namespace
{
using Clock = std::chrono::steady_clock;

struct Entry
{
    KXTickerThread::Id id;
    Clock::duration period;
    Clock::time_point due;
    std::function<void()> tick;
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

void threadBody()
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    while (! s.stopRequested)
    {
        if (s.entries.empty())
        {
            s.changed.wait (lock);
            continue;
        }

        const auto next = *std::min_element (s.entries.begin(), s.entries.end(),
                                             [] (const auto& a, const auto& b) { return a->due < b->due; });
        const auto now = Clock::now();
        if (now < next->due)
        {
            s.changed.wait_until (lock, next->due);
            continue;
        }

        next->due += next->period;
        if (next->due <= now)
            next->due = now + next->period;
        s.running = next->id;
        lock.unlock();
        try
        {
            next->tick();
        }
        catch (...)
        {
            // A tick that failed once is tried again at its next period; nothing unwinds into
            // the thread's start.
        }
        lock.lock();
        s.running = 0;
        s.changed.notify_all();
    }
}
} // namespace

KXTickerThread::Id KXTickerThread::add (int periodMs, std::function<void()> tick)
{
    auto& s = state();
    const std::lock_guard<std::mutex> starting (s.lifecycle);
    std::lock_guard<std::mutex> lock (s.mutex);

    const auto period = std::chrono::milliseconds (std::max (periodMs, 1));
    auto entry = std::make_shared<Entry> (Entry { s.nextId++, period, Clock::now() + period, std::move (tick) });
    s.entries.push_back (entry);
    s.changed.notify_all();

    if (! s.thread.joinable())
    {
        s.stopRequested = false;
        s.thread = std::thread (threadBody);
        s.threadId = s.thread.get_id();
    }
    return entry->id;
}

void KXTickerThread::remove (Id id)
{
    if (id == 0)
        return;

    auto& s = state();
    if (isTickerThread())
    {
        std::lock_guard<std::mutex> lock (s.mutex);
        s.entries.erase (std::remove_if (s.entries.begin(), s.entries.end(), [id] (const auto& e) { return e->id == id; }),
                         s.entries.end());
        return;
    }

    const std::lock_guard<std::mutex> stopping (s.lifecycle);
    std::thread finished;
    {
        std::unique_lock<std::mutex> lock (s.mutex);
        const auto found = std::find_if (s.entries.begin(), s.entries.end(), [id] (const auto& e) { return e->id == id; });
        if (found == s.entries.end())
            return;
        s.entries.erase (found);

        // A tick never waits for a host thread, so neither wait here can last.
        s.changed.wait (lock, [&] { return s.running != id; });
        if (! s.entries.empty())
            return;

        s.stopRequested = true;
        s.changed.notify_all();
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
