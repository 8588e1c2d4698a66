/*
 * Plays a user at the display: fake pointer, button and key events go out through XTest, and
 * pixels and window lists come back through Xlib. moveTo, button and key each send one fake event,
 * sync, then wait in rest(); the longer gestures are built from them. All share the connection
 * opened in the constructor, which is null when no display opens, so check available() before
 * anything that talks to the server. Pictures of windows and of the screen come from one grab,
 * whose empty result stands for failure.
 */
#include "XInput.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <thread>

namespace KXTestHost
{
XInput::XInput (Wait wait) : mDisplay (XOpenDisplay (nullptr)), mWait (wait)
{
    int event = 0, error = 0, major = 0, minor = 0;
    // The null test has to come first, as the extension query needs an open display. The four
    // numbers are demanded by the call and not used.
    mAvailable = mDisplay != nullptr && XTestQueryExtension (mDisplay, &event, &error, &major, &minor);
}

XInput::~XInput()
{
    if (mDisplay != nullptr)
        XCloseDisplay (mDisplay);
}

void XInput::pause (std::chrono::milliseconds time) { std::this_thread::sleep_for (time); }

void XInput::drag (Point from, Point to)
{
    // The button goes down only once the pointer has reached the start, and comes up only after it
    // has rested at the end, so all motion between is made with the button held. At 20 ms a step,
    // a 100 pixel drag is 25 steps and about half a second of movement.
    glideTo (from);
    pause (std::chrono::milliseconds (200));
    button (1, true, std::chrono::milliseconds (100));
    glideTo (to, std::chrono::milliseconds (20));
    pause (std::chrono::milliseconds (200));
    button (1, false, std::chrono::milliseconds (100));
}

double XInput::Picture::changedShare (const Picture& other) const
{
    // Pictures that cannot be compared count as wholly changed. The test also keeps the division
    // below from a zero count. With 1 of 4 pixels different the result is 0.25.
    if (empty() || width != other.width || height != other.height)
        return 1.0;
    size_t changed = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        changed += pixels[i] != other.pixels[i] ? 1 : 0;
    return (double) changed / (double) pixels.size();
}

void XInput::rest (std::chrono::milliseconds time) const
{
    if (mWait != nullptr)
        mWait (time);
    else
        pause (time);
}

XInput::Area XInput::screen() const
{
    const int number = DefaultScreen (mDisplay);
    return { 0, 0, DisplayWidth (mDisplay, number), DisplayHeight (mDisplay, number) };
}

XInput::Point XInput::toScreen (::Window window, int x, int y) const
{
    Point p;
    ::Window child = 0;
    // The server adds up the offsets of all parents, so a frame put around the window by a window
    // manager is counted. With the window's origin at 300,200 on the screen, 10,5 becomes 310,205.
    XTranslateCoordinates (mDisplay, window, DefaultRootWindow (mDisplay), x, y, &p.x, &p.y, &child);
    return p;
}

XInput::Point XInput::pointer() const
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned mask = 0;
    XQueryPointer (mDisplay, DefaultRootWindow (mDisplay), &root, &child, &rootX, &rootY, &x, &y, &mask);
    return { rootX, rootY };
}

::Window XInput::focus() const
{
    ::Window window = 0;
    int revert = 0;
    // The answer may also be None (0) or PointerRoot (1), which are not ids of real windows.
    XGetInputFocus (mDisplay, &window, &revert);
    return window;
}

void XInput::moveTo (Point to, std::chrono::milliseconds wait)
{
    // Screen -1 means the one the pointer is on. The last argument is a delay in milliseconds, and
    // CurrentTime is 0, so the event happens at once.
    XTestFakeMotionEvent (mDisplay, -1, to.x, to.y, CurrentTime);
    XSync (mDisplay, False);
    rest (wait);
}

void XInput::glideTo (Point to, std::chrono::milliseconds perStep)
{
    const Point from = pointer();
    const double distance = std::hypot ((double) (to.x - from.x), (double) (to.y - from.y));
    // From 0,0 to 30,40 the distance is 50, and 50 / 4 rounds up to 13 steps; the first lands on
    // 2,3. Each step is computed from the start, so rounding errors do not add up and the last one
    // is exactly the target. At least one step is made, so a pointer already there still sends one
    // motion and waits once.
    const int steps = std::max (1, (int) std::ceil (distance / 4.0));
    for (int i = 1; i <= steps; ++i)
        moveTo ({ from.x + (int) std::lround ((to.x - from.x) * (double) i / steps), from.y + (int) std::lround ((to.y - from.y) * (double) i / steps) },
                perStep);
}

