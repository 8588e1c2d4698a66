#pragma once

#include <X11/Xlib.h>

#include <cstdint>

namespace KXTest
{
/** A host's editor window: a top-level X11 window on a connection of its own, for an editor
    to embed into. Use it on one thread at a time. */
class HostWindow
{
public:
    HostWindow (int width = 800, int height = 600)
    {
        mDisplay = XOpenDisplay (nullptr);
        if (mDisplay == nullptr)
            return;
        mWindow = XCreateSimpleWindow (mDisplay, DefaultRootWindow (mDisplay), 0, 0, (unsigned) width, (unsigned) height, 0, 0, 0);
        XMapWindow (mDisplay, mWindow);
        XSync (mDisplay, False);
    }

    ~HostWindow()
    {
        if (mDisplay == nullptr)
            return;
        XDestroyWindow (mDisplay, mWindow);
        XCloseDisplay (mDisplay);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isValid() const { return mDisplay != nullptr; }
    void* handle() const { return reinterpret_cast<void*> (mWindow); }

    /** Number of child windows (an embedded editor is one). */
    int childCount() const
    {
        ::Window root = 0, parent = 0, *children = nullptr;
        unsigned int n = 0;
        if (XQueryTree (mDisplay, mWindow, &root, &parent, &children, &n) == 0)
            return 0;
        if (children != nullptr)
            XFree (children);
        return static_cast<int> (n);
    }

    /** The window's size as the server has it now. */
    void getSize (int& width, int& height) const
    {
        ::Window root = 0;
        int x = 0, y = 0;
        unsigned int w = 0, h = 0, border = 0, depth = 0;
        XSync (mDisplay, False);
        XGetGeometry (mDisplay, mWindow, &root, &x, &y, &w, &h, &border, &depth);
        width = static_cast<int> (w);
        height = static_cast<int> (h);
    }

private:
    Display* mDisplay = nullptr;
    ::Window mWindow = 0;
};
} // namespace KXTest
