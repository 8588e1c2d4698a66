#include "shell/editors/KXHostWindowWatch.h"
#include "support/DisplayPreparation.h"
#include "support/Eventually.h"
#include "support/MessageThreadHelpers.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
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
            watch = std::make_unique<KXHostWindowWatch> (host, [this] { ++hidden; }, [this] { ++shown; });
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
    std::atomic<int> shown { 0 };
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
    EXPECT_EQ (watch.shown.load(), 1);

    // The window handed over itself.
    host.unmap (host.plug);
    EXPECT_TRUE (KXTest::eventually ([&] { return watch.hidden.load() == 2; }));
}

// Hidden, the watch answers the first moment the host's window is viewable again, once: not
// while a window above or the window itself is still unmapped, not for a map that changes
// nothing, and also when the host moves its window into one that is shown. A watch starts as
// shown: a window mapped for the first time is no show.
TEST (HostWindowWatch, AnswersTheShowOnceTheHostWindowIsViewableAgain)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    HostWindows host;
    ASSERT_NE (host.display, nullptr);
    host.embed();
    Watch watch (host.plug);
    watch.settle();

    struct Step
    {
        const char* what;
        std::function<void()> act;
        int hidden, shown;
    };
    const ::Window top = host.top, plug = host.plug, other = host.other;
    const std::vector<Step> steps {
        { "the top-level hidden", [&] { host.unmap (top); }, 1, 0 },
        { "the window itself hidden too", [&] { host.unmap (plug); }, 1, 0 },
        { "the top-level shown, the window still hidden", [&] { host.map (top); }, 1, 0 },
        { "the window shown", [&] { host.map (plug); }, 1, 1 },
        { "a map of a shown window", [&] { host.map (top); }, 1, 1 },
        { "the top-level hidden again", [&] { host.unmap (top); }, 2, 1 },
        { "the window moved into a shown one", [&] {
             XReparentWindow (host.display, plug, other, 0, 0);
             XSync (host.display, False);
         }, 2, 2 },
    };
    for (const auto& s : steps)
    {
        s.act();
        EXPECT_TRUE (KXTest::eventually ([&] { return watch.hidden.load() == s.hidden && watch.shown.load() == s.shown; }));
        watch.settle();
        EXPECT_EQ (watch.hidden.load(), s.hidden) << s.what;
        EXPECT_EQ (watch.shown.load(), s.shown) << s.what;
    }
    // The window now lives in the other top-level: the old one goes without it.
    EXPECT_EQ (watch.followed(), (std::vector<uint64_t> { plug, other }));

    HostWindows fresh;
    ASSERT_NE (fresh.display, nullptr);
    fresh.unmap (fresh.other);
    Watch first (fresh.other);
    fresh.map (fresh.other);
    first.settle();
    EXPECT_EQ (first.shown.load(), 0) << "a window mapped for the first time was not hidden before";
    fresh.unmap (fresh.other);
    EXPECT_TRUE (KXTest::eventually ([&] { return first.hidden.load() == 1; }));
    fresh.map (fresh.other);
    EXPECT_TRUE (KXTest::eventually ([&] { return first.shown.load() == 1; }));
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
