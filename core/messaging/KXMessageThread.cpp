#include "core/messaging/KXMessageThread.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

namespace juce
{
// JUCE's Linux queue pump and descriptor registry; declared by JUCE's own sources only.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);

struct LinuxEventLoopInternal
{
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void fdCallbacksChanged() = 0;
    };
    static void registerLinuxEventLoopListener (Listener&);
    static void deregisterLinuxEventLoopListener (Listener&);
    static void invokeEventLoopCallbackForFd (int);
    static std::vector<int> getRegisteredFds();
};
} // namespace juce

namespace KX
{
namespace
{
// Rounds of dispatching between two looks at the stop and hand-over requests: callbacks that
// keep posting cannot hold the loop.
constexpr int kDispatchRounds = 64;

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

    // The host-driven loop: a host thread asked to drive (handOverRequested), our thread stood
    // aside (parked), the host thread is JUCE's message thread (hostOwns), and how deep it is
    // in dispatching (our thread never takes JUCE back while it is inside).
    std::atomic<bool> handOverRequested { false };
    bool parked = false;
    bool hostOwns = false;
    bool handBackPending = false;
    int hostUsers = 0;
    int hostDepth = 0;
    std::thread::id hostThread;
    std::atomic<uint64_t> pumps { 0 };

    // Wakes the loop from its wait on JUCE's descriptors: a stop or a hand-over was asked for,
    // or JUCE's set of descriptors changed. Open while the thread runs its loop.
    int wakeFd = -1;
};

State& state()
{
    // Never destroyed: a host may call exit() while our thread waits on the condition variable
    // (an editor still open), and destroying a condition variable that a thread waits on blocks
    // for ever. A thread still parked then simply ends with the process.
    // Built in static storage, not on the heap: a library loaded and unloaded many times must
    // not leave an allocation behind at each unload.
    alignas (State) static unsigned char storage[sizeof (State)];
    static auto* s = new (storage) State;
    return *s;
}

// Nobody drives any more: what a host thread held goes with the loop that served it.
void forgetHostDriving (State& s)
{
    s.handOverRequested = false;
    s.parked = false;
    s.hostOwns = false;
    s.handBackPending = false;
    s.hostUsers = 0;
    s.hostDepth = 0;
    s.hostThread = {};
}

void setPhase (State& s, Phase phase)
{
    s.phase = phase;
    s.changed.notify_all();
}

// Under the mutex: the descriptor is open exactly while the loop runs.
void wakeLoop (State& s)
{
    if (s.wakeFd >= 0)
    {
        const uint64_t one = 1;
        [[maybe_unused]] const auto written = ::write (s.wakeFd, &one, sizeof (one));
    }
}

// A descriptor JUCE registers from another thread (while our loop waits) must be waited on too.
struct DescriptorWatch final : juce::LinuxEventLoopInternal::Listener
{
    void fdCallbacksChanged() override
    {
        auto& s = state();
        std::lock_guard<std::mutex> lock (s.mutex);
        wakeLoop (s);
    }
};

/* Sleeps until one of JUCE's descriptors (its message queue, the X connection, timers' posts)
   or our wake descriptor has something, without a timeout: an idle loop costs nothing. Then
   dispatches what is pending, a bounded number of rounds. */
void waitAndDispatch (int wakeFd)
{
    auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::vector<pollfd> polled;
    polled.reserve (fds.size() + 1);
    polled.push_back ({ wakeFd, POLLIN, 0 });
    for (const int fd : fds)
        polled.push_back ({ fd, POLLIN, 0 });

    if (::poll (polled.data(), static_cast<nfds_t> (polled.size()), -1) > 0 && polled[0].revents != 0)
    {
        uint64_t count = 0;
        [[maybe_unused]] const auto read = ::read (wakeFd, &count, sizeof (count));
    }
    KXMessageThread::dispatchPendingMessages (kDispatchRounds);
}

thread_local bool tIsOwnThread = false;

void threadBody()
{
    tIsOwnThread = true;
    auto& s = state();
    juce::Thread::setCurrentThreadName ("KX Messages");
    juce::initialiseJuce_GUI();
    auto* mm = juce::MessageManager::getInstance();
    mm->setCurrentThreadAsMessageThread();
    const int wakeFd = ::eventfd (0, EFD_CLOEXEC | EFD_NONBLOCK);
    DescriptorWatch watch;
    juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (watch);

    std::unique_lock<std::mutex> lock (s.mutex);
    s.wakeFd = wakeFd;
    setPhase (s, Phase::running);

    for (;;)
    {
        lock.unlock();
        while (! s.stopRequested.load() && ! s.handOverRequested.load())
            waitAndDispatch (wakeFd);
        lock.lock();

        if (s.handOverRequested.load() && ! s.stopRequested.load())
        {
            // Stand aside until the host lets go (or the library stops), and never while the
            // host thread is inside a dispatch.
            s.parked = true;
            s.changed.notify_all();
            s.changed.wait (lock, [&] { return ! s.handOverRequested.load() || s.stopRequested.load(); });
            s.changed.wait (lock, [&] { return s.hostDepth == 0; });
            s.hostOwns = false;
            s.parked = false;
            mm->setCurrentThreadAsMessageThread();
            s.changed.notify_all();
            continue;
        }
        lock.unlock();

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
        s.wakeFd = -1;
        break;
    }

    lock.unlock();
    juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (watch);
    ::close (wakeFd);
    juce::shutdownJuce_GUI();
    lock.lock();
    forgetHostDriving (s);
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

// How long a last release waits for the thread to drain and shut JUCE down.
constexpr int kStopWaitMs = 10000;

// Either the thread shuts down, or an acquire came first and the loop goes on serving it. A
// thread stuck in a callback past the limit is left to the next acquire to join.
void waitForStop (State& s, std::unique_lock<std::mutex>& lock)
{
    s.changed.wait_for (lock, std::chrono::milliseconds (kStopWaitMs),
                        [&] { return s.phase == Phase::stopped || (s.users > 0 && ! s.stopRequested.load()); });
    if (s.phase == Phase::stopped)
        joinFinished (s, lock);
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

    // The loop looks at the flag when its wait ends, so the wait is ended; a parked loop (a host
    // thread drives) waits on the condition variable and must be woken. The drain after it still
    // delivers every post accepted before.
    s.stopRequested = true;
    wakeLoop (s);
    s.changed.notify_all();

    const auto me = std::this_thread::get_id();
    if (s.thread.get_id() == me)
        return; // the loop ends once this call returns; the next acquire joins it

    // Inside a pump of this host thread our thread cannot take JUCE back before the pump
    // returns: the pump's end finishes the stop.
    if (s.hostDepth > 0 && s.hostThread == me)
        return;

    waitForStop (s, lock);
}

namespace
{
// The host thread becomes JUCE's message thread once ours stands aside.
bool takeOverIfParked (State& s)
{
    if (s.hostOwns)
        return true;
    if (! s.parked || ! s.handOverRequested.load() || s.stopRequested.load())
        return false;
    auto* mm = juce::MessageManager::getInstanceWithoutCreating();
    if (mm == nullptr)
        return false;
    s.hostOwns = true;
    mm->setCurrentThreadAsMessageThread();
    return true;
}

constexpr int kHandBackWaitMs = 5000;

void handBack (State& s, std::unique_lock<std::mutex>& lock)
{
    const bool owned = s.hostOwns;
    s.handOverRequested = false;
    s.hostThread = {};
    s.handBackPending = false;
    s.changed.notify_all();
    // Our thread is parked, not busy: it takes JUCE back at once. Until then this thread would
    // still pass for the message thread.
    if (owned)
        s.changed.wait_for (lock, std::chrono::milliseconds (kHandBackWaitMs), [&] { return ! s.hostOwns; });
}
} // namespace

KXMessageThread::HostDriving KXMessageThread::beginHostDriving (int waitMs)
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    const auto me = std::this_thread::get_id();
    if (s.phase != Phase::running || s.stopRequested.load() || s.thread.get_id() == me)
        return HostDriving::refused;
    if (s.hostUsers > 0 && s.hostThread != me)
        return HostDriving::refused;
    ++s.hostUsers;
    s.hostThread = me;
    if (s.hostOwns)
        return HostDriving::driving;
    s.handBackPending = false;
    s.handOverRequested = true;
    wakeLoop (s);
    s.changed.wait_for (lock, std::chrono::milliseconds (std::max (0, waitMs)),
                        [&] { return s.parked || s.stopRequested.load(); });
    return takeOverIfParked (s) ? HostDriving::driving : HostDriving::pending;
}

void KXMessageThread::endHostDriving()
{
    auto& s = state();
    std::unique_lock<std::mutex> lock (s.mutex);
    // A use belongs to what began it (an editor), not to a thread: hosts close editors from
    // other threads than the one that opened them.
    if (s.hostUsers == 0 || --s.hostUsers > 0)
        return;
    if (s.hostDepth > 0)
    {
        // The driving thread is inside a dispatch: JUCE goes back when it returns.
        s.handBackPending = true;
        return;
    }
    handBack (s, lock);
}

bool KXMessageThread::pump (const std::function<void()>& dispatch)
{
    auto& s = state();
    const auto me = std::this_thread::get_id();
    std::unique_lock<std::mutex> lock (s.mutex);
    if (s.hostUsers == 0 || s.hostThread != me || ! takeOverIfParked (s))
        return false;
    ++s.hostDepth;
    ++s.pumps;
    lock.unlock();
    try
    {
        dispatch();
    }
    catch (...)
    {
    }
    lock.lock();
    if (--s.hostDepth == 0)
    {
        // Only our thread on its way back (a hand-back or a stop asked for) waits for the depth;
        // while the host simply drives, waking it at every pump would only put it to sleep again.
        if (! s.handOverRequested.load() || s.stopRequested.load() || s.handBackPending)
            s.changed.notify_all();
        if (s.handBackPending && s.hostUsers == 0)
            handBack (s, lock);
        // The last release came from inside this pump: our thread could only stop once it
        // returned, and nobody else is left to join it.
        if (s.stopRequested.load() && s.users == 0 && s.thread.get_id() != me)
            waitForStop (s, lock);
    }
    return true;
}

uint64_t KXMessageThread::getPumpCount()
{
    return state().pumps.load();
}

bool KXMessageThread::isHostDriven()
{
    auto& s = state();
    std::lock_guard<std::mutex> lock (s.mutex);
    return s.hostOwns;
}

void KXMessageThread::dispatchPendingMessages (int maxRounds)
{
    for (int i = 0; i < maxRounds && juce::dispatchNextMessageOnSystemQueue (true); ++i) {}
}

void KXMessageThread::dispatchDescriptor (int fd)
{
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

std::vector<int> KXMessageThread::getDescriptors()
{
    return juce::LinuxEventLoopInternal::getRegisteredFds();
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

bool KXMessageThread::isOwnThread()
{
    return tIsOwnThread;
}
} // namespace KX
