#include "shell/editors/KXEmbeddedWindow.h"
#include "support/DisplayPreparation.h"
#include "support/MessageThreadHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// After JUCE: X11's macros (KeyPress, None...) break JUCE's headers.
#include "support/HostWindow.h"

#include <gtest/gtest.h>

#include <memory>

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
