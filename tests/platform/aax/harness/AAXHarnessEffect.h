#pragma once

#include "platform/aax/AAX_CEffectDescriptor.h"
#include "tests/platform/aax/harness/AAXContextRecord.h"
#include "tests/platform/aax/harness/AAXHarnessAutomation.h"
#include "tests/platform/aax/harness/AAXHarnessController.h"
#include "tests/platform/aax/harness/AAXHarnessTransport.h"

#include <memory>
#include <vector>

class AAX_IEffectDirectData;
class AAX_IEffectGUI;
class AAX_IEffectParameters;

namespace KXTest
{
/** One inserted effect, driven as a host drives it: the effect-parameters object from the
    effect's create procedure, initialised with this host's controller, automation and
    transport; algorithm instances with context records of one component; the render callback
    per block with the newest packets of the ports; direct-data and editor objects on demand.

    The stem formats are the component's properties 51 (input) and 52 (output), mono when it
    has none. Everything made is taken down in reverse order on destruction.
*/
class AAXHarnessEffect
{
public:
    AAXHarnessEffect (const AAX_CEffectDescriptor& effect, size_t componentIndex, float sampleRate = 48000.0f);

    /** Index of the first component whose input stem format (property 51) is stem, the way a
        host picks the component for a track; the component count when none has it. */
    static size_t findComponent (const AAX_CEffectDescriptor& effect, AAX_EStemFormat stem);
    ~AAXHarnessEffect();
    AAXHarnessEffect (const AAXHarnessEffect&) = delete;
    AAXHarnessEffect& operator= (const AAXHarnessEffect&) = delete;

    /** The effect's parameters object (null when the create procedure gave none). */
    AAX_IEffectParameters* parameters() const noexcept { return mParameters; }
    /** Result of the parameters object's Initialize. */
    AAX_Result initResult() const noexcept { return mInitResult; }

    AAXHarnessController& controller() noexcept { return mController; }
    AAXHarnessAutomation& automation() noexcept { return mAutomation; }
    AAXHarnessTransport& transport() noexcept { return mTransport; }
    const AAX_CComponentDescriptor& component() const noexcept { return mComponent; }

    /** A new algorithm instance: its record is allocated, every private-data field filled by
        ResetFieldData, then the instance-initialisation callback runs with "adding". Null when
        a ResetFieldData failed (the instance is not kept). */
    AAXContextRecord* addAlgorithmInstance (int32_t maxFrames = 512);
    /** ResetFieldData again for every private field, then the callback with "resetting". */
    AAX_Result resetAlgorithmInstance (AAXContextRecord& record);
    /** One block of frames through every algorithm instance (one call of the render callback):
        each port receives the newest packet posted to it, block length and clock are set. */
    void render (int32_t frames);
    int64_t clock() const noexcept { return mClock; }

    /** The effect's direct-data object, created and initialised (null without one). */
    AAX_IEffectDirectData* directData();
    /** Wakes the direct-data object with access to the first algorithm instance's private data. */
    AAX_Result directDataTimerWakeup();
    /** The effect's editor object, created and initialised (null without one). */
    AAX_IEffectGUI* gui();

private:
    AAX_Result resetAlgorithmInstanceFields (AAXContextRecord& record);

    const AAX_CEffectDescriptor& mEffect;
    AAX_CComponentDescriptor mComponent;
    AAX_NativeProcessProc mProcess = nullptr;
    AAX_NativeInstanceInitProc mInstanceInit = nullptr;
    AAXHarnessController mController;
    AAXHarnessAutomation mAutomation;
    AAXHarnessTransport mTransport;
    AAX_IEffectParameters* mParameters = nullptr;
    AAX_Result mInitResult = AAX_ERROR_NULL_OBJECT;
    std::vector<std::unique_ptr<AAXContextRecord>> mInstances;
    AAX_IEffectDirectData* mDirectData = nullptr;
    AAX_IEffectGUI* mGui = nullptr;
    int64_t mClock = 0;
};
} // namespace KXTest
