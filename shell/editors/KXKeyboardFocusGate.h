#pragma once

#include <cstdint>

/**
    Keeps the X keyboard focus with the host while an embedded editor is used by the mouse.

    A host's window holds the keyboard for the host's shortcuts; GTK hosts keep it in their
    plug-in window and relay keys from there. JUCE asks X for the input focus whenever one of its
    components takes the keyboard focus: on every click that reaches a component wanting it (or
    a parent wanting it), when a component comes to the front, when a modal component is brought
    forward. In a host that moves X's focus into the plug-in's window, and the host's shortcuts
    stop until the user clicks the host again.

    While an editor is embedded, JUCE's requests for the input focus of its own windows go
    through the gate: only a request that comes from typing (KXTypingFocus::isRequestPermitted)
    reaches the server, and the window that had the focus is remembered for the editor typed
    in. An editor's windows are its holder with what lies inside it, and the windows of ours on
    the desktop its typing went into (a box or dialog opened from it, which the user opens from
    the host's window holding the editor). When the typing ends (the framework's focus leaves
    the fields: Enter, Escape, Tab out, a click elsewhere, the field closed; a call-out box with
    a field, the preset browser, keeps it until it closes), when the host hides the editor and
    when the editor closes, the focus goes back to that window, unless the user has moved it
    elsewhere by then (to another window, or into another editor, whose typing it then is). A
    box that holds the focus gives it back before its window goes, so that neither X nor the
    window manager picks another window meanwhile. It goes back with the time of the last input
    seen, so that the server keeps a window the user picked after it. A request that is held
    back still counts in JUCE as the application being active (its grab returns true), which
    JUCE's menus and boxes ask before they stay open.

    Menus hold the keyboard (a grab, which moves no focus) while they show, so that Escape and
    the arrows still reach them.

    Message thread only. attach/detach are counted: the gate works while any editor is embedded
    and passes every request through otherwise.
*/
namespace KXKeyboardFocusGate
{
/** An editor's windows: the holder inside the host's window. Installs the gate with the first. */
void attach (uint64_t holderWindow);

/** Gives the focus back as giveBack() does, then forgets the editor. The gate stops with the
    last editor. */
void detach (uint64_t holderWindow);

/** Gives the focus back now, as the end of typing does, when the editor's typing took it and
    it is in that editor's windows (a host hiding the editor's window). */
void giveBack (uint64_t holderWindow);

/** Whether the gate works now (for tests). */
bool isActive();
} // namespace KXKeyboardFocusGate
