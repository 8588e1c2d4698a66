#pragma once

#include "core/model/IKXParameterController.h"

#include <atomic>
#include <cstdint>

namespace KX
{
/**
    What the host adapters' instance parameter controllers have in common: the neutral answers
    to the operations no adapter's host has a use for, and the edit depth.

    Neutral means: widgets, mouse clicks, coefficient refreshes and latency changes are ignored
    (a click is never taken), values read back are 0.0, and the preset hooks do nothing and
    answer null or an empty comparator, so the instance keeps handling its presets itself.
    An adapter overrides what its host does take over.

    The three operations every adapter routes to its host (an edited value, the start and the
    end of a gesture) are left to the adapter.

    The edit depth counts begins minus ends. The instance adjusts it on whichever thread
    changed a value while another thread may ask isEditing, hence the atomic.
*/
class KXAdapterParameterController : public IKXParameterController
{
public:
    ~KXAdapterParameterController() override;

    void coefficientsChanged() override;
    void updateLatency (uint32_t latencySamples) override;
    void attachWidget (KXWidget* widget) override;
    void detachWidget (KXWidget* widget) override;

    void adjustEditDepth (bool begin) override;
    bool isEditing() override;

    bool handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event) override;
    double getParameterValue (uint32_t parameterId) override;

    void restorePreset (KXGenericPreset* preset) override;
    void loadPreset (KXGenericPreset* preset, bool flag) override;
    KXGenericPreset* captureCurrentPreset() override;
    KXGenericPreset* getFactoryDefaultPreset() override;
    KXGenericPreset* adoptPreset (KXGenericPreset* preset) override;
    void restoreFactoryDefault() override;
    KXGenericPresetManager::ValueTransform getPresetComparator() override;
    void reservedControllerHook() override;

    /** The current edit depth (begins minus ends). */
    int32_t getEditDepth() const noexcept { return mEditDepth.load(); }

protected:
    KXAdapterParameterController() = default;

    KXAdapterParameterController (const KXAdapterParameterController&) = delete;
    KXAdapterParameterController& operator= (const KXAdapterParameterController&) = delete;

private:
    std::atomic<int32_t> mEditDepth { 0 };
};
} // namespace KX
