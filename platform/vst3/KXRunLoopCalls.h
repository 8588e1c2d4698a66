#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <functional>
#include <memory>

namespace KX
{
/** Runs calls on a VST 3 host's UI thread through the host's Linux run loop.

    A Linux host that offers Steinberg::Linux::IRunLoop calls an event handler registered there
    on its UI thread whenever the handler's file descriptor is readable. This object registers one
    handler for an event descriptor of its own. post() queues a call and makes the descriptor
    readable, from any thread; the host then runs the queued calls on its UI thread, in the order
    they were posted, with no lock of ours held.

    Create and destroy it on the host's UI thread (a VST 3 effect's initialize and terminate): the
    destructor unregisters the handler, so the host calls it no more, and drops calls still queued.
*/
class KXRunLoopCalls
{
public:
    /** Registers with loop; null when there is no loop, no descriptor can be made, or the loop
        refuses the handler. */
    static std::unique_ptr<KXRunLoopCalls> create (Steinberg::Linux::IRunLoop* loop);

    ~KXRunLoopCalls();

    KXRunLoopCalls (const KXRunLoopCalls&) = delete;
    KXRunLoopCalls& operator= (const KXRunLoopCalls&) = delete;

    /** Queues fn for the host's UI thread; false (fn dropped) when the wake-up cannot be sent. */
    bool post (std::function<void()> fn);

private:
    class Handler;

    KXRunLoopCalls (Steinberg::IPtr<Steinberg::Linux::IRunLoop> loop, Steinberg::IPtr<Handler> handler);

    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mLoop;
    Steinberg::IPtr<Handler> mHandler;
};
} // namespace KX
