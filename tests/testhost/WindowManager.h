#pragma once

#include <sys/types.h>

namespace KXTestHost
{
class Checks;

/** A window manager on the display for a scenario's length, as a user's desktop has one: it
    frames the host's windows, focuses them on a click and sends them WM_TAKE_FOCUS. Where none
    runs yet it starts openbox and waits (bounded) until it manages the screen (owns WM_S0); it
    ends the one it started. A display that already has a window manager keeps it. */
class WindowManager
{
public:
    explicit WindowManager (Checks& checks);
    ~WindowManager();

    WindowManager (const WindowManager&) = delete;
    WindowManager& operator= (const WindowManager&) = delete;

    /** A window manager manages the screen. */
    bool running() const { return mRunning; }

private:
    pid_t mStarted = 0;
    bool mRunning = false;
};
} // namespace KXTestHost
