#pragma once

#include "platform/vst2/KXVst2Abi.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <optional>

/**
    Keys a VST2 host hands to the editor (effEditKeyDown / effEditKeyUp).

    A GTK host keeps the keyboard in its own plug-in window; with the window's keyboard switch on,
    Ardour hands each key the user types there to the plug-in by these calls first (a character
    or a virtual key, no modifier bits: Shift, Control and Alt come as keys of their own), and
    sends an X key event to the window it gave the editor only when the editor answers that it
    did not use the key. That event never reaches our content, which lies inside that window: the
    calls are where the editor takes the keys.

    A key goes where the framework sends a key from the window system, through the view's window:
    to the focused component (the view when none is), or to the modal component that blocks it
    (a call-out box, a dialog), then up through the parents until one uses it. A key is not
    delivered while a component outside the view (another editor's) has the focus. Nothing here
    moves the keyboard focus, in the framework or in X.

    One per editor. Message thread only.
*/
class KXVST2EditorKeys
{
public:
    /** The framework's key for a host's key, with these modifiers; none for a key the editor
        has no name for (and for the modifier keys, which only change the modifiers). */
    static std::optional<juce::KeyPress> translate (const KXVST2::VstKeyCode& key, juce::ModifierKeys modifiers);

    /** A key went down: the modifiers it holds are noted, any other key is delivered to the
        view's components. True when one of them used it. */
    bool keyDown (juce::Component& view, const KXVST2::VstKeyCode& key);

    /** A key came up: the modifier it held is let go, and the view's components hear of the
        change. True when one of them used it. */
    bool keyUp (juce::Component& view, const KXVST2::VstKeyCode& key);

    /** Forgets the modifiers held (the editor closed: their releases go elsewhere). */
    void reset() { mHeld = {}; }

    /** The modifiers a key has now: those the host's key carries and those held down. */
    juce::ModifierKeys modifiersOf (const KXVST2::VstKeyCode& key) const;

private:
    juce::ModifierKeys mHeld;
};
