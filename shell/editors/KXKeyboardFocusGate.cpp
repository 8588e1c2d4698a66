// JUCE's X symbols and connection are reached through its window system, declared with the X
// headers (before anything else includes the module without them).
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#include "shell/editors/KXKeyboardFocusGate.h"

#include "core/menu/KXNativePopupMenu.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "widgets/base/KXTypingFocus.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <vector>

namespace
{
using SetInputFocus = void (*) (::Display*, ::Window, int, ::Time);
using WindowRequest = void (*) (::Display*, ::Window);
using NextEvent = int (*) (::Display*, XEvent*);
using CreateWindow = ::Window (*) (::Display*, ::Window, int, int, unsigned int, unsigned int, unsigned int, int, unsigned int, Visual*,
                                   unsigned long, XSetWindowAttributes*);

// X's KeyPress, which JUCE's header takes away for its own class of that name.
constexpr int keyPressEvent = 2;
constexpr long keyEvents = KeyPressMask | KeyReleaseMask;

/** What one editor's typing took. Each editor gives back only its own, so that an editor that
    is hidden or closes leaves the keyboard with another editor the user types in. */
struct Editor
{
    juce::Component::SafePointer<juce::Component> content;
    // 0 when the host's window gave none: the content's own window is then the editor's.
    ::Window holder = 0;
    bool focusTaken = false; // its typing brought the focus to one of its windows, from takenFrom
    ::Window takenFrom = 0;
    bool keysSelected = false; // its content's window selects key events, for typing in place
    // Windows of ours outside the holder that its typing went into: the boxes and dialogs it
    // opened on the desktop, each a top-level window of its own.
    std::vector<::Window> boxes;
    // Windows its typing took the keyboard into, each marked with takenFrom while it lasts.
    std::vector<::Window> marked;
};

int useCount = 0;
std::vector<Editor> editors; // in the order they were attached
// Xlib's own, which the gate calls for what it lets through.
SetInputFocus passedOn = nullptr;
WindowRequest passedOnUnmap = nullptr, passedOnDestroy = nullptr;
NextEvent passedOnNextEvent = nullptr;
CreateWindow passedOnCreate = nullptr;
// The server's time of the latest key or button JUCE read from its connection: the one that
// ends a typing (Enter, Escape, a click) or the latest before the editor is hidden or closed.
::Time lastEventTime = CurrentTime;
int menuDepth = 0;
bool keyboardGrabbed = false;

Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

Editor* findEditor (const juce::Component& content)
{
    const auto found = std::find_if (editors.begin(), editors.end(), [&content] (const Editor& e) { return e.content == &content; });
    return found != editors.end() ? &*found : nullptr;
}

bool isHolder (::Window window)
{
    return window != 0 && std::any_of (editors.begin(), editors.end(), [window] (const Editor& e) { return e.holder == window; });
}

::Window contentWindowOf (const Editor& editor)
{
    auto* peer = editor.content != nullptr ? editor.content->getPeer() : nullptr;
    return peer != nullptr ? static_cast<::Window> (reinterpret_cast<uintptr_t> (peer->getNativeHandle())) : 0;
}

// The window that holds all of an editor's own: the holder, or without one the content's.
::Window editorWindowOf (const Editor& editor)
{
    return editor.holder != 0 ? editor.holder : contentWindowOf (editor);
}

// A window of one of this library's components on the desktop, or a holder we made.
bool isOurWindow (::Window window)
{
    if (window == 0 || window == PointerRoot)
        return false;
    if (isHolder (window))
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
    if (std::find (editor.boxes.begin(), editor.boxes.end(), window) != editor.boxes.end())
        return true;
    const auto own = editorWindowOf (editor);
    return own != 0 && isInside (quiet, window, own);
}

// The host's top-level window that holds an editor's holder: the window manager's client (the
// one with WM_STATE), or without a window manager the root's child. 0 for an editor without a
// holder, whose own window is a top-level.
::Window hostTopLevelOf (Display* quiet, const Editor& editor)
{
    if (editor.holder == 0)
        return 0;
    const Atom wmState = XInternAtom (quiet, "WM_STATE", True);
    ::Window window = parentOf (quiet, editor.holder);
    for (int depth = 0; window != 0 && wmState != None && depth < 64; ++depth)
    {
        Atom type = None;
        int format = 0;
        unsigned long items = 0, left = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (quiet, window, wmState, 0, 0, False, AnyPropertyType, &type, &format, &items, &left, &data) == Success)
        {
            if (data != nullptr)
                XFree (data);
            if (type != None)
                return window;
        }
        ::Window root = 0;
        const auto parent = parentOf (quiet, window, &root);
        if (parent == 0 || parent == root)
            break;
        window = parent;
    }
    return topLevelOf (quiet, editor.holder);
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
            if (topLevelOf (quiet, editorWindowOf (editor)) == topLevel)
                return &editor;
    return editors.empty() ? nullptr : &editors.back();
}

