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

/** The test's own connection: the window manager's and the user's side of the server. The
    pointer and the keyboard focus go back where they were when it goes. */
/** A plain 100 x 100 window of display's at (x, y) beside the host's window at the screen's
    corner, mapped: another program's window, or another library's editor. */
::Window mapWindowBeside (Display* display, int x, int y, long events = NoEventMask)
{
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), x, y, 100, 100, 0, 0, 0);
    XSelectInput (display, window, events);
    XMapWindow (display, window);
    return window;
}

struct OwnConnection
{
    OwnConnection() : display (XOpenDisplay (nullptr))
    {
        if (display == nullptr)
            return;
        XGetInputFocus (display, &focusBefore, &revertBefore);
        ::Window root = 0, child = 0;
        int x = 0, y = 0;
        unsigned int buttons = 0;
        XQueryPointer (display, DefaultRootWindow (display), &root, &child, &pointerBefore.x, &pointerBefore.y, &x, &y, &buttons);
    }
    ~OwnConnection()
    {
        if (display == nullptr)
            return;
        XTestFakeMotionEvent (display, -1, pointerBefore.x, pointerBefore.y, CurrentTime);
        XSync (display, False);
        XCloseDisplay (display);
        // Over a connection whose errors go nowhere: the window that had the keyboard before may
        // be gone by now.
        if (auto* quiet = KXEmbeddedWindow::openQuietConnection())
        {
            XSetInputFocus (quiet, focusBefore, revertBefore, CurrentTime);
            XSync (quiet, False);
            XCloseDisplay (quiet);
        }
    }

    OwnConnection (const OwnConnection&) = delete;
    OwnConnection& operator= (const OwnConnection&) = delete;

    Display* const display;
    ::Window focusBefore = 0;
    int revertBefore = 0;
    juce::Point<int> pointerBefore;
};

::Window windowOf (const KXTest::HostWindow& host)
{
    return static_cast<::Window> (reinterpret_cast<uintptr_t> (host.handle()));
}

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

/** Where a window's point lies on the screen, in the server's pixels. */
juce::Point<int> onScreen (Display* display, ::Window window, juce::Point<int> p)
{
    int x = 0, y = 0;
    ::Window child = 0;
    XTranslateCoordinates (display, window, DefaultRootWindow (display), p.x, p.y, &x, &y, &child);
    return { x, y };
}

void pressAt (Display* display, juce::Point<int> p)
{
    XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
    XTestFakeButtonEvent (display, 1, True, CurrentTime);
    XTestFakeButtonEvent (display, 1, False, CurrentTime);
    XSync (display, False);
}

/** Embeds a new editor with a field in hostWindow, on the message thread: its content's window,
    and the field's centre in that window's pixels. */
void embedTypingEditor (TypingEditorHolder& holder, ::Window hostWindow, ::Window& contentWindow, juce::Point<int>& fieldCentre)
{
    KXTest::onMessageThread ([&] {
        auto& editor = holder.editor;
        editor = std::make_unique<TypingEditorInHost>();
        editor->content.setSize (300, 200);
        editor->field.setBounds (20, 20, 200, 24);
        editor->content.addAndMakeVisible (editor->field);
        editor->embedding = std::make_unique<KXEditorEmbedding> (editor->content, hostWindow);
        auto* peer = editor->content.getPeer();
        ASSERT_NE (peer, nullptr);
        contentWindow = static_cast<::Window> (editor->embedding->getContentWindow());
        fieldCentre = (editor->field.getBounds().getCentre().toFloat() * static_cast<float> (peer->getPlatformScaleFactor())).roundToInt();
        dispatchAllTheServerSentToJuce();
    });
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

    // The host's window (at the screen's corner) has the keyboard; the window the user picks
    // later lies beside it.
    KXTest::HostWindow host;
    ASSERT_TRUE (host.isValid());
    const auto hostWindow = windowOf (host);
    const auto picked = mapWindowBeside (display, 900, 0, PropertyChangeMask);
    XSetInputFocus (display, hostWindow, RevertToParent, CurrentTime);
    XSync (display, False);
    const Atom mark = XInternAtom (display, "KX_FOCUS_GATE_TEST_MARK", False);
    const KeyCode keyA = XKeysymToKeycode (display, XK_a);
    ASSERT_NE (keyA, 0);

    TypingEditorHolder holder;
    auto& editor = holder.editor;
    ::Window contentWindow = 0;
    juce::Point<int> fieldCentre; // in the content's window, in its pixels
    embedTypingEditor (holder, hostWindow, contentWindow, fieldCentre);
    EXPECT_TRUE (KXKeyboardFocusGate::isActive());
    ASSERT_NE (contentWindow, 0u);
    ASSERT_EQ (focusOf (display), hostWindow);

    // A click into the field: the typing takes the keyboard from the host's window.
    pressAt (display, onScreen (display, contentWindow, fieldCentre));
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
}

