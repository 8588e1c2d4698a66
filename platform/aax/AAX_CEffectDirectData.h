#pragma once

#include "platform/aax/AAX_IEffectDirectData.h"

/** Base of a direct-data object: keeps the host objects and calls the two hooks. */
class AAX_CEffectDirectData : public AAX_IEffectDirectData
{
public:
    AAX_CEffectDirectData();
    ~AAX_CEffectDirectData() override;

    /** Keeps the objects (the controller must exist), then Initialize_PrivateDataAccess. */
    AAX_Result Initialize (AAX_IController* controller, AAX_IEffectParameters* effectParameters) override;
    AAX_Result Uninitialize() override;
    /** TimerWakeup_PrivateDataAccess with the access (nothing without one). */
    AAX_Result TimerWakeup (AAX_IPrivateDataAccess* access) override;
    AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) override;

    AAX_IController* GetController() const noexcept { return mController; }
    AAX_IEffectParameters* GetEffectParameters() const noexcept { return mEffectParameters; }

protected:
    virtual AAX_Result Initialize_PrivateDataAccess() { return AAX_SUCCESS; }
    virtual AAX_Result TimerWakeup_PrivateDataAccess (AAX_IPrivateDataAccess*) { return AAX_SUCCESS; }

private:
    AAX_IController* mController = nullptr;
    AAX_IEffectParameters* mEffectParameters = nullptr;
};
