/*
 * On each timer wake-up this reads a counter from the engine's private data and writes another one
 * back, addressing both by their byte offset within the engine.
 */
#include "tests/platform/aax/effect/KXTestAAXDirectData.h"

#include "platform/aax/AAX_IPrivateDataAccess.h"
#include "tests/platform/aax/effect/KXTestAAXLayout.h"

#include <cstddef>

AAX_Result KXTestAAXDirectData::TimerWakeup_PrivateDataAccess (AAX_IPrivateDataAccess* access)
{
    uint32_t blocks = 0;
    const AAX_Result read = access->ReadPortDirect (KXTestAAX::kFieldEngine, offsetof (KXTestAAX::Engine, blocks),
                                                    sizeof (blocks), &blocks);
    if (read != AAX_SUCCESS)
        return read;
    // A wake-up whose read failed has already returned and is not counted.
    ++mWakeups;
    return access->WritePortDirect (KXTestAAX::kFieldEngine, offsetof (KXTestAAX::Engine, timerWakeups),
                                    sizeof (mWakeups), &mWakeups);
}
