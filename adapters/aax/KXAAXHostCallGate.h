#pragma once

#include <condition_variable>
#include <mutex>

/**
    The way from any of our threads into an AAX host's objects (its controller, automation
    delegate and transport), and its end: after close() returns, no call of ours into them is
    running and none comes later, so the host may let them go.

    A call into the host is made inside a Pass and only when the pass is open. close() shuts the
    gate and waits for the passes in progress on other threads; it never waits for one that the
    closing thread is inside itself (a host that answers a request at once, on the same thread,
    and tells the effect to uninitialise from inside its answer). A pass taken after the close,
    on any thread and nested or not, finds the gate shut.

    close() waits for host calls in progress, never for our message thread or for work posted
    there: a call in progress is an AAX request (a post that the host answers when it processes
    it) or a controller call that hands the host a copy, so it ends without the closing thread.

    Threads: any. Passes nest on one thread (the host's at-once answer calls the host again).
*/
class KXAAXHostCallGate
{
public:
    KXAAXHostCallGate() = default;
    ~KXAAXHostCallGate();

    /** One stay inside the gate: open when calls into the host may be made. */
    class Pass
    {
    public:
        explicit Pass (KXAAXHostCallGate& gate);
        ~Pass();

        /** Whether the host's objects may be called during this pass. */
        bool isOpen() const noexcept { return mOpen; }
        explicit operator bool() const noexcept { return mOpen; }

        Pass (const Pass&) = delete;
        Pass& operator= (const Pass&) = delete;

    private:
        KXAAXHostCallGate& mGate;
        bool mOpen = false;
        bool mOutermost = false;
    };

    /** Lets passes in again (the host's objects are set). */
    void open();

    /** Shuts the gate, then waits for the passes in progress on other threads. */
    void close();

    /** Whether passes are let in now. */
    bool isOpen() const;

    KXAAXHostCallGate (const KXAAXHostCallGate&) = delete;
    KXAAXHostCallGate& operator= (const KXAAXHostCallGate&) = delete;

private:
    /** How many passes of this gate the calling thread is inside. */
    int passesOnThisThread() const;

    mutable std::mutex mLock;
    std::condition_variable mPassEnded;
    bool mOpen = false;
    int mThreadsInside = 0; // threads with at least one pass in progress
};
