// JUCE's X connection is reached through its window system, declared with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1

// Before the X headers, whose macros (None, Bool) break Google Test's.
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"

#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/KXKeyboardFocusGate.h"

#include <juce_gui_basics/juce_gui_basics.h>

// After JUCE: X11's macros (KeyPress, None...) break JUCE's headers.
#include "support/HostWindow.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

namespace
{
/** An editor with a field to type in, embedded in a host's window. The embedding goes before
    the components it holds. */
struct TypingEditorInHost
{
    juce::Component content;
    juce::TextEditor field;
    std::unique_ptr<KXEditorEmbedding> embedding;
};

/** Made and destroyed on the message thread, however the test ends. */
struct TypingEditorHolder
{
    TypingEditorHolder() = default;
    ~TypingEditorHolder() { KXTest::runOnMessageThread ([this] { editor.reset(); }); }

    TypingEditorHolder (const TypingEditorHolder&) = delete;
    TypingEditorHolder& operator= (const TypingEditorHolder&) = delete;

    std::unique_ptr<TypingEditorInHost> editor;
};

/** The test's own connection: the window manager's and the user's side of the server. */
struct OwnConnection
{
    OwnConnection() : display (XOpenDisplay (nullptr)) {}
    ~OwnConnection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    OwnConnection (const OwnConnection&) = delete;
    OwnConnection& operator= (const OwnConnection&) = delete;

    Display* const display;
};

::Window focusOf (Display* display)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus;
}

// Hands JUCE's loop everything the server has sent its connection: whatever the test asked of
// the server before (on a connection it synced) is in the connection's queue once the sync
// returns, and JUCE's handler of the descriptor takes the queue whether or not the descriptor
// still shows input. On the message thread.
void dispatchAllTheServerSentToJuce()
{
    auto* display = juce::XWindowSystem::getInstance()->getDisplay();
    ASSERT_NE (display, nullptr);
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XSync (display, False);
    }
    KXEmbeddedWindow::dispatchQueuedEvents();
    EXPECT_FALSE (KXEmbeddedWindow::hasQueuedEvents());
}

// The server's time of a change of mark on window, made over the test's connection, which
// selects the window's property changes; CurrentTime when no notification came.
::Time changeMarkOn (Display* display, ::Window window, Atom mark)
{
    const long value = 1;
    XChangeProperty (display, window, mark, XA_CARDINAL, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&value), 1);
    XSync (display, False);
    ::Time time = CurrentTime;
    XEvent event {};
    while (XCheckTypedWindowEvent (display, window, PropertyNotify, &event) != False)
        if (event.xproperty.atom == mark)
            time = event.xproperty.time;
    return time;
}
} // namespace

