#pragma once

class KXTooltipWindow;

/**
    One tooltip window per process (the editors' help behaviour, KXTooltipWindow), shared by
    the editors of every format, with a use count.

    acquireSharedTooltipWindow counts one more user and makes sure the window exists;
    releaseSharedTooltipWindow counts one user less and deletes the window when the last one
    went. Both are safe from any thread: the count changes at once, while the window itself is
    only ever made and deleted on the message thread (at once when the caller is the message
    thread, else posted), because JUCE components belong to that thread. The window has no
    parent and starts with a delay of kSharedTooltipDelayOffMs (tooltips off).
*/
void acquireSharedTooltipWindow();
void releaseSharedTooltipWindow();

/** Current number of users. */
int getSharedTooltipWindowUseCount();

/** A user's editor was hidden by its host without being closed (true), or shown again (false).
    The window's tick (which follows the mouse and the help key) runs only while some user is
    not hidden. Each true is followed by one false, at the latest before the user releases the
    window. Message thread only. */
void noteSharedTooltipUserHidden (bool hidden);

/** Current number of users whose editor is hidden. */
int getSharedTooltipHiddenUserCount();

/** The window, or null when none exists at the moment. Message thread only. */
KXTooltipWindow* getSharedTooltipWindow();

/** Help on (tips at once) or off (none, unless the help key is held); nothing while no window
    exists. Message thread only. */
void setSharedTooltipsEnabled (bool enabled);

/** Delays of the window: tooltips on (0 ms) and off (100000 ms). */
constexpr int kSharedTooltipDelayOnMs = 0;
constexpr int kSharedTooltipDelayOffMs = 100000;
