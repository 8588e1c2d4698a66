#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    Where the user types: the fields that may take the keyboard from a host.

    An editor lives in a host's window, and the host keeps the keyboard for its own shortcuts
    (a GTK host relays them from its plug-in window to its main window). So clicks, drags and
    menus in the editor leave the keyboard where the host had it; only a field the user types
    in (an editable text editor) takes it, for as long as it has the focus. A window system layer
    that guards an embedded editor's focus (the shell's) asks isRequestPermitted() whenever the
    framework wants the keyboard for one of the editor's windows.

    Message thread only.
*/
namespace KXTypingFocus
{
/** An enabled, editable text editor. */
bool isField (const juce::Component* component);

/** component itself when it is a field, or the first field inside it (depth first, in child
    order) that is showing; null when there is none. */
juce::TextEditor* findField (juce::Component& component);

/** Gives component the keyboard focus. A field takes the keyboard from the host for typing;
    anything else gets the framework's focus only, as grabKeyboardFocus() gives it. */
void grab (juce::Component& component);

/** Whether a request for the keyboard comes from typing: grab() is giving a field the focus, or
    a mouse button is pressed on a field (the framework focuses a clicked field before it sees
    the press). */
bool isRequestPermitted();
} // namespace KXTypingFocus
