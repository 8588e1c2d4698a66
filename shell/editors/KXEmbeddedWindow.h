#pragma once

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

struct _XDisplay; // Xlib's Display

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

    captureUncomposited() reads what the screen shows under a window of ours that is about to
    open, for a window that cannot be see-through because nothing composites it.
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

/** Hands JUCE the events its X connection has already read (an expose of the editor after a
    box over it went, read ahead by a sync while the box was destroyed): a host's loop or idle
    call that waits for the descriptor alone would leave them until the next input arrives.
    Message thread only, inside a pump of the host's thread; nothing when no connection is open. */
void dispatchQueuedEvents();

/** Whether errors about this window are filtered (for tests). */
bool isNotedWindow (uint64_t window);

/** Opens an X connection of our own on which every error is dropped (the windows we ask about
    are a host's, and may be gone already); the caller closes it with XCloseDisplay. Null when no
    display can be opened. Any thread. */
_XDisplay* openQuietConnection();

/** Unmaps window and parents it to the root window; false when no display can be opened or
    the window is 0. Any X error (a window already gone) is ignored. */
bool rescue (uint64_t window);

/** What the screen shows in area (physical pixels of the root window, clipped to it) while no
    compositing manager runs on the default screen (none owns its _NET_WM_CM_S<n> selection):
    then a window is not blended with what lies beneath it, and this is what the user sees
    there. An invalid image when a compositing manager runs, or when there is no display or
    nothing of area on the screen. Over a connection of its own; any thread. */
juce::Image captureUncomposited (juce::Rectangle<int> area);

/** Grows (or shrinks) a host's window by (dw, dh) pixels, keeping its top-left corner in its
    parent's coordinates; for a host that refuses to resize its editor window itself. False when
    no display can be opened, the window is 0 or it does not exist. */
bool resizeBy (uint64_t window, int dw, int dh);
} // namespace KXEmbeddedWindow
