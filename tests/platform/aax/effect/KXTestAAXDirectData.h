#pragma once

#include "platform/aax/AAX_CEffectDirectData.h"

/** The test effect's direct data: each wake-up reads the engine's block count and writes the
    wake-up count back into the engine. */
class KXTestAAXDirectData : public AAX_CEffectDirectData
{
protected:
    AAX_Result TimerWakeup_PrivateDataAccess (AAX_IPrivateDataAccess* access) override;

private:
    uint32_t mWakeups = 0;
};
