#pragma once

#include "shell/panels/KXCallOutBox.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace KXTest
{
/** Whether the call-out boxes see this process in the foreground, while a ScopedForeground lives. */
inline std::atomic<bool> inForeground { true };

/** How many foreground checks found the process in the foreground. */
inline std::atomic<int> foregroundAnswers { 0 };

/** Points the boxes' foreground check at inForeground for one test. */
struct ScopedForeground
{
    explicit ScopedForeground (bool initially)
    {
        inForeground = initially;
        KXCallOutBox::setForegroundQuery ([] {
            const bool answer = inForeground.load();
            if (answer)
                ++foregroundAnswers;
            return answer;
        });
    }

    /** Waits until a box's check has seen the foreground from now on (a box closes on losing
        only the foreground it saw). A fixed sleep was outlasted by a busy message thread. */
    static bool awaitForegroundSeen (std::chrono::milliseconds timeout = std::chrono::seconds (5))
    {
        const int before = foregroundAnswers.load();
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        while (foregroundAnswers.load() == before)
        {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }
        return true;
    }
    ~ScopedForeground() { KXCallOutBox::setForegroundQuery (nullptr); }

    ScopedForeground (const ScopedForeground&) = delete;
    ScopedForeground& operator= (const ScopedForeground&) = delete;
};
} // namespace KXTest
