// JUCE's X symbols and connection are reached through its window system, declared with the X
// headers (before anything else includes the module without them).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/editors/KXKeyboardFocusGate.h"

#include "core/menu/KXNativePopupMenu.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "widgets/base/KXTypingFocus.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace
{
using SetInputFocus = void (*) (::Display*, ::Window, int, ::Time);
using WindowRequest = void (*) (::Display*, ::Window);
using NextEvent = int (*) (::Display*, XEvent*);

/** What one editor's typing took. Each editor gives back only its own, so that an editor that
    is hidden or closes leaves the keyboard with another editor the user types in. */
struct Editor
{
    ::Window holder = 0;
    bool focusTaken = false; // its typing brought the focus to one of its windows, from takenFrom
    ::Window takenFrom = 0;
    // Windows of ours outside the holder that its typing went into: the boxes and dialogs it
    // opened on the desktop, each a top-level window of its own.
    std::vector<::Window> boxes;
};

int useCount = 0;
std::vector<Editor> editors; // in the order they were attached
// Xlib's own, which the gate calls for what it lets through.
SetInputFocus passedOn = nullptr;
WindowRequest passedOnUnmap = nullptr, passedOnDestroy = nullptr;
NextEvent passedOnNextEvent = nullptr;
// The server's time of the latest input JUCE read from its connection: the event that ends a
// typing (Enter, Escape, a click) or the latest one seen before the editor is hidden or closed.
::Time lastEventTime = CurrentTime;
int menuDepth = 0;
bool keyboardGrabbed = false;

Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

Editor* findEditor (::Window holder)
{
    const auto found = std::find_if (editors.begin(), editors.end(), [holder] (const Editor& e) { return e.holder == holder; });
    return found != editors.end() ? &*found : nullptr;
}

// A window of one of this library's components on the desktop, or a holder we made.
bool isOurWindow (::Window window)
{
    if (window == 0 || window == PointerRoot)
        return false;
    if (findEditor (window) != nullptr)
        return true;
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
            if (reinterpret_cast<uintptr_t> (peer->getNativeHandle()) == window)
                return true;
    return false;
}

::Window currentFocus (Display* display)
{
    ::Window focus = 0;
    int revert = 0;
    XGetInputFocus (display, &focus, &revert);
    return focus;
}

// The window trees below are walked over a quiet connection: they pass through the host's
// windows (and a window manager's frames), which may go at any moment.
::Window parentOf (Display* quiet, ::Window window, ::Window* root = nullptr)
{
    ::Window rootWindow = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (quiet, window, &rootWindow, &parent, &children, &count) == 0)
        return 0;
    if (children != nullptr)
        XFree (children);
    if (root != nullptr)
        *root = rootWindow;
    return parent;
}

bool isInside (Display* quiet, ::Window window, ::Window ancestor)
{
    for (int depth = 0; window != 0 && window != PointerRoot && depth < 64; ++depth)
    {
        if (window == ancestor)
            return true;
        window = parentOf (quiet, window);
    }
    return false;
}

// The window directly below the root that holds window (a host's top-level, or the window
// manager's frame round it); 0 when there is none.
::Window topLevelOf (Display* quiet, ::Window window)
{
    for (int depth = 0; window != 0 && window != PointerRoot && depth < 64; ++depth)
    {
        ::Window root = 0;
        const auto parent = parentOf (quiet, window, &root);
        if (parent == 0 || window == root)
            return 0;
        if (parent == root)
            return window;
        window = parent;
    }
    return 0;
}

bool isInEditor (Display* quiet, const Editor& editor, ::Window window)
{
    if (window == 0 || window == PointerRoot)
        return false;
    return std::find (editor.boxes.begin(), editor.boxes.end(), window) != editor.boxes.end() || isInside (quiet, window, editor.holder);
}

Editor* editorHolding (Display* quiet, ::Window window)
{
    for (auto& editor : editors)
        if (isInEditor (quiet, editor, window))
            return &editor;
    return nullptr;
}

// A window of ours on the desktop that typing enters for the first time belongs to the editor
// it was opened from. The user opened it from that editor, so the focus is either in that
// editor's windows already or in the host's window that holds it (its top-level); with
// neither, the editor attached last.
Editor* editorOpening (Display* quiet, ::Window focus, Editor* holdingFocus)
{
    if (holdingFocus != nullptr)
        return holdingFocus;
    if (const auto topLevel = topLevelOf (quiet, focus); topLevel != 0)
        for (auto& editor : editors)
            if (topLevelOf (quiet, editor.holder) == topLevel)
                return &editor;
    return editors.empty() ? nullptr : &editors.back();
}

