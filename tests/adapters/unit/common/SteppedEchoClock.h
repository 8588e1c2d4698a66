#pragma once

#include "adapters/common/KXHostValueWords.h"

#include <atomic>
#include <cstdint>

namespace KXTest
{
/** While it lives, the clock that ends the plug-in's expected echoes stands still unless the test
    moves it: a sequence of host values is judged by its order and the host's blocks alone, however
    slowly a loaded machine runs it. */
class SteppedEchoClock
{
public:
    SteppedEchoClock() { KX::KXHostValueWords::setClock (&now); }
    ~SteppedEchoClock() { KX::KXHostValueWords::setClock (nullptr); }

    SteppedEchoClock (const SteppedEchoClock&) = delete;
    SteppedEchoClock& operator= (const SteppedEchoClock&) = delete;

    /** Time passes with no block of the host's (a host at rest). */
    void advance (uint32_t milliseconds) { current() += milliseconds; }

private:
    static std::atomic<uint32_t>& current()
    {
        static std::atomic<uint32_t> milliseconds { 0 };
        return milliseconds;
    }
    static uint32_t now() noexcept { return current().load(); }
};
} // namespace KXTest
