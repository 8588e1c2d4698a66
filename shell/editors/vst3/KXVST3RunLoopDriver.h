#pragma once

#include "pluginterfaces/gui/iplugview.h"

namespace KX
{
/**
    Lets a VST3 host's Linux run loop drive JUCE while our views are attached.

    The first attached view whose frame offers Steinberg::Linux::IRunLoop makes the host's UI
    thread JUCE's message thread (KXMessageThread::beginHostDriving) and registers JUCE's
    descriptors (its message queue, the X connection) with that loop; the host then calls us on
    its UI thread whenever one is readable, and we dispatch it there. When the last such view
    is removed the descriptors are unregistered and our own thread takes JUCE back.

    Called on the host's UI thread (attached and removed). Descriptors JUCE opens later (the X
    connection of the first window) are added at the next dispatch; nothing is ever removed
    from the host's loop during a dispatch.
*/
class KXVST3RunLoopDriver
{
public:
    /** A view was attached to a frame with this run loop; true when the calling thread is
        JUCE's message thread on return (false: the take-over completes at the host's next
        call, once our thread stood aside). */
    static bool viewAttached (Steinberg::Linux::IRunLoop* loop);

    /** The view attached with this loop was removed. */
    static void viewRemoved (Steinberg::Linux::IRunLoop* loop);

    /** Number of attached views driven by a host run loop. */
    static int getNumDrivenViews();

    /** How long an attaching view waits for our thread to stand aside. */
    static constexpr int kTakeOverWaitMs = 1000;
};
} // namespace KX
