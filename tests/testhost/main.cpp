// kx_test_host: a plug-in host without JUCE that drives our VST3 and VST2 libraries through the
// sequences real Linux hosts use (see README.md, "Tests").
//
//   kx_test_host <scenario> <vst3|vst2> <bundle-or-.so> [options]
//
// Exit code 0: the scenario passed.
#include "HostThreads.h"
#include "RunLoop.h"
#include "Scenario.h"
#include "XWindows.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sys/wait.h>
#include <unistd.h>

using namespace KXTestHost;

namespace
{
// Set by runWatched in the child before it executes the program again. main looks for it and then
// runs the scenario directly; without it each child would start a child of its own.
constexpr const char* kChildVariable = "KX_TEST_HOST_CHILD";

// The scenario list is read from the scenarios() table, so it follows the table. The option text
// is kept by hand and has to be changed together with parseArgs.
void usage()
{
    std::printf ("usage: kx_test_host <scenario> <vst3|vst2> <bundle-or-.so> [options]\n\nscenarios:\n");
    for (const auto& s : scenarios())
        std::printf ("  %-24s (%s) %s\n", s.name, s.formats, s.checks);
    std::printf ("\noptions:\n"
                 "  --seconds N            idle/hold/soak/playing-at-rest duration (hold: 0 until the window is closed)\n"
                 "  --rounds N             load-unload and soak rounds\n"
                 "  --instances N          soak and playing-at-rest instances (default 4)\n"
                 "  --idle-hz N            VST2 effEditIdle calls per second, 0 never (default 30)\n"
                 "  --vst2-update-display ignore|reread   VST2: the host answers 0 and reads nothing (default), or\n"
                 "                         re-reads every value and answers 1, keeps each audioMasterAutomate as an undoable\n"
                 "                         edit and hands back the values it saved beside a chunk\n"
                 "  --close-second-first   two-views: close the second view first\n"
                 "  --quit                 module-exit-attached: exit() right after the unload\n"
                 "  --release-after-unload module-exit-attached: release the attached view and the instance after it\n"
                 "  --context-runloop      VST3: the host context offers the run loop too\n"
                 "  --no-output-changes    VST3: the host passes no output parameter changes to process\n"
                 "  --one-instance         process-automation: every render on one instance, deactivated and activated between\n"
                 "                         them (as Ardour flushes its plug-ins before an export), not an instance per render\n"
                 "  --loop editorhost|readable   select descriptors for writing too (default), or for reading only\n"
                 "  --repeat N             run the watched child N times; the first failure ends the run\n"
                 "  --other PATH           focus-across-editors: the second editor from this library of the other format\n"
                 "  --shots DIR            editor and browser scenarios: pictures of the screen (PPM) at their main moments\n"
                 "  --slow                 five times the time limits (a sanitized build)\n"
                 "  --no-fork              run in this process instead of a watched child\n");
}

// Accepts a whole decimal number from low to high, both included, and leaves out untouched on
// failure. For "12x" strtol stops at the x, so *end is not 0 and the text is rejected.
bool parseInt (const char* text, int low, int high, int& out)
{
    // A null text means the option stood last on the command line. Empty text needs its own test:
    // strtol would return 0 with end on the terminator, which passes wherever low is 0.
    if (text == nullptr || *text == 0)
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an older error would
    // reject a good number.
    errno = 0;
    const long value = std::strtol (text, &end, 10);
    if (errno != 0 || *end != 0 || value < low || value > high)
        return false;
    out = (int) value;
    return true;
}

// Three positional arguments come first, then options in any order. A false return can leave args
// partly filled. The scenario name is not checked here; main looks it up.
bool parseArgs (int argc, char** argv, ScenarioArgs& args, bool& noFork, int& repeat)
{
    if (argc < 4)
        return false;
    args.scenario = argv[1];
    args.format = argv[2];
    args.path = argv[3];
    for (int i = 4; i < argc; ++i)
    {
        const std::string option = argv[i];
        // Null when the option is the last argument, so each branch that reads value has to cope
        // with null.
        const char* value = i + 1 < argc ? argv[i + 1] : nullptr;
        bool ok = true;
        // Every option whose branch reads value must be listed here. One left out would have its
        // value read as the next option and refused.
        const bool takesValue = option == "--seconds" || option == "--rounds" || option == "--instances" || option == "--idle-hz"
                                || option == "--loop" || option == "--repeat" || option == "--shots" || option == "--vst2-update-display"
                                || option == "--other";
        if (takesValue)
            ++i;
        if (option == "--seconds")
            ok = parseInt (value, 0, 86400, args.seconds);
        else if (option == "--rounds")
            ok = parseInt (value, 1, 10000, args.rounds);
        else if (option == "--instances")
            ok = parseInt (value, 1, 64, args.instances);
        else if (option == "--idle-hz")
            ok = parseInt (value, 0, 1000, args.options.idleHz);
        else if (option == "--repeat")
            ok = parseInt (value, 1, 100, repeat);
        else if (option == "--close-second-first")
            args.closeSecondFirst = true;
        else if (option == "--quit")
            args.quit = true;
        else if (option == "--release-after-unload")
            args.releaseAfterUnload = true;
        else if (option == "--context-runloop")
            args.options.contextRunLoop = true;
        else if (option == "--no-output-changes")
            args.options.vst3ReadsOutputChanges = false;
        else if (option == "--one-instance")
            args.oneInstance = true;
        else if (option == "--loop")
        {
            ok = value != nullptr && (std::strcmp (value, "editorhost") == 0 || std::strcmp (value, "readable") == 0);
            // Testing ok first keeps a null value away from strcmp.
            args.readableLoop = ok && std::strcmp (value, "readable") == 0;
        }
        else if (option == "--vst2-update-display")
        {
            ok = value != nullptr && (std::strcmp (value, "ignore") == 0 || std::strcmp (value, "reread") == 0);
            args.options.vst2RereadsOnUpdateDisplay = ok && std::strcmp (value, "reread") == 0;
        }
        else if (option == "--shots")
        {
            ok = value != nullptr && value[0] != 0;
            if (ok)
                args.shotFolder = value;
        }
        else if (option == "--other")
        {
            ok = value != nullptr && value[0] != 0;
            if (ok)
                args.otherPath = value;
        }
        else if (option == "--no-fork")
            noFork = true;
        else if (option == "--slow")
            Watchdog::setTimeScale (5);
        else
            ok = false;
        if (! ok)
        {
            std::fprintf (stderr, "kx_test_host: bad option %s\n", option.c_str());
            return false;
        }
    }
    // Only these two exact words pass. main's substring search in the scenario's formats relies on
    // that, since a fragment such as "vst" would match there too.
    return args.format == "vst3" || args.format == "vst2";
}

/** The scenario itself, on this process's main thread as the host's UI thread. */
int runScenario (const Scenario& scenario, const ScenarioArgs& args)
{
    const auto mode = args.readableLoop ? RunLoop::Mode::Readable : RunLoop::Mode::EditorHost;
    markUiThread();
    Watchdog::reportCrashes();
    // Started before the X connection is opened, so that the set-up counts against the scenario's
    // time as well.
    Watchdog::start (std::chrono::seconds (scenario.runLimitSeconds));
    XHost* x = XHost::get();
    if (x == nullptr)
    {
        line ("result: no X display (run under xvfb-run)");
        // Code 2 means that the scenario could not run, as opposed to 1 for a failed check. In a
        // watched run the parent reports it as a FAIL that names the code, and exits with 1
        // itself.
        return 2;
    }
    RunLoop::instance().setMode (mode);
    // X events are handled from inside the run loop, when the connection's descriptor is served.
    // The lambda keeps the bare pointer, so the XHost has to live as long as the loop may call it.
    RunLoop::instance().addHostDescriptor (x->descriptor(), [x] { x->processEvents(); });
    line ("kx_test_host %s %s %s (pid %d, %s loop)", args.scenario.c_str(), args.format.c_str(), args.path.c_str(), (int) getpid(),
          mode == RunLoop::Mode::EditorHost ? "editorhost-like" : "read-only");
    const int code = scenario.run (args);
    Watchdog::expectExit();
    return code;
}

/** Runs the scenario in a child process and reports how it ended: a crash, an exit code, a
    hang the child's watchdog missed. */
int runWatched (const Scenario& scenario, const ScenarioArgs& args, char** argv)
{
    // The extra 10 s let the child's own watchdog act first, which gives a more telling exit code
    // than a kill from here. With a limit of 60 s and --slow this is 60 * 5 + 10 = 310 s.
    const auto limit = std::chrono::seconds (scenario.runLimitSeconds * Watchdog::timeScale() + 10);
    const auto begin = std::chrono::steady_clock::now();
    // When stdout is a pipe or a file, text still buffered here would come out after the child's
    // lines.
    std::fflush (stdout);
    const pid_t child = fork();
    if (child < 0)
    {
        std::perror ("fork");
        return 2;
    }
    if (child == 0)
    {
        // Set after the fork, so the parent's environment stays as it was and the next repeat
        // forks again.
        setenv (kChildVariable, "1", 1);
        // By its real path, so that the child and the threads it starts carry the program's name.
        char self[4096] = {};
        // readlink writes no terminator. The zeroed buffer and the one byte held back supply it.
        const ssize_t n = readlink ("/proc/self/exe", self, sizeof (self) - 1);
        // The child gets the same argv and so parses the same options. If readlink failed, n is -1
        // and the link itself is executed.
        execv (n > 0 ? self : "/proc/self/exe", argv);
        // Reached only when execv fails. _exit skips the exit handlers and stdio buffers copied
        // from the parent, and 127 is the shell's usual code for a command that could not be run.
        _exit (127);
    }
    int status = 0;
    bool killed = false;
    for (;;)
    {
        // WNOHANG returns 0 while the child runs, so the loop can check the limit between polls. A
        // blocking wait would hang along with the child.
        const pid_t done = waitpid (child, &status, WNOHANG);
        if (done == child)
            break;
        // An interrupted wait is no failure; the next pass asks again.
        if (done < 0 && errno != EINTR)
        {
            std::perror ("waitpid");
            return 2;
        }
        if (std::chrono::steady_clock::now() - begin > limit)
        {
            kill (child, SIGKILL);
            // Reaps the killed child, so that repeated runs leave no zombies. It may block,
            // because SIGKILL cannot be ignored.
            waitpid (child, &status, 0);
            killed = true;
            break;
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    const long long ms = std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::steady_clock::now() - begin).count();
    std::string how;
    bool passed = false;
    // Tested before WIFSIGNALED, because a child killed here also shows a signal in status.
    if (killed)
        how = text ("the child was still running after %lld s and was killed", (long long) limit.count());
    else if (WIFSIGNALED (status))
        how = text ("the child died of signal %d (%s)", WTERMSIG (status), strsignal (WTERMSIG (status)));
    else if (WIFEXITED (status))
    {
        const int code = WEXITSTATUS (status);
        passed = code == 0;
        // The code is the only evidence for the hint in brackets. A code without a hint, such as
        // 127 or 2, is printed bare.
        how = text ("the child ended with code %d%s", code,
                    code == Watchdog::kHangExitCode ? " (its watchdog ended a hang)"
                    : code == 66                    ? " (ThreadSanitizer's code after a report)"
                    : code == 1                     ? " (a check failed, or an exit(1) such as Xlib's default X error handler)"
                                                    : "");
    }
    line ("%s %s %s after %lld ms: %s; checked: %s", passed ? "PASS" : "FAIL", scenario.name, args.format.c_str(), ms, how.c_str(),
          scenario.checks);
    // Every failure of the child becomes 1. This function returns 2 only when fork or waitpid
    // itself fails.
    return passed ? 0 : 1;
}
} // namespace

int main (int argc, char** argv)
{
    ScenarioArgs args;
    bool noFork = false;
    int repeat = 1;
    if (! parseArgs (argc, argv, args, noFork, repeat))
    {
        usage();
        return 2;
    }
    const Scenario* scenario = nullptr;
    // The pointer is used after the loop, so scenarios() has to hand out a lasting table and not a
    // temporary copy.
    for (const auto& s : scenarios())
        if (args.scenario == s.name)
            scenario = &s;
    if (scenario == nullptr)
    {
        usage();
        return 2;
    }
    if (std::string (scenario->formats).find (args.format) == std::string::npos)
    {
        std::fprintf (stderr, "kx_test_host: %s applies to %s only\n", scenario->name, scenario->formats);
        return 2;
    }
    // A child carries the variable and falls through to runScenario, as do --no-fork runs and
    // scenarios that need no process of their own. On those paths the scenario runs once, whatever
    // --repeat says.
    if (scenario->ownProcess && ! noFork && std::getenv (kChildVariable) == nullptr)
    {
        // A fault that shows in most runs but not all (a race at exit) is caught by repeating.
        for (int run = 1; run <= repeat; ++run)
        {
            if (repeat > 1)
                line ("run %d of %d", run, repeat);
            // The first failing run ends the series and its code becomes the exit code, so 0 means
            // that every run passed.
            if (const int code = runWatched (*scenario, args, argv); code != 0)
                return code;
        }
        return 0;
    }
    return runScenario (*scenario, args);
}
