#pragma once

#include "core/model/KXPostedWorkGuard.h"
#include "platform/aax/AAX_CEffectGUI.h"
#include "shell/view/KXShell_GUI.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

class IKXAAXEditorAdapter;
class KXEditorEmbedding;

/**
    The AAX build's editor object: the host drives it through AAX_IEffectGUI, the shared editor
    code reaches the host through KXShell_GUI. It owns its view component (made when the host
    initialises it) and shows it in the host's window while a view container is set.

    On Linux the container's native handle (the window-handle kind) is an X11 window, which the
    view embeds into as a child window. Host calls come on the host's UI thread; the JUCE work
    runs on the message thread, and a host call waits for it a bounded time only. What a wait
    gave up on reaches the object through its posted-work guard: the destructor lets the one
    that runs end and drops the rest.
*/
class KXShell_AAX_GUI : public AAX_CEffectGUI, public KXShell_GUI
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
    /** The view goes (message thread, waited for) before the host's objects are let go. */
    AAX_Result Uninitialize() override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;
    AAX_Result GetViewSize (AAX_Point* size) const override;
    AAX_Result Draw() override { return AAX_SUCCESS; }
    AAX_Result TimerWakeup() override;
    AAX_Result ParameterUpdated (AAX_CParamID id) override;
    AAX_Result SetControlHighlightInfo (AAX_CParamID id, bool highlighted, int32_t colour) override;

    //==============================================================================
    void coefficientsChanged() override;
    void updateLatency() override {}
    IQRAPlugIn* getPlugIn() override;
    bool setViewContainerSize (int height, int width) override;
    void setTooltipsEnabled (bool enabled) override;
    double getSampleRate() override;
    double getTempo() override;
    int getNumInputChannels() override;
    int getNumOutputChannels() override;
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;
    void performParameterEdit (uint32_t parameterId, double value) override;
    void parameterChangedByHost (int, double) override {}
    double refreshParameter (uint32_t parameterId) override;
    void beginEdit (uint32_t parameterId) override;
    void endEdit (uint32_t parameterId) override;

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

    /** Runs fn on this object as the message thread: at once when this thread is it, else
        posted. Through the guard: once the destructor began, fn never reaches the object, and
        the destructor waits for one that is running. */
    void runOnMessageThread (std::function<void (KXShell_AAX_GUI&)> fn);

    /** Like runOnMessageThread, but waits up to kHostCallWaitMs for a posted call; false when it
        did not run in time (one not begun is dropped; one that has begun runs on). */
    bool runOnMessageThreadAndWait (std::function<void (KXShell_AAX_GUI&)> fn) const;

    /** The view leaves the host's window and its holder goes (message thread). */
    void takeViewOut();

    /** The view leaves the host's window and is deleted (message thread). */
    void deleteView();

    std::unique_ptr<KXEditorEmbedding> mEmbedding; // the view in the host's window
    std::atomic<uint64_t> mEmbeddedWindow { 0 };
    KXPostedWorkGuard<KXShell_AAX_GUI> mPostedWork { *this };
};
