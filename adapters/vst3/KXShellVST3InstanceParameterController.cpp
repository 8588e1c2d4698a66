#include "adapters/vst3/KXShellVST3InstanceParameterController.h"

#include "adapters/vst3/KXShellVST3.h"
#include "core/model/IQRAPlugIn.h"

KXShellVST3InstanceParameterController::KXShellVST3InstanceParameterController (KXShellVST3& owner) : mOwner (owner) {}

KXShellVST3InstanceParameterController::~KXShellVST3InstanceParameterController() = default;

void KXShellVST3InstanceParameterController::coefficientsChanged() {}

void KXShellVST3InstanceParameterController::updateLatency (uint32_t)
{
    if (mOwner.getComponentHandler() == nullptr)
        return;

    IQRAPlugIn* plugIn = mOwner.getPlugIn();
    const auto latency = static_cast<int32_t> (plugIn != nullptr ? plugIn->getLatencySamples() : 0);
    if (mLastLatency.exchange (latency) != latency)
        mOwner.requestRestart (KXShellVST3::kLatencyChangedFlag);
}

void KXShellVST3InstanceParameterController::attachWidget (KXWidget*) {}

void KXShellVST3InstanceParameterController::detachWidget (KXWidget*) {}

void KXShellVST3InstanceParameterController::adjustEditDepth (bool begin)
{
    mEditDepth += begin ? 1 : -1;
}

bool KXShellVST3InstanceParameterController::isEditing()
{
    return mEditDepth.load() > 0;
}

bool KXShellVST3InstanceParameterController::handleParameterMouseDown (uint32_t, const juce::MouseEvent&)
{
    return false;
}

void KXShellVST3InstanceParameterController::notifyParameterChanged (uint32_t parameterId, double value, KXWidget*)
{
    mOwner.performParameterEdit (parameterId, value);
}

double KXShellVST3InstanceParameterController::getParameterValue (uint32_t)
{
    return 0.0;
}

void KXShellVST3InstanceParameterController::touchParameter (uint32_t parameterId)
{
    mOwner.beginEditMapped (mOwner.mapParameterId (parameterId));
}

void KXShellVST3InstanceParameterController::releaseParameter (uint32_t parameterId)
{
    mOwner.endEdit (parameterId);
}

void KXShellVST3InstanceParameterController::restorePreset (KXGenericPreset*) {}

void KXShellVST3InstanceParameterController::loadPreset (KXGenericPreset*, bool) {}

KXGenericPreset* KXShellVST3InstanceParameterController::captureCurrentPreset()
{
    return nullptr;
}

KXGenericPreset* KXShellVST3InstanceParameterController::getFactoryDefaultPreset()
{
    return nullptr;
}

KXGenericPreset* KXShellVST3InstanceParameterController::adoptPreset (KXGenericPreset*)
{
    return nullptr;
}

void KXShellVST3InstanceParameterController::restoreFactoryDefault() {}

KXGenericPresetManager::ValueTransform KXShellVST3InstanceParameterController::getPresetComparator()
{
    return {};
}

void KXShellVST3InstanceParameterController::reservedControllerHook() {}
