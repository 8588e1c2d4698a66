/*
 * Keeps the host objects between Initialize and Uninitialize and forwards set-up and timer calls
 * to overridable hooks.
 */
#include "platform/aax/AAX_CEffectDirectData.h"

#include "platform/aax/AAX_ACF.h"

AAX_CEffectDirectData::AAX_CEffectDirectData() { AAX_ObjectCreated(); }
AAX_CEffectDirectData::~AAX_CEffectDirectData() { AAX_ObjectDestroyed(); }

AAX_Result AAX_CEffectDirectData::Initialize (AAX_IController* controller, AAX_IEffectParameters* effectParameters)
{
    if (controller == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    mController = controller;
    // May be null, unlike the controller, so a subclass has to check it before use.
    mEffectParameters = effectParameters;
    // Runs last so that the hook can already use both getters; its result becomes the result of
    // Initialize.
    return Initialize_PrivateDataAccess();
}

AAX_Result AAX_CEffectDirectData::Uninitialize()
{
    mController = nullptr;
    mEffectParameters = nullptr;
    return AAX_SUCCESS;
}

AAX_Result AAX_CEffectDirectData::TimerWakeup (AAX_IPrivateDataAccess* access)
{
    return access != nullptr ? TimerWakeup_PrivateDataAccess (access) : AAX_SUCCESS;
}

AAX_Result AAX_CEffectDirectData::NotificationReceived (AAX_CTypeID, const void*, uint32_t) { return AAX_SUCCESS; }
