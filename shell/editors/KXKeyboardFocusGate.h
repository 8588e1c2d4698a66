#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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
    in. Every editor has its own record: its windows are its holder with what lies inside it
    (the content's own window where the host's window gave no holder), and the windows of ours
    on the desktop its typing went into (a box or dialog opened from it, which the user opens
    from the host's window holding the editor). Typing that comes into an editor straight from
    a window of ours that is not its own (another editor's box) took the keyboard from the
    host's top-level window holding this editor; the other editor keeps its own origin. When
    the typing ends (the framework's focus leaves the fields: Enter, Escape, Tab out, a click
    elsewhere, the field closed; a call-out box with a field, the preset browser, keeps it until
    it closes), when the host hides the editor and when the editor closes, the focus goes back
    to that window, unless the user has moved it elsewhere by then (to another window, or into
    another editor, whose typing it then is). A box that holds the focus gives it back before
    its window goes, so that neither X nor the window manager picks another window meanwhile.
    It goes back with the time of the last key or button seen, so that the server keeps a
    window the user picked after it. A request that is held back still counts in JUCE as the
    application being active (its grab returns true), which JUCE's menus and boxes ask before
    they stay open.

    The content's window in a holder selects no key events but while the user types in it. A
    host whose focus is on its top-level window itself (a window manager's focus, or X's revert
    when a box goes) or nowhere (PointerRoot) gets its keys reported by X to the deepest window
    under the pointer that selects them: the editor's, whenever the mouse rests over it. Without
    them the keys pass up to the host's window, and its shortcuts work wherever the mouse is.

    Menus hold the keyboard (a grab, which moves no focus) while they show, so that Escape and
    the arrows still reach them.

    Message thread only. attach/detach are counted: the gate works while any editor is embedded
    and passes every request through otherwise.
*/
namespace KXKeyboardFocusGate
{
/** An editor: its content, put on the desktop inside holderWindow within the host's window
    after this call, or on the desktop of its own when holderWindow is 0. Installs the gate with
    the first. */
void attach (juce::Component& content, uint64_t holderWindow);

/** Gives the focus back as giveBack() does, then forgets the editor. The gate stops with the
    last editor. */
void detach (juce::Component& content);

/** Gives the focus back now, as the end of typing does, when the editor's typing took it and
    it is in that editor's windows (a host hiding the editor's window). */
void giveBack (juce::Component& content);

/** Whether the gate works now (for tests). */
bool isActive();
} // namespace KXKeyboardFocusGate
