#pragma once

#include "shell/view/KXPlugInUIHolder.h"
#include "shell/view/KXPlugInUIHost.h"
#include "shell/view/KXShellParameterController.h"
#include "shell/view/KXShellPlugInViewHeader.h"
#include "widgets/base/KXCachingComponentInterface.h"
#include "widgets/theme/KXShadower.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <memory>

class KXHostWindowWatch;
class KXShell_GUI;

/**
    The editor's root component: the header bar above a holder that shows the plug-in UI the
    instance makes, a shadow over the holder's top edge, the process's look-and-feel (held for
    the view's life), a 30 Hz tick of the UI, and the total size reported to the host through
    the editor object.

    The view owns the UI it shows (the previous one is deleted when another is installed) and
    its parameter controller; it never owns the editor object or an instance. When the editor
    object's instance changes (the host swapped it), the next tick builds a UI for the new one.

    A right click that the view itself receives (no child covers the spot) opens the render
    options menu ("Use Layer", "Use Async", "Use Backing Image"), whose choices are stored in
    the plug-in preferences and otherwise unused.

    Message thread only.
*/
class KXShell_ViewComponent : public juce::Component,
                              private juce::Timer,
                              public KXCachingComponentInterface,
                              public KXPlugInUIHost
{
public:
    explicit KXShell_ViewComponent (KXShell_GUI* editor);
    ~KXShell_ViewComponent() override;

    //==============================================================================
    /** Builds a new UI for the editor object's current instance; nothing without one. */
    virtual void reloadPlugInUI();

    /** Starts or stops the 30 Hz tick, which runs from construction on. An editor object whose
        view outlives its window (VST2 keeps it from the host's first size request to the
        effect's end) stops it while the view is not shown: an effect with its editor closed
        wakes no thread. While the host's window is hidden the tick waits whatever is asked
        here, and runs again when the window is shown (see setHostWindow). */
    void setTicking (bool on);

    /** Whether the 30 Hz tick runs. */
    bool isTicking() const { return isTimerRunning(); }

    /** Hooks a format may call (the VST2 per-parameter notice, the AAX timer wake-up); they do
        nothing here. */
    virtual void parameterNotificationHook (int /*index*/) {}
    virtual bool timerWakeupHook() { return false; }

    /** The editor is closing (its window leaves the host's): everything the view opened closes
        at once, before the close returns to the host. A value being typed is dropped, never
        applied; the call-out boxes (browser, dialogs, blend pane) and whatever else is modal
        inside the editor close without applying anything; a popup menu of the view's returns
        as dismissed; the shared tooltip hides a tip of the view's. Every format's close goes
        through here. Message thread only. */
    void closeOpenedWindows();

    /** The host's window the view was embedded into (an X window id), or 0 once it left it. A
        host that hides that window without closing the editor (some do when the user closes
        their plug-in window, and show the same one again later) closes what the view opened as
        a close does (closeOpenedWindows), and the view's periodic work stops until the window
        is shown again: the tick, the UI's parameter delivery (changes are kept) and the shared
        tooltip's tick with JUCE's mouse polling. Shown again, the view catches up at once: the
        values that changed meanwhile, the meters and a new instance are there at the next
        paint. A new host window, or 0, ends a hidden state too. Message thread only. */
    void setHostWindow (uint64_t hostWindow);

    /** Whether the host's window is hidden now (see setHostWindow). */
    bool isHostWindowHidden() const { return mHostWindowHidden; }

    /** The host's control highlight for the parameter of a four-character id text. */
    virtual int setControlHighlight (const char* parameterId, bool on, int colourCode);

    //==============================================================================
    void setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex) override;
    void clearPlugInUI() override;
    bool setPlugInUIBounds (const KXRect& bounds) override;
    void setHelpEnabled (bool enabled) override;
    /** To the header; index -1 (the UI replaced the whole state) also to the editor object's
        allParametersChanged, which tells the host. */
    void parameterChanged (int index, double value) override;
    void setContentInset (int inset) override;
    int getHeaderHeight() override { return mHeader.getHeight(); }

    //==============================================================================
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component* child) override;

    //==============================================================================
    KXShell_GUI* getEditor() const { return mEditor; }
    KXShellParameterController* getParameterController() const { return mController.get(); }
    KXShellPlugInViewHeader& getHeader() { return mHeader; }
    KXPlugInUIHolder& getHolder() { return mHolder; }
    int getContentInset() const { return mContentInset; }
    const KXRect& getRequestedBounds() const { return mRequestedBounds; }
    bool isMenuGuardSet() const { return mMenuGuard; }

    /** Called with the total size whenever the UI's size changed (height + header, width +
        inset, to the editor object); set by the constructor. */
    std::function<bool()> onUISizeChanged;
    std::function<void (bool)> onHelpEnabled;
    /** Called with true once the view has stopped its work for a hidden host window, and with
        false when the window is shown again, before the view catches up: the editor takes its
        window away meanwhile (see KXEditorEmbedding). Not called for a close or a new window. */
    std::function<void (bool hidden)> onHostWindowHiddenChanged;

    /** The three render options, as stored in the plug-in preferences. */
    struct RenderOptions
    {
        bool useLayer = false;
        bool useAsync = false;
        bool useBackingImages = true;
    };
    static RenderOptions& getRenderOptions();

    /** The render-options menu's items for the current options; chosen toggles one (1 layer,
        2 async, 3 backing images; anything else changes nothing) and writes all three. */
    static void fillRenderOptionsMenu (class KXNativePopupMenu& menu);
    static void applyRenderOptionChoice (int chosen);

private:
    void timerCallback() override;
    void updateLayout();
    void installUI (IKXPlugInUI* ui);
    void hostWindowHidden();
    void hostWindowShown();
    /** Leaves the hidden state: timers and delivery run again; shown (not a close or a new
        window), the view ticks at once. */
    void endHiddenState (bool shown);
    void updateTimer();
    void setUIDeliveryPaused (bool paused);

    std::unique_ptr<KXShellParameterController> mController;
    KXShellPlugInViewHeader mHeader;
    KXShadower mShadow { 0 };
    KXRect mRequestedBounds;
    int mContentInset = 0;
    KXPlugInUIHolder mHolder;
    std::unique_ptr<IKXPlugInUI> mOwnedUI;
    KXShell_GUI* mEditor;
    bool mMenuGuard = false;
    bool mTickWanted = true;
    bool mHostWindowHidden = false;
    std::unique_ptr<KXHostWindowWatch> mHostWindowWatch;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXShell_ViewComponent)
};

/** A view for editor (VST3 and VST2 windows install it with setViewComponent or keep it). */
KXShell_ViewComponent* createShellViewComponent (KXShell_GUI* editor);

/** The process-wide command manager, made on first use (message thread). */
juce::ApplicationCommandManager& getCommandManager();
