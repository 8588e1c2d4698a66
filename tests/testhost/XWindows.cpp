/*
 * Plays the plug-in host's side of X: one shared connection and the top-level windows made on it.
 * A HostWindow enters the connection's map when built and leaves it in destroy(), and
 * processEvents() uses that map to pass each queued event to its window's handle(). show() and
 * hide() instead take their own map or unmap events straight from the queue. XHost::get() has to
 * return a connection before a HostWindow is built, as the constructor dereferences it.
 */
#include "XWindows.h"

#include "Output.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstring>
#include <thread>

namespace KXTestHost
{
XHost* XHost::get()
{
    // The static is set once, so a failed first opening is remembered too: later calls also return
    // null.
    static XHost* host = [] () -> XHost* {
        Display* display = XOpenDisplay (nullptr);
        return display != nullptr ? new XHost (display) : nullptr; // never closed: plug-ins may outlive us
    }();
    return host;
}

XHost::XHost (Display* display) : mDisplay (display)
{
    // Created before any window exists, as a desktop would have them.
    wmProtocols = XInternAtom (mDisplay, "WM_PROTOCOLS", False);
    wmDeleteWindow = XInternAtom (mDisplay, "WM_DELETE_WINDOW", False);
    wmTakeFocus = XInternAtom (mDisplay, "WM_TAKE_FOCUS", False);
    netWmPing = XInternAtom (mDisplay, "_NET_WM_PING", False);
    netWmName = XInternAtom (mDisplay, "_NET_WM_NAME", False);
    utf8String = XInternAtom (mDisplay, "UTF8_STRING", False);
    // Only the existence of these atoms on the server matters, so the returned values are dropped.
    for (const char* name : { "WM_STATE", "_NET_WM_STATE", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL",
                              "_NET_ACTIVE_WINDOW", "_NET_SUPPORTED", "_MOTIF_WM_HINTS", "_XEMBED", "_XEMBED_INFO" })
        XInternAtom (mDisplay, name, False);
    XSync (mDisplay, False);
}

void XHost::processEvents()
{
    while (XPending (mDisplay) > 0)
    {
        XEvent event {};
        XNextEvent (mDisplay, &event);
        // Events of a window destroyed meanwhile may still be queued. It is no longer in the map,
        // so they are dropped and no dead HostWindow is called.
        const auto it = mWindows.find (event.xany.window);
        if (it != mWindows.end())
            it->second->handle (event);
    }
}

::Window XHost::focusWindow() const
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (mDisplay, &focus, &revert);
    return focus;
}

HostWindow::HostWindow (const std::string& title, int width, int height) : mHost (*XHost::get())
{
    Display* d = mHost.mDisplay;
    const int screen = DefaultScreen (d);
    // X refuses a window with a zero side (BadValue), hence the minimum of 1.
    mWindow = XCreateSimpleWindow (d, RootWindow (d, screen), 0, 0, (unsigned) std::max (width, 1), (unsigned) std::max (height, 1), 0,
                                   BlackPixel (d, screen), BlackPixel (d, screen));
    // Selected before the window is mapped, or the MapNotify that show() waits for would be
    // missed. KeyPressMask brings the keys that handle() records.
    XSelectInput (d, mWindow, StructureNotifyMask | SubstructureNotifyMask | FocusChangeMask | ExposureMask | KeyPressMask);
    XStoreName (d, mWindow, title.c_str());
    XChangeProperty (d, mWindow, mHost.netWmName, mHost.utf8String, 8, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (title.c_str()), (int) title.size());
    // Each protocol announced here is answered by a branch in handle(); keep the two in step.
    Atom protocols[] = { mHost.wmDeleteWindow, mHost.wmTakeFocus, mHost.netWmPing };
    XSetWMProtocols (d, mWindow, protocols, 3);
    if (XWMHints* hints = XAllocWMHints())
    {
        // One application's windows share a group, as a toolkit's do (GTK gives all its windows
        // one leader): a window manager weighs a helper window against the others of its group.
        hints->flags = InputHint | WindowGroupHint;
        hints->input = True;
        // The first window has no main window to follow and leads a group of its own.
        hints->window_group = mHost.mainWindow != 0 ? mHost.mainWindow : mWindow;
        XSetWMHints (d, mWindow, hints);
        XFree (hints);
    }
    if (mHost.mainWindow != 0)
    {
        XSetTransientForHint (d, mWindow, mHost.mainWindow);
        const Atom type = XInternAtom (d, "_NET_WM_WINDOW_TYPE", False);
        const Atom utility = XInternAtom (d, "_NET_WM_WINDOW_TYPE_UTILITY", False);
        // Xlib takes format 32 data as an array of longs, also where a long has 64 bits, so an
        // Atom can be passed as it is.
        XChangeProperty (d, mWindow, type, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&utility), 1);
    }
    // The map does not own the window; destroy() has to take the pointer out again.
    mHost.mWindows[mWindow] = this;

    show();
}

