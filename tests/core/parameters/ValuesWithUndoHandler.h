#pragma once

#include "tests/core/parameters/TestParameterTable.h"

#include "core/parameters/KXParameterValues.h"
#include "core/parameters/undo/IKXParameterValuesUndoHandler.h"
#include "core/presets/KXGenericPreset.h"

namespace KXTest
{
/** Parameter values wired to an undo handler that puts state back the way the plug-in
    instance does: a value as a user gesture, a preset through loadPreset, the blend through
    setSnapshotBlend. */
class ValuesWithUndoHandler : public KX::KXParameterValues, public KX::IKXParameterValuesUndoHandler
{
public:
    explicit ValuesWithUndoHandler (KX::IKXParameterSet* set) : KXParameterValues (set, 48000.0)
    {
        setUndoHandler (this);
    }

    void restoreParameterValue (int32_t index, double value) override
    {
        beginParameterGesture (index);
        setParameterValueLinked (index, value, nullptr);
        endParameterGesture (index);
    }

    void restorePreset (KXGenericPreset& preset, uint8_t flags, QRAParameterChangeList* changes) override
    {
        loadPreset (preset, flags, changes);
    }

    void restoreSnapshotBlend (float amount) override { setSnapshotBlend (amount, getSnapshotBlend (1), nullptr); }

    int32_t accumulateDepth() const { return mAccumulateDepth; }
    const std::vector<double>& snapshot (size_t index) const { return mSnapshots[index]; }
};
} // namespace KXTest
