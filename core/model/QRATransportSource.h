#pragma once

#include <mutex>

/**
    What an adapter's transport getter reaches its adapter through.

    The environment may hand a getter to a caller just before its adapter withdraws it, so a
    getter holds a shared source, never the adapter itself: ask() reaches the adapter only while
    it is attached, and detach() returns once no call is inside the adapter any more. The lock is
    the source's own, so only the adapter's own end ever waits for a getter's call to the host;
    the environment's lock is never held across one.
*/
template <typename Adapter>
class QRATransportSource
{
public:
    explicit QRATransportSource (Adapter& adapter) : mAdapter (&adapter) {}

    QRATransportSource (const QRATransportSource&) = delete;
    QRATransportSource& operator= (const QRATransportSource&) = delete;

    /** fn (adapter) while the adapter is attached, else fallback. */
    template <typename Result, typename Fn>
    Result ask (Result fallback, Fn&& fn)
    {
        const std::lock_guard<std::mutex> lock (mLock);
        return mAdapter != nullptr ? fn (*mAdapter) : fallback;
    }

    /** From now on ask() answers its fallback; returns once a call in progress has finished. */
    void detach()
    {
        const std::lock_guard<std::mutex> lock (mLock);
        mAdapter = nullptr;
    }

private:
    std::mutex mLock;
    Adapter* mAdapter;
};
