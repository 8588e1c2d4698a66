#pragma once

#include <cstdint>
#include <functional>
#include <vector>

/**
    Notices a host hiding the window an editor lives in without closing the editor.

    Some hosts (GTK ones among them) only hide their plug-in window when the user closes it and
    show the same window again later: the editor is neither removed nor closed, so whatever it
    opened (a value entry over the panel, a menu, a call-out box, a tooltip in windows of their
    own) would stay open, on the screen or under the hidden window, and take the user's keys.

    A watch follows the host's window and every window above it up to the screen's root, on an
    X connection of our own (JUCE's drops events about windows that are not its own). When one
    of them is unmapped and the host's window is then no longer viewable, it calls onHidden. A
    window unmapped for a moment while it is moved elsewhere in the tree (an XEmbed socket
    taking the host's window in, a window manager framing a top-level) has usually been mapped
    again by then; the windows above are found again after each such move.

    Once hidden, the watch calls onShown when the host's window is viewable again: one of the
    followed windows was mapped, or the windows above were found again after a move and all of
    them are mapped. Each onHidden is followed by at most one onShown and the other way round;
    a watch starts as shown.

    Message thread only: made, destroyed and called back there. The connection is shared by
    every watch, opened with the first and kept while JUCE runs: with nothing watched it selects
    no event and costs nothing.
*/
class KXHostWindowWatch
{
public:
    /** Starts watching hostWindow (an X window id); nothing is watched when it is 0 or no
        display can be opened. onShown may be empty. */
    KXHostWindowWatch (uint64_t hostWindow, std::function<void()> onHidden, std::function<void()> onShown = {});
    ~KXHostWindowWatch();

    KXHostWindowWatch (const KXHostWindowWatch&) = delete;
    KXHostWindowWatch& operator= (const KXHostWindowWatch&) = delete;

    /** The windows followed now, the host's window first and the top-level last (empty when
        nothing is watched). */
    const std::vector<uint64_t>& getFollowedWindows() const { return mFollowed; }

    /** Whether onHidden was called last (and no onShown since). */
    bool isHidden() const { return mHidden; }

private:
    friend class KXHostWindowWatchConnection;

    const uint64_t mHostWindow;
    const std::function<void()> mOnHidden;
    const std::function<void()> mOnShown;
    std::vector<uint64_t> mFollowed;
    bool mHidden = false;
};
