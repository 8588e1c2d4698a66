/*
 * Makes sure a window manager is running on the default display while the object lives. It uses
 * one that is already there, or else starts openbox and polls until the screen is taken; the
 * destructor stops only a process started here.
 */
#include "WindowManager.h"

#include "Output.h"

#include <X11/Xlib.h>

#include <chrono>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace KXTestHost
{
namespace
{
bool screenIsManaged (Display* display)
{
    // By X convention the window manager of screen 0 owns the selection WM_S0, so an owner means
    // the screen is managed.
    const Atom selection = XInternAtom (display, "WM_S0", False);
    return XGetSelectionOwner (display, selection) != None;
}
} // namespace

WindowManager::WindowManager (Checks& checks)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        checks.fail ("no display for a window manager");
        return;
    }
    if (screenIsManaged (display))
    {
        line ("  a window manager runs on the display already");
        // mStarted is not set on this path, so the destructor leaves the other manager running.
        mRunning = true;
        XCloseDisplay (display);
        return;
    }
    char program[] = "openbox";
    char noSession[] = "--sm-disable";
    char* argv[] = { program, noSession, nullptr };
    pid_t pid = 0;
    if (posix_spawnp (&pid, program, nullptr, nullptr, argv, environ) != 0)
    {
        checks.fail ("openbox could not be started (scripts/setup.sh installs it)");
        XCloseDisplay (display);
        return;
    }
    mStarted = pid;
    // A successful spawn says only that the process exists, so the selection is polled every 20
    // ms. On a timeout mStarted stays set and the destructor still ends the process.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! mRunning && std::chrono::steady_clock::now() < deadline)
    {
        mRunning = screenIsManaged (display);
        if (! mRunning)
            std::this_thread::sleep_for (std::chrono::milliseconds (20));
    }
    XCloseDisplay (display);
    line ("  openbox (pid %d) %s", (int) pid, mRunning ? "manages the screen" : "did NOT take the screen within 10 s");
    checks.expect (mRunning, "openbox manages the screen");
}

WindowManager::~WindowManager()
{
    if (mStarted == 0)
        return;
    kill (mStarted, SIGTERM);
    int status = 0;
    // Reaps the child, so no zombie is left behind; this blocks until it has exited.
    waitpid (mStarted, &status, 0);
}
} // namespace KXTestHost
