#include "adapters/aax/KXShellAAXPH.h"

#include "adapters/aax/KXShell_EffectParameters.h"
#include "core/model/IQRAPlugIn.h"

KXShellAAXPH::KXShellAAXPH (IQRAPlugIn* plugIn, KXShell_EffectParameters* owner)
    : QRAParameterHandler (plugIn), mOwner (owner)
{
}

KXShellAAXPH::~KXShellAAXPH() = default;

void KXShellAAXPH::parameterChanged (uint32_t index, double value, bool flag)
{
    // The instance flags what it loads as a whole (presets, snapshots); an A/B switch, the blend,
    // an undo step or a MIDI-mapped controller come unflagged, and only what the host set itself
    // (and what the instance derived from it) is the host's already.
    if (mOwner == nullptr || mPlugIn == nullptr || (! flag && mOwner->isApplyingHostUpdate()))
        return;

    const uint32_t code = mPlugIn->getParameterId (static_cast<int32_t> (index));
    if (index >= static_cast<uint32_t> (kMaxMarkedParameters))
    {
        mOwner->setParameterFromGUI (code, value);
        return;
    }

    auto& mark = mPushing[index];
    bool idle = false;
    if (! mark.compare_exchange_strong (idle, true))
        return;

    struct ClearMark
    {
        std::atomic<bool>& mark;
        ~ClearMark() { mark = false; }
    } clear { mark };
    mOwner->setParameterFromGUI (code, value);
}

void KXShellAAXPH::parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag)
{
    for (int32_t i = 0; indices != nullptr && values != nullptr && i < count; ++i)
        parameterChanged (indices[i], values[i], flag);

    if (flag && mOwner != nullptr)
        mOwner->refreshCoefficients();
}

bool KXShellAAXPH::isPushing (uint32_t index) const
{
    return index < static_cast<uint32_t> (kMaxMarkedParameters) && mPushing[index].load();
}
