#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace KXTest
{
/** Polls condition from the calling thread until it holds (true) or the time runs out (false):
    for what another thread or the message loop brings about. */
inline bool eventually (const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds (5))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return true;
}
} // namespace KXTest
