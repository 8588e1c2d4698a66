#pragma once

#include <cstdint>
#include <functional>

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
*/
class KXTickerThread
{
public:
    using Id = uint64_t;

    /** Calls tick every periodMs milliseconds (at least 1), the first time one period from now,
        until the entry is removed. Starts the thread for the first entry. Never from a tick.
        Answers the entry's id (never 0). */
    static Id add (int periodMs, std::function<void()> tick);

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
