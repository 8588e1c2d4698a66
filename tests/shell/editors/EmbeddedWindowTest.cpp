// JUCE's X connection is reached through its window system, declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

#include "shell/editors/KXEmbeddedWindow.h"
#include "support/DisplayPreparation.h"
#include "support/MessageThreadHelpers.h"
#include "tests/core/model/LogCapture.h"

#include <juce_gui_basics/juce_gui_basics.h>

// After JUCE: X11's macros (KeyPress, None...) break JUCE's headers.
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A host that destroys its window before it removes the editor: JUCE still takes our window
// off the desktop (asking the server about a window that died with the host's), and the
// errors that brings must not reach Xlib's default handler, which would end the process.
TEST (EmbeddedWindow, ErrorsAboutAWindowTheHostDestroyedFirstDoNotEndTheProcess)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    auto host = std::make_unique<KXTest::HostWindow>();
    ASSERT_TRUE (host->isValid());
    const auto parent = reinterpret_cast<uintptr_t> (host->handle());

    std::unique_ptr<juce::Component> content;
    uint64_t ours = 0;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        content = std::make_unique<juce::Component>();
        content->setSize (120, 80);
        ASSERT_TRUE (KXEmbeddedWindow::guardConnection());
        KXEmbeddedWindow::noteEmbedded (parent);
        content->addToDesktop (0, host->handle());
        content->setVisible (true);
        ours = reinterpret_cast<uintptr_t> (content->getPeer()->getNativeHandle());
        KXEmbeddedWindow::noteEmbedded (ours);
    }));
    EXPECT_TRUE (KXEmbeddedWindow::isNotedWindow (parent));
    EXPECT_TRUE (KXEmbeddedWindow::isNotedWindow (ours));
    EXPECT_FALSE (KXEmbeddedWindow::isNotedWindow (0));

    host.reset(); // destroys the host's window, and ours inside it, on the host's connection

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        content->removeFromDesktop();
        content.reset();
        // Installing again on the same connection adds nothing and still answers true.
        EXPECT_TRUE (KXEmbeddedWindow::guardConnection());
    }));
    // Still here: every error went through the filter.
    EXPECT_TRUE (KXTest::flushMessageThread());
}

// Any other error on JUCE's connection is logged and dropped: one entry per error, each on a
// line of its own, so that the log's next entry (and the next load's) starts on its own line.
TEST (EmbeddedWindow, AnyOtherErrorOnTheConnectionIsLoggedOnALineOfItsOwn)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    KXTest::LogCapture log;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        ASSERT_TRUE (KXEmbeddedWindow::guardConnection());
        auto* display = juce::XWindowSystem::getInstance()->getDisplay();
        ASSERT_NE (display, nullptr);
        juce::XWindowSystemUtilities::ScopedXLock xLock;
        // No window has the id None: each request earns a BadWindow about a window nobody noted.
        for (int i = 0; i < 2; ++i)
        {
            XMapWindow (display, None);
            XSync (display, False);
        }
    }));
    const auto logged = log.take();
    const std::string entry = "X error 3 (request 8) on the editor's connection ignored\n";
    size_t count = 0;
    for (auto at = logged.find (entry); at != std::string::npos; at = logged.find (entry, at + entry.size()))
        ++count;
    EXPECT_EQ (count, 2u) << logged;
    EXPECT_TRUE (KXTest::LogCapture::isOneStampedEntryPerLine (logged));
}