// Adds or removes the key events a window of ours selects, on JUCE's connection (its X lock
// held by the caller).
void selectKeys (Display* display, ::Window window, bool wanted)
{
    XWindowAttributes attributes {};
    if (window == 0 || XGetWindowAttributes (display, window, &attributes) == 0)
        return;
    const long mask = wanted ? (attributes.your_event_mask | keyEvents) : (attributes.your_event_mask & ~keyEvents);
    if (mask != attributes.your_event_mask)
        XSelectInput (display, window, mask);
}

// A modifier let go before our window had the focus or read keys (the Ctrl of a Ctrl+click,
// released before the box opened) went to the host, and JUCE, which tracks modifiers from its
// own key events, would hold it down for ever: the digits typed next would be Ctrl+digits. What
// the server has now is what the typing starts with.
void takeKeyModifiersFromServer (Display* display)
{
    ::Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (XQueryPointer (display, DefaultRootWindow (display), &root, &child, &rootX, &rootY, &x, &y, &mask) == False)
        return;
    using Keys = juce::ModifierKeys;
    int flags = 0;
    if ((mask & ShiftMask) != 0)
        flags |= Keys::shiftModifier;
    if ((mask & ControlMask) != 0)
        flags |= Keys::ctrlModifier;
    if ((mask & Mod1Mask) != 0)
        flags |= Keys::altModifier;
    Keys::currentModifiers = Keys::currentModifiers.withoutFlags (Keys::shiftModifier | Keys::ctrlModifier | Keys::altModifier).withFlags (flags);
}

// The window that typing takes the keyboard into names the window it took it from, for the
// editors of our other libraries in the process (the other format's, with a framework, a
// connection and a record of their own): typing there that takes the keyboard straight from it
// took it from where this typing did, and gives it back there, not into this editor's window,
// which reads no keys once its own typing has ended.
Atom originProperty (Display* display)
{
    return XInternAtom (display, "_KX_TYPING_FROM", False);
}

// The window a marked window names; 0 for a window without the mark (or gone).
::Window markedOrigin (Display* quiet, ::Window window)
{
    if (window == 0 || window == PointerRoot)
        return 0;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    ::Window origin = 0;
    if (XGetWindowProperty (quiet, window, originProperty (quiet), 0, 1, False, XA_WINDOW, &type, &format, &items, &left, &data) == Success
        && data != nullptr)
    {
        if (type == XA_WINDOW && format == 32 && items == 1)
            origin = static_cast<::Window> (*reinterpret_cast<const unsigned long*> (data));
        XFree (data);
    }
    return origin;
}

// A request that typing lets through: which editor's typing takes the focus, and from where.
Editor* noteTyping (Display* display, ::Window window)
{
    const auto focus = currentFocus (display);
    auto* quiet = KXEmbeddedWindow::openQuietConnection();
    if (quiet == nullptr)
        return nullptr;
    const bool focusIsOurs = isOurWindow (focus);
    auto* holding = focusIsOurs ? editorHolding (quiet, focus) : nullptr;
    auto* typing = editorHolding (quiet, window);
    if (typing == nullptr && (typing = editorOpening (quiet, focus, holding)) != nullptr)
        typing->boxes.push_back (window);
    // From a window of ours that is not this editor's (another editor's box) straight into this
    // one's: the keyboard was where that editor's typing took it from, or without one the host's
    // window of this editor's, as far as this typing goes. The other editor keeps its own origin
    // for when its box ends.
    const bool fromElsewhereOfOurs = typing != nullptr && focusIsOurs && holding != typing && ! typing->focusTaken;
    ::Window origin = 0;
    if (fromElsewhereOfOurs)
        origin = holding != nullptr && holding->focusTaken ? holding->takenFrom : hostTopLevelOf (quiet, *typing);
    else if (typing != nullptr && ! focusIsOurs)
        origin = markedOrigin (quiet, focus);
    XCloseDisplay (quiet);
    if (typing == nullptr)
        return nullptr;
    if (! focusIsOurs)
    {
        typing->focusTaken = true;
        typing->takenFrom = origin != 0 ? origin : focus;
    }
    else if (origin != 0)
    {
        typing->focusTaken = true;
        typing->takenFrom = origin;
    }
    // Before the focus arrives, on the connection that asks for it.
    if (typing->focusTaken && std::find (typing->marked.begin(), typing->marked.end(), window) == typing->marked.end())
    {
        const auto from = static_cast<unsigned long> (typing->takenFrom);
        XChangeProperty (display, window, originProperty (display), XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*> (&from), 1);
        typing->marked.push_back (window);
    }
    return typing;
}

