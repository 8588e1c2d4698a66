#pragma once

#include "core/model/IKXParameterController.h"

#include <atomic>
#include <cstdint>

class KXShellVST3;

/**
    The parameter controller of a VST3 adapter's instance: the instance's own changes, gestures
    and latency changes go to the VST 3 host through the adapter.

    Parameter arguments are four-character ids; the adapter maps them to host ids. The latency is
    reported (restartComponent with the latency-changed flag, on the message thread) only when it
    differs from the last value this controller reported; the adapter's endEdit keeps a memory of
    its own. Operations not listed do nothing and answer false, 0 or null.

    The adapter owns the controller and outlives it; a controller replaced by a newer instance's
    is detached from its instance before it is deleted.
*/
class KXShellVST3InstanceParameterController : public IKXParameterController
{
public:
    explicit KXShellVST3InstanceParameterController (KXShellVST3& owner);
    ~KXShellVST3InstanceParameterController() override;

    void coefficientsChanged() override;

    /** The argument is not looked at: the owner's instance is asked for its latency. */
    void updateLatency (uint32_t latencySamples) override;
    void attachWidget (KXWidget* widget) override;
    void detachWidget (KXWidget* widget) override;
    void adjustEditDepth (bool begin) override;
    bool isEditing() override;
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;

    /** The owner's performParameterEdit: applied at once, stored, sent to the host. */
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;
    double getParameterValue (uint32_t parameterId) override;

    /** Host begin-edit / the owner's endEdit (with its latency check). */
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

    int32_t getLastLatency() const { return mLastLatency.load(); }

private:
    std::atomic<int32_t> mLastLatency { 0 };
    KXShellVST3& mOwner;
    std::atomic<int32_t> mEditDepth { 0 };
};
