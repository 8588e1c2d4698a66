#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cstdint>

/**
    An editor's content inside a host's X window, with a window of ours (the holder) between
    the two.

    JUCE keeps a repaint timer at the display's refresh rate for every window it made, for as
    long as that window exists, shown or not. A host that hides its plug-in window instead of
    closing the editor (Ardour does when the user closes it) would keep that timer waking its
    UI thread for nothing, so the content's window has to go while the host's is hidden. It
    cannot go from the host's window itself: a GTK host embeds the first window it finds in its
    own (a socket), and drops the embedding, and the socket, when that window is destroyed. So
    that first window is the holder, made before the content's and kept until the editor
    closes; the content's window lives inside it and comes and goes with setContentShown.

    The holder keeps the content's size and lies at the host window's top-left corner. Errors
    about the holder and the content's windows are filtered (KXEmbeddedWindow::noteEmbedded),
    since a host may destroy its window, and ours with it, before the editor closes.

    While the content is embedded, the host keeps the keyboard focus unless the user types in
    the editor (KXKeyboardFocusGate), and gets it back when the content is hidden or goes.

    A press in the content ends a modal component open in another editor's content (a value
    entry) as a click elsewhere ends it, before the framework hands the press on: the editors
    of one library share the framework, which would bring the other's modal component, and
    with it the other editor's window, back to the front and hand it the press.

    Message thread only, except getHolderWindow.
*/
class KXEditorEmbedding final : private juce::ComponentListener
{
public:
    /** Makes the holder in hostWindow and puts content on the desktop inside it, shown. Without
        an X display the content goes on the desktop with hostWindow as its parent, as JUCE does
        it. */
    KXEditorEmbedding (juce::Component& content, uint64_t hostWindow);

    /** Takes the content off the desktop, then destroys the holder, wherever it is (a rescue
        may have moved it to the root window). */
    ~KXEditorEmbedding() override;

    /** False takes the content off the desktop (its window and JUCE's timer for it go); true
        puts it back inside the holder, where it paints at once. The component itself, its
        children and its state stay as they are. */
    void setContentShown (bool shown);
    bool isContentShown() const;

    /** The window of ours directly inside the host's (the one a rescue takes out of it): the
        holder, or the content's window where no holder could be made. Any thread. */
    uint64_t getHolderWindow() const { return mOuterWindow.load(); }

    /** The content's own window, or 0 while it is not shown. */
    uint64_t getContentWindow() const;

private:
    void componentMovedOrResized (juce::Component&, bool wasMoved, bool wasResized) override;
    void componentBroughtToFront (juce::Component&) override;
    void putContentOnDesktop();
    void fitHolder();

    juce::Component& mContent;
    const uint64_t mHostWindow;
    uint64_t mHolder = 0; // 0 when there is no display
    std::atomic<uint64_t> mOuterWindow { 0 };

    JUCE_DECLARE_NON_COPYABLE (KXEditorEmbedding)
};
