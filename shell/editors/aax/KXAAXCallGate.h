#pragma once

#include <condition_variable>
#include <mutex>

/**
    A way in that closes: calls pass while it is open, and once close() returns none is in
    progress and none comes later. The AAX effect goes into its host's objects (controller,
    automation delegate, transport) through one, which Uninitialize closes; its instance's
    controller goes into the effect through one, which the effect's deletion closes; the
    editor's view goes into the editor (and so the effect) through one, which the editor's
    Uninitialize closes.

    A call is made inside a Pass and only when the pass is open. close() shuts the gate and
    waits for the passes in progress on other threads; it never waits for one that the closing
    thread is inside itself (a host that answers a request at once, on the same thread, and
    tells the effect to uninitialise from inside its answer). A pass taken after the close, on
    any thread and nested or not, finds the gate shut. No lock is held during a pass, so a pass
    takes whatever locks its call needs in any order.

    close() waits for passes in progress only, never for a thread to take up work: a pass in
    progress is our own code or a call into the host that ends without the closing thread (an
    AAX request is a post that the host answers when it processes it; a controller call hands
    the host a copy).

    Threads: any. Passes nest on one thread.
*/
class KXAAXCallGate
{
public:
    KXAAXCallGate() = default;
    ~KXAAXCallGate();

    /** One stay inside the gate: open when calls into the host may be made. */
    class Pass
    {
    public:
        explicit Pass (KXAAXCallGate& gate);
        ~Pass();

        /** Whether the call may be made during this pass. */
        bool isOpen() const noexcept { return mOpen; }
        explicit operator bool() const noexcept { return mOpen; }

        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;

    private:
        KXAAXCallGate& mGate;
        bool mOpen = false;
        bool mOutermost = false;
    };

    /** Lets passes in (again). */
    void open();

    /** Shuts the gate, then waits for the passes in progress on other threads. */
    void close();

    /** Whether passes are let in now. */
    bool isOpen() const;

    KXAAXCallGate (const KXAAXCallGate&) = delete;
    KXAAXCallGate& operator= (const KXAAXCallGate&) = delete;

private:
    /** How many passes of this gate the calling thread is inside. */
    int passesOnThisThread() const;

    mutable std::mutex mLock;
    std::condition_variable mPassEnded;
    bool mOpen = false;
    int mThreadsInside = 0; // threads with at least one pass in progress
};
