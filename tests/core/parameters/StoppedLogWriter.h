#pragma once

// A seam for the log of hand-overs: stops one thread's write between its steps until released.
#include "core/parameters/KXHostValueLog.h"

#include <condition_variable>
#include <mutex>
#include <thread>

namespace KXTest
{
/** Holds the first write of the armed thread that reaches the armed step, until released. */
struct StoppedLogWriter
{
    KX::KXHostValueLog::WriteStep step = KX::KXHostValueLog::WriteStep::kReserved;
    std::thread::id thread;
    std::mutex lock;
    std::condition_variable changed;
    bool stopped = false;
    bool released = false;
    bool done = false;

    static void hook (void* context, KX::KXHostValueLog::WriteStep at) noexcept
    {
        auto& self = *static_cast<StoppedLogWriter*> (context);
        std::unique_lock<std::mutex> guard (self.lock);
        if (at != self.step || std::this_thread::get_id() != self.thread || self.done)
            return;
        self.done = true;
        self.stopped = true;
        self.changed.notify_all();
        self.changed.wait (guard, [&] { return self.released; });
    }

    /** The calling thread's first write that reaches at stops there. */
    void arm (KX::KXHostValueLog::WriteStep at)
    {
        const std::lock_guard<std::mutex> guard (lock);
        step = at;
        thread = std::this_thread::get_id();
    }

    void waitUntilStopped()
    {
        std::unique_lock<std::mutex> guard (lock);
        changed.wait (guard, [&] { return stopped; });
    }

    void release()
    {
        const std::lock_guard<std::mutex> guard (lock);
        released = true;
        changed.notify_all();
    }
};
} // namespace KXTest
