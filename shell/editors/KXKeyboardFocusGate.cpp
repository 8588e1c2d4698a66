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

int useCount = 0;
std::vector<::Window> holders;
SetInputFocus passedOn = nullptr; // Xlib's own, which the gate calls for what it lets through
bool focusTaken = false; // the focus came to one of our windows for typing, from takenFrom
::Window takenFrom = 0;
int menuDepth = 0;
bool keyboardGrabbed = false;

Display* juceDisplay()
{
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
}

// A window of one of this library's components on the desktop, or a holder we made.
bool isOurWindow (::Window window)
{
    if (window == 0 || window == PointerRoot)
        return false;
    if (std::find (holders.begin(), holders.end(), window) != holders.end())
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

// Called by JUCE with its X lock held, on the message thread.
void gatedSetInputFocus (::Display* display, ::Window window, int revertTo, ::Time time)
{
    if (useCount > 0 && isOurWindow (window))
    {
        if (! KXTypingFocus::isRequestPermitted())
            return;
        if (const auto focus = currentFocus (display); ! isOurWindow (focus))
        {
            focusTaken = true;
            takenFrom = focus;
        }
    }
    if (passedOn != nullptr)
        passedOn (display, window, revertTo, time);
}

void installHook()
{
    auto* symbols = juce::X11Symbols::getInstance();
    if (symbols == nullptr || symbols->xSetInputFocus == &gatedSetInputFocus)
        return;
    passedOn = symbols->xSetInputFocus;
    symbols->xSetInputFocus = &gatedSetInputFocus;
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

/** Gives the focus back once the framework's focus is no longer on a field. */
class TypingEndWatch final : public juce::FocusChangeListener
{
public:
    void globalFocusChanged (juce::Component*) override
    {
        // Asynchronous: the focus may have moved on to another field since (Tab to the next).
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        if (! KXTypingFocus::isField (focused) && ! isInTypingBox (focused))
            KXKeyboardFocusGate::giveBack();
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
        holders.push_back (static_cast<::Window> (holderWindow));
}

void KXKeyboardFocusGate::detach (uint64_t holderWindow)
{
    if (useCount == 0)
        return;
    giveBack();
    const auto found = std::find (holders.begin(), holders.end(), static_cast<::Window> (holderWindow));
    if (found != holders.end())
        holders.erase (found);
    if (--useCount > 0)
        return;
    juce::Desktop::getInstance().removeFocusChangeListener (&typingEndWatch());
    // A menu that shows now still releases what it holds: it kept the release it started with.
    KXNativePopupMenu::setKeyboardWhileShowing (nullptr, nullptr);
    focusTaken = false;
}

void KXKeyboardFocusGate::giveBack()
{
    if (! focusTaken)
        return;
    focusTaken = false;
    auto* display = juceDisplay();
    if (display == nullptr)
        return;
    {
        juce::XWindowSystemUtilities::ScopedXLock lock;
        // The user may have moved on to another window (or the host taken its own back).
        if (! isOurWindow (currentFocus (display)))
            return;
    }
    // The window it came from is the host's and may be gone or hidden by now: asked and set
    // over a connection of our own, whose errors go nowhere.
    // JUCE's peer remembers the component focused when it loses the focus and gives it the focus
    // again when the window gets it back, whatever asked for it then: that is to be the field
    // of the next typing, not what the focus passed to after this one.
    juce::Component::unfocusAllComponents();
    auto* quiet = KXEmbeddedWindow::openQuietConnection();
    if (quiet == nullptr)
        return;
    XWindowAttributes attributes {};
    const bool settable = takenFrom == None || takenFrom == PointerRoot
                          || (XGetWindowAttributes (quiet, takenFrom, &attributes) != 0 && attributes.map_state == IsViewable);
    if (settable)
        XSetInputFocus (quiet, takenFrom, RevertToParent, CurrentTime);
    XSync (quiet, False);
    XCloseDisplay (quiet);
}

bool KXKeyboardFocusGate::isActive() { return useCount > 0; }
