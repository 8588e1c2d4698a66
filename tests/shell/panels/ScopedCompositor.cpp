/*
 * Takes the compositing-manager selection with an unmapped 1x1 window on a separate X connection.
 * The constructor opens the connection and claims the selection, and the destructor closes it;
 * without a display nothing is claimed and owns() is false.
 */
#include "tests/shell/panels/ScopedCompositor.h"

#include <X11/Xlib.h>

#include <string>

namespace KXTest
{
struct ScopedCompositor::Connection
{
    Display* display = nullptr;
    Window window = 0;
    Atom selection = 0;
};

ScopedCompositor::ScopedCompositor() : mConnection (std::make_unique<Connection>())
{
    auto& c = *mConnection;
    c.display = XOpenDisplay (nullptr);
    if (c.display == nullptr)
        return;
    const int screen = DefaultScreen (c.display);
    c.window = XCreateSimpleWindow (c.display, RootWindow (c.display, screen), 0, 0, 1, 1, 0, 0, 0);
    // For screen 0 the name is _NET_WM_CM_S0.
    c.selection = XInternAtom (c.display, ("_NET_WM_CM_S" + std::to_string (screen)).c_str(), False);
    XSetSelectionOwner (c.display, c.selection, c.window, CurrentTime);
    // Waits until the server has processed the claim, so another connection asking afterwards
    // finds it.
    XSync (c.display, False);
}

ScopedCompositor::~ScopedCompositor()
{
    auto& c = *mConnection;
    if (c.display == nullptr)
        return;
    // Closing the connection destroys the window, and the selection has no owner any more.
    XCloseDisplay (c.display);
}

bool ScopedCompositor::owns() const
{
    const auto& c = *mConnection;
    return c.display != nullptr && XGetSelectionOwner (c.display, c.selection) == c.window;
}
} // namespace KXTest