// A window manager hands the keyboard to the window the user clicks with the time of that
// click, and its request may reach the server only after the editor's typing ended and the
// focus went back to the host's window. The server ignores a request older than the last
// change of the focus: the give-back has to carry the time of the last key or button, never
// that of a property change (or a pointer's motion) JUCE read after the user's click, or the
// window the user picked loses the keyboard to the host's.
TEST (KeyboardFocusGate, AWindowTheUserPickedJustBeforeTheFocusGoesBackKeepsIt)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    OwnConnection own;
    auto* const display = own.display;
    ASSERT_NE (display, nullptr);
    const auto root = DefaultRootWindow (display);
    ::Window focusBefore = 0;
    int revertBefore = 0;
    XGetInputFocus (display, &focusBefore, &revertBefore);
    ::Window rootOfPointer = 0, childUnderPointer = 0;
    int pointerX = 0, pointerY = 0, inChildX = 0, inChildY = 0;
    unsigned int buttons = 0;
    XQueryPointer (display, root, &rootOfPointer, &childUnderPointer, &pointerX, &pointerY, &inChildX, &inChildY, &buttons);

    // The host's window (at the screen's corner) has the keyboard; the window the user picks
    // later lies beside it.
    KXTest::HostWindow host;
    ASSERT_TRUE (host.isValid());
    const auto hostWindow = static_cast<::Window> (reinterpret_cast<uintptr_t> (host.handle()));
    const auto picked = XCreateSimpleWindow (display, root, 900, 0, 100, 100, 0, 0, 0);
    XSelectInput (display, picked, PropertyChangeMask);
    XMapWindow (display, picked);
    XSetInputFocus (display, hostWindow, RevertToParent, CurrentTime);
    XSync (display, False);
    const Atom mark = XInternAtom (display, "KX_FOCUS_GATE_TEST_MARK", False);
    const KeyCode keyA = XKeysymToKeycode (display, XK_a);
    ASSERT_NE (keyA, 0);

    TypingEditorHolder holder;
    auto& editor = holder.editor;
    ::Window contentWindow = 0;
    juce::Point<int> fieldCentre; // in the content's window, in its pixels
    KXTest::onMessageThread ([&] {
        editor = std::make_unique<TypingEditorInHost>();
        editor->content.setSize (300, 200);
        editor->field.setBounds (20, 20, 200, 24);
        editor->content.addAndMakeVisible (editor->field);
        editor->embedding = std::make_unique<KXEditorEmbedding> (editor->content, hostWindow);
        EXPECT_TRUE (KXKeyboardFocusGate::isActive());
        auto* peer = editor->content.getPeer();
        ASSERT_NE (peer, nullptr);
        contentWindow = static_cast<::Window> (editor->embedding->getContentWindow());
        fieldCentre = (editor->field.getBounds().getCentre().toFloat() * static_cast<float> (peer->getPlatformScaleFactor())).roundToInt();
        dispatchAllTheServerSentToJuce();
    });
    ASSERT_NE (contentWindow, 0u);
    ASSERT_EQ (focusOf (display), hostWindow);

    // A click into the field: the typing takes the keyboard from the host's window.
    int clickX = 0, clickY = 0;
    ::Window under = 0;
    ASSERT_NE (XTranslateCoordinates (display, contentWindow, root, fieldCentre.x, fieldCentre.y, &clickX, &clickY, &under), False);
    XTestFakeMotionEvent (display, -1, clickX, clickY, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
    KXTest::onMessageThread ([&] {
        dispatchAllTheServerSentToJuce();
        EXPECT_TRUE (editor->field.hasKeyboardFocus (false));
    });
    ASSERT_EQ (focusOf (display), contentWindow);

    // A key typed there: the last input JUCE reads.
    XTestFakeKeyEvent (display, keyA, True, CurrentTime);
    XTestFakeKeyEvent (display, keyA, False, CurrentTime);
    XSync (display, False);
    KXTest::onMessageThread ([&] {
        dispatchAllTheServerSentToJuce();
        EXPECT_EQ (editor->field.getText(), juce::String ("a"));
    });

    // The user clicks the other window now; the window manager's request for it, with this
    // time, is still on its way.
    const auto pickTime = changeMarkOn (display, picked, mark);
    ASSERT_NE (pickTime, static_cast<::Time> (CurrentTime));

    // Then JUCE reads a property change of its content's window, stamped in a later millisecond
    // than the pick (in the same one the server could not tell the two apart); the server's
    // clock gets there within a few changes.
    XSelectInput (display, contentWindow, PropertyChangeMask);
    ::Time propertyTime = CurrentTime;
    do
        propertyTime = changeMarkOn (display, contentWindow, mark);
    while (propertyTime != CurrentTime && propertyTime <= pickTime);
    ASSERT_NE (propertyTime, static_cast<::Time> (CurrentTime));
    KXTest::onMessageThread ([&] { dispatchAllTheServerSentToJuce(); });

    // The host hides the editor: the keyboard goes back to the host's window.
    KXTest::onMessageThread ([&] { editor->embedding->setContentShown (false); });
    ASSERT_EQ (focusOf (display), hostWindow);

    // The window manager's request arrives: the window the user picked gets the keyboard.
    XSetInputFocus (display, picked, RevertToParent, pickTime);
    XSync (display, False);
    EXPECT_EQ (focusOf (display), picked) << "the window picked at " << pickTime << " ms lost the keyboard to the host's window ("
                                          << hostWindow << "); JUCE read a property change at " << propertyTime << " ms";

    KXTest::onMessageThread ([&] { editor.reset(); });
    XDestroyWindow (display, picked);
    XTestFakeMotionEvent (display, -1, pointerX, pointerY, CurrentTime);
    XSync (display, False);
    // Over a connection whose errors go nowhere: the window that had the keyboard before may be
    // gone by now.
    if (auto* quiet = KXEmbeddedWindow::openQuietConnection())
    {
        XSetInputFocus (quiet, focusBefore, revertBefore, CurrentTime);
        XSync (quiet, False);
        XCloseDisplay (quiet);
    }
}
