/*
 * Passes edits from posting threads to one telling thread, swapping whole batches out under mLock
 * and calling tell unlocked.
 */
#include "adapters/common/KXHostEditQueue.h"

#include <utility>

void KXHostEditQueue::post (const Edit& edit)
{
    const std::lock_guard<std::mutex> lock (mLock);
    mEdits.push_back (edit);
    mAny.store (true, std::memory_order_release);
}

void KXHostEditQueue::drain (const std::function<void (const Edit&)>& tell)
{
    if (! hasEdits())
        return;
    std::vector<Edit> edits;
    {
        const std::lock_guard<std::mutex> lock (mLock);
        // Also ends a drain called from inside tell; the outer loop picks up whatever was posted
        // meanwhile.
        if (mDraining)
            return;
        mDraining = true;
    }
    for (;;)
    {
        {
            const std::lock_guard<std::mutex> lock (mLock);
            // The vector told last goes back, so that posting reuses its room.
            edits.clear();
            std::swap (edits, mEdits);
            if (edits.empty())
            {
                // Cleared under the lock that found the queue empty, so no post can slip between
                // and lose its flag.
                mAny.store (false, std::memory_order_release);
                mDraining = false;
                return;
            }
        }
        for (const auto& edit : edits)
            tell (edit);
    }
}
