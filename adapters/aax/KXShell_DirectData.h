#pragma once

#include "platform/aax/AAX_CEffectDirectData.h"

#include <cstdint>

class KXShell_EffectParameters;

/**
    The AAX effect's direct-data object: on the host's timer thread it copies the capture
    buffers and the meter words of the instance out of the algorithm's DSP state, and writes a
    request counter back, for the instances that have those fields. The DI product has none of
    them, so for it every wake-up reads and writes nothing.
*/
class KXShell_DirectData : public AAX_CEffectDirectData
{
public:
    /** The create procedure the describe step registers; null when it cannot be allocated. */
    static AAX_CEffectDirectData* Create();

    KXShell_DirectData();
    ~KXShell_DirectData() override;

    /** The effect this object serves (null until initialised with a KXShell effect). */
    KXShell_EffectParameters* getEffect() const noexcept { return mEffect; }
    uint32_t getRequestCounter() const noexcept { return mRequestCounter; }

protected:
    AAX_Result Initialize_PrivateDataAccess() override;
    AAX_Result TimerWakeup_PrivateDataAccess (AAX_IPrivateDataAccess* access) override;

private:
    KXShell_EffectParameters* mEffect = nullptr;
    uint32_t mRequestCounter = 0;
};
