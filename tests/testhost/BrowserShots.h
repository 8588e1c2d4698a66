#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace KXTestHost
{
/** A rectangle on the screen, in root-window pixels. */
struct ScreenArea
{
    int x = 0, y = 0, w = 0, h = 0;

    bool contains (int px, int py) const { return px >= x && py >= y && px < x + w && py < y + h; }
    bool empty() const { return w <= 0 || h <= 0; }
};

/** What the screen showed in one area at one moment (XGetImage on the root window: without a
    compositing manager, exactly what the user saw). Pixels are 0xRRGGBB. */
class ScreenShot
{
public:
    /** Takes the shot now, after the server has handled every request sent so far. */
    static ScreenShot take (Display* display, ScreenArea area);

    bool valid() const { return ! mPixels.empty(); }
    const ScreenArea& area() const { return mArea; }

    /** The pixel at a root position inside the area. */
    uint32_t at (int x, int y) const { return mPixels[(size_t) ((y - mArea.y) * mArea.w + (x - mArea.x))]; }

    /** Writes a binary PPM (for a look when a check fails); false when it cannot. */
    bool writePpm (const std::string& path) const;

private:
    ScreenArea mArea;
    std::vector<uint32_t> mPixels;
};

/** A mapped child of the root window. */
struct TopLevel
{
    ::Window id = 0;
    ScreenArea area;
    bool overrideRedirect = false;
};

/** The mapped children of the root window, bottom to top. */
std::vector<TopLevel> mappedTopLevels (Display* display);

/** A real click of the left button at a root position (XTest: the pointer moves there first). */
void clickAt (Display* display, int x, int y);

/** Moves the pointer (XTest). */
void movePointer (Display* display, int x, int y);

/** A real press and release of one key (XTest), delivered where the server sends it: to the
    window holding the input focus, or to its descendant under the pointer. */
void pressKey (Display* display, unsigned long keysym);

/** The pointer's root position now. */
void pointerPosition (Display* display, int& x, int& y);
} // namespace KXTestHost
