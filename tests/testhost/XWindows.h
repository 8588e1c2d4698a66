#pragma once

#include <X11/Xlib.h>

#include <map>
#include <string>
#include <vector>

namespace KXTestHost
{
class HostWindow;

/** The host's own X connection, used on the UI thread only.

    The WM atoms are interned (created when missing) before the first window, as a desktop's
    toolkit would have done: a bare Xvfb has none, and a plug-in that looks them up only if
    they exist would otherwise get None. The host installs no X error handler: an X error that
    reaches Xlib's default handler ends the process, as it does in hosts that never install
    one. */
class XHost
{
public:
    /** Opens the connection on first use; null when there is no display. */
    static XHost* get();

    Display* display() const { return mDisplay; }
    int descriptor() const { return ConnectionNumber (mDisplay); }

    /** Handles every event queued on the connection (the run loop calls it). */
    void processEvents();

    /** The window that has the input focus now. */
    ::Window focusWindow() const;

    /** A GTK host's main window (Ardour's editor or mixer), 0 for none. While there is one, the
        editor windows made afterwards are utility windows transient for it, as Ardour 7.3 makes
        its plug-in windows (ArdourWindow: WINDOW_TYPE_HINT_UTILITY, transient for the main
        window) in the main window's group: a window manager treats them as the main window's
        helpers, and falls back to the main window when the focus is lost. */
    ::Window mainWindow = 0;

    Atom wmProtocols = 0, wmDeleteWindow = 0, wmTakeFocus = 0, netWmPing = 0, netWmName = 0, utf8String = 0;

private:
    friend class HostWindow;
    XHost (Display* display);

    Display* mDisplay;
    std::map<::Window, HostWindow*> mWindows;
};

/** A top-level window of the host with an editor embedded in it. Like a GTK host's window it
    takes the X input focus when it is mapped and keeps it: the host never hands the focus to
    the plug-in's window. It follows the size the plug-in asks for. */
class HostWindow
{
public:
    /** Creates, maps and focuses the window; waits (bounded) until the server has mapped it. */
    HostWindow (const std::string& title, int width, int height);
    ~HostWindow();

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    ::Window id() const { return mWindow; }

    /** Resizes the window (and waits for the server to have done it). */
    void resize (int width, int height);

    /** Moves the window to a point of the screen (no window manager on a test display places
        it), and waits for the server to have done it. */
    void move (int x, int y);

    /** Hides the window without telling the plug-in, as a GTK host does when the user closes
        its plug-in window (it shows the same window again later): unmapped and withdrawn, and
        waits (bounded) until the server has unmapped it. */
    void hide();

    /** Maps a hidden window again, waits (bounded) until it is mapped and takes the focus. */
    void show();

    /** Destroys the window now, before the plug-in is told (XDestroyWindow, XSync). */
    void destroy();
    bool isDestroyed() const { return mWindow == 0; }

    /** The size the server has now; 0 x 0 when destroyed. */
    void size (int& width, int& height) const;

    /** Child windows (an embedded editor is one). */
    int childCount() const;

    /** A window manager asked to close the window. */
    bool closeRequested() const { return mCloseRequested; }

    bool hasFocus() const;

    /** The keys (keysyms) pressed that X reported to this window, as a host's shortcuts get
        them: with the focus on it, or in it with the pointer over a window inside it that
        selects no keys. Handled by the host's loop; oldest first. */
    const std::vector<unsigned long>& keysReceived() const { return mKeys; }
    void forgetKeys() { mKeys.clear(); }

private:
    friend class XHost;
    void handle (const XEvent& event);

    XHost& mHost;
    ::Window mWindow = 0;
    bool mCloseRequested = false;
    std::vector<unsigned long> mKeys;
};
} // namespace KXTestHost
