#pragma once

#include <chrono>
#include <functional>

/**
    The time base of the displays: seconds from a monotonic clock, so a change of the wall clock
    never freezes a held peak or scrolls a history backwards. Each display takes its source as a
    std::function, which tests replace with a clock of their own.
*/
namespace KXDisplayClock
{
using Source = std::function<double()>;

/** Seconds of the steady clock. */
inline double now()
{
    return std::chrono::duration<double> (std::chrono::steady_clock::now().time_since_epoch()).count();
}

/** The source's time, or the steady clock's when the source is empty. */
inline double read (const Source& source) { return source ? source() : now(); }
} // namespace KXDisplayClock
