/*
 * Checks sf::contention_free_shared_mutex, first step by step on one thread, then with two writers
 * and two readers racing over a plain integer.
 */
#include "platform/KXSharedMutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

TEST (SharedMutexThreads, ReadersShareWritersExclude)
{
    sf::contention_free_shared_mutex<> mutex;
    {
        std::shared_lock<decltype (mutex)> a (mutex);
        EXPECT_TRUE (mutex.try_lock_shared()) << "a second reader gets in";
        mutex.unlock_shared();
        EXPECT_FALSE (mutex.try_lock()) << "a writer waits for the readers";
    }
    EXPECT_TRUE (mutex.try_lock());
    EXPECT_FALSE (mutex.try_lock_shared());
    mutex.unlock();

    int64_t value = 0;
    std::atomic<bool> torn { false };
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back ([&] {
            for (int j = 0; j < 20000; ++j)
            {
                std::unique_lock<decltype (mutex)> lock (mutex);
                // Between the two increments value is odd, so a reader let in beside a writer
                // could see the odd number and set torn.
                value += 1;
                value += 1;
            }
        });
    for (int i = 0; i < 2; ++i)
        threads.emplace_back ([&] {
            for (int j = 0; j < 20000; ++j)
            {
                std::shared_lock<decltype (mutex)> lock (mutex);
                if (value % 2 != 0)
                    torn = true;
            }
        });
    for (auto& t : threads)
        t.join();
    // 2 writers x 20000 rounds x 2 increments make 80000; an update lost between the writers would
    // leave less.
    EXPECT_EQ (value, 80000);
    EXPECT_FALSE (torn);
}