// Called by JUCE with its X lock held, on the message thread.
void gatedSetInputFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (useCount > 0 && isOurWindow (window))
    {
        if (! KXTypingFocus::isRequestPermitted())
            return;
        auto* typing = noteTyping (display, window);
        // Typing in place: the content's window reads the keys while it has the focus (asked
        // before the focus, on the same connection, so that no key typed at once is lost).
        if (typing != nullptr && typing->holder != 0 && window == contentWindowOf (*typing))
        {
            selectKeys (display, window, true);
            typing->keysSelected = true;
        }
        takeKeyModifiersFromServer (display);
    }
    if (passedOn != nullptr)
        passedOn (display, window, revertTo, time);
}

// The content's window made in a holder selects no key events. While the host has the focus in
// its own top-level window (or none at all: PointerRoot), X reports a key to the deepest window
// under the pointer that selects it inside the focus window; a content window that selected
// keys would take the host's shortcuts whenever the mouse rests over the editor. Without, they
// pass up to the host's window, wherever the pointer is.
::Window gatedCreateWindow (::Display* display, ::Window parent, int x, int y, unsigned int width, unsigned int height,
                            unsigned int border, int depth, unsigned int windowClass, Visual* visual, unsigned long valueMask,
                            XSetWindowAttributes* attributes)
{
    if (passedOnCreate == nullptr)
        return 0;
    if (useCount > 0 && attributes != nullptr && (valueMask & CWEventMask) != 0 && isHolder (parent))
    {
        auto withoutKeys = *attributes;
        withoutKeys.event_mask &= ~keyEvents;
        return passedOnCreate (display, parent, x, y, width, height, border, depth, windowClass, visual, valueMask, &withoutKeys);
    }
    return passedOnCreate (display, parent, x, y, width, height, border, depth, windowClass, visual, valueMask, attributes);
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

// Only a key or a button is the user's input: a property changed or a pointer that moves over
// the editor comes later than a window the user has picked meanwhile, and the give-back at
// that time would take the keyboard from it.
::Time inputTimeOf (const XEvent& event)
{
    switch (event.type)
    {
        case keyPressEvent:
        case KeyRelease:
            return event.xkey.time;
        case ButtonPress:
        case ButtonRelease:
            return event.xbutton.time;
        default:
            return CurrentTime;
    }
}

int watchedNextEvent (::Display* display, XEvent* event)
{
    const int result = passedOnNextEvent != nullptr ? passedOnNextEvent (display, event) : 0;
    if (event != nullptr)
        if (const auto time = inputTimeOf (*event); time != CurrentTime)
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
    passedOnCreate = symbols->xCreateWindow;
    symbols->xCreateWindow = &gatedCreateWindow;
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
// the host taken its own back. The content's window stops reading keys once the focus is
// elsewhere.
void giveBackFor (Editor& editor, bool unfocusComponents)
{
    if (! editor.focusTaken && ! editor.keysSelected)
        return;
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
    if (editor.focusTaken && isInEditor (quiet, editor, currentFocus (quiet)))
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
    editor.focusTaken = false;
    // Some of them may be gone already (a box that closed).
    for (const auto window : editor.marked)
        XDeleteProperty (quiet, window, originProperty (quiet));
    editor.marked.clear();
    XSync (quiet, False);
    const auto content = contentWindowOf (editor);
    const bool focusInContent = content != 0 && isInside (quiet, currentFocus (quiet), content);
    XCloseDisplay (quiet);
    if (editor.keysSelected && ! focusInContent)
    {
        editor.keysSelected = false;
        juce::XWindowSystemUtilities::ScopedXLock lock;
        selectKeys (display, content, false);
        XFlush (display);
    }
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

void KXKeyboardFocusGate::attach (juce::Component& content, uint64_t holderWindow)
{
    if (useCount++ == 0)
    {
        juce::Desktop::getInstance().addFocusChangeListener (&typingEndWatch());
        KXNativePopupMenu::setKeyboardWhileShowing (&takeMenuKeyboard, &releaseMenuKeyboard);
    }
    // Again for every editor: JUCE makes its symbols anew after a shutdown.
    installHook();
    // Every editor has a record, whatever its host's window gave: its typing is its own.
    if (findEditor (content) == nullptr)
    {
        Editor editor;
        editor.content = &content;
        editor.holder = static_cast<::Window> (holderWindow);
        editors.push_back (std::move (editor));
    }
}

void KXKeyboardFocusGate::detach (juce::Component& content)
{
    if (useCount == 0)
        return;
    giveBack (content);
    editors.erase (std::remove_if (editors.begin(), editors.end(), [&content] (const Editor& e) { return e.content == &content; }),
                   editors.end());
    if (--useCount > 0)
        return;
    juce::Desktop::getInstance().removeFocusChangeListener (&typingEndWatch());
    // A menu that shows now still releases what it holds: it kept the release it started with.
    KXNativePopupMenu::setKeyboardWhileShowing (nullptr, nullptr);
    editors.clear();
}

void KXKeyboardFocusGate::giveBack (juce::Component& content)
{
    if (auto* editor = findEditor (content))
        giveBackFor (*editor, true);
}

bool KXKeyboardFocusGate::isActive() { return useCount > 0; }
