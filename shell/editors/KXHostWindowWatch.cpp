#include "shell/editors/KXHostWindowWatch.h"

#include "shell/editors/KXEmbeddedWindow.h"

#include <juce_events/juce_events.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <set>

namespace
{
// A deeper tree than any host builds: a loop in a tree that changes while it is walked ends here.
constexpr size_t kMaxDepth = 64;
} // namespace

/** The connection every watch shares, and the windows it selects structure events on. Deleted
    with JUCE's other singletons, on the message thread, when JUCE shuts down. */
class KXHostWindowWatchConnection final : private juce::DeletedAtShutdown
{
public:
    static KXHostWindowWatchConnection* get (bool create)
    {
        if (sInstance == nullptr && create)
        {
            auto* display = KXEmbeddedWindow::openQuietConnection();
            if (display != nullptr)
                sInstance = new KXHostWindowWatchConnection (display);
        }
        return sInstance;
    }

    ~KXHostWindowWatchConnection() override
    {
        juce::LinuxEventLoop::unregisterFdCallback (ConnectionNumber (mDisplay));
        for (auto* watch : mWatches)
            watch->mFollowed.clear();
        XCloseDisplay (mDisplay);
        sInstance = nullptr;
    }

    void add (KXHostWindowWatch& watch)
    {
        mWatches.push_back (&watch);
        follow (watch);
        select();
        readEvents();
    }

    void remove (KXHostWindowWatch& watch)
    {
        mWatches.erase (std::remove (mWatches.begin(), mWatches.end(), &watch), mWatches.end());
        select();
        readEvents();
    }

    void readEvents()
    {
        while (XPending (mDisplay) > 0)
        {
            XEvent event {};
            XNextEvent (mDisplay, &event);
            handle (event);
        }
    }

private:
    explicit KXHostWindowWatchConnection (Display* display) : mDisplay (display)
    {
        juce::LinuxEventLoop::registerFdCallback (ConnectionNumber (mDisplay), [] (int) {
            if (sInstance != nullptr)
                sInstance->readEvents();
        });
    }

    // The host's window and its ancestors below the root, as the server has them now.
    void follow (KXHostWindowWatch& watch)
    {
        watch.mFollowed.clear();
        ::Window window = static_cast<::Window> (watch.mHostWindow);
        while (window != 0 && watch.mFollowed.size() < kMaxDepth)
        {
            ::Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree (mDisplay, window, &root, &parent, &children, &count) == 0)
                break; // gone
            if (children != nullptr)
                XFree (children);
            if (window == root)
                break;
            watch.mFollowed.push_back (window);
            window = parent;
        }
    }

    // Structure events on exactly the windows some watch follows. The selection is this
    // connection's own: the host's and JUCE's selections on the same windows stay as they are.
    void select()
    {
        std::set<::Window> wanted;
        for (auto* watch : mWatches)
            wanted.insert (watch->mFollowed.begin(), watch->mFollowed.end());
        for (const auto window : mSelected)
            if (wanted.count (window) == 0)
                XSelectInput (mDisplay, window, NoEventMask);
        for (const auto window : wanted)
            if (mSelected.count (window) == 0)
                XSelectInput (mDisplay, window, StructureNotifyMask);
        mSelected = std::move (wanted);
        // A window may be gone already. Xlib lets our connection's filter drop an error only
        // when it comes in answer to a call that waits for the server; one read with the events
        // would reach the process's handler.
        XSync (mDisplay, False);
    }

    bool isViewable (uint64_t window)
    {
        XWindowAttributes attributes {};
        return XGetWindowAttributes (mDisplay, static_cast<::Window> (window), &attributes) != 0 && attributes.map_state == IsViewable;
    }

    bool isLive (const KXHostWindowWatch* watch) const
    {
        return std::find (mWatches.begin(), mWatches.end(), watch) != mWatches.end();
    }

    void handle (const XEvent& event)
    {
        ::Window window = 0;
        switch (event.type)
        {
            case UnmapNotify: window = event.xunmap.window; break;
            case MapNotify: window = event.xmap.window; break;
            case ReparentNotify: window = event.xreparent.window; break;
            case DestroyNotify: window = event.xdestroywindow.window; break;
            default: return;
        }
        const bool moved = event.type == ReparentNotify || event.type == DestroyNotify;

        // A callback may end watches (or start some): each is looked up again before it is used.
        const auto watches = mWatches;
        std::vector<KXHostWindowWatch*> refollowed;
        for (auto* watch : watches)
        {
            if (! isLive (watch))
                continue;
            const auto& followed = watch->mFollowed;
            if (std::find (followed.begin(), followed.end(), window) == followed.end())
                continue;
            if (event.type == UnmapNotify)
            {
                if (! watch->mHidden && ! isViewable (watch->mHostWindow))
                    setHidden (*watch, true);
            }
            else if (event.type == MapNotify)
            {
                if (watch->mHidden && isViewable (watch->mHostWindow))
                    setHidden (*watch, false);
            }
            else
            {
                follow (*watch);
                refollowed.push_back (watch);
            }
        }
        if (! moved)
            return;
        if (event.type == DestroyNotify)
            mSelected.erase (window);
        select();
        // A window above that was mapped before our selection reached it sent us nothing.
        for (auto* watch : refollowed)
            if (isLive (watch) && watch->mHidden && isViewable (watch->mHostWindow))
                setHidden (*watch, false);
    }

    static void setHidden (KXHostWindowWatch& watch, bool hidden)
    {
        watch.mHidden = hidden;
        const auto& callback = hidden ? watch.mOnHidden : watch.mOnShown;
        if (callback)
            callback();
    }

    static inline KXHostWindowWatchConnection* sInstance = nullptr;

    Display* const mDisplay;
    std::vector<KXHostWindowWatch*> mWatches;
    std::set<::Window> mSelected;
};

KXHostWindowWatch::KXHostWindowWatch (uint64_t hostWindow, std::function<void()> onHidden, std::function<void()> onShown)
    : mHostWindow (hostWindow), mOnHidden (std::move (onHidden)), mOnShown (std::move (onShown))
{
    if (hostWindow == 0)
        return;
    if (auto* connection = KXHostWindowWatchConnection::get (true))
        connection->add (*this);
}

KXHostWindowWatch::~KXHostWindowWatch()
{
    if (auto* connection = KXHostWindowWatchConnection::get (false))
        connection->remove (*this);
}