void XInput::button (unsigned buttonNumber, bool press, std::chrono::milliseconds wait)
{
    XTestFakeButtonEvent (mDisplay, buttonNumber, press ? True : False, CurrentTime);
    XSync (mDisplay, False);
    rest (wait);
}

void XInput::click (std::chrono::milliseconds hold)
{
    // The wait after the press is what keeps the button down for the hold time.
    button (1, true, hold);
    button (1, false);
}

void XInput::key (unsigned long keysym, bool press, std::chrono::milliseconds wait)
{
    // Code 0 means that no key of the current layout gives this keysym: nothing is sent and there
    // is no wait. Only the physical key is pressed, so for a shifted symbol the caller has to hold
    // Shift with a key() call of its own.
    const KeyCode code = XKeysymToKeycode (mDisplay, (KeySym) keysym);
    if (code == 0)
        return;
    XTestFakeKeyEvent (mDisplay, code, press ? True : False, CurrentTime);
    XSync (mDisplay, False);
    rest (wait);
}

void XInput::holdServer (bool hold)
{
    if (hold)
        XGrabServer (mDisplay);
    else
        XUngrabServer (mDisplay);
    // Without the sync the grab or its release could stay in Xlib's output buffer after the
    // return. Server grabs do not nest: children() and topLevels() end with a release that also
    // ends a hold made here.
    XSync (mDisplay, False);
}

void XInput::tap (unsigned long keysym)
{
    key (keysym, true);
    key (keysym, false);
}

void XInput::type (const std::string& text)
{
    for (const char c : text)
    {
        const char name[2] = { c, 0 };
        // A letter or digit is its own keysym name, but the dot and the minus are named "period"
        // and "minus", so they are mapped by hand. Other characters without a one-character name,
        // such as a space, are skipped.
        KeySym keysym = c == '.' ? XK_period : c == '-' ? XK_minus : XStringToKeysym (name);
        if (keysym != NoSymbol)
            tap (keysym);
    }
}

XInput::Picture XInput::grab (::Window window, int x, int y, int width, int height) const
{
    Picture picture;
    XWindowAttributes attributes {};
    // XGetImage on an unmapped window or beyond its edges is a BadMatch error, so such requests
    // are turned away first. The rectangle is not clipped: in a window 200 wide, x 150 with width
    // 50 passes, width 51 gives an empty picture.
    if (width <= 0 || height <= 0 || XGetWindowAttributes (mDisplay, window, &attributes) == 0 || attributes.map_state != IsViewable
        || x < 0 || y < 0 || x + width > attributes.width || y + height > attributes.height)
        return picture;
    // XDestroyImage is a macro.
    const auto destroy = [] (XImage* i) { XDestroyImage (i); };
    std::unique_ptr<XImage, decltype (destroy)> image (XGetImage (mDisplay, window, x, y, (unsigned) width, (unsigned) height, AllPlanes, ZPixmap),
                                                       destroy);
    if (image == nullptr)
        return picture;
    picture.width = width;
    picture.height = height;
    picture.pixels.resize ((size_t) width * (size_t) height);
    const Visual* visual = attributes.visual;
    // In these classes the pixel value itself holds the three channels; in the others it is an
    // index into the colour map.
    const bool trueColour = visual->c_class == TrueColor || visual->c_class == DirectColor;
    // A palette display (xvfb-run's default is 8 bits deep): ask the colour map for each index.
    std::map<unsigned long, uint32_t> palette;
    // One colour channel by the visual's mask, scaled to 8 bits (a whole screen is a million
    // pixels: the mask's shift is found once).
    struct Channel
    {
        unsigned long mask = 0, max = 0;
        int shift = 0;
        explicit Channel (unsigned long m) : mask (m)
        {
            // With an empty mask the loop below would find no set bit and not end. max stays 0,
            // and the channel then reads as 0.
            if (mask == 0)
                return;
            while (((mask >> shift) & 1) == 0)
                ++shift;
            // Mask 0xF800 gives shift 11 and max 31. Pixel 0x8410 then has 16 in this channel,
            // which scales to 16 * 255 / 31 = 131, and a full 31 becomes 255.
            max = mask >> shift;
        }
        uint32_t operator() (unsigned long pixel) const { return max == 0 ? 0 : (uint32_t) (((pixel & mask) >> shift) * 255 / max); }
    };
    const Channel red (visual->red_mask), green (visual->green_mask), blue (visual->blue_mask);
    for (int j = 0; j < height; ++j)
        for (int i = 0; i < width; ++i)
        {
            const unsigned long pixel = XGetPixel (image.get(), i, j);
            uint32_t rgb = 0;
            if (trueColour)
                rgb = (red (pixel) << 16) | (green (pixel) << 8) | blue (pixel);
            else
            {
                auto it = palette.find (pixel);
                if (it == palette.end())
                {
                    // Each query is a round trip to the server, so an index is asked for once per
                    // picture and then found in the map.
                    XColor colour {};
                    colour.pixel = pixel;
                    XQueryColor (mDisplay, attributes.colormap, &colour);
                    // X colours have 16 bits per channel; the high byte is kept, so 0xFFFF becomes
                    // 0xFF.
                    it = palette.emplace (pixel, ((uint32_t) (colour.red >> 8) << 16) | ((uint32_t) (colour.green >> 8) << 8) | (uint32_t) (colour.blue >> 8)).first;
                }
                rgb = it->second;
            }
            picture.pixels[(size_t) j * (size_t) width + (size_t) i] = rgb;
        }
    return picture;
}

