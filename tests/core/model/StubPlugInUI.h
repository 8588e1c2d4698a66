/*
 * Provides a do-nothing body for the operations of IKXPlugInUI, so that a fake can derive from it
 * and override just the calls its test watches. Nothing is stored: a setter has no effect on the
 * matching getter, which gives false, zero, null or an empty value whatever was called before.
 * Each method is marked override, so a changed signature in the interface stops the build here and
 * does not silently leave a method that is no longer called.
 */
#pragma once

#include "core/model/IKXPlugInUI.h"

namespace KXTest
{
/** A plug-in UI that answers every operation with nothing; fakes override what they watch. */
class StubPlugInUI : public IKXPlugInUI
{
public:
    void release() override {}
    void availableSizeChanged() override {}
    void plugInInfoChanged() override {}
    void plugInListChanged (int32_t, IQRAPlugIn*) override {}
    bool isInUse() override { return {}; }
    // Null here, like the other null pointers returned by this class, means that code under test
    // which follows the result needs a fake that overrides the method.
    void* getStoredUIValues() override { return nullptr; }
    void applyStoredUIValue (const void*, bool) override {}
    void resetPreferences() override {}
    void setParameterController (IKXParameterController*) override {}
    void setOptionFlag (bool) override {}
    IQRAPlugInType* getPlugInType() override { return nullptr; }
    bool hasHelp() override { return {}; }
    bool hasDisplayModes() override { return {}; }
    KXPlugInUIExtensionRecord* getExtensionRecord() override { return nullptr; }
    bool hasMagnificationChoices() override { return {}; }
    bool hasAdvancedUI() override { return {}; }
    void showAdvancedUI() override {}
    std::string getDisplayModeTooltip() override { return {}; }
    bool isHelpEnabled() override { return {}; }
    void setHelpEnabled (bool) override {}
    int getNumDisplayModes() override { return {}; }
    int getDisplayMode() override { return {}; }
    void setDisplayMode (int) override {}
    // An empty list, in line with hasMagnificationChoices() answering false; a fake that turns one
    // on should override both.
    std::vector<int> getMagnificationChoices() override { return {}; }
    int getMagnification() override { return {}; }
    void setMagnification (int) override {}
    int getMaxOversamplingExponent() override { return {}; }
    int getOversamplingExponent() override { return {}; }
    // Reports false and keeps no pointer, so getPlugIn() still answers null after the call.
    bool setPlugIn (IQRAPlugIn*) override { return {}; }
    IQRAPlugIn* getPlugIn() override { return nullptr; }
    IQRAPlugIn* getOwnerPlugIn() override { return nullptr; }
    bool buildUI() override { return {}; }
    bool isBuilt() override { return {}; }
    void setSampleRate (const double&) override {}
    // Both bounds are value-initialised rectangles; a test that depends on layout has to supply
    // its own.
    KXRect getUIBounds() override { return {}; }
    KXRect getDesignBounds() override { return {}; }
    void idle() override {}
    void parameterChanged (int, double) override {}
    void parametersChanged (int, const int*, const double*) override {}
    void refreshAllParameters() override {}
    // No record is created, so the caller has nothing to destroy, but it must cope with null.
    QRAPlugInSnapshot* createDefaultSnapshot() override { return nullptr; }
    QRAPlugInSnapshot* createSnapshot() override { return nullptr; }
    void applySnapshot (QRAPlugInSnapshot*, bool) override {}
    void setCurrentPresetReference (uint64_t) override {}
    // False even when the same record is passed twice, so code that waits for a match will not see
    // one.
    bool snapshotsEqual (QRAPlugInSnapshot*, QRAPlugInSnapshot*) override { return {}; }
    bool matchesCurrentState (QRAPlugInSnapshot*) override { return {}; }
    bool usesGenericPresets() override { return {}; }
    void loadPreset (const KXGenericPreset&, uint8_t) override {}
    void applyPresetRecord (const KXGenericPreset&, int) override {}
    // The caller's preset is left as it was passed in, not reset.
    void getCurrentPreset (KXGenericPreset&) override {}
    void getDefaultPreset (KXGenericPreset&) override {}
    bool currentStateMatchesPreset (const KXGenericPreset&) override { return {}; }
    bool isPresetCompatible (const KXGenericPreset&) override { return {}; }
    bool requestBounds (const KXRect&) override { return {}; }
    void accumulateParameterUpdates() override {}
    void flushParameterUpdates() override {}
    std::vector<std::string> getParameterValueTexts (int) override { return {}; }
    uint32_t getParameterID (int) override { return {}; }
    // Gives index 0 for any ID, just as getParameterID() gives 0 for any index, so the two do not
    // form a usable mapping.
    int getParameterIndex (uint32_t) override { return {}; }
    void performParameterChange (int, double) override {}
    void restoreParameterValue (int32_t, double) override {}
    void setSnapshotBlend (double) override {}
    void setUIHost (IKXPlugInUIHost*) override {}
    void beginParameterGesture (int) override {}
    void endParameterGesture (int) override {}
    void setParameterFromUI (int, double) override {}
    void setParameterFromUIById (uint32_t, double) override {}
    void setParameterValues (int, const int*, const double*) override {}
    // Answers false without writing through the pointer, so the caller's value has to be
    // initialised beforehand.
    bool beginUse (uint32_t, double*) override { return {}; }
    void endUse (uint32_t, double) override {}
    void setBypassed (bool) override {}
    // Stays false after setBypassed (true), as no flag is kept.
    bool isBypassed() override { return {}; }
    void setCurrentPresetLocation (const KXPresetLocation&) override {}
    KXPresetLocation getCurrentPresetLocation() override { return {}; }
    void dumpLayout() override {}
    bool canRestoreSnapshot (QRAPlugInSnapshot*) override { return {}; }
    bool hasSideChainInput() override { return {}; }
    void willAttachToHost (IKXPlugInUIHost*) override {}
    void willDetachFromHost (IKXPlugInUIHost*) override {}
    void didAttachToHost (IKXPlugInUIHost*) override {}
    void didDetachFromHost() override {}
    int setParameterHighlight (uint32_t, bool, int) override { return {}; }
    // Zero, the same as a count or status of 0 to whoever reads it.
    int detachFromPlugIn() override { return {}; }
};
} // namespace KXTest
