#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace KX
{
/** Periodic work on a thread of the library's own that is neither JUCE's message thread nor a
    host's.

    While a host's UI thread drives JUCE, JUCE's timers run only when that host pumps us, and a
    host may pump seldom or never. Work that must go on whatever the host does (handing automation
    to an instance, a processing watchdog) runs here instead. A tick never calls the host and
    never waits for a host thread: the host's threads may wait for a tick.

    One thread serves the whole library: the first entry starts it, the removal of the last
    stops and joins it, so that nothing of it runs when the library is unloaded. Its state is
    never destroyed: a host may call exit() while entries remain, and the thread then ends with
    the process.

    Entries run one at a time in the order they fall due; an entry that fell behind (a long tick
    of another) runs once, not once for every period it missed.

    Work that is there only now and then (automation to hand over, audio to watch) ticks on
    demand: such an entry sleeps once a tick answers that it has nothing left to do, and its
    Waker brings it back. While every entry sleeps the thread waits without a timeout, so an idle
    library costs no processor time here.
*/
class KXTickerThread
{
public:
    using Id = uint64_t;

    /** Wakes an on-demand entry that sleeps: its next tick runs at once. Lock-free and without
        allocation, so any thread may call wake, a host's audio thread too; a wake costs a
        system call only when the entry sleeps. Made once by its owner and handed to add; one
        entry at a time. A default-made Waker is never without its state, and waking one whose
        entry was removed (or never added) does nothing. */
    class Waker
    {
    public:
        Waker();

        /** The entry's next tick runs at once if it sleeps; while it is awake, its next tick
            runs at its period as always (and never answers "nothing left" without having seen
            what came before this call). */
        void wake() const noexcept;

        /** Whether the entry handed this waker sleeps (false before it was added). */
        bool isAsleep() const noexcept;

        struct State;

    private:
        friend class KXTickerThread;
        std::shared_ptr<State> mState;
    };

    /** Calls tick every periodMs milliseconds (at least 1), the first time one period from now,
        until the entry is removed. Starts the thread for the first entry. Never from a tick.
        Answers the entry's id (never 0). */
    static Id add (int periodMs, std::function<void()> tick);

    /** An on-demand entry: tick runs every periodMs milliseconds (at least 1), the first time
        one period from now, for as long as it answers true; after a false the entry sleeps until
        waker.wake(). A wake that comes while a tick runs gives one more tick after it. Otherwise
        as add. */
    static Id add (int periodMs, std::function<bool()> tick, const Waker& waker);

    /** Ends an entry: no call of it starts after this returns, and a call that is running has
        returned. The removal of the last entry stops and joins the thread. From a tick an entry
        is taken out without waiting, and the thread stays. Unknown ids and 0 do nothing. */
    static void remove (Id id);

    /** True on the ticker thread. */
    static bool isTickerThread();

    /** Whether the thread runs (from its first entry to the removal of its last). */
    static bool isRunning();
};
} // namespace KX
