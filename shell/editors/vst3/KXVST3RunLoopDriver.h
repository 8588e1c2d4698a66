#pragma once

#include "core/messaging/KXMessageThread.h"

#include "pluginterfaces/gui/iplugview.h"

namespace KX
{
/**
    Lets a VST3 host's Linux run loop drive JUCE while our views are attached.

    The first attached view whose frame offers Steinberg::Linux::IRunLoop makes the host's UI
    thread JUCE's message thread (KXMessageThread::beginHostDriving) and registers JUCE's
    descriptors (its message queue, the X connection) with that loop, one handler for each, and
    one timer; the host then calls us on its UI thread whenever one is readable, and we dispatch
    it there. When the last such view is removed every registration is undone and our own
    thread takes JUCE back.

    Host calls into the handlers are cheap when nothing arrived (hosts that select every
    descriptor for writing call them all the time). Descriptors JUCE opens later (the X
    connection of the first window) are registered from the timer or from the next attach,
    never while the host walks its descriptor list in a handler's call.

    Called on the host's UI thread (attached and removed).
*/
class KXVST3RunLoopDriver
{
public:
    /** A view was attached to a frame with this run loop. A counted answer (pending or
        driving) must be passed on as counted to viewRemoved. */
    static KXMessageThread::HostDriving viewAttached (Steinberg::Linux::IRunLoop* loop);

    /** Registers descriptors JUCE opened since (after the content was put into the host's
        window, in answer to the host's call). */
    static void refreshDescriptors();

    /** The view attached with this loop was removed; counted as viewAttached answered. */
    static void viewRemoved (Steinberg::Linux::IRunLoop* loop, bool counted);

    /** The module is about to be unloaded: every registration and timer with the host's loop
        is undone and the loops are let go; views still attached are removed later without
        touching the loop again. */
    static void forgetAllLoops();

    /** Number of attached views driven by a host run loop. */
    static int getNumDrivenViews();

    /** How long an attaching view waits for our thread to stand aside. */
    static constexpr int kTakeOverWaitMs = 1000;

    /** Period of the host timer that registers new descriptors. */
    static constexpr int kSyncIntervalMs = 50;
};
} // namespace KX
