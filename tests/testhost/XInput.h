#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace KXTestHost
{
/** A user at the display: pointer moves, clicks and keys through the XTest extension (the
    server delivers them as it delivers a real device's: to the window under the pointer or to
    the focus window), and what the screen shows through XGetImage.

    It has an X connection of its own and is meant for a thread of its own, as a user is not
    the host: a plug-in that runs a modal loop inside a host call (a popup menu) keeps the
    host's UI thread until the menu closes, and the clicks that close it must come from
    elsewhere. Every event is flushed to the server (XSync), then the user waits a little, as a
    hand would. Where the plug-in keeps no modal loop (the preset browser), the host's UI thread
    may be the user too, as long as its loop turns while the user waits (see the constructor).
    One thread at a time. */
class XInput
{
public:
    /** How the user waits between two actions. */
    using Wait = void (*) (std::chrono::milliseconds);

    /** wait: null to sleep (a thread of its own); on the host's UI thread, the host's loop
        (runLoop), so that the plug-in handles each action while the user waits. */
    explicit XInput (Wait wait = nullptr);
    ~XInput();

    XInput (const XInput&) = delete;
    XInput& operator= (const XInput&) = delete;

    /** The display could be opened and offers XTest. */
    bool available() const { return mAvailable; }

    /** A point of window in root (screen) coordinates. */
    struct Point
    {
        int x = 0, y = 0;
    };
    Point toScreen (::Window window, int x, int y) const;

    /** A rectangle: of the screen in root (screen) pixels, or of a window in its own. */
    struct Area
    {
        int x = 0, y = 0, width = 0, height = 0;
        bool contains (int px, int py) const { return px >= x && py >= y && px < x + width && py < y + height; }
        bool empty() const { return width <= 0 || height <= 0; }
    };

    /** The whole screen. */
    Area screen() const;

    /** Moves the pointer to a point of the screen, then pauses. */
    void moveTo (Point to, std::chrono::milliseconds wait = std::chrono::milliseconds (30));

    /** Moves the pointer from where it is to a point in steps of about 4 pixels, pausing between
        them, as a hand does (a menu sees every intermediate position). */
    void glideTo (Point to, std::chrono::milliseconds perStep = std::chrono::milliseconds (15));

    /** Presses or releases a mouse button (1 left, 3 right) where the pointer is, then pauses. */
    void button (unsigned buttonNumber, bool press, std::chrono::milliseconds wait = std::chrono::milliseconds (30));

    /** Press and release of the left button where the pointer is. */
    void click (std::chrono::milliseconds hold = std::chrono::milliseconds (60));

    /** A press at from, a move in small steps to to and a release: a drag on a control. */
    void drag (Point from, Point to);

    /** Presses or releases the key that gives keysym (XK_...). */
    void key (unsigned long keysym, bool press, std::chrono::milliseconds wait = std::chrono::milliseconds (20));

    /** Press and release of one key. */
    void tap (unsigned long keysym);

    /** Taps the keys of plain text (digits, letters, '.', '-'). */
    void type (const std::string& text);

    /** Holds the server for this connection alone (XGrabServer) or lets it go: the plug-in's
        requests wait meanwhile, while the input made in between is reported as the windows
        select it at that moment (a key let go before the plug-in could answer a click). */
    void holdServer (bool hold);

    /** The window that has the X input focus now. */
    ::Window focus() const;

    /** The pointer's position on the screen. */
    Point pointer() const;

    /** Pixels of a rectangle of a window, as 0xRRGGBB (any visual, palettes included). Empty
        when the window or the rectangle is not there. */
    struct Picture
    {
        int width = 0, height = 0;
        std::vector<uint32_t> pixels;
        uint32_t at (int x, int y) const { return pixels[(size_t) y * (size_t) width + (size_t) x]; }
        bool empty() const { return pixels.empty(); }

        /** Writes a binary PPM file (for a look when a check fails); false when it cannot. */
        bool writePpm (const std::string& path) const;

        /** The share of pixels that differ from other, a picture of the same place (1 when the
            two cannot be compared). */
        double changedShare (const Picture& other) const;
    };
    Picture grab (::Window window, int x, int y, int width, int height) const;

    /** Pixels of an area of the screen (the root window: without a compositing manager, exactly
        what the user sees), at the moment the server answers. */
    Picture grab (Area screenArea) const;

    /** Writes a picture of the whole screen as a binary PPM file; false when it cannot. */
    bool saveScreen (const std::string& path) const;

    /** A child window of a window, as the server has it now; its area in its parent's pixels. */
    struct Child
    {
        ::Window id = 0;
        Area area;
        bool viewable = false;
        bool overrideRedirect = false; // left alone by a window manager: popup menus, tooltips
    };

    /** The children of a window, bottom to top. Read while the server serves this connection
        alone, so that a window of another client cannot go between the list and its
        attributes (its BadWindow would reach Xlib's default handler, which ends the process). */
    std::vector<Child> children (::Window window) const;

    /** The top-level windows on the screen: the root window's children that are mapped, bottom
        to top, their areas in screen pixels. */
    std::vector<Child> topLevels() const;

    /** Sleeps, as a hand between two moves. */
    static void pause (std::chrono::milliseconds time);

private:
    /** Waits between two actions, as the constructor was told. */
    void rest (std::chrono::milliseconds time) const;

    Display* mDisplay = nullptr;
    bool mAvailable = false;
    Wait mWait = nullptr;
};
} // namespace KXTestHost
