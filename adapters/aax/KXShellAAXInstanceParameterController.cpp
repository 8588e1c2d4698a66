/*
 * Forwards calls from a plug-in instance to the effect that owns it, turning parameter codes into
 * the string ids that the effect's gesture methods take. Each forwarding method takes a pass
 * through one shared gate and goes on only if the pass is granted and the effect is non-null.
 * Otherwise a notification does nothing and a value read gives 0.0.
 */
#include "adapters/aax/KXShellAAXInstanceParameterController.h"

#include "adapters/aax/KXShell_EffectParameters.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"

KXShellAAXInstanceParameterController::KXShellAAXInstanceParameterController (KXShell_EffectParameters* owner) : mOwner (owner)
{
    mCalls.open();
}

KXShellAAXInstanceParameterController::~KXShellAAXInstanceParameterController() = default;

void KXShellAAXInstanceParameterController::detach()
{
    mCalls.close();
}

void KXShellAAXInstanceParameterController::coefficientsChanged()
{
    // The pass lives to the end of the method, so detach() on another thread waits until the
    // effect has returned.
    const KXAAXCallGate::Pass pass (mCalls);
    if (pass && mOwner != nullptr)
        mOwner->refreshCoefficients();
}

void KXShellAAXInstanceParameterController::notifyParameterChanged (uint32_t parameterId, double value, KXWidget*)
{
    const KXAAXCallGate::Pass pass (mCalls);
    if (pass && mOwner != nullptr)
        mOwner->setParameterFromGUI (parameterId, value);
}

double KXShellAAXInstanceParameterController::getParameterValue (uint32_t parameterId)
{
    // The effect builds no AAX parameter objects: the host's value is the instance's.
    const KXAAXCallGate::Pass pass (mCalls);
    auto* plugIn = pass && mOwner != nullptr ? mOwner->getPlugIn() : nullptr;
    if (plugIn == nullptr)
        return 0.0;
    const int32_t index = plugIn->findParameterIndex (parameterId);
    return index >= 0 ? plugIn->getParameterValue (index) : 0.0;
}

void KXShellAAXInstanceParameterController::touchParameter (uint32_t parameterId)
{
    const KXAAXCallGate::Pass pass (mCalls);
    // The temporary string lasts until the full expression ends, so the pointer stays valid
    // throughout the call.
    if (pass && mOwner != nullptr)
        mOwner->TouchParameter (fourCharCodeToString (parameterId).c_str());
}

void KXShellAAXInstanceParameterController::releaseParameter (uint32_t parameterId)
{
    const KXAAXCallGate::Pass pass (mCalls);
    if (pass && mOwner != nullptr)
        mOwner->ReleaseParameter (fourCharCodeToString (parameterId).c_str());
}
