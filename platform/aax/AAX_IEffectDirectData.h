#pragma once

#include "platform/aax/AAX_Types.h"

class AAX_IController;
class AAX_IEffectParameters;
class AAX_IPrivateDataAccess;

/** The direct-data object of one effect: the host wakes it on its timer thread with access to
    the algorithm's private data. */
class AAX_IEffectDirectData
{
public:
    virtual ~AAX_IEffectDirectData() = default;

    virtual AAX_Result Initialize (AAX_IController* controller, AAX_IEffectParameters* effectParameters) = 0;
    virtual AAX_Result Uninitialize() = 0;
    virtual AAX_Result TimerWakeup (AAX_IPrivateDataAccess* access) = 0;
    virtual AAX_Result NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size) = 0;
};
