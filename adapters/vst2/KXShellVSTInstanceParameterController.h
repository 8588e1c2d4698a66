#pragma once

#include "core/model/IKXParameterController.h"

#include <cstdint>

class KXShellVSTEffectBase;

/**
    The channel from a plug-in instance back to its VST2 effect: a value the instance (or its
    editor) changes becomes an automated parameter change of the host, a gesture becomes the
    host's begin and end edit, a latency change becomes the record's initial delay and an I/O
    change notice.

    One controller is made for each new instance of the effect and deleted when the next
    instance replaces it or the effect dies. Parameter arguments are four-character ids; the
    effect maps them to its host indices. Operations the VST2 host has no use for do nothing
    and answer false or 0.
*/
class KXShellVSTInstanceParameterController : public IKXParameterController
{
public:
    /** A controller of owner (not owned; it outlives the controller). */
    explicit KXShellVSTInstanceParameterController (KXShellVSTEffectBase* owner);

    ~KXShellVSTInstanceParameterController() override;

    KXShellVSTInstanceParameterController (const KXShellVSTInstanceParameterController&) = delete;
    KXShellVSTInstanceParameterController& operator= (const KXShellVSTInstanceParameterController&) = delete;

    void coefficientsChanged() override;

    /** When the record's initial delay differs from latencySamples: stores it there and tells
        the host (ioChanged). */
    void updateLatency (uint32_t latencySamples) override;

    void attachWidget (KXWidget* widget) override;
    void detachWidget (KXWidget* widget) override;

    void adjustEditDepth (bool begin) override;
    bool isEditing() override;
    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;

    /** The host's automated set of the parameter's index with the normalised value; the effect
        applies it to the instance on the way. */
    void notifyParameterChanged (uint32_t parameterId, double value, KXWidget* source) override;

    double getParameterValue (uint32_t parameterId) override;

    /** The host's begin edit / end edit of the parameter's index. */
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

    /** The current edit depth (begins minus ends). */
    int32_t getEditDepth() const noexcept { return mEditDepth; }

private:
    KXShellVSTEffectBase* mOwner;
    int32_t mEditDepth = 0;
};
