#include "shell/editors/KXEmbeddedWindow.h"

#include <X11/Xlib.h>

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

bool KXEmbeddedWindow::rescue (uint64_t window)
{
    if (window == 0)
        return false;
    Display* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;

    // The handler is process-wide: it is ours only for the few requests below, which XSync
    // completes (and reports) before the old one comes back.
    std::lock_guard<std::mutex> guard (errorLock());
    auto* previous = XSetErrorHandler (ignoreError);
    const auto id = static_cast<::Window> (window);
    XUnmapWindow (display, id);
    XReparentWindow (display, id, DefaultRootWindow (display), 0, 0);
    XSync (display, False);
    XSetErrorHandler (previous);
    XCloseDisplay (display);
    return true;
}
