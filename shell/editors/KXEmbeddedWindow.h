#pragma once

#include <cstdint>

/**
    The X11 side of an editor embedded in a host's window.

    A host may destroy its window before or soon after it removed the editor, and the X server
    destroys our child window with it. JUCE then still talks about that window (it takes it off
    the desktop, it paints), and the server answers with errors. Xlib hands an error that nobody
    handles to its default handler, which ends the host's process; a plug-in may not install a
    process-wide handler either (that is the host's). So the errors are filtered on our own
    connections only: guardConnection() makes JUCE's connection drop BadWindow and BadDrawable
    errors about windows noted with noteEmbedded(), and log and drop any other error there.

    rescue() takes our window out of the host's window at once, from any thread, over a
    connection of its own: unmapped and parented to the root window, where JUCE deletes it
    normally later.
*/
namespace KXEmbeddedWindow
{
/** Puts the filter on JUCE's X connection, once per connection (message thread only; opens
    the connection when it is not open yet). False when there is no display. */
bool guardConnection();

/** A window we embedded into or embedded (a host's parent window, our content's window):
    errors about it no longer reach the default handler. Any thread. */
void noteEmbedded (uint64_t window);

/** Whether JUCE's X connection holds events that Xlib has already read from its descriptor
    (which then no longer shows them as readable). Message thread only; false when no
    connection is open. */
bool hasQueuedEvents();

/** Whether errors about this window are filtered (for tests). */
bool isNotedWindow (uint64_t window);

/** Unmaps window and parents it to the root window; false when no display can be opened or
    the window is 0. Any X error (a window already gone) is ignored. */
bool rescue (uint64_t window);

/** Grows (or shrinks) a host's window by (dw, dh) pixels, keeping its top-left corner in its
    parent's coordinates; for a host that refuses to resize its editor window itself. False when
    no display can be opened, the window is 0 or it does not exist. */
bool resizeBy (uint64_t window, int dw, int dh);
} // namespace KXEmbeddedWindow
