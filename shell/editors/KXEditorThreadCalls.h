#pragma once

#include <functional>

/**
    How editor windows run their JUCE work from a host's call.

    A host calls on its UI thread, which is JUCE's message thread only while it drives JUCE
    (KX::KXMessageThread). Otherwise the work goes to the message thread; a caller that needs
    it done before it answers the host waits, but never without a limit: our message thread
    may be busy waiting for that very host.

    A wait that gives up leaves its work behind: one not begun is dropped, one that has begun
    runs on. Such work never touches what the caller may delete once it has its answer (the
    host deletes the editor): it holds what it uses (shared ownership, a result it writes
    into), or it reaches the object through the object's KXPostedWorkGuard, which it checks on
    the message thread before it touches anything and whose detach waits for it.
*/
namespace KXEditorThreadCalls
{
/** Whether the caller is JUCE's message thread. */
bool isMessageThread();

/** Runs fn at once on the message thread, else posts it (fn keeps what it needs alive). */
void run (std::function<void()> fn);

/** Runs fn at once on the message thread, else posts it and waits up to timeoutMs. True when
    fn ran; false when it was not done in time (one not begun yet is dropped, never run later)
    or could not be posted. */
bool runAndWait (std::function<void()> fn, int timeoutMs);

/** What a test runs where the message thread takes up a handed-over call: endWait ends the
    wait of the caller that handed it over at once, as if its time had run out (nothing for a
    call nobody waits for). */
using TakeUpHook = std::function<void (const std::function<void()>& endWait)>;

/** For tests: a hook that each call handed to the message thread runs there first, once the
    thread has taken it up (after runAndWait's own drop check): a test holds the thread in it
    past the caller's wait. Null for none. */
void setTakeUpHookForTesting (TakeUpHook hook);

/** For tests: the longest any wait here lasts, whatever its caller asked (0: the caller's). */
void setWaitLimitForTesting (int ms);
} // namespace KXEditorThreadCalls
