#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace KX
{
/** The library's own JUCE message thread.

    On Linux no host pumps JUCE's message queue for us, so the library runs one itself. The thread
    is use-counted: the first adapter object (or module entry) acquires it, the last one releases
    it, and the last release posts the quit request behind everything already queued, lets the
    loop drain, shuts JUCE's GUI support down and joins the thread. That must happen before static
    destructors run at unload.

    The thread is created here, explicitly; JUCE's message thread is never whichever thread
    happened to ask first. acquire() returns once the loop accepts posts.

    The loop sleeps on JUCE's descriptors (its message queue, which JUCE's timers post to, and the
    X connection once open) with no timeout: while nothing is posted and no timer runs it costs
    no processor time. A stop, a hand-over or a descriptor that JUCE adds from another thread
    wakes it.
*/
class KXMessageThread
{
public:
    /** Starts the thread when this is the first user. Safe from any thread but the message
        thread itself. */
    static void acquire();

    /** Drops one use; the last one stops, drains and joins the thread, waiting a bounded time.
        On our own thread (it would join itself) the join is left to the next acquire; inside a
        pump of a host thread it happens when that pump returns. */
    static void release();

    /** True while the thread runs its loop. */
    static bool isRunning();

    /** Number of current users. */
    static int getUseCount();

    /** Whether the calling thread is the one this class started. Work running there must not
        call a host: no host expects calls from a thread it has never seen. */
    static bool isOwnThread();

    //==============================================================================
    /** @name Host-driven loop

        While a host's UI thread drives JUCE (a VST3 view attached to a frame that offers the
        host's run loop, an open VST2 editor that the host idles), that thread is JUCE's message
        thread and ours stands aside: it finishes the callback it is in, stops dispatching and
        waits. Exactly one thread dispatches at any time, and JUCE's idea of the message thread
        moves with the dispatching.

        Nothing here waits without a limit for our thread: a host that calls while our thread is
        busy (even busy waiting for that host) gets its answer in bounded time, and the take-over
        then completes at the host's next pump, once our thread stood aside. */

    /** What beginHostDriving did. */
    enum class HostDriving
    {
        refused, ///< not counted: another thread drives, or no loop runs (or it is stopping)
        pending, ///< counted; our thread has not stood aside yet, the next pump completes it
        driving  ///< counted; the caller is JUCE's message thread
    };

    /** The calling thread (a host's UI thread) asks to drive JUCE. Waits up to waitMs for our
        thread to stand aside. A counted use (pending or driving) is ended by exactly one
        endHostDriving, from any thread; a refused one is not. */
    static HostDriving beginHostDriving (int waitMs);

    /** Ends one counted use, whichever thread calls (hosts close editors from other threads
        than the one that opened them); the last hands JUCE back to our thread (after the
        outermost pump, when the driving thread is inside one) and returns once ours has it,
        or after a bounded wait. */
    static void endHostDriving();

    /** The host's UI thread calls in to dispatch (a descriptor became readable, the host's
        idle call): completes a pending take-over and runs dispatch as JUCE's message thread.
        False (dispatch not run) when the caller is not the driving thread or our thread has
        not stood aside yet. */
    static bool pump (const std::function<void()>& dispatch);

    /** Whether a host thread drives JUCE at the moment. */
    static bool isHostDriven();

    /** How many pumps have run their dispatch since the library loaded (a host that calls us
        all the time must not make us dispatch all the time). */
    static uint64_t getPumpCount();

    /** For pump's dispatch: runs what is pending on JUCE's descriptors (posted messages, timers,
        X events) without waiting, at most maxRounds rounds (a callback that posts again cannot
        hold the host). Message thread only. */
    static void dispatchPendingMessages (int maxRounds = 64);

    /** For pump's dispatch: the callback of one of JUCE's descriptors. Message thread only. */
    static void dispatchDescriptor (int fd);

    /** The descriptors JUCE watches (its message queue, the X connection once open). */
    static std::vector<int> getDescriptors();

    /** Holds one use for its lifetime. */
    struct ScopedUse
    {
        ScopedUse() { acquire(); }
        ~ScopedUse() { release(); }
        ScopedUse (const ScopedUse&) = delete;
        ScopedUse& operator= (const ScopedUse&) = delete;
    };
};
} // namespace KX