// A request that typing lets through: which editor's typing takes the focus, and from where.
void noteTyping (Display* display, ::Window window)
{
    const auto focus = currentFocus (display);
    auto* quiet = KXEmbeddedWindow::openQuietConnection();
    if (quiet == nullptr)
        return;
    const bool focusIsOurs = isOurWindow (focus);
    auto* holding = focusIsOurs ? editorHolding (quiet, focus) : nullptr;
    auto* typing = editorHolding (quiet, window);
    if (typing == nullptr && (typing = editorOpening (quiet, focus, holding)) != nullptr)
        typing->boxes.push_back (window);
    XCloseDisplay (quiet);
    if (typing == nullptr)
        return;
    if (! focusIsOurs)
    {
        typing->focusTaken = true;
        typing->takenFrom = focus;
    }
    else if (holding != nullptr && holding != typing && holding->focusTaken)
    {
        // From one editor's field straight into another's: the window the first took it from
        // is where it goes back to, and the first has nothing left to give back.
        typing->focusTaken = true;
        typing->takenFrom = holding->takenFrom;
        holding->focusTaken = false;
    }
}

// Called by JUCE with its X lock held, on the message thread.
void gatedSetInputFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (useCount > 0 && isOurWindow (window))
    {
        if (! KXTypingFocus::isRequestPermitted())
            return;
        noteTyping (display, window);
    }
    if (passedOn != nullptr)
        passedOn (display, window, revertTo, time);
}

void giveBackFor (Editor& editor, bool unfocusComponents);

// A box of an editor's that holds the focus and is about to go: the focus goes back now, while
// the box's window is still there. Once it has gone, X hands the focus to the root window and
// the window manager picks a window of its own choice (a GTK host's main window rather than the
// plug-in window the box was opened from), before the end of the typing is noticed.
void beforeWindowGoes (::Window window)
{
    for (auto& editor : editors)
    {
        const auto box = std::find (editor.boxes.begin(), editor.boxes.end(), window);
        if (box == editor.boxes.end())
            continue;
        // Its component goes with the window: nothing of it is to be unfocused.
        giveBackFor (editor, false);
        editor.boxes.erase (box);
    }
}

void gatedUnmapWindow (::Display* display, ::Window window)
{
    if (useCount > 0)
        beforeWindowGoes (window);
    if (passedOnUnmap != nullptr)
        passedOnUnmap (display, window);
}

void gatedDestroyWindow (::Display* display, ::Window window)
{
    if (useCount > 0)
        beforeWindowGoes (window);
    if (passedOnDestroy != nullptr)
        passedOnDestroy (display, window);
}

// X's KeyPress, which JUCE's header takes away for its own class of that name.
constexpr int keyPressEvent = 2;

::Time timeOf (const XEvent& event)
{
    switch (event.type)
    {
        case keyPressEvent:
        case KeyRelease:
            return event.xkey.time;
        case ButtonPress:
        case ButtonRelease:
            return event.xbutton.time;
        case MotionNotify:
            return event.xmotion.time;
        case EnterNotify:
        case LeaveNotify:
            return event.xcrossing.time;
        case PropertyNotify:
            return event.xproperty.time;
        default:
            return CurrentTime;
    }
}

int watchedNextEvent (::Display* display, XEvent* event)
{
    const int result = passedOnNextEvent != nullptr ? passedOnNextEvent (display, event) : 0;
    if (event != nullptr)
        if (const auto time = timeOf (*event); time != CurrentTime)
            lastEventTime = time;
    return result;
}

void installHook()
{
    auto* symbols = juce::X11Symbols::getInstance();
    if (symbols == nullptr || symbols->xSetInputFocus == &gatedSetInputFocus)
        return;
    passedOn = symbols->xSetInputFocus;
    symbols->xSetInputFocus = &gatedSetInputFocus;
    passedOnUnmap = symbols->xUnmapWindow;
    symbols->xUnmapWindow = &gatedUnmapWindow;
    passedOnDestroy = symbols->xDestroyWindow;
    symbols->xDestroyWindow = &gatedDestroyWindow;
    passedOnNextEvent = symbols->xNextEvent;
    symbols->xNextEvent = &watchedNextEvent;
}

void takeMenuKeyboard (juce::Component& owner)
{
    if (++menuDepth > 1 || useCount == 0)
        return;
    auto* display = juceDisplay();
    auto* peer = owner.getPeer();
    if (display == nullptr || peer == nullptr)
        return;
    const auto window = static_cast<::Window> (reinterpret_cast<uintptr_t> (peer->getNativeHandle()));
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // With the focus in our windows already (typing), the keys come to the menu anyway.
    if (isOurWindow (currentFocus (display)))
        return;
    // Reported to our window under the pointer (the menu's) where there is one, to the owner's
    // window otherwise; JUCE hands them to the menu, which is modal.
    keyboardGrabbed = XGrabKeyboard (display, window, True, GrabModeAsync, GrabModeAsync, CurrentTime) == GrabSuccess;
    XSync (display, False);
}

void releaseMenuKeyboard()
{
    if (menuDepth == 0 || --menuDepth > 0 || ! keyboardGrabbed)
        return;
    keyboardGrabbed = false;
    if (auto* display = juceDisplay())
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XUngrabKeyboard (display, CurrentTime);
        XSync (display, False);
    }
}

