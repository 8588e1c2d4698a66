#include "core/messaging/KXMessageThread.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace juce
{
// JUCE's Linux queue pump; declared by JUCE's own sources only.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace KX
{
namespace
{
// How often the loop looks at its stop request, and so the longest a last release waits for it.
constexpr int kStopCheckIntervalMs = 10;

/* One thread, one loop. Every change of phase happens under the mutex, and only the thread itself
   decides to leave its loop for good: it does so when it finds no user left after a drain. So an
   acquire that comes while a stop is on its way either keeps the loop (it finds the thread not yet
   decided and the thread serves on) or waits until the thread has shut JUCE down, and only then
   starts the next one. A stop cannot be lost and two loops never run. */
enum class Phase
{
    stopped,  // no thread (or a finished one nobody joined yet)
    starting, // thread created, loop not yet accepting posts
    running,  // loop runs; stopRequested asks it to drain and look at the users again
    exiting   // the thread found no user: it shuts JUCE down and ends; nothing may start meanwhile
};

struct State
{
    std::mutex mutex;
    std::condition_variable changed;
    int users = 0;
    Phase phase = Phase::stopped;
    std::thread thread;
    std::atomic<bool> stopRequested { false };

    ~State()
    {
        // A thread that stopped itself (its last release ran on it) and was never joined.
        if (thread.joinable())
            thread.detach();
    }
};

State& state()
{
    static State s;
    return s;
}

void setPhase (State& s, Phase phase)
{
    s.phase = phase;
    s.changed.notify_all();
}

void threadBody()
{
    auto& s = state();
    juce::initialiseJuce_GUI();
    auto* mm = juce::MessageManager::getInstance();
    mm->setCurrentThreadAsMessageThread();

    std::unique_lock<std::mutex> lock (s.mutex);
    setPhase (s, Phase::running);

    for (;;)
    {
        lock.unlock();
        while (! s.stopRequested.load() && mm->runDispatchLoopUntil (kStopCheckIntervalMs)) {}

        // Deliver whatever still waits (timers, late posts) so that deferred deletions run.
        while (juce::dispatchNextMessageOnSystemQueue (true)) {}
        lock.lock();

        if (s.users > 0)
        {
            // An acquire came while the stop was on its way: this loop serves it.
            s.stopRequested = false;
            s.changed.notify_all();
            continue;
        }

        setPhase (s, Phase::exiting);
        break;
    }

    lock.unlock();
    juce::shutdownJuce_GUI();
    lock.lock();
    setPhase (s, Phase::stopped);
}

// Takes the finished thread out and joins it without holding the lock. Only for a thread that
// has reached the stopped phase, which it leaves at once.
void joinFinished (State& s, std::unique_lock<std::mutex>& lock)
{
    if (! s.thread.joinable())
        return;
    auto t = std::move (s.thread);
    lock.unlock();
    t.join();
    lock.lock();
}
} // namespace

void KXMessageThread::acquire()
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    ++s.users;

    // A thread that is shutting down is past the point of serving anyone: let it finish.
    s.changed.wait (lock, [&] { return s.phase != Phase::exiting; });

    if (s.phase == Phase::stopped)
    {
        joinFinished (s, lock);
        // Another acquire may have started the next thread while this one joined.
        if (s.phase == Phase::stopped && ! s.thread.joinable())
        {
            s.stopRequested = false;
            setPhase (s, Phase::starting);
            s.thread = std::thread (threadBody);
        }
    }

    // The thread only exits when it finds no user, so while this use counts the loop stays.
    s.changed.wait (lock, [&] { return s.phase == Phase::running; });
}

void KXMessageThread::release()
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    if (s.users == 0 || --s.users > 0)
        return;

    // Only a flag: the loop looks at it every few milliseconds, and the drain after it still
    // delivers every post accepted before.
    s.stopRequested = true;

    if (s.thread.get_id() == std::this_thread::get_id())
        return; // the loop ends once this call returns; the next acquire joins it

    // Either the thread shuts down, or an acquire came first and the loop goes on serving it.
    s.changed.wait (lock, [&] { return s.phase == Phase::stopped || (s.users > 0 && ! s.stopRequested.load()); });
    if (s.phase == Phase::stopped)
        joinFinished (s, lock);
}

bool KXMessageThread::isRunning()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.phase == Phase::running;
}

int KXMessageThread::getUseCount()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.users;
}
} // namespace KX
