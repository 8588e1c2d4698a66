#include "core/parameters/undo/KXSetPluginPresetCommand.h"

#include "core/parameters/KXParameterValues.h"

#include <cstdio>

namespace KX
{
KXSetPluginPresetCommand::KXSetPluginPresetCommand (KXParameterValues& values)
    : VNQCommand (&values),
      mActiveSnapshot (values.getActiveSnapshotForUndo()),
      mUniqueId (values.getCurrentPresetUniqueId())
{
    values.getCurrentPreset (mPreset, false);
    mPreset.setUniqueId (mUniqueId);
}

void KXSetPluginPresetCommand::perform (VNQUndoManager&)
{
    auto& values = *static_cast<KXParameterValues*> (getDirectObject());
    const int32_t activeNow = values.getActiveSnapshot();

    // Restored first: the state is applied through the ordinary stores, which follow the
    // active register, so leaving the current one active would overwrite it with this state.
    values.restoreActiveSnapshot (mActiveSnapshot);

    // The opposite step recorded while the state is applied must bring back the register that
    // was active before this undo, not the one just restored.
    struct OverrideScope
    {
        KXParameterValues& values;
        ~OverrideScope() { values.setUndoActiveSnapshotOverride (std::nullopt); }
    } scope { values };

    values.setUndoActiveSnapshotOverride (activeNow);
    values.applyUndoPreset (mPreset);
    values.setUndoActiveSnapshotOverride (std::nullopt);

    values.setCurrentPresetUniqueId (mUniqueId);
    values.restoreActiveSnapshot (mActiveSnapshot);
}

void KXSetPluginPresetCommand::getName (std::string& name) const
{
    name = "Set Preset";
}

void KXSetPluginPresetCommand::dump() const
{
    std::string name;
    getName (name);
    std::fprintf (stderr, "%32s\n", name.c_str());
}
} // namespace KX
