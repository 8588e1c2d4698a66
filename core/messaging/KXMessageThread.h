#pragma once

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
*/
class KXMessageThread
{
public:
    /** Starts the thread when this is the first user. Safe from any thread but the message
        thread itself. */
    static void acquire();

    /** Drops one use; the last one stops, drains and joins the thread. Must not be called on the
        message thread (it would join itself); such a call is deferred to the next acquire. */
    static void release();

    /** True while the thread runs its loop. */
    static bool isRunning();

    /** Number of current users. */
    static int getUseCount();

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
