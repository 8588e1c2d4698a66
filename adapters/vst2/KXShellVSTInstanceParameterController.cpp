/*
 * Forwards the instance's latency changes, parameter values and edit gestures to the owning
 * effect, and drops them when that owner is null.
 */
#include "adapters/vst2/KXShellVSTInstanceParameterController.h"

#include "adapters/vst2/KXShellVSTEffectBase.h"

KXShellVSTInstanceParameterController::KXShellVSTInstanceParameterController (KXShellVSTEffectBase* owner)
    : mOwner (owner)
{
}

KXShellVSTInstanceParameterController::~KXShellVSTInstanceParameterController() = default;

void KXShellVSTInstanceParameterController::updateLatency (uint32_t latencySamples)
{
    if (mOwner != nullptr)
        mOwner->announceLatency (latencySamples);
}

void KXShellVSTInstanceParameterController::notifyParameterChanged (uint32_t parameterId, double value, KXWidget*)
{
    if (mOwner == nullptr)
        return;

    // The id is mapped first because converting the plain value to the normalized one needs the
    // index.
    const VstInt32 index = mOwner->mapParameterIndex (parameterId);
    mOwner->setParameterAutomated (index, mOwner->parameterValueToNormalized (index, static_cast<float> (value)));
}

void KXShellVSTInstanceParameterController::touchParameter (uint32_t parameterId)
{
    if (mOwner != nullptr)
        mOwner->beginParameterEdit (parameterId);
}

// Like touchParameter, this only queues: the host hears of it when the effect drains its edits,
// and an id without a valid index queues nothing.
void KXShellVSTInstanceParameterController::releaseParameter (uint32_t parameterId)
{
    if (mOwner != nullptr)
        mOwner->endParameterEdit (parameterId);
}
