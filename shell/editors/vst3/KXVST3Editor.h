#pragma once

#include "shell/editors/vst3/IKXVST3EditorAdapter.h"
#include "shell/view/KXShell_GUI.h"

#include "pluginterfaces/gui/iplugviewcontentscalesupport.h"
#include "pluginterfaces/vst/ivstplugview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <juce_gui_basics/juce_gui_basics.h>

class KXEditorEmbedding;

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>


/**
    The editor view the VST3 build hands to its host: a JUCE component embedded as a child of
    the host's X11 window ("X11EmbedWindowID"), holding the editor's view component, and the
    editor object through which that view reaches the host.

    Threads. Host calls arrive on the host's UI thread. While the view is attached to a frame
    that offers the host's Linux run loop, that thread is JUCE's message thread
    (KX::KXVST3RunLoopDriver) and everything runs in line. Otherwise (a host without a run
    loop, a call before attached or after removed, a take-over still pending because our
    thread was busy) the JUCE work is posted to the message thread; getSize waits for it a
    bounded time when the content does not exist yet. No host call waits without a limit.
    The last release deletes the editor on the message thread.
*/
class KXVST3Editor : public Steinberg::Vst::EditorView,
                     public Steinberg::IPlugViewContentScaleSupport,
                     public Steinberg::Vst::IParameterFinder,
                     public KXShell_GUI,
                     private juce::Timer,
                     private juce::AsyncUpdater
{
public:
    using tresult = Steinberg::tresult;

    /** The platform type our content embeds into. */
    static constexpr const char* kPlatformType = "X11EmbedWindowID";

    /** Longest a host call waits for the message thread to make the content. */
    static constexpr int kHostCallWaitMs = 2000;

    /** The delayed re-layout some hosts need after attaching. */
    static constexpr int kRelayoutDelayMs = 200;

    /** How often a size request waits for the host's UI thread to drive JUCE again. */
    static constexpr int kResizeRetryMs = 50;

    explicit KXVST3Editor (IKXVST3EditorAdapter* adapter);
    ~KXVST3Editor() override;

    //==============================================================================
    // IPlugView
    tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override;
    tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    tresult PLUGIN_API removed() override;
    tresult PLUGIN_API onWheel (float) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API onKeyDown (Steinberg::char16, Steinberg::int16, Steinberg::int16) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API onKeyUp (Steinberg::char16, Steinberg::int16, Steinberg::int16) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API onFocus (Steinberg::TBool) override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API getSize (Steinberg::ViewRect* size) override;
    tresult PLUGIN_API onSize (Steinberg::ViewRect* newSize) override;
    tresult PLUGIN_API canResize() override { return Steinberg::kResultFalse; }
    tresult PLUGIN_API checkSizeConstraint (Steinberg::ViewRect* rect) override;

    // IPlugViewContentScaleSupport: the editor scales itself (its magnification setting).
    tresult PLUGIN_API setContentScaleFactor (ScaleFactor) override { return Steinberg::kResultFalse; }

    // IParameterFinder
    tresult PLUGIN_API findParameter (Steinberg::int32 xPos, Steinberg::int32 yPos, Steinberg::Vst::ParamID& resultTag) override;

    //==============================================================================
    // KXShell_GUI
    void updateLatency() override;
    IQRAPlugIn* getPlugIn() override;
    bool setViewContainerSize (int height, int width) override;
    void setTooltipsEnabled (bool enabled) override;
    double getSampleRate() override;
    double getTempo() override;
    int getNumInputChannels() override;
    int getNumOutputChannels() override;
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;
    void performParameterEdit (uint32_t parameterId, double value) override;
    void parameterChangedByHost (int parameterId, double value) override;
    double refreshParameter (uint32_t parameterId) override;
    void beginEdit (uint32_t parameterId) override;
    void endEdit (uint32_t parameterId) override;

    //==============================================================================
    /** Brings the wrapper to the view component's size and asks the host for it. */
    void resizeHostWindow();

    /** The JUCE content (message thread); null before getSize or attached made it. */
    juce::Component* getContentWrapper() const;

    const Steinberg::ViewRect& getRequestedRect() const { return mRequestedRect; }

    //==============================================================================
    OBJ_METHODS (KXVST3Editor, Steinberg::Vst::EditorView)
    DEFINE_INTERFACES
        DEF_INTERFACE (Steinberg::IPlugViewContentScaleSupport)
        DEF_INTERFACE (Steinberg::Vst::IParameterFinder)
    END_DEFINE_INTERFACES (Steinberg::Vst::EditorView)

    Steinberg::uint32 PLUGIN_API addRef() override { return Steinberg::Vst::EditorView::addRef(); }

    /** The last release deletes the editor on the message thread (posted when called
        elsewhere). */
    Steinberg::uint32 PLUGIN_API release() override;

    /** The module is about to be unloaded while views are still alive (a host that releases
        them afterwards, perhaps from its static destructors at exit()). Each live view takes
        its content off the host's window and deletes it on JUCE's message thread, which still
        runs (waiting a bounded time), and ends its use of the host's run loop on the calling
        thread (the host's, in its module exit). From then on a view makes no content again,
        calls neither JUCE nor the host's run loop, and its late release only frees what is
        its own. */
    static void letGoBeforeUnload();

private:
    class ContentWrapperComponent;

    void timerCallback() override;
    void handleAsyncUpdate() override;
    void ensureContent();
    void embed (void* parent, uint64_t attachment);
    void takeOffDesktop();
    /** The content leaves the host's window and its holder goes (message thread). */
    void takeContentOut();
    void applySize (const Steinberg::ViewRect& newRect);

    /** Whether this thread is the host's UI thread driving JUCE: the only thread of ours that
        may call the host on its own initiative. */
    bool onHostThread() const;

    /** Sends the pending size request to the host, once, with the final size, from the host's
        UI thread (retried until JUCE runs there again). */
    void deliverResize();

    /** Ends this view's use of the host's run loop (once). */
    void leaveRunLoop();

    /** For letGoBeforeUnload, on the message thread: the content and every JUCE use go. */
    void dropContentForUnload();

    /** Runs fn as JUCE's message thread: at once when this thread is it, else posted (the
        editor is kept alive until it ran). */
    void runOnMessageThread (std::function<void (KXVST3Editor&)> fn);

    /** Like runOnMessageThread, but waits up to kHostCallWaitMs for a posted call; false when
        it did not run in time (it is then dropped). */
    bool runOnMessageThreadAndWait (std::function<void (KXVST3Editor&)> fn);

    Steinberg::ViewRect mRequestedRect {};
    bool mRelayoutDue = false;
    std::atomic<bool> mResizePending { false };
    bool mHostDriving = false; // this view's use of the host's run loop counts
    std::atomic<bool> mHasRunLoop { false }; // read on the message thread while the host attaches
    // Each attached and removed moves it on: an embed posted for an earlier attachment is
    // dropped.
    std::atomic<uint64_t> mAttachment { 0 };
    // The size the host agreed to (its last onSize, or the first size we answered); getSize
    // answers it.
    std::atomic<int> mAgreedWidth { 0 };
    std::atomic<int> mAgreedHeight { 0 };
    IKXVST3EditorAdapter* mAdapter;
    std::unique_ptr<ContentWrapperComponent> mContentWrapper;
    std::unique_ptr<KXEditorEmbedding> mEmbedding; // the content in the host's window; goes first
    Steinberg::IPtr<Steinberg::Linux::IRunLoop> mRunLoop;
    std::atomic<uint64_t> mEmbeddedWindow { 0 };
    // Set when the module let go of JUCE (letGoBeforeUnload): nothing of JUCE's or of the
    // host's run loop may be called any more.
    std::atomic<bool> mUnloaded { false };
    std::atomic<bool> mHoldsTooltipUse { true };
    std::atomic<int> mContentWidth { 0 };
    std::atomic<int> mContentHeight { 0 };
};

/** Number of VST3 editors alive in the process. */
int getNumLiveVST3Editors();
