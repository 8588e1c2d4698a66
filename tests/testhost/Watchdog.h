#pragma once

#include <chrono>
#include <string>

namespace KXTestHost
{
/** Keeps every run of the test host bounded.

    A call into a plug-in that must answer in bounded time runs inside a Step. A thread of the
    watchdog's own checks the open steps; when one outlives its limit, it prints which step hung
    on which thread and ends the process with _exit(3), so a hang is a clean test failure and
    never a hung CI. The whole run has a limit too, and alarm() stands behind the thread in case
    the thread itself cannot run. Nothing here is ever destroyed: the watchdog must keep watching
    while exit() runs. */
class Watchdog
{
public:
    /** The exit code of a run the watchdog ended. */
    static constexpr int kHangExitCode = 3;

    /** Starts the watchdog; a zero run limit watches the steps only (a run that waits for its
        kill). */
    static void start (std::chrono::milliseconds runLimit);

    /** Multiplies every limit (the run's and the steps'): a sanitized build runs several times
        slower. Set before start. */
    static void setTimeScale (int factor);
    static int timeScale();

    /** On a crash signal, prints the steps open at that moment before the process dies of the
        signal as it would have. */
    static void reportCrashes();

    /** When exit() runs, prints its status, the thread and the steps open (an exit(1) from
        Xlib's default X error handler inside a plug-in call shows which call). Exit handlers run
        in reverse order: call this after loading a library and after opening an editor, so that
        the line comes before the destructors of what they made run (and maybe hang). */
    static void reportExit();

    /** The host's own exit from here on: no report. */
    static void expectExit();

    /** One bounded call: open from construction to destruction. Steps nest and may be open on
        several threads at once. */
    class Step
    {
    public:
        explicit Step (std::string name, std::chrono::milliseconds hangLimit = std::chrono::seconds (10));
        ~Step();

        Step (const Step&) = delete;
        Step& operator= (const Step&) = delete;

        /** Time since the step began. */
        std::chrono::milliseconds elapsed() const;

    private:
        int mSlot;
        std::chrono::steady_clock::time_point mBegin;
    };
};
} // namespace KXTestHost
