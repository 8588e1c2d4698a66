/*
 * Answers nearly every controller call with a no-op or a fixed neutral value; the only state is
 * mEditDepth, which adjustEditDepth moves and isEditing reads.
 */
#include "adapters/common/KXAdapterParameterController.h"

namespace KX
{
KXAdapterParameterController::~KXAdapterParameterController() = default;

void KXAdapterParameterController::coefficientsChanged() {}
void KXAdapterParameterController::updateLatency (uint32_t) {}
void KXAdapterParameterController::attachWidget (KXWidget*) {}
void KXAdapterParameterController::detachWidget (KXWidget*) {}

void KXAdapterParameterController::adjustEditDepth (bool begin)
{
    // A single atomic read-modify-write, so adjustments made by two threads at once both count.
    mEditDepth += begin ? 1 : -1;
}

bool KXAdapterParameterController::isEditing()
{
    // Gestures may overlap: begin, begin, end leaves a depth of 1 and still answers true, and the
    // second end brings it to 0 and false.
    return mEditDepth.load() > 0;
}

bool KXAdapterParameterController::handleParameterMouseDown (uint32_t, const juce::MouseEvent&)
{
    return false;
}

double KXAdapterParameterController::getParameterValue (uint32_t)
{
    return 0.0;
}

void KXAdapterParameterController::restorePreset (KXGenericPreset*) {}
void KXAdapterParameterController::loadPreset (KXGenericPreset*, bool) {}
KXGenericPreset* KXAdapterParameterController::captureCurrentPreset() { return nullptr; }
KXGenericPreset* KXAdapterParameterController::getFactoryDefaultPreset() { return nullptr; }
KXGenericPreset* KXAdapterParameterController::adoptPreset (KXGenericPreset*) { return nullptr; }
void KXAdapterParameterController::restoreFactoryDefault() {}

KXGenericPresetManager::ValueTransform KXAdapterParameterController::getPresetComparator()
{
    return {};
}

void KXAdapterParameterController::reservedControllerHook() {}
} // namespace KX
