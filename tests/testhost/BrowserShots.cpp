/*
 * Captures the X11 screen, lists the visible top-level windows and plays pointer and key input
 * through the XTest extension. Everything works in root window coordinates, so a listed window's
 * area can be captured or clicked as it is. Each input call syncs before it returns, so the server
 * has processed its requests by then.
 */
#include "BrowserShots.h"

#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <memory>

namespace KXTestHost
{
namespace
{
// Returning at all is what matters: Xlib ignores the value and carries on.
int ignoreError (Display*, XErrorEvent*) { return 0; }

/** A window of the plug-in's connection can go between XQueryTree and the next request: its
    BadWindow must not reach Xlib's default handler, which ends the process. Installed on the UI
    thread only for the few requests of one query; the previous handler comes back after a sync. */
class ScopedIgnoredErrors
{
public:
    explicit ScopedIgnoredErrors (Display* display) : mDisplay (display)
    {
        // Flushes earlier requests first, so that their errors still reach the previous handler.
        XSync (mDisplay, False);
        mPrevious = XSetErrorHandler (ignoreError);
    }
    ~ScopedIgnoredErrors()
    {
        // Errors arrive asynchronously; without this sync a late one would hit the restored
        // handler.
        XSync (mDisplay, False);
        XSetErrorHandler (mPrevious);
    }

private:
    Display* mDisplay;
    XErrorHandler mPrevious = nullptr;
};
} // namespace

ScreenShot ScreenShot::take (Display* display, ScreenArea area)
{
    ScreenShot shot;
    if (area.empty())
        return shot;
    // The area must lie within the root window, or XGetImage fails with a BadMatch error.
    XSync (display, False);
    XImage* image = XGetImage (display, DefaultRootWindow (display), area.x, area.y, (unsigned) area.w, (unsigned) area.h, AllPlanes, ZPixmap);
    if (image == nullptr)
        return shot;
    shot.mArea = area;
    shot.mPixels.resize ((size_t) area.w * (size_t) area.h);
    // Rows are stored without padding: in a 100 pixel wide area, x 5 and y 2 land at index 205.
    // The mask keeps the 24 colour bits.
    for (int y = 0; y < area.h; ++y)
        for (int x = 0; x < area.w; ++x)
            shot.mPixels[(size_t) (y * area.w + x)] = (uint32_t) XGetPixel (image, x, y) & 0xffffffu;
    XDestroyImage (image);
    return shot;
}

bool ScreenShot::writePpm (const std::string& path) const
{
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path.c_str(), "wb"), std::fclose);
    if (file == nullptr || ! valid())
        return false;
    std::fprintf (file.get(), "P6\n%d %d\n255\n", mArea.w, mArea.h);
    for (const uint32_t p : mPixels)
    {
        // Red is taken from the top byte: 0x336699 is written as 0x33, 0x66, 0x99.
        const unsigned char rgb[3] = { (unsigned char) (p >> 16), (unsigned char) (p >> 8), (unsigned char) p };
        if (std::fwrite (rgb, 1, 3, file.get()) != 3)
            return false;
    }
    return true;
}

std::vector<TopLevel> mappedTopLevels (Display* display)
{
    std::vector<TopLevel> found;
    ::Window root = 0, parent = 0, *children = nullptr;
    unsigned n = 0;
    // Must be in place before the tree query, since any listed window may be gone when its
    // attributes are asked for; that request then answers 0 and the window is skipped.
    ScopedIgnoredErrors ignored (display);
    if (XQueryTree (display, DefaultRootWindow (display), &root, &parent, &children, &n) == 0)
        return found;
    for (unsigned i = 0; i < n; ++i)
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        found.push_back ({ children[i], { attributes.x, attributes.y, attributes.width, attributes.height }, attributes.override_redirect != 0 });
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

void movePointer (Display* display, int x, int y)
{
    XTestFakeMotionEvent (display, DefaultScreen (display), x, y, CurrentTime);
    XSync (display, False);
}

void clickAt (Display* display, int x, int y)
{
    movePointer (display, x, y);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    // The last argument is a delay in milliseconds, so the button stays down for about 30 ms.
    XTestFakeButtonEvent (display, 1, False, 30);
    XSync (display, False);
}

void pressKey (Display* display, unsigned long keysym)
{
    // A keysym that no key of the current layout produces gives code 0, and nothing is sent.
    const KeyCode code = XKeysymToKeycode (display, (KeySym) keysym);
    if (code == 0)
        return;
    XTestFakeKeyEvent (display, code, True, CurrentTime);
    XTestFakeKeyEvent (display, code, False, 30);
    XSync (display, False);
}

void pointerPosition (Display* display, int& x, int& y)
{
    ::Window root = 0, child = 0;
    int wx = 0, wy = 0;
    unsigned mask = 0;
    x = y = 0;
    XQueryPointer (display, DefaultRootWindow (display), &root, &child, &x, &y, &wx, &wy, &mask);
}
} // namespace KXTestHost