namespace
{
/** The window a window's origin mark names; 0 without one. */
::Window markedOrigin (Display* display, ::Window window)
{
    Atom type = 0;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    ::Window origin = 0;
    const Atom mark = XInternAtom (display, "_KX_TYPING_FROM", False);
    if (XGetWindowProperty (display, window, mark, 0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) == Success && data != nullptr)
    {
        if (items == 1)
            origin = static_cast<::Window> (*reinterpret_cast<const unsigned long*> (data));
        XFree (data);
    }
    return origin;
}

/** A control that counts the presses it gets. */
struct PressedControl final : juce::Component
{
    int presses = 0;
    void mouseDown (const juce::MouseEvent&) override { ++presses; }
};

/** A value entry: modal for its editor's input, ended by an input attempt elsewhere. */
struct ModalEntry final : juce::Component
{
    int attempts = 0;
    void inputAttemptWhenModal() override
    {
        ++attempts;
        exitModalState (0);
    }
};

/** An editor with a control at the same place in each, embedded in a host's window. */
struct ControlEditor
{
    juce::Component content;
    PressedControl control;
    ModalEntry entry;
    std::unique_ptr<KXEditorEmbedding> embedding;
};
} // namespace

// Two editors of one library share the framework, which brings the modal components to the
// front on a press in any window and keeps one parent position for every embedded window: the
// editor that opened a value entry, in front then, claimed every point of the other's, and a
// press on the other's control landed on its own control at the same place. The press ends
// the entry first, as a click elsewhere does, and reaches the control it was aimed at.
TEST (EditorEmbedding, APressInOneEditorEndsAnotherEditorsEntryAndReachesItsAim)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    OwnConnection own;
    auto* const display = own.display;
    ASSERT_NE (display, nullptr);

    KXTest::HostWindow hostA (400, 300), hostB (400, 300);
    ASSERT_TRUE (hostA.isValid() && hostB.isValid());
    XMoveWindow (display, windowOf (hostB), 500, 0);
    XSync (display, False);

    std::unique_ptr<ControlEditor> a, b;
    juce::Point<int> controlCentre; // in a content's window, in its pixels
    ::Window contentA = 0, contentB = 0;
    KXTest::onMessageThread ([&] {
        for (auto* editor : { &a, &b })
        {
            *editor = std::make_unique<ControlEditor>();
            auto& e = **editor;
            e.content.setSize (300, 200);
            e.control.setBounds (100, 100, 50, 50);
            e.entry.setBounds (10, 10, 60, 20);
            e.content.addAndMakeVisible (e.control);
            e.content.addChildComponent (e.entry);
            e.embedding = std::make_unique<KXEditorEmbedding> (e.content, editor == &a ? windowOf (hostA) : windowOf (hostB));
        }
        auto* peer = a->content.getPeer();
        ASSERT_NE (peer, nullptr);
        controlCentre = (a->control.getBounds().getCentre().toFloat() * static_cast<float> (peer->getPlatformScaleFactor())).roundToInt();
        contentA = static_cast<::Window> (a->embedding->getContentWindow());
        contentB = static_cast<::Window> (b->embedding->getContentWindow());
        dispatchAllTheServerSentToJuce();
    });
    ASSERT_NE (contentA, 0u);
    ASSERT_NE (contentB, 0u);

    // A's control clicked (its window comes to the front), and a value entry opened in A.
    pressAt (display, onScreen (display, contentA, controlCentre));
    KXTest::onMessageThread ([&] {
        dispatchAllTheServerSentToJuce();
        a->entry.enterModalState (false);
    });

    // Then a press on B's control.
    pressAt (display, onScreen (display, contentB, controlCentre));
    KXTest::onMessageThread ([&] {
        dispatchAllTheServerSentToJuce();
        EXPECT_EQ (a->entry.attempts, 1);
        EXPECT_FALSE (a->entry.isCurrentlyModal (false));
        EXPECT_EQ (b->control.presses, 1) << "the press on B's control did not reach it";
        EXPECT_EQ (a->control.presses, 1) << "the press on B's control reached A's control at the same place";
        a.reset();
        b.reset();
    });
}

