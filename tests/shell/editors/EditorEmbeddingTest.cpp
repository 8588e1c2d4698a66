#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "support/DisplayPreparation.h"
#include "support/MessageThreadHelpers.h"

#include <juce_gui_basics/juce_gui_basics.h>

// After JUCE: X11's macros (KeyPress, None...) break JUCE's headers.
#include "support/HostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{
/** What the server says about a window, asked over a connection of the test's own. */
struct WindowFacts
{
    bool exists = false;
    bool viewable = false;
    int x = 0, y = 0, width = 0, height = 0;
    ::Window parent = 0;
    std::vector<::Window> children;
    std::vector<long> xembedInfo;
};

WindowFacts askAbout (uint64_t window)
{
    WindowFacts facts;
    // Its errors are dropped: the window asked about may be gone.
    Display* display = KXEmbeddedWindow::openQuietConnection();
    if (display == nullptr)
        return facts;
    const auto id = static_cast<::Window> (window);
    XWindowAttributes attributes {};
    if (window != 0 && XGetWindowAttributes (display, id, &attributes) != 0)
    {
        facts.exists = true;
        facts.viewable = attributes.map_state == IsViewable;
        facts.x = attributes.x;
        facts.y = attributes.y;
        facts.width = attributes.width;
        facts.height = attributes.height;
        ::Window root = 0, *list = nullptr;
        unsigned int n = 0;
        if (XQueryTree (display, id, &root, &facts.parent, &list, &n) != 0 && list != nullptr)
        {
            facts.children.assign (list, list + n);
            XFree (list);
        }
        const Atom info = XInternAtom (display, "_XEMBED_INFO", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, id, info, 0, 2, False, info, &type, &format, &items, &left, &data) == Success && data != nullptr)
        {
            const auto* values = reinterpret_cast<const long*> (data);
            facts.xembedInfo.assign (values, values + items);
            XFree (data);
        }
    }
    XCloseDisplay (display);
    return facts;
}

uint64_t idOf (void* handle)
{
    return reinterpret_cast<uintptr_t> (handle);
}
} // namespace

// A GTK host's socket takes in the first window it finds in its own and drops itself when that
// window is destroyed; the content's window has to be able to go while the host hides its
// window (JUCE's repaint timer lives as long as it does). So the host's window holds a holder of
// ours for the whole embedding, and the content's window comes and goes inside it.
TEST (EditorEmbedding, TheHostKeepsTheHolderWhileTheContentsWindowComesAndGoes)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    KXTest::HostWindow host;
    ASSERT_TRUE (host.isValid());
    const auto hostWindow = idOf (host.handle());

    juce::Component content;
    std::unique_ptr<KXEditorEmbedding> embedding;
    uint64_t holder = 0, first = 0;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        content.setSize (300, 200);
        embedding = std::make_unique<KXEditorEmbedding> (content, hostWindow);
        holder = embedding->getHolderWindow();
        first = embedding->getContentWindow();
        EXPECT_TRUE (embedding->isContentShown());
    }));
    ASSERT_NE (holder, 0u);
    ASSERT_NE (first, 0u);
    EXPECT_NE (holder, first);
    ASSERT_TRUE (KXTest::flushMessageThread());

    auto facts = askAbout (holder);
    EXPECT_EQ (askAbout (hostWindow).children, std::vector<::Window> { holder });
    EXPECT_TRUE (facts.viewable);
    EXPECT_EQ (std::vector<int> ({ facts.x, facts.y, facts.width, facts.height }), std::vector<int> ({ 0, 0, 300, 200 }));
    EXPECT_EQ (facts.children, std::vector<::Window> { first });
    // As JUCE's own window says it: XEmbed version 0, mapped; a socket maps the holder then.
    EXPECT_EQ (facts.xembedInfo, (std::vector<long> { 0, 1 }));

    // The holder follows the content's size.
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { content.setSize (420, 260); }));
    ASSERT_TRUE (KXTest::flushMessageThread());
    facts = askAbout (holder);
    EXPECT_EQ (std::vector<int> ({ facts.width, facts.height }), std::vector<int> ({ 420, 260 }));

    // Hidden: the content's window is gone, the holder stays where the host's socket has it.
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        embedding->setContentShown (false);
        EXPECT_FALSE (embedding->isContentShown());
        EXPECT_EQ (content.getPeer(), nullptr);
        EXPECT_EQ (embedding->getContentWindow(), 0u);
        EXPECT_EQ (embedding->getHolderWindow(), holder);
    }));
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_FALSE (askAbout (first).exists);
    facts = askAbout (holder);
    EXPECT_EQ (askAbout (hostWindow).children, std::vector<::Window> { holder });
    EXPECT_TRUE (facts.viewable);
    EXPECT_TRUE (facts.children.empty());

    // Shown again: a new window of the content's size inside the same holder.
    uint64_t second = 0;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        embedding->setContentShown (true);
        second = embedding->getContentWindow();
        EXPECT_TRUE (content.isShowing());
    }));
    ASSERT_TRUE (KXTest::flushMessageThread());
    ASSERT_NE (second, 0u);
    EXPECT_EQ (askAbout (holder).children, std::vector<::Window> { second });
    const auto window = askAbout (second);
    EXPECT_TRUE (window.viewable);
    EXPECT_EQ (std::vector<int> ({ window.x, window.y, window.width, window.height }), std::vector<int> ({ 0, 0, 420, 260 }));

    // The end of the embedding leaves nothing of ours in the host's window.
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        embedding.reset();
        EXPECT_FALSE (content.isOnDesktop());
    }));
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (askAbout (hostWindow).children.empty());
    EXPECT_FALSE (askAbout (holder).exists);
}

// A host that destroys its window, and ours with it, before the editor closes: neither the
// content's removal nor the holder's destruction ends the process, and the content does not go
// back into a holder that is gone (the errors of a window made there would reach the host's
// handler, which may end the process).
TEST (EditorEmbedding, AHostWindowDestroyedFirstLeavesAnEndThatDoesNotFail)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    auto host = std::make_unique<KXTest::HostWindow>();
    ASSERT_TRUE (host->isValid());
    juce::Component content;
    std::unique_ptr<KXEditorEmbedding> embedding;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        content.setSize (200, 100);
        embedding = std::make_unique<KXEditorEmbedding> (content, idOf (host->handle()));
    }));
    host.reset();
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        embedding->setContentShown (false);
        embedding->setContentShown (true);
        EXPECT_FALSE (embedding->isContentShown());
        EXPECT_EQ (content.getPeer(), nullptr);
        embedding.reset();
    }));
    EXPECT_TRUE (KXTest::flushMessageThread());
}
