#include "shell/editors/KXEmbeddedWindow.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <mutex>

namespace
{
std::mutex& errorLock()
{
    static std::mutex lock;
    return lock;
}

int ignoreError (Display*, XErrorEvent*)
{
    return 0;
}
} // namespace

namespace
{
/** A connection of our own for a few requests, with X errors ignored until they are done. */
template <typename Requests>
bool withPrivateConnection (Requests&& requests)
{
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // The handler is process-wide: it is ours only for the requests, which XSync completes (and
    // reports) before the old one comes back.
    std::lock_guard<std::mutex> guard (errorLock());
    auto* previous = XSetErrorHandler (ignoreError);
    const bool result = requests (display);
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return result;
}
} // namespace

bool KXEmbeddedWindow::resizeBy (uint64_t window, int dw, int dh)
{
    if (window == 0)
        return false;
    return withPrivateConnection ([&] (Display* display) {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int width = 0, height = 0, border = 0, depth = 0;
        const auto id = static_cast<::Window> (window);
        if (XGetGeometry (display, id, &root, &x, &y, &width, &height, &border, &depth) == 0)
            return false;
        const int newWidth = std::max (1, static_cast<int> (width) + dw);
        const int newHeight = std::max (1, static_cast<int> (height) + dh);
        XMoveResizeWindow (display, id, x, y, static_cast<unsigned int> (newWidth), static_cast<unsigned int> (newHeight));
        return true;
    });
}

bool KXEmbeddedWindow::rescue (uint64_t window)
{
    if (window == 0)
        return false;
    return withPrivateConnection ([&] (Display* display) {
        const auto id = static_cast<::Window> (window);
        XUnmapWindow (display, id);
        XReparentWindow (display, id, DefaultRootWindow (display), 0, 0);
        return true;
    });
}
