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
struct State
{
    std::mutex mutex;
    std::condition_variable ready;
    int users = 0;
    bool running = false;
    std::thread thread;
    std::atomic<bool> stopRequested { false };
};

State& state()
{
    static State s;
    return s;
}

void threadBody()
{
    auto& s = state();
    juce::initialiseJuce_GUI();
    auto* mm = juce::MessageManager::getInstance();
    mm->setCurrentThreadAsMessageThread();

    {
        std::lock_guard<std::mutex> lock (s.mutex);
        s.running = true;
    }
    s.ready.notify_all();

    while (! s.stopRequested.load() && mm->runDispatchLoopUntil (100)) {}

    // The quit request was queued behind every post that was accepted before it; deliver whatever
    // still waits (timers, late posts) so that deferred deletions really run.
    while (juce::dispatchNextMessageOnSystemQueue (true)) {}

    juce::shutdownJuce_GUI();

    std::lock_guard<std::mutex> lock (s.mutex);
    s.running = false;
}
} // namespace

void KXMessageThread::acquire()
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    if (s.users++ > 0)
        return;

    if (s.thread.joinable())
        s.thread.join(); // a stop that could not join (it ran on the message thread itself)

    s.stopRequested = false;
    s.running = false;
    s.thread = std::thread (threadBody);
    s.ready.wait (lock, [&] { return s.running; });
}

void KXMessageThread::release()
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    if (s.users == 0 || --s.users > 0)
        return;

    // Only a flag: posting a quit message from here (or calling stopDispatchLoop(), which posts
    // and then writes to the manager) could still be inside JUCE's queue when the loop had
    // already quit and deleted it. The loop looks at the flag at least every 100 ms, and the
    // drain after it still delivers every post accepted before.
    s.stopRequested = true;

    if (s.thread.get_id() == std::this_thread::get_id())
        return; // joined by the next acquire, or detached at exit

    auto t = std::move (s.thread);
    lock.unlock();
    if (t.joinable())
        t.join();
}

bool KXMessageThread::isRunning()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.running;
}

int KXMessageThread::getUseCount()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.users;
}
} // namespace KX
