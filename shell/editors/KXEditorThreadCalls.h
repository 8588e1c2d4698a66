#pragma once

#include <functional>

/**
    How editor windows run their JUCE work from a host's call.

    A host calls on its UI thread, which is JUCE's message thread only while it drives JUCE
    (KX::KXMessageThread). Otherwise the work goes to the message thread; a caller that needs
    it done before it answers the host waits, but never without a limit: our message thread
    may be busy waiting for that very host.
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
} // namespace KXEditorThreadCalls
