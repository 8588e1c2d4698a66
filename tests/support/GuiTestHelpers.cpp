/*
 * Polls conditions on the message thread from a waiting caller, and readies the X server's atoms
 * through a display connection that is opened once and kept.
 */
#include "support/GuiTestHelpers.h"

#include <X11/Xlib.h>

#include <thread>

namespace KXTest
{
bool waitOnMessageThread (std::function<bool()> condition, std::chrono::milliseconds timeout)
{
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline)
    {
        bool holds = false;
        // A call that the message thread doesn't complete ends the wait at once, without using up
        // the timeout.
        if (! runOnMessageThread ([&] { holds = condition(); }))
            return false;
        if (holds)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }
    return false;
}

bool prepareDisplay()
{
    // The static runs this once, and a failed open is remembered too.
    static Display* const display = [] {
        Display* d = XOpenDisplay (nullptr);
        if (d != nullptr)
            for (const char* name : { "WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING",
                                      "WM_CHANGE_STATE", "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                                      "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN", "_NET_WM_ALLOWED_ACTIONS" })
                XInternAtom (d, name, False);
        if (d != nullptr)
            XSync (d, False);
        return d;
    }();
    return display != nullptr;
}
} // namespace KXTest
