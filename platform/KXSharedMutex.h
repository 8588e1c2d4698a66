#pragma once

#include <shared_mutex>

namespace sf
{
/** Reader-writer lock with the interface of the contention-free shared mutex the framework was
    written against (lock/unlock, lock_shared/unlock_shared, try variants). That one keeps a fixed
    table of per-thread reader flags; ours relies on std::shared_mutex, which gives the same
    guarantees: many readers at once, one writer alone. ContentionFreeCount is kept for the
    interface only. */
template <unsigned ContentionFreeCount = 36, bool SharedFlag = false>
class contention_free_shared_mutex
{
public:
    void lock() { mMutex.lock(); }
    bool try_lock() { return mMutex.try_lock(); }
    void unlock() { mMutex.unlock(); }

    void lock_shared() { mMutex.lock_shared(); }
    bool try_lock_shared() { return mMutex.try_lock_shared(); }
    void unlock_shared() { mMutex.unlock_shared(); }

private:
    std::shared_mutex mMutex;
};
} // namespace sf
