#pragma once

#include <mutex>

namespace KX
{
class IKXParameterValues;

/**
    An accumulate/flush bracket of a parameter values object, tied to a scope.

    The constructor takes the values' parameter lock and opens a bracket; close() flushes it,
    so the change listener runs once for everything stored inside, and exceptions of the
    listener reach the caller. When the scope is left without close() (an exception on the
    way), the destructor still closes the bracket, so the values never stay stuck in
    accumulation; a listener exception at that point is logged and dropped.

    Holding the lock for the whole scope makes a burst of stores appear to other threads as one
    change. Use it on one thread, like any scope guard.

    @code
    KXScopedAccumulation bracket (values);
    values.setParameterValue (0, 1.0, changes);
    values.setParameterValue (1, 2.0, changes);
    bracket.close();
    @endcode
*/
class KXScopedAccumulation
{
public:
    explicit KXScopedAccumulation (IKXParameterValues& values);
    ~KXScopedAccumulation();

    KXScopedAccumulation (const KXScopedAccumulation&) = delete;
    KXScopedAccumulation& operator= (const KXScopedAccumulation&) = delete;

    /** Closes the bracket now (once; later calls do nothing). Throws what the listener throws. */
    void close();

private:
    IKXParameterValues& mValues;
    std::unique_lock<std::recursive_mutex> mLock;
    bool mOpen;
};
} // namespace KX
