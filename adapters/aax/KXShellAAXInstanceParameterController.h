#pragma once

#include "core/model/IKXParameterController.h"

#include <atomic>
#include <cstdint>

class KXShell_EffectParameters;

/**
    The AAX effect's channel from its plug-in instance back to the host: coefficient refreshes
    regenerate the effect's packets, edits become the host's set requests (the host then
    delivers the value to the effect), and gestures become the host's touch and release.

    Values are read from the instance itself. Preset hooks, widgets and mouse clicks are not
    handled here: those operations answer null, false or nothing.

    Called on whichever thread changed a value; the edit depth is atomic for that reason.
*/
class KXShellAAXInstanceParameterController : public IKXParameterController
{
public:
    explicit KXShellAAXInstanceParameterController (KXShell_EffectParameters* owner) : mOwner (owner) {}
    ~KXShellAAXInstanceParameterController() override;

    /** Marks the owner's coefficients dirty and regenerates them. */
    void coefficientsChanged() override;
    /** Nothing: the effect reports latency itself when it generates coefficients. */
    void updateLatency (uint32_t latencySamples) override;
    void attachWidget (KXWidget* widget) override;
    void detachWidget (KXWidget* widget) override;
    void adjustEditDepth (bool begin) override;
    bool isEditing() override;
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;
    /** The owner's setParameterFromGUI: a set request to the host. */
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;
    /** The instance's current plain value (0.0 for an unknown id or without an instance). */
    double getParameterValue (uint32_t parameterId) override;
    void touchParameter (uint32_t parameterId) override;
    void releaseParameter (uint32_t parameterId) override;
    void restorePreset (KXGenericPreset* preset) override;
    void loadPreset (KXGenericPreset* preset, bool flag) override;
    KXGenericPreset* captureCurrentPreset() override;
    KXGenericPreset* getFactoryDefaultPreset() override;
    KXGenericPreset* adoptPreset (KXGenericPreset* preset) override;
    void restoreFactoryDefault() override;
    KXGenericPresetManager::ValueTransform getPresetComparator() override;
    void reservedControllerHook() override;

    int32_t getEditDepth() const noexcept { return mEditDepth.load(); }

private:
    KXShell_EffectParameters* mOwner;
    std::atomic<int32_t> mEditDepth { 0 };
};