// Gives the focus back to the window the editor's typing took it from, when it is in that
// editor's windows; the user may have moved on to another window (or into another editor), or
// the host taken its own back.
void giveBackFor (Editor& editor, bool unfocusComponents)
{
    if (! editor.focusTaken)
        return;
    editor.focusTaken = false;
    auto* display = juceDisplay();
    if (display == nullptr)
        return;
    {
        // What JUCE asked of the server so far is there before the focus is read elsewhere.
        juce::XWindowSystemUtilities::ScopedXLock lock;
        XFlush (display);
    }
    // The window it came from is the host's and may be gone or hidden by now: asked and set
    // over a connection of our own, whose errors go nowhere.
    auto* quiet = KXEmbeddedWindow::openQuietConnection();
    if (quiet == nullptr)
        return;
    if (isInEditor (quiet, editor, currentFocus (quiet)))
    {
        // JUCE's peer remembers the component focused when it loses the focus and gives it the
        // focus again when the window gets it back, whatever asked for it then: that is to be
        // the field of the next typing, not what the focus passed to after this one.
        if (unfocusComponents)
            juce::Component::unfocusAllComponents();
        XWindowAttributes attributes {};
        const auto from = editor.takenFrom;
        const bool settable = from == None || from == PointerRoot
                              || (XGetWindowAttributes (quiet, from, &attributes) != 0 && attributes.map_state == IsViewable);
        if (settable)
        {
            // With the time of the last input seen (ICCCM), the server ignores the request when
            // anyone moved the focus after it: a window the user picked meanwhile keeps it.
            XSetInputFocus (quiet, from, RevertToParent, lastEventTime);
            XSync (quiet, False);
            // It also ignores it when the request that brought the focus here came later than
            // any input seen since (JUCE asks with the server's current time, and a box may open
            // or a host hide the editor without a key or click after that). The focus is then
            // still ours, where nobody else has put it: it goes back at the server's time.
            if (lastEventTime != CurrentTime && isInEditor (quiet, editor, currentFocus (quiet)))
                XSetInputFocus (quiet, from, RevertToParent, CurrentTime);
        }
    }
    XSync (quiet, False);
    XCloseDisplay (quiet);
}

/** Gives the focus back once the framework's focus is no longer on a field. */
class TypingEndWatch final : public juce::FocusChangeListener
{
public:
    void globalFocusChanged (juce::Component*) override
    {
        // Asynchronous: the focus may have moved on to another field since (Tab to the next).
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (KXTypingFocus::isField (focused) || isInTypingBox (focused))
            return;
        // Only the editor whose windows hold the focus gives anything back.
        for (auto& editor : editors)
            giveBackFor (editor, true);
    }

private:
    // A box the user types in (the preset browser with its filter) keeps the keyboard while it
    // is open, whatever in it has the focus: its list takes the focus on a click, and a box
    // closes when the application loses the keyboard.
    static bool isInTypingBox (juce::Component* focused)
    {
        auto* box = focused != nullptr ? focused->findParentComponentOfClass<juce::CallOutBox>() : nullptr;
        return box != nullptr && KXTypingFocus::findField (*box) != nullptr;
    }
};

TypingEndWatch& typingEndWatch()
{
    static TypingEndWatch watch;
    return watch;
}
} // namespace

void KXKeyboardFocusGate::attach (uint64_t holderWindow)
{
    if (useCount++ == 0)
    {
        juce::Desktop::getInstance().addFocusChangeListener (&typingEndWatch());
        KXNativePopupMenu::setKeyboardWhileShowing (&takeMenuKeyboard, &releaseMenuKeyboard);
    }
    // Again for every editor: JUCE makes its symbols anew after a shutdown.
    installHook();
    if (holderWindow != 0)
        editors.push_back ({ static_cast<::Window> (holderWindow), false, 0, {} });
}

void KXKeyboardFocusGate::detach (uint64_t holderWindow)
{
    if (useCount == 0)
        return;
    giveBack (holderWindow);
    editors.erase (std::remove_if (editors.begin(), editors.end(),
                                   [holderWindow] (const Editor& e) { return e.holder == static_cast<::Window> (holderWindow); }),
                   editors.end());
    if (--useCount > 0)
        return;
    juce::Desktop::getInstance().removeFocusChangeListener (&typingEndWatch());
    // A menu that shows now still releases what it holds: it kept the release it started with.
    KXNativePopupMenu::setKeyboardWhileShowing (nullptr, nullptr);
    editors.clear();
}

void KXKeyboardFocusGate::giveBack (uint64_t holderWindow)
{
    if (auto* editor = findEditor (static_cast<::Window> (holderWindow)))
        giveBackFor (*editor, true);
}

bool KXKeyboardFocusGate::isActive() { return useCount > 0; }
