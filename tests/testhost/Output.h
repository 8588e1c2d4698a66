#pragma once

#include "HostThreads.h"
#include "Watchdog.h"

#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace KXTestHost
{
/** Prints one line to stdout and flushes it at once (a run may end in _exit or a crash). */
void line (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

/** Turns the per-step lines off during long loops (soak rounds); the steps stay watched. */
void setStepLines (bool on);
bool stepLines();

/** printf into a std::string. */
std::string text (const char* format, ...) __attribute__ ((format (printf, 1, 2)));

/** What a scenario checked and what failed. */
class Checks
{
public:
    /** Records a failure and prints it at once. */
    void fail (const std::string& what);

    /** Records a failure when ok is false; returns ok. */
    bool expect (bool ok, const std::string& what);

    bool passed() const { return mFailures.empty(); }
    const std::vector<std::string>& failures() const { return mFailures; }

private:
    std::vector<std::string> mFailures;
};

/** Runs fn as one bounded step: the watchdog ends the run when it outlives hangLimit; one line
    reports the step and its time when it returns. Returns what fn returns. */
template <typename Fn>
auto step (const std::string& name, Fn&& fn, std::chrono::milliseconds hangLimit = std::chrono::seconds (10))
{
    Watchdog::Step watch (name, hangLimit);
    if constexpr (std::is_void_v<decltype (fn())>)
    {
        fn();
        if (stepLines())
            line ("step: %s (%lld ms)", name.c_str(), (long long) watch.elapsed().count());
    }
    else
    {
        auto result = fn();
        if (stepLines())
            line ("step: %s (%lld ms)", name.c_str(), (long long) watch.elapsed().count());
        return result;
    }
}

/** A step that is one call of the host into the plug-in (see HostCallScope). */
template <typename Fn>
auto hostStep (const std::string& name, Fn&& fn, std::chrono::milliseconds hangLimit = std::chrono::seconds (10))
{
    return step (
        name,
        [&] {
            HostCallScope scope;
            return fn();
        },
        hangLimit);
}

/** Like step, and a failure in checks when fn took longer than softLimit (a call that must be
    quick but did return). */
template <typename Fn>
void boundedStep (Checks& checks, const std::string& name, std::chrono::milliseconds softLimit, Fn&& fn,
                  std::chrono::milliseconds hangLimit = std::chrono::seconds (15))
{
    Watchdog::Step watch (name, hangLimit);
    fn();
    const auto took = watch.elapsed();
    line ("step: %s (%lld ms)", name.c_str(), (long long) took.count());
    checks.expect (took <= softLimit, text ("%s took %lld ms (limit %lld ms)", name.c_str(), (long long) took.count(),
                                            (long long) softLimit.count()));
}
} // namespace KXTestHost
