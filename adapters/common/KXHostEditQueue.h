#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

/**
    The plug-in's own edits on their way to a host, in the order they were made: its editor's
    gestures and values and the instance's own edit steps (undo and redo), each as the host is to
    hear it: a gesture's begin (VST2 audioMasterBeginEdit), a value (audioMasterAutomate) and a
    gesture's end (audioMasterEndEdit). (The AAX makes its requests at once, where the edit is
    made: AAX hosts answer them when they process them.)

    They are made on threads the host knows nothing of (the library's message thread before a
    VST2 host drives the editor) and under the instance's parameter lock (an undo step): the host
    is told later, by whoever drains the queue where the format may call it, with no lock of ours
    held.

    Threads: post and hasEdits from any thread but the host's audio thread (post takes a mutex and
    may allocate); drain from any thread, one at a time (see drain).
*/
class KXHostEditQueue
{
public:
    enum class Kind
    {
        Begin, ///< a gesture begins
        Value, ///< the value
        End,   ///< the gesture ends
    };

    struct Edit
    {
        Kind kind;
        int32_t index; ///< the instance's parameter index
        double value; ///< normalised; Value only
    };

    /** Queues an edit after every edit posted before it. */
    void post (const Edit& edit);

    /** Whether edits wait (lock-free). */
    bool hasEdits() const noexcept { return mAny.load (std::memory_order_acquire); }

    /** Calls tell for each waiting edit, the earliest first, on the calling thread with the
        queue's lock released. A call made while another thread drains leaves what waits to that
        thread, which goes on until nothing is left: the host hears the edits in order. */
    void drain (const std::function<void (const Edit&)>& tell);

private:
    std::mutex mLock;
    std::vector<Edit> mEdits;  // under mLock
    bool mDraining = false;    // under mLock: a thread is telling
    std::atomic<bool> mAny { false };
};
