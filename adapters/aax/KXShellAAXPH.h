#pragma once

#include "core/model/QRAParameterHandler.h"

#include <array>
#include <atomic>
#include <cstdint>

class KXShell_EffectParameters;

/**
    The AAX effect's listener of its instance's parameter changes. Changes that originate in
    the plug-in itself (preset loads, snapshots and bypass operations, which the instance
    dispatches with the flag set, and unflagged ones such as an A/B switch, the blend, an undo
    step or a MIDI-mapped controller) are pushed to the host's automation as set requests, so
    that the host's view follows; changes the host made itself (applied inside its
    UpdateParameterNormalizedValue, with whatever the instance derived from them) are not sent
    back.

    One push per parameter at a time: a push that would start while the same parameter's push is
    in progress (the host answers a set request at once, on the same or another thread) is
    dropped. The marks are a fixed array of atomics, so threads never race on them; parameters
    beyond the array are pushed without a mark.
*/
class KXShellAAXPH : public QRAParameterHandler
{
public:
    /** Parameters that have a push mark. */
    static constexpr int32_t kMaxMarkedParameters = 256;

    KXShellAAXPH (IQRAPlugIn* plugIn, KXShell_EffectParameters* owner);
    ~KXShellAAXPH() override;

    void parameterChanged (uint32_t index, double value, bool flag) override;
    /** Each change as parameterChanged; with the flag, the coefficients are then regenerated. */
    void parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool flag) override;

    /** Whether a push of index is in progress. */
    bool isPushing (uint32_t index) const;

private:
    KXShell_EffectParameters* mOwner;
    std::array<std::atomic<bool>, kMaxMarkedParameters> mPushing {};
};
