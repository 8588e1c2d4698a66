#pragma once

#include <cstdint>

namespace KXTest
{
/** What a marked thread did since its checker was made (or reset). */
struct RealtimeCounts
{
    uint64_t allocations = 0; ///< heap allocations (operator new of every form; malloc and friends too where counted)
    uint64_t locks = 0;       ///< mutex and rwlock acquisitions, condition waits included
    uint64_t lockWaits = 0;   ///< acquisitions that found the lock taken and had to wait, and condition waits
};

/**
    Counts what real-time code must never do on the threads it marks: allocate, take a lock,
    wait for one.

    The test executable that links this replaces the global operator new (every form) and, in
    builds without a sanitizer, malloc, calloc, realloc and the aligned allocators; it interposes
    pthread_mutex_lock, pthread_mutex_timedlock, the rwlock locks and the condition waits. The
    replacements are exported, so libraries loaded later (a hosted plug-in) use them as well.
    On a thread that is not marked they only forward. Under ThreadSanitizer, which owns the lock
    functions, locks are not counted (countsLocks answers false).

    Locks made directly by code of an object named with ignoreLocksOf (a host's own locks around
    its calls into a plug-in) are left out; allocations are always counted.

    One checker marks threads at a time; counts are atomics, read from any thread.
*/
class RealtimeChecker
{
public:
    RealtimeChecker();

    /** Unmarks every thread it marked. */
    ~RealtimeChecker();

    RealtimeChecker (const RealtimeChecker&) = delete;
    RealtimeChecker& operator= (const RealtimeChecker&) = delete;

    /** From now on the calling thread's allocations and locks count here. */
    void markCurrentThread();

    /** The calling thread counts no more. */
    void unmarkCurrentThread();

    /** Locks taken by code of the loaded object (executable or library) that holds address
        count no more. */
    void ignoreLocksOf (const void* address);

    /** Starts the counts at zero again. */
    void reset();

    RealtimeCounts counts() const;

    /** Whether lock functions are interposed in this build. */
    static bool countsLocks();

    /** Whether malloc and friends are counted besides operator new. */
    static bool countsMalloc();
};
} // namespace KXTest
