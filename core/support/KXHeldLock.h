#pragma once

#include <mutex>

namespace KX
{
/**
    A hold of one of our recursive locks that code running inside it can learn of: whoever would
    call a host from there (an edit told to its component handler) asks heldOnThisThread() and,
    when it answers true, leaves what it has to tell for later, once the lock is let go. A host
    may hold its own locks while it calls us, wait there for this lock, and take those locks again
    in its handler.

    A plain guard is enough where nothing but our own code runs inside the hold; this one is for
    holds around code of others that may reach a host (an undo step puts values back through the
    editor, which makes edits).

    Threads: a hold is made and ended on one thread; the answer is the calling thread's, lock-free.
*/
class KXHeldLock
{
public:
    /** Takes mutex, then notes the hold on the calling thread. */
    explicit KXHeldLock (std::recursive_mutex& mutex);

    /** Ends the hold's note, then lets the mutex go. */
    ~KXHeldLock();

    KXHeldLock (const KXHeldLock&) = delete;
    KXHeldLock& operator= (const KXHeldLock&) = delete;

    /** Whether the calling thread is inside a hold (of any lock, any instance). */
    static bool heldOnThisThread() noexcept;

private:
    std::lock_guard<std::recursive_mutex> mLock;
};
} // namespace KX