// The other format's library in the process has a framework, a connection and a record of its
// own. Typing that takes the keyboard straight from its editor's window takes it from where that
// editor's typing took it (its window names it), and gives it back there: into that editor's
// window, which reads no keys once its own typing has ended, the host's shortcuts were dead.
// This editor's window names the same origin while its typing lasts, and nothing afterwards.
TEST (KeyboardFocusGate, TypingFromAnotherLibrarysEditorGivesTheKeyboardBackWhereThatTypingTookIt)
{
    ASSERT_TRUE (KXTest::displayPrepared);
    OwnConnection own;
    auto* const display = own.display;
    ASSERT_NE (display, nullptr);

    // The host's window the other editor's typing took the keyboard from, and that editor's window
    // holding it now, marked with it.
    KXTest::HostWindow host;
    ASSERT_TRUE (host.isValid());
    const auto hostWindow = windowOf (host);
    const auto origin = mapWindowBeside (display, 900, 0);
    const auto otherEditor = mapWindowBeside (display, 900, 200);
    XSync (display, False);
    const unsigned long from = origin;
    XChangeProperty (display, otherEditor, XInternAtom (display, "_KX_TYPING_FROM", False), XA_WINDOW, 32, PropModeReplace,
                     reinterpret_cast<const unsigned char*> (&from), 1);
    XSetInputFocus (display, otherEditor, RevertToParent, CurrentTime);
    XSync (display, False);

    TypingEditorHolder holder;
    auto& editor = holder.editor;
    ::Window contentWindow = 0;
    juce::Point<int> fieldCentre;
    embedTypingEditor (holder, hostWindow, contentWindow, fieldCentre);
    ASSERT_NE (contentWindow, 0u);
    ASSERT_EQ (focusOf (display), otherEditor);

    // A click into the field: typing here, straight from the other editor's window.
    pressAt (display, onScreen (display, contentWindow, fieldCentre));
    KXTest::onMessageThread ([&] {
        dispatchAllTheServerSentToJuce();
        EXPECT_TRUE (editor->field.hasKeyboardFocus (false));
    });
    ASSERT_EQ (focusOf (display), contentWindow);
    EXPECT_EQ (markedOrigin (display, contentWindow), origin) << "the editor's window does not name where its typing took the keyboard from";

    // The typing ends (the other editor's typing ended meanwhile, and its mark went).
    XDeleteProperty (display, otherEditor, XInternAtom (display, "_KX_TYPING_FROM", False));
    XSync (display, False);
    KXTest::onMessageThread ([&] { juce::Component::unfocusAllComponents(); });
    ASSERT_TRUE (KXTest::flushMessageThread());
    KXTest::onMessageThread ([&] { dispatchAllTheServerSentToJuce(); });
    EXPECT_EQ (focusOf (display), origin) << "the keyboard went to " << focusOf (display) << ", not back to " << origin
                                         << " (the other editor's window is " << otherEditor << ")";
    EXPECT_EQ (markedOrigin (display, contentWindow), 0u);

    KXTest::onMessageThread ([&] { editor.reset(); });
    XDestroyWindow (display, otherEditor);
    XDestroyWindow (display, origin);
}
