#pragma once

#include <condition_variable>
#include <mutex>

/**
    A way in that closes: calls pass while it is open, and once close() returns none is in
    progress and none comes later. The AAX effect goes into its host's objects (controller,
    automation delegate, transport) through one, which Uninitialize closes; its instance's
    controller goes into the effect through one, which the effect's deletion closes; the
    editor's view goes into the editor (and so the effect and the host's objects) through one,
    which the editor's Uninitialize closes.

    A call is made inside a Pass and only while the pass is open. close() shuts the gate and
    waits for the passes in progress on other threads; it never waits for one that the closing
    thread is inside itself (a host that answers a request at once, on the same thread, and
    tells the effect to uninitialise from inside its answer). Such a close shuts the closing
    thread's own passes too: what they had not called yet when the host's answer returns is
    not called. A pass on another thread stays open to its end (close() waits for the whole of
    it). A pass taken after the close, on any thread and nested or not, finds the gate shut. No
    lock is held during a pass, so a pass takes whatever locks its call needs in any order.

    close() waits for passes in progress only, never for a thread to take up work: a pass in
    progress is our own code or a call into the host that ends without the closing thread (an
    AAX request is a post that the host answers when it processes it; a controller call hands
    the host a copy). A call into the host that may last until another thread of the host's is
    free (a container's resize, which a host may run on the thread that is closing the gate) is
    made as a HostCall: close() does not wait for it.

    Threads: any. Passes nest on one thread.
*/
class KXAAXCallGate
{
public:
    KXAAXCallGate() = default;
    ~KXAAXCallGate();

    class HostCall;

    /** One stay inside the gate: open while calls may be made. */
    class Pass
    {
    public:
        explicit Pass (KXAAXCallGate& gate);
        ~Pass();

        /** Whether a call may be made now: the pass was let in, and the gate was not closed
            since on this thread (from inside a call the pass made) nor while the pass was out
            in a HostCall. */
        bool isOpen() const noexcept { return mOpen; }
        explicit operator bool() const noexcept { return mOpen; }

        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;

    private:
        friend class KXAAXCallGate;
        friend class HostCall;

        KXAAXCallGate& mGate;
        bool mEntered = false; // let in (listed on this thread)
        bool mOpen = false;
        bool mCounted = false; // this pass counts its thread as inside
    };

    /** A stretch of an open pass spent in one call into the host that the host may hold until
        another of its threads is free, perhaps the one closing the gate: close() does not wait
        for it. The call is made only when this lets it out (the pass open and the gate not
        being closed); from then on it counts as begun, the host's to run. When it ends the
        thread is inside its pass again, which stays open only if the gate did: once closed,
        nothing the pass reached may be used any more.

        The object the call goes to is the host's: it must have been read inside the pass. */
    class HostCall
    {
    public:
        explicit HostCall (Pass& pass);
        ~HostCall();

        /** Whether the call may be made. */
        explicit operator bool() const noexcept { return mOut; }

        HostCall (const HostCall&) = delete;
        HostCall& operator= (const HostCall&) = delete;

    private:
        Pass& mPass;
        bool mOut = false;
        bool mUncounted = false; // the thread left the count of threads inside for the call
    };

    /** Lets passes in (again). */
    void open();

    /** Shuts the gate (and the closing thread's own passes), then waits for the passes in
        progress on other threads, except their HostCalls. */
    void close();

    /** Whether passes are let in now. */
    bool isOpen() const;

    /** Whether a thread is out in a HostCall of this gate now. */
    bool hasHostCallInProgress() const;

    KXAAXCallGate (const KXAAXCallGate&) = delete;
    KXAAXCallGate& operator= (const KXAAXCallGate&) = delete;

private:
    /** Whether the calling thread counts as inside: it is in a pass of this gate and not out
        in a HostCall made since. */
    bool countsOnThisThread() const;
    /** Shuts every pass of this gate the calling thread is in (nested or out in the host). */
    void closePassesOnThisThread() const;

    mutable std::mutex mLock;
    std::condition_variable mPassEnded;
    bool mOpen = false;
    int mThreadsInside = 0; // threads that count as inside (see countsOnThisThread)
    int mHostCalls = 0;     // HostCalls in progress
};
