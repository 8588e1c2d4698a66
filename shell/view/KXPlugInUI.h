#pragma once

#include "core/model/IKXPlugInUI.h"
#include "shell/view/KXDumpableLayout.h"
#include "shell/view/KXEditContainer.h"
#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

class IQRAPlugInEnvironment;
class KXPlugInUIParameterHandler;

/**
    The base of every plug-in editor panel: the component that shows one plug-in instance's
    parameters.

    It keeps the links to the instance, to the environment that reports the instance's
    parameter changes (through its own KXPlugInUIParameterHandler), to the host view and to
    the parameter controller. It turns the widgets' gestures and values into controller and
    instance calls, forwards preset and snapshot requests to the instance, and paints a
    scalable background image. Subclasses override the hooks (displayModeChanged and the
    others below) and the operations their Parts name.

    Message thread only.
*/
class KXPlugInUI : public KXEditContainer,
                   public IKXPlugInUI,
                   public KXDumpableLayout,
                   public KXParentColorSource
{
public:
    KXPlugInUI (IQRAPlugIn* plugIn, IQRAPlugInEnvironment* environment);

    /** Tells the owner instance, leaves the environment, and leaves the host. */
    ~KXPlugInUI() override;

    //==============================================================================
    /** @name Hooks for subclasses (empty here) */
    virtual void displayModeChanged() {}
    virtual void magnificationChanged() {}
    virtual void channelNameChanged() {}
    virtual void plugInListChangedHook (int /*kind*/, IQRAPlugIn* /*plugIn*/) {}
    virtual void parameterChangedHook (int /*index*/, double /*value*/) {}
    virtual void parameterGestureBegan (int /*index*/) {}
    virtual void parameterGestureEnded (int /*index*/) {}
    virtual void stateApplied() {}

    //==============================================================================
    /** @name IKXPlugInUI */
    void release() override;
    void availableSizeChanged() override {}
    void plugInInfoChanged() override;
    void plugInListChanged (int32_t kind, IQRAPlugIn* plugIn) override;
    bool isInUse() override { return mUseCounter > 0; }
    void* getStoredUIValues() override { return nullptr; }
    void applyStoredUIValue (const void*, bool) override {}
    void resetPreferences() override {}
    void setOptionFlag (bool flag) override { mOptionFlag = flag; }
    IQRAPlugInType* getPlugInType() override;
    bool hasHelp() override { return true; }
    bool hasDisplayModes() override { return getNumDisplayModes() != 0; }
    KXPlugInUIExtensionRecord* getExtensionRecord() override { return &mExtensionRecord; }
    bool hasMagnificationChoices() override { return ! mMagnificationChoices.empty(); }
    bool hasAdvancedUI() override { return false; }
    void showAdvancedUI() override {}
    std::string getDisplayModeTooltip() override;
    bool isHelpEnabled() override { return mHelpEnabled; }
    void setHelpEnabled (bool enabled) override;
    int getNumDisplayModes() override { return mNumDisplayModes; }
    int getDisplayMode() override { return mDisplayMode; }
    void setDisplayMode (int mode) override;
    std::vector<int> getMagnificationChoices() override { return mMagnificationChoices; }
    int getMagnification() override { return mMagnification; }
    void setMagnification (int percent) override;
    int getMaxOversamplingExponent() override;
    int getOversamplingExponent() override;
    bool setPlugIn (IQRAPlugIn* plugIn) override;
    IQRAPlugIn* getPlugIn() override { return mPlugIn; }
    IQRAPlugIn* getOwnerPlugIn() override { return mOwnerPlugIn; }
    bool buildUI() override { return true; }
    bool isBuilt() override { return mBuilt; }
    // Any thread: a state loaded by the host, the watchdog's reset on the ticker thread.
    void setSampleRate (const double& sampleRate) override { mSampleRate.store (sampleRate, std::memory_order_relaxed); }
    KXRect getUIBounds() override { return {}; }
    KXRect getDesignBounds() override { return {}; }
    void idle() override {}
    void parameterChanged (int index, double value) override;
    void parametersChanged (int count, const int* indices, const double* values) override;
    void refreshAllParameters() override;
    QRAPlugInSnapshot* createDefaultSnapshot() override;
    QRAPlugInSnapshot* createSnapshot() override;
    void applySnapshot (QRAPlugInSnapshot* snapshot, bool flag) override;
    void setCurrentPresetReference (uint64_t reference) override;
    bool snapshotsEqual (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b) override;
    bool matchesCurrentState (QRAPlugInSnapshot* snapshot) override;
    bool usesGenericPresets() override;
    void loadPreset (const KXGenericPreset& preset, uint8_t flag) override;
    void applyPresetRecord (const KXGenericPreset& preset, int flags) override;
    void getCurrentPreset (KXGenericPreset& preset) override;
    void getDefaultPreset (KXGenericPreset& preset) override;
    bool currentStateMatchesPreset (const KXGenericPreset& preset) override;
    bool isPresetCompatible (const KXGenericPreset& preset) override;
    bool requestBounds (const KXRect& bounds) override;
    void accumulateParameterUpdates() override;
    void flushParameterUpdates() override;
    std::vector<std::string> getParameterValueTexts (int index) override;
    uint32_t getParameterID (int index) override;
    int getParameterIndex (uint32_t id) override;
    void performParameterChange (int index, double value) override;
    void restoreParameterValue (int32_t index, double value) override;
    void setSnapshotBlend (double position) override;
    void setUIHost (IKXPlugInUIHost* host) override;
    void beginParameterGesture (int index) override;
    void endParameterGesture (int index) override;
    void setParameterFromUI (int index, double value) override;
    void setParameterFromUIById (uint32_t id, double value) override;
    void setParameterValues (int count, const int* indices, const double* values) override;
    bool beginUse (uint32_t id, double* value) override;
    void endUse (uint32_t id, double value) override;
    void setBypassed (bool bypassed) override;
    bool isBypassed() override;
    void setCurrentPresetLocation (const KXPresetLocation& location) override;
    KXPresetLocation getCurrentPresetLocation() override;
    void dumpLayout() override {}
    bool canRestoreSnapshot (QRAPlugInSnapshot* snapshot) override;
    bool hasSideChainInput() override;
    void willAttachToHost (IKXPlugInUIHost*) override {}
    void willDetachFromHost (IKXPlugInUIHost*) override {}
    void didAttachToHost (IKXPlugInUIHost*) override {}
    void didDetachFromHost() override {}
    int setParameterHighlight (uint32_t, bool, int) override { return 0; }
    int detachFromPlugIn() override;

    //==============================================================================
    /** @name Colour and painting */
    /** The own colour when set, else the parent's. */
    juce::Colour getColour() const override;
    void setOwnColour (juce::Colour colour);

    /** The background image (name: the prefix of its scaled copies in juce::ImageCache). */
    void setBackgroundImage (const juce::Image& image, const juce::String& name);
    void setBottomImages (std::vector<juce::Image> images, int bottomAreaHeight, bool draw);

    void paint (juce::Graphics&) override;

    //==============================================================================
    IKXParameterController* getParameterController() const { return mParameterController; }
    IKXPlugInUIHost* getUIHost() const { return mUIHost; }
    IQRAPlugInEnvironment* getEnvironment() const { return mEnvironment; }
    KXPlugInUIParameterHandler* getParameterHandler() const { return mParameterHandler.get(); }
    double getSampleRate() const { return mSampleRate.load (std::memory_order_relaxed); }
    bool isSettingFromUI() const { return mSettingFromUI; }
    bool getOptionFlag() const { return mOptionFlag; }

protected:
    /** For subclasses' setParameterController. */
    IKXParameterController* mParameterController = nullptr;
    bool mBuilt = false;
    int mNumDisplayModes = 0;
    std::vector<int> mMagnificationChoices;

private:
    void addHandlerFor (IQRAPlugIn* plugIn);
    void removeHandler();

    /** Tells the host's side that the saved state changed without a value changing. */
    void savedStateChanged();

    IQRAPlugIn* mOwnerPlugIn;
    IQRAPlugIn* mPlugIn;
    std::unique_ptr<KXPlugInUIParameterHandler> mParameterHandler;
    IQRAPlugInEnvironment* mEnvironment;
    IKXPlugInUIHost* mUIHost = nullptr;
    bool mSettingFromUI = false;
    int mUseCounter = 0;
    std::atomic<double> mSampleRate { 44100.0 };
    juce::Image mBackgroundImage;
    juce::String mBackgroundImageName;
    std::vector<juce::Image> mBottomImages;
    juce::Image mCacheSource;
    juce::Image mCachedBackground;
    std::vector<juce::Image> mCachedBottomImages;
    int mCachedWidth = 0;
    int mCachedHeight = 0;
    int mBottomAreaHeight = 0;
    bool mHasOwnColour = false;
    bool mOptionFlag = false;
    bool mDrawBottomImages = false;
    bool mHelpEnabled = false;
    int mDisplayMode = 0;
    int mMagnification = 100;
    KXPlugInUIExtensionRecord mExtensionRecord;
    juce::Colour mOwnColour;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPlugInUI)
};

/** The nearest KXPlugInUI ancestor of component, or its top-level component when none. */
juce::Component* findEnclosingPlugInUI (juce::Component* component);
