#pragma once

#include "core/model/KXPostedWorkGuard.h"
#include "platform/vst2/AEffEditor.h"

#include <atomic>
#include <cstdint>
#include <memory>

class KXEditorEmbedding;
class KXShell_VST_GUI;
class KXVST2EditorKeys;
class KXShell_ViewComponent;
class IKXVST2EditorAdapter;

/**
    The VST2 build's editor: the host opens it in an X11 window of its own (effEditOpen), asks
    its size (effEditGetRect), idles it (effEditIdle), hands it keys (effEditKeyDown/Up) and
    closes it (effEditClose).

    While open, the host's GUI thread drives JUCE: open makes it JUCE's message thread
    (KX::KXMessageThread::beginHostDriving) and every idle dispatches what is pending there;
    close hands JUCE back to our own thread. When the content changes size the editor asks the
    host for a new window size (audioMasterSizeWindow) and, when the host refuses, resizes the
    host's window itself by the change.

    Host calls never wait for a busy message thread without a limit.

    The editor object lives as long as its effect, and the view from the host's first size
    request on; neither may cost anything while the editor is closed: the view's tick runs and
    the shared tooltip window (whose timers follow the mouse) is held only from open to close.
*/
class KXShellVSTEffectEditor : public AEffEditor
{
public:
    /** Longest a host call waits for the message thread. */
    static constexpr int kHostCallWaitMs = 2000;

    /** How long open waits for our thread to stand aside. */
    static constexpr int kTakeOverWaitMs = 1000;

    explicit KXShellVSTEffectEditor (IKXVST2EditorAdapter* effect);
    ~KXShellVSTEffectEditor() override;

    bool getRect (ERect** rect) override;
    bool open (void* parentWindow) override;
    void close() override;
    void idle() override;

    /** Keys the host hands over (effEditKeyDown/Up, on whatever thread the host calls them; Ardour
        calls from its GTK thread, not the one that idles the editor): delivered to the view on
        the message thread, the host waiting for the answer no longer than a host call does. */
    bool onKeyDown (const KXVST2::VstKeyCode& key) override;
    bool onKeyUp (const KXVST2::VstKeyCode& key) override;

    /** The effect replaced its instance: the view builds a UI for the new one. */
    void reloadPlugInUI();

    /** A parameter was restored from a chunk (the view's notice hook, which does nothing). */
    void notifyParameterChanged (int index);

    /** Asks the host for a window of the content's new size; resizes the host's window by the
        change when the host refuses. */
    void resizeHostWindow (int width, int height);

    KXShell_ViewComponent* getViewComponent() const { return mView.get(); }
    KXShell_VST_GUI* getGUI() const { return mGUI.get(); }
    const ERect& getLastRect() const { return mRect; }
    bool isBoundsPending() const { return mBoundsPending; }

private:
    void ensureView();
    void embed (void* parent);
    bool takeOffDesktop();
    /** The view leaves the host's window and its holder goes (message thread). */
    void takeViewOut();
    void stopDriving();
    bool handOverKey (const KXVST2::VstKeyCode& key, bool down);

    IKXVST2EditorAdapter* mEffect;
    std::unique_ptr<KXShell_VST_GUI> mGUI;
    std::unique_ptr<KXShell_ViewComponent> mView;
    std::unique_ptr<KXEditorEmbedding> mEmbedding; // the view in the host's window; goes first
    std::unique_ptr<KXVST2EditorKeys> mKeys; // message thread
    ERect mRect {};
    bool mBoundsPending = false;
    bool mDriving = false;
    std::atomic<bool> mHoldsTooltipUse { false };
    int mLastWidth = 0;
    int mLastHeight = 0;
    std::atomic<uint64_t> mEmbeddedWindow { 0 };
    // What this editor hands to the message thread reaches it through the guard.
    KXPostedWorkGuard<KXShellVSTEffectEditor> mPostedWork { *this };
};