XInput::Picture XInput::grab (Area screenArea) const
{
    // The checks of the window version apply here too: an area reaching past the screen's edge
    // gives an empty picture.
    return grab (DefaultRootWindow (mDisplay), screenArea.x, screenArea.y, screenArea.width, screenArea.height);
}

bool XInput::saveScreen (const std::string& path) const { return grab (screen()).writePpm (path); }

bool XInput::Picture::writePpm (const std::string& path) const
{
    if (empty())
        return false;
    // The unique_ptr closes the file on every way out, a failed write included.
    std::unique_ptr<FILE, int (*) (FILE*)> file (std::fopen (path.c_str(), "wb"), std::fclose);
    if (file == nullptr)
        return false;
    std::fprintf (file.get(), "P6\n%d %d\n255\n", width, height);
    for (const uint32_t rgb : pixels)
    {
        // PPM wants red, green, blue in that order: 0x12AB34 is written as 0x12, 0xAB, 0x34.
        const unsigned char bytes[3] = { (unsigned char) (rgb >> 16), (unsigned char) (rgb >> 8), (unsigned char) rgb };
        if (std::fwrite (bytes, 1, 3, file.get()) != 3)
            return false;
    }
    return true;
}

std::vector<XInput::Child> XInput::children (::Window window) const
{
    std::vector<Child> result;
    ::Window root = 0, parent = 0, *list = nullptr;
    unsigned n = 0;
    // While the server serves this connection alone, no window of another client can go between
    // the list and its attributes. (Xlib's error handler is process-wide and the plug-in's threads
    // use Xlib too: swapping it to ignore a BadWindow is no choice.)
    XGrabServer (mDisplay);
    if (XQueryTree (mDisplay, window, &root, &parent, &list, &n) != 0)
        for (unsigned i = 0; i < n; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (mDisplay, list[i], &attributes) == 0)
                continue;
            result.push_back ({ list[i],
                                { attributes.x, attributes.y, attributes.width, attributes.height },
                                attributes.map_state == IsViewable,
                                attributes.override_redirect != 0 });
        }
    XUngrabServer (mDisplay);
    // Sends the release now. Left in the output buffer, it would keep the other clients waiting
    // until the next flush.
    XSync (mDisplay, False);
    if (list != nullptr)
        XFree (list);
    return result;
}

std::vector<XInput::Child> XInput::topLevels() const
{
    auto result = children (DefaultRootWindow (mDisplay));
    // remove_if keeps the order of what stays, so the list is still bottom to top. Under a window
    // manager that frames windows, the entries are its frames, with the clients' windows inside
    // them.
    result.erase (std::remove_if (result.begin(), result.end(), [] (const Child& c) { return ! c.viewable; }), result.end());
    return result;
}
} // namespace KXTestHost
