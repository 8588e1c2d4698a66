#pragma once

#include <cstdint>

/**
    The X11 side of an editor embedded in a host's window.

    A host destroys its window soon after it removed the editor, and the X server destroys our
    child window with it. When our content has already left, nothing happens; when the message
    thread could not take it off in time (busy), JUCE would later draw into a window that no
    longer exists, and an X error ends the host's process (a plug-in installs no X error
    handler of its own). rescue() takes our window out of the host's window at once, from any
    thread, over a connection of its own: unmapped and parented to the root window, where JUCE
    deletes it normally later.
*/
namespace KXEmbeddedWindow
{
/** Unmaps window and parents it to the root window; false when no display can be opened or
    the window is 0. Any X error (a window already gone) is ignored. */
bool rescue (uint64_t window);

/** Grows (or shrinks) a host's window by (dw, dh) pixels, keeping its top-left corner in its
    parent's coordinates; for a host that refuses to resize its editor window itself. False when
    no display can be opened, the window is 0 or it does not exist. */
bool resizeBy (uint64_t window, int dw, int dh);
} // namespace KXEmbeddedWindow
