#include "shell/editors/KXEmbeddedWindow.h"

#include "core/messaging/KXMessageThread.h"
#include "core/support/KXLog.h"

// JUCE's X connection is reached through its window system, declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "core/menu/KXNativePopupMenu.h"

#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xproto.h>
#include <X11/Xutil.h>
// Xlibint.h defines these as macros.
#undef min
#undef max

#include <algorithm>
#include <deque>
#include <mutex>
#include <string>

namespace
{
// Windows whose errors are dropped. A host's window and ours die together, and errors about
// them may arrive well after the editor closed, so the most recent ones are kept.
constexpr size_t kNotedWindowLimit = 256;

struct NotedWindows
{
    std::mutex lock;
    std::deque<uint64_t> windows;
};

NotedWindows& noted()
{
    static auto* n = new NotedWindows; // never destroyed: errors may be filtered during exit
    return *n;
}

// Xlib asks every extension hook of the connection before its error handler; a hook that
// answers true has handled the error. Errors about the windows we embedded are expected once a
// host destroyed its window first. Any other error on our connection would reach the host's
// handler or Xlib's default one, which ends the host's process; JUCE's own clean-up of such a
// window brings some too (a BadGC when it frees the window's graphics context), so they are
// logged and dropped as well.
int filterEmbeddedWindowErrors (Display*, xError* error, XExtCodes*, int* result)
{
    *result = 0;
    const bool aboutEmbeddedWindow = (error->errorCode == BadWindow || error->errorCode == BadDrawable)
                                     && KXEmbeddedWindow::isNotedWindow (error->resourceID);
    if (! aboutEmbeddedWindow)
        logMessage (1, "X error %d (request %d) on the editor's connection ignored\n", static_cast<int> (error->errorCode),
                    static_cast<int> (error->majorCode));
    return True;
}

// Our private connections: every error there is about a window that may be gone already.
int filterEveryError (Display*, xError*, XExtCodes*, int* result)
{
    *result = 0;
    return True;
}

using ErrorHook = int (*) (Display*, xError*, XExtCodes*, int*);

bool hasHook (Display* display, ErrorHook hook)
{
    for (auto* e = display->ext_procs; e != nullptr; e = e->next)
        if (e->error == hook)
            return true;
    return false;
}

bool addHook (Display* display, ErrorHook hook)
{
    if (hasHook (display, hook))
        return true;
    auto* codes = XAddExtension (display);
    if (codes == nullptr)
        return false;
    XESetError (display, codes->extension, hook);
    return true;
}

/** A connection of our own for a few requests, with its errors dropped. */
template <typename Requests>
bool withPrivateConnection (Requests&& requests)
{
    Display* display = KXEmbeddedWindow::openQuietConnection();
    if (display == nullptr)
        return false;
    const bool result = requests (display);
    XSync (display, False);
    XCloseDisplay (display);
    return result;
}
} // namespace

namespace
{
// One colour channel of an XImage pixel, by the visual's mask, scaled to 8 bits. The mask's
// shift and range are found once per image, not once per pixel.
class Channel
{
public:
    explicit Channel (unsigned long mask) : mMask (mask)
    {
        if (mask == 0)
            return;
        while (((mask >> mShift) & 1) == 0)
            ++mShift;
        mMax = mask >> mShift;
    }

    uint8_t operator() (unsigned long pixel) const
    {
        return static_cast<uint8_t> (((pixel & mMask) >> mShift) * 255 / mMax);
    }

private:
    unsigned long mMask;
    int mShift = 0;
    unsigned long mMax = 1; // a zero mask reads 0
};

bool compositorRunsOn (Display* display)
{
    const std::string name = "_NET_WM_CM_S" + std::to_string (DefaultScreen (display));
    // An atom nobody interned yet was never claimed.
    const Atom selection = XInternAtom (display, name.c_str(), True);
    return selection != None && XGetSelectionOwner (display, selection) != None;
}
} // namespace

juce::Image KXEmbeddedWindow::captureUncomposited (juce::Rectangle<int> area)
{
    juce::Image captured;
    withPrivateConnection ([&] (Display* display) {
        if (compositorRunsOn (display))
            return false;
        const int screen = DefaultScreen (display);
        // A rectangle reaching past the root window is a BadMatch.
        const auto onScreen = area.getIntersection ({ DisplayWidth (display, screen), DisplayHeight (display, screen) });
        if (onScreen.isEmpty())
            return false;
        XImage* image = XGetImage (display, RootWindow (display, screen), onScreen.getX(), onScreen.getY(), (unsigned) onScreen.getWidth(),
                                   (unsigned) onScreen.getHeight(), AllPlanes, ZPixmap);
        if (image == nullptr)
            return false;
        // A visual the server did not name: the usual 24-bit layout.
        if (image->red_mask == 0 && image->green_mask == 0 && image->blue_mask == 0)
        {
            image->red_mask = 0xff0000;
            image->green_mask = 0x00ff00;
            image->blue_mask = 0x0000ff;
        }
        juce::Image picture (juce::Image::RGB, area.getWidth(), area.getHeight(), true);
        {
            const juce::Image::BitmapData pixels (picture, juce::Image::BitmapData::writeOnly);
            const auto offset = onScreen.getPosition() - area.getPosition();
            const Channel red (image->red_mask), green (image->green_mask), blue (image->blue_mask);
            for (int y = 0; y < onScreen.getHeight(); ++y)
                for (int x = 0; x < onScreen.getWidth(); ++x)
                {
                    const unsigned long p = XGetPixel (image, x, y);
                    pixels.setPixelColour (x + offset.x, y + offset.y, juce::Colour (red (p), green (p), blue (p)));
                }
        }
        XDestroyImage (image);
        captured = picture;
        return true;
    });
    return captured;
}

Display* KXEmbeddedWindow::openQuietConnection()
{
    Display* display = XOpenDisplay (nullptr);
    if (display != nullptr && ! addHook (display, filterEveryError))
    {
        XCloseDisplay (display);
        return nullptr;
    }
    return display;
}

bool KXEmbeddedWindow::guardConnection()
{
    auto* windowSystem = juce::XWindowSystem::getInstance();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return false;
    // Menus run a loop of their own inside the host's call; they need read-ahead events too.
    KXNativePopupMenu::setWhileShowing (&dispatchQueuedEvents);
    // Each new connection (JUCE opens another after a shutdown) gets its own hook.
    return addHook (display, filterEmbeddedWindowErrors);
}

bool KXEmbeddedWindow::hasQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    return display != nullptr && XEventsQueued (display, QueuedAlready) > 0;
}

void KXEmbeddedWindow::dispatchQueuedEvents()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    // JUCE's handler of the connection's descriptor takes every queued event, whether or not
    // the descriptor shows input.
    if (display != nullptr && XEventsQueued (display, QueuedAlready) > 0)
        KX::KXMessageThread::dispatchDescriptor (ConnectionNumber (display));
}

void KXEmbeddedWindow::noteEmbedded (uint64_t window)
{
    if (window == 0)
        return;
    auto& n = noted();
    std::lock_guard<std::mutex> guard (n.lock);
    if (std::find (n.windows.begin(), n.windows.end(), window) != n.windows.end())
        return;
    n.windows.push_back (window);
    if (n.windows.size() > kNotedWindowLimit)
        n.windows.pop_front();
}

bool KXEmbeddedWindow::isNotedWindow (uint64_t window)
{
    auto& n = noted();
    std::lock_guard<std::mutex> guard (n.lock);
    return std::find (n.windows.begin(), n.windows.end(), window) != n.windows.end();
}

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
