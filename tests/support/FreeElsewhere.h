#pragma once

#include <thread>

namespace KXTest
{
/** Whether a thread other than the calling one can take lock right now (it lets it go at once):
    false while the calling thread, or any other, holds it. */
template <typename Lockable>
bool isFreeElsewhere (Lockable& lock)
{
    bool free = false;
    std::thread ([&] {
        if (lock.try_lock())
        {
            free = true;
            lock.unlock();
        }
    }).join();
    return free;
}
} // namespace KXTest