namespace
{
// Whether the server reported that event type for the window within the limit.
bool waitForEvent (Display* d, ::Window window, int type)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        // The sync brings the events the server has already produced into the local queue, where
        // the check below finds them.
        XSync (d, False);
        XEvent event {};
        bool seen = false;
        // Takes out all queued events of this type, so that an old one cannot satisfy a later
        // wait. Events of other types stay queued for processEvents().
        while (XCheckTypedWindowEvent (d, window, type, &event))
            seen = true;
        if (seen)
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (2));
    }
    return false;
}
} // namespace

void HostWindow::show()
{
    if (mWindow == 0)
        return;
    Display* d = mHost.mDisplay;
    XMapWindow (d, mWindow);
    // Focus only a viewable window: XSetInputFocus on one that is not mapped yet is a BadMatch.
    if (! waitForEvent (d, mWindow, MapNotify))
    {
        line ("host window 0x%lx: not mapped within 5 s, focus not taken", (unsigned long) mWindow);
        return;
    }
    XSetInputFocus (d, mWindow, RevertToParent, CurrentTime);
    XSync (d, False);
}

void HostWindow::hide()
{
    if (mWindow == 0)
        return;
    Display* d = mHost.mDisplay;
    // Besides unmapping, this sends the root window a synthetic UnmapNotify, which tells a window
    // manager that the window is withdrawn and not just minimised. Call it on a mapped window: one
    // already hidden is not unmapped again, and the wait could run its full 5 s.
    XWithdrawWindow (d, mWindow, DefaultScreen (d));
    if (! waitForEvent (d, mWindow, UnmapNotify))
        line ("host window 0x%lx: not unmapped within 5 s", (unsigned long) mWindow);
}

HostWindow::~HostWindow()
{
    if (mWindow != 0)
        destroy();
}

void HostWindow::resize (int width, int height)
{
    if (mWindow == 0)
        return;
    XResizeWindow (mHost.mDisplay, mWindow, (unsigned) std::max (width, 1), (unsigned) std::max (height, 1));
    XSync (mHost.mDisplay, False);
}

void HostWindow::move (int x, int y)
{
    if (mWindow == 0)
        return;
    XMoveWindow (mHost.mDisplay, mWindow, x, y);
    XSync (mHost.mDisplay, False);
}

void HostWindow::destroy()
{
    if (mWindow == 0)
        return;
    // Taken out of the map while mWindow still holds the key. The server destroys the embedded
    // child windows along with this one, and the 0 set at the end turns later calls into no-ops.
    mHost.mWindows.erase (mWindow);
    XDestroyWindow (mHost.mDisplay, mWindow);
    XSync (mHost.mDisplay, False);
    mWindow = 0;
}

void HostWindow::size (int& width, int& height) const
{
    // Set first, so that a failed query also reports 0 x 0.
    width = height = 0;
    if (mWindow == 0)
        return;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    XSync (mHost.mDisplay, False);
    if (XGetGeometry (mHost.mDisplay, mWindow, &root, &x, &y, &w, &h, &border, &depth) != 0)
    {
        width = (int) w;
        height = (int) h;
    }
}

int HostWindow::childCount() const
{
    if (mWindow == 0)
        return 0;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // Lists direct children only, mapped or not; windows deeper inside the editor do not count.
    if (XQueryTree (mHost.mDisplay, mWindow, &root, &parent, &children, &n) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    return (int) n;
}

// An exact match: focus on a window embedded in this one gives false.
bool HostWindow::hasFocus() const { return mWindow != 0 && mHost.focusWindow() == mWindow; }

void HostWindow::handle (const XEvent& event)
{
    if (event.type == KeyPress)
    {
        // XLookupKeysym wants a pointer it may write through, hence the copy. Index 0 is the key's
        // unshifted symbol, so Shift+A is recorded as XK_a.
        XKeyEvent key = event.xkey;
        mKeys.push_back (XLookupKeysym (&key, 0));
        return;
    }
    if (event.type != ClientMessage || event.xclient.message_type != mHost.wmProtocols)
        return;
    // The first data item names the protocol; for WM_TAKE_FOCUS the second is the time to give
    // with the focus request. A close request only sets a flag, and the window stays until its
    // owner acts.
    const Atom protocol = (Atom) event.xclient.data.l[0];
    if (protocol == mHost.wmDeleteWindow)
        mCloseRequested = true;
    else if (protocol == mHost.wmTakeFocus)
        XSetInputFocus (mHost.mDisplay, mWindow, RevertToParent, (Time) event.xclient.data.l[1]);
    else if (protocol == mHost.netWmPing)
    {
        // A ping is answered by sending the same message back to the root window with only the
        // window field changed; the rest lets the window manager match the answer to its question.
        XEvent reply = event;
        reply.xclient.window = DefaultRootWindow (mHost.mDisplay);
        XSendEvent (mHost.mDisplay, reply.xclient.window, False, SubstructureNotifyMask | SubstructureRedirectMask, &reply);
    }
}
} // namespace KXTestHost
