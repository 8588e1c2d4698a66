/*
 * Bounds how long single calls and the whole run may take, and reports what was open when the
 * process ends badly. A Step claims an entry in one shared table of slots and frees it on
 * destruction; a detached thread scans that table under the lock and ends the process once a
 * deadline has passed. The crash and exit handlers print the same table without taking the lock.
 * Limits are scaled at the moment a deadline is computed, so a factor set later leaves deadlines
 * already stored unchanged.
 */
#include "Watchdog.h"

#include "HostThreads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace KXTestHost
{
namespace
{
using Clock = std::chrono::steady_clock;

// The texts are copied into arrays here, so a reader without the lock, such as the crash handler,
// never follows a string's pointer that its owner has freed.
struct Slot
{
    bool used = false;
    char name[192] = {};
    char thread[64] = {};
    Clock::time_point begin;
    Clock::time_point deadline;
};

struct State
{
    std::mutex lock;
    std::array<Slot, 64> slots;
    Clock::time_point runBegin;
    // The maximum stands for no run limit, since no clock reading can exceed it.
    Clock::time_point runDeadline = Clock::time_point::max();
};

std::atomic<int> gTimeScale { 1 };

State& state()
{
    static auto* s = new State; // never destroyed: it watches exit() too
    return *s;
}

// Only write(2) from here on: the process may be inside exit() with stdio's locks held.
[[noreturn]] void endRun (const char* text)
{
    const size_t length = std::strlen (text);
    [[maybe_unused]] auto written = ::write (STDOUT_FILENO, text, length);
    _exit (Watchdog::kHangExitCode);
}

void alarmHandler (int)
{
    endRun ("watchdog: HANG: the run outlived its limit and the watchdog thread did not end it (SIGALRM)\n");
}

void crashHandler (int signal)
{
    // A crashing process: no lock, no stdio; the slots are read as they are.
    char message[1024];
    int n = std::snprintf (message, sizeof (message), "crash: signal %d (%s) on thread tid %d; open steps:", signal,
                           strsignal (signal), (int) currentTid());
    for (const auto& slot : state().slots)
        if (slot.used && n < (int) sizeof (message) - 200)
            n += std::snprintf (message + n, sizeof (message) - (size_t) n, " '%s' (%s)", slot.name, slot.thread);
    std::snprintf (message + n, sizeof (message) - (size_t) n, "\n");
    [[maybe_unused]] auto written = ::write (STDOUT_FILENO, message, std::strlen (message));
    std::signal (signal, SIG_DFL);
    std::raise (signal);
}

void watch()
{
    nameThisThread ("kxh-watchdog");
    auto& s = state();
    for (;;)
    {
        std::this_thread::sleep_for (std::chrono::milliseconds (25));
        char message[1024];
        {
            std::lock_guard<std::mutex> guard (s.lock);
            const auto now = Clock::now();
            const Slot* hung = nullptr;
            // Of several overdue steps, the one begun first is reported. If an outer step begun at
            // 0 s with a 10 s limit and an inner one begun at 5 s with a 5 s limit are both found
            // overdue, the outer one is named.
            for (const auto& slot : s.slots)
                if (slot.used && now > slot.deadline && (hung == nullptr || slot.begin < hung->begin))
                    hung = &slot;
            if (hung != nullptr)
            {
                std::snprintf (message, sizeof (message), "watchdog: HANG: step '%s' on thread %s did not return within %lld ms\n",
                               hung->name, hung->thread,
                               (long long) std::chrono::duration_cast<std::chrono::milliseconds> (hung->deadline - hung->begin).count());
                endRun (message);
            }
            if (now > s.runDeadline)
            {
                int n = std::snprintf (message, sizeof (message), "watchdog: HANG: the run outlived its limit of %lld ms; open steps:",
                                       (long long) std::chrono::duration_cast<std::chrono::milliseconds> (s.runDeadline - s.runBegin).count());
                for (const auto& slot : s.slots)
                    if (slot.used && n < (int) sizeof (message) - 200)
                        n += std::snprintf (message + n, sizeof (message) - (size_t) n, " '%s' (%s)", slot.name, slot.thread);
                std::snprintf (message + n, sizeof (message) - (size_t) n, "\n");
                endRun (message);
            }
        }
    }
}
} // namespace

// Factors below 1 become 1; with 0, every deadline would equal its begin and the next scan would
// end the run.
void Watchdog::setTimeScale (int factor) { gTimeScale = std::max (factor, 1); }
int Watchdog::timeScale() { return gTimeScale.load(); }

void Watchdog::start (std::chrono::milliseconds runLimit)
{
    runLimit *= gTimeScale.load();
    auto& s = state();
    {
        std::lock_guard<std::mutex> guard (s.lock);
        s.runBegin = Clock::now();
        if (runLimit.count() > 0)
            s.runDeadline = s.runBegin + runLimit;
    }
    if (runLimit.count() > 0)
    {
        struct sigaction action {};
        action.sa_handler = alarmHandler;
        sigemptyset (&action.sa_mask);
        sigaction (SIGALRM, &action, nullptr);
        // The limit is cut to whole seconds and 5 are added, so the thread gets its chance first:
        // 2500 ms gives alarm(7), 4.5 s past the run's deadline.
        alarm (static_cast<unsigned> (std::chrono::duration_cast<std::chrono::seconds> (runLimit).count() + 5));
    }
    std::thread (watch).detach();
}

namespace
{
std::atomic<bool> gExitExpected { false };

void exitHandler (int status, void*)
{
    static std::atomic<bool> reported { false };
    // reportExit() may have registered this handler several times; the exchange lets only the
    // first call of an unexpected exit print.
    if (gExitExpected.load() || reported.exchange (true))
        return;
    char message[1024];
    int n = std::snprintf (message, sizeof (message), "exit: exit(%d) called on thread %s; open steps:", status,
                           currentThreadLabel().c_str());
    for (const auto& slot : state().slots)
        if (slot.used && n < (int) sizeof (message) - 200)
            n += std::snprintf (message + n, sizeof (message) - (size_t) n, " '%s' (%s)", slot.name, slot.thread);
    std::snprintf (message + n, sizeof (message) - (size_t) n, "\n");
    // write() bypasses stdio's buffer, so without this flush the report could appear before output
    // printed earlier.
    std::fflush (stdout);
    [[maybe_unused]] auto written = ::write (STDOUT_FILENO, message, std::strlen (message));
}
} // namespace

// on_exit hands the handler the exit status, which atexit does not.
void Watchdog::reportExit() { on_exit (exitHandler, nullptr); }

void Watchdog::expectExit() { gExitExpected = true; }

void Watchdog::reportCrashes()
{
    for (int signal : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT })
    {
        struct sigaction action {};
        action.sa_handler = crashHandler;
        sigemptyset (&action.sa_mask);
        // SA_RESETHAND restores the default action on entry, so the same signal raised again
        // inside the handler ends the process instead of looping. SA_NODEFER leaves the signal
        // unblocked, so the handler's own raise() takes effect at once.
        action.sa_flags = SA_RESETHAND | SA_NODEFER;
        sigaction (signal, &action, nullptr);
    }
}

Watchdog::Step::Step (std::string name, std::chrono::milliseconds hangLimit)
    : mSlot (-1), mBegin (Clock::now())
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    // Takes the first free slot. When all 64 are in use, mSlot stays -1: the step runs unwatched,
    // the destructor has nothing to free, and elapsed() still works from mBegin.
    for (size_t i = 0; i < s.slots.size(); ++i)
    {
        auto& slot = s.slots[i];
        if (slot.used)
            continue;
        slot.used = true;
        std::snprintf (slot.name, sizeof (slot.name), "%s", name.c_str());
        std::snprintf (slot.thread, sizeof (slot.thread), "%s", currentThreadLabel().c_str());
        slot.begin = mBegin;
        slot.deadline = mBegin + hangLimit * gTimeScale.load();
        mSlot = static_cast<int> (i);
        break;
    }
}

Watchdog::Step::~Step()
{
    if (mSlot < 0)
        return;
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    s.slots[(size_t) mSlot].used = false;
}

std::chrono::milliseconds Watchdog::Step::elapsed() const
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - mBegin);
}
} // namespace KXTestHost
