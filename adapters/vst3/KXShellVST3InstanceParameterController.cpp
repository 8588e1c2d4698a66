/*
 * Passes the instance's value changes, gestures and latency changes straight on to the owning
 * adapter, on the calling thread, and holds nothing but the reference to it.
 */
#include "adapters/vst3/KXShellVST3InstanceParameterController.h"

#include "adapters/vst3/KXShellVST3.h"
#include "core/model/IQRAPlugIn.h"

KXShellVST3InstanceParameterController::KXShellVST3InstanceParameterController (KXShellVST3& owner) : mOwner (owner) {}

KXShellVST3InstanceParameterController::~KXShellVST3InstanceParameterController() = default;

void KXShellVST3InstanceParameterController::updateLatency (uint32_t)
{
    mOwner.reportLatencyIfChanged();
}

void KXShellVST3InstanceParameterController::notifyParameterChanged (uint32_t parameterId, double value, KXWidget*)
{
    mOwner.performParameterEdit (parameterId, value);
}

void KXShellVST3InstanceParameterController::touchParameter (uint32_t parameterId)
{
    // Mapped here, since beginEditMapped takes the mapped id; performParameterEdit and endEdit are
    // given the instance's id as it came.
    mOwner.beginEditMapped (mOwner.mapParameterId (parameterId));
}

void KXShellVST3InstanceParameterController::releaseParameter (uint32_t parameterId)
{
    mOwner.endEdit (parameterId);
}
