#include "adapters/vst2/KXShellVSTInstanceParameterController.h"

#include "adapters/vst2/KXShellVSTEffectBase.h"

KXShellVSTInstanceParameterController::KXShellVSTInstanceParameterController (KXShellVSTEffectBase* owner)
    : mOwner (owner)
{
}

KXShellVSTInstanceParameterController::~KXShellVSTInstanceParameterController() = default;

void KXShellVSTInstanceParameterController::coefficientsChanged() {}

void KXShellVSTInstanceParameterController::updateLatency (uint32_t latencySamples)
{
    if (mOwner == nullptr)
        return;

    const auto latency = static_cast<VstInt32> (latencySamples);
    if (mOwner->getAeffect()->initialDelay != latency)
    {
        mOwner->setInitialDelay (latency);
        mOwner->ioChanged();
    }
}

void KXShellVSTInstanceParameterController::attachWidget (KXWidget*) {}
void KXShellVSTInstanceParameterController::detachWidget (KXWidget*) {}

void KXShellVSTInstanceParameterController::adjustEditDepth (bool begin)
{
    mEditDepth += begin ? 1 : -1;
}

bool KXShellVSTInstanceParameterController::isEditing()
{
    return mEditDepth > 0;
}

bool KXShellVSTInstanceParameterController::handleParameterMouseDown (uint32_t, const juce::MouseEvent&)
{
    return false;
}

void KXShellVSTInstanceParameterController::notifyParameterChanged (uint32_t parameterId, double value, KXWidget*)
{
    if (mOwner == nullptr)
        return;

    const VstInt32 index = mOwner->mapParameterIndex (parameterId);
    mOwner->setParameterAutomated (index, mOwner->parameterValueToNormalized (index, static_cast<float> (value)));
}

double KXShellVSTInstanceParameterController::getParameterValue (uint32_t)
{
    return 0.0;
}

void KXShellVSTInstanceParameterController::touchParameter (uint32_t parameterId)
{
    if (mOwner != nullptr)
        mOwner->beginParameterEdit (parameterId);
}

void KXShellVSTInstanceParameterController::releaseParameter (uint32_t parameterId)
{
    if (mOwner != nullptr)
        mOwner->endParameterEdit (parameterId);
}

void KXShellVSTInstanceParameterController::restorePreset (KXGenericPreset*) {}
void KXShellVSTInstanceParameterController::loadPreset (KXGenericPreset*, bool) {}
KXGenericPreset* KXShellVSTInstanceParameterController::captureCurrentPreset() { return nullptr; }
KXGenericPreset* KXShellVSTInstanceParameterController::getFactoryDefaultPreset() { return nullptr; }
KXGenericPreset* KXShellVSTInstanceParameterController::adoptPreset (KXGenericPreset*) { return nullptr; }
void KXShellVSTInstanceParameterController::restoreFactoryDefault() {}

KXGenericPresetManager::ValueTransform KXShellVSTInstanceParameterController::getPresetComparator()
{
    return {};
}

void KXShellVSTInstanceParameterController::reservedControllerHook() {}
