#pragma once

#include "platform/aax/AAX_CEffectGUI.h"

#include <cstdint>
#include <functional>
#include <memory>

class IKXAAXEditorAdapter;
class IQRAPlugIn;
class KXAAXViewHost;
class KXShell_ViewComponent;

namespace juce
{
class MouseEvent;
}

/**
    The AAX build's editor object: the host drives it through AAX_IEffectGUI. Its view lives on
    the message thread with a KXAAXViewHost, which the view talks to as its KXShell_GUI and which
    reaches this object (the effect, its instance and the host's objects) through one guard.

    On Linux the container's native handle (the window-handle kind) is an X11 window, which the
    view embeds into as a child window. Host calls come on the host's UI thread; the JUCE work
    runs on the message thread, and a host call waits for it a bounded time only. What a wait
    gave up on holds the view host, never this object.

    Uninitialize and the destructor cut the view host off (waiting only for an access to the
    editor or the effect in progress, never for a call the view made into the host nor for the
    message thread to take up work) before the host's objects go, then hand the view's deletion
    to the message thread: from the cut on, the editor reads nothing of the effect, however busy
    the message thread is. While the message thread is inside a call the view made into the
    host, taking the container away does not wait for it (the host may hold that call until its
    own thread is free): our window leaves the host's at once. The effect's instance, which the
    view's UI holds, is deleted on the message thread after that deletion (see
    KXShell_EffectParameters).
*/
class KXShell_AAX_GUI : public AAX_CEffectGUI
{
public:
    /** Longest a host call waits for the message thread. */
    static constexpr int kHostCallWaitMs = 2000;

    /** The notification with the largest content size the host's window can take: two floats,
        vertical then horizontal. */
    static constexpr AAX_CTypeID kWindowSizeNotification = 0x41587773; // 'AXws'

    /** The custom data block of a parameters object that answers its plug-in instance. */
    static constexpr AAX_CTypeID kPlugInDataBlock = 0x71726150; // 'qraP'

    KXShell_AAX_GUI();
    ~KXShell_AAX_GUI() override;

    /** The GUI creation procedure of the effect description. */
    static void* Create();

    //==============================================================================
    /** The view is cut off from this object, the host's objects are let go, and the view's
        deletion goes to the message thread (not waited for). */
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result Draw() override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;
    AAX_Result SetControlHighlightInfo (AAX_CParamID id, bool highlighted, int32_t colour) override;

    //==============================================================================
    /** @name What the view asks of the editor and the effect (through its KXAAXViewHost while
        not cut off; the view host makes the calls into the host's objects itself) */
    void coefficientsChanged();
    IQRAPlugIn* getPlugIn();
    void setTooltipsEnabled (bool enabled);
    void performParameterEdit (uint32_t parameterId, double value);
    double refreshParameter (uint32_t parameterId);
    void beginEdit (uint32_t parameterId);
    void endEdit (uint32_t parameterId);

    /** The view (message thread; null before it is made and once it went). */
    KXShell_ViewComponent* getViewComponent() const;

    /** The AAX modifier bits of a JUCE event: the right button is the secondary button. */
    static uint32_t getAAXModifiers (const juce::MouseEvent& event);

    /** The parameter id text of a four-character code (its four characters). */
    struct IdText
    {
        char text[5];
    };
    static IdText toIdText (uint32_t code);

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    IKXAAXEditorAdapter* getShellParameters() const;

    /** Runs fn on the view host as the message thread: at once when this thread is it, else
        posted (fn holds the view host, never this object). */
    void runOnMessageThread (std::function<void (KXAAXViewHost&)> fn) const;

    /** Like runOnMessageThread, but waits up to kHostCallWaitMs for a posted call; false when it
        did not run in time (one not begun is dropped; one that has begun runs on). */
    bool runOnMessageThreadAndWait (std::function<void (KXAAXViewHost&)> fn) const;

    /** Cuts the view host off and hands the view's deletion to the message thread. */
    void letViewGo();

    std::shared_ptr<KXAAXViewHost> mViewHost;
};
