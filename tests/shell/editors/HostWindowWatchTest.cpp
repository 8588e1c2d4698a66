#include "shell/editors/KXHostWindowWatch.h"
#include "support/DisplayPreparation.h"
#include "support/Eventually.h"
#include "support/MessageThreadHelpers.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
/** A GTK host's plug-in window as the server sees it: a top-level, a socket inside it, and the
    window handed to the plug-in, made as a top-level of its own and taken into the socket later
    (XEmbed), all on the host's own connection. */
struct HostWindows
{
    HostWindows()
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        top = XCreateSimpleWindow (display, root, 0, 0, 300, 200, 0, 0, 0);
        socket = XCreateSimpleWindow (display, top, 0, 0, 300, 200, 0, 0, 0);
        plug = XCreateSimpleWindow (display, root, 0, 0, 300, 200, 0, 0, 0);
        other = XCreateSimpleWindow (display, root, 400, 0, 100, 100, 0, 0, 0);
        for (auto w : { socket, top, plug, other })
            XMapWindow (display, w);
        XSync (display, False);
    }

    ~HostWindows()
    {
        if (display == nullptr)
            return;
        // The plug first: once embedded, it goes with the top-level.
        if (plug != 0)
            XDestroyWindow (display, plug);
        XDestroyWindow (display, top);
        XDestroyWindow (display, other);
        XCloseDisplay (display);
    }

    void embed()
    {
        XReparentWindow (display, plug, socket, 0, 0);
        XSync (display, False);
    }

    void destroyPlug()
    {
        XDestroyWindow (display, plug);
        XSync (display, False);
        plug = 0;
    }

    void unmap (::Window w)
    {
        XUnmapWindow (display, w);
        XSync (display, False);
    }

    void map (::Window w)
    {
        XMapWindow (display, w);
        XSync (display, False);
    }

    Display* display = nullptr;
    ::Window top = 0, socket = 0, plug = 0, other = 0;
};

/** A watch on the message thread, counting its calls there. */
struct Watch
{
    explicit Watch (::Window host)
    {
        EXPECT_TRUE (KXTest::runOnMessageThread ([this, host] {
            watch = std::make_unique<KXHostWindowWatch> (host, [this] { ++hidden; });
        }));
    }

    ~Watch() { end(); }

    void end()
    {
        EXPECT_TRUE (KXTest::runOnMessageThread ([this] { watch.reset(); }));
    }

    std::vector<uint64_t> followed()
    {
        std::vector<uint64_t> result;
        EXPECT_TRUE (KXTest::runOnMessageThread ([&] {
            if (watch != nullptr)
                result = watch->getFollowedWindows();
        }));
        return result;
    }

    // Everything the server sent so far has reached the message thread.
    void settle() { std::this_thread::sleep_for (std::chrono::milliseconds (200)); EXPECT_TRUE (KXTest::flushMessageThread()); }

    std::unique_ptr<KXHostWindowWatch> watch;
    std::atomic<int> hidden { 0 };
};
} // namespace

// The host's window is taken into a socket after the editor was embedded, and the host then
// hides its top-level, not the window it gave us: the watch follows the windows above after the
// move and answers the hide, once; showing the window again is no hide.
TEST (HostWindowWatch, FollowsTheWindowsAboveThroughAnEmbeddingAndAnswersTheirHide)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    HostWindows host;
    ASSERT_NE (host.display, nullptr);
    Watch watch (host.plug);
    EXPECT_EQ (watch.followed(), (std::vector<uint64_t> { host.plug }));

    host.embed();
    const std::vector<uint64_t> chain { host.plug, host.socket, host.top };
    EXPECT_TRUE (KXTest::eventually ([&] { return watch.followed() == chain; }));
    watch.settle();
    EXPECT_EQ (watch.hidden.load(), 0) << "moving a mapped window into a viewable socket hides nothing";

    host.unmap (host.other);
    watch.settle();
    EXPECT_EQ (watch.hidden.load(), 0) << "another window's unmap is none of the editor's business";

    host.unmap (host.top);
    EXPECT_TRUE (KXTest::eventually ([&] { return watch.hidden.load() == 1; }));
    host.map (host.top);
    watch.settle();
    EXPECT_EQ (watch.hidden.load(), 1);

    // The window handed over itself.
    host.unmap (host.plug);
    EXPECT_TRUE (KXTest::eventually ([&] { return watch.hidden.load() == 2; }));
}

// Once the editor left the host's window, the host hiding it reaches nobody; a watch on a window
// that does not exist follows nothing, and one whose window the host destroys lets go of it (the
// requests about a window that is gone bring errors, which must not end the process).
TEST (HostWindowWatch, AnEndedWatchHearsNothingAndAGoneWindowIsNotFollowed)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    HostWindows host;
    ASSERT_NE (host.display, nullptr);
    Watch ended (host.plug);
    Watch kept (host.other);
    ended.end();
    host.unmap (host.plug);
    host.unmap (host.other);
    EXPECT_TRUE (KXTest::eventually ([&] { return kept.hidden.load() == 1; }));
    EXPECT_EQ (ended.hidden.load(), 0);

    Watch destroyed (host.plug);
    host.destroyPlug();
    EXPECT_TRUE (KXTest::eventually ([&] { return destroyed.followed().empty(); }));

    Watch missing (0x7ffffff0);
    EXPECT_TRUE (missing.followed().empty());
    Watch none (0);
    EXPECT_TRUE (none.followed().empty());
}
