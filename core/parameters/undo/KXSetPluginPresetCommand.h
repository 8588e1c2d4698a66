#pragma once

#include "core/parameters/undo/VNQCommand.h"
#include "core/presets/KXGenericPreset.h"

#include <cstdint>

namespace KX
{
class KXParameterValues;

/**
    Undo step of anything that replaces the whole state (a preset load, a snapshot recall or
    refill): remembers the state without registers, the active register and the preset unique
    id at creation, and puts them back when performed. Named "Set Preset".

    The active register is restored before the state is applied, so applying it never writes
    into the register that was active at undo time.
*/
class KXSetPluginPresetCommand : public VNQCommand
{
public:
    explicit KXSetPluginPresetCommand (KXParameterValues& values);

    void perform (VNQUndoManager& manager) override;
    void getName (std::string& name) const override;
    void dump() const override;

    const KXGenericPreset& getPreset() const { return mPreset; }
    int32_t getActiveSnapshot() const { return mActiveSnapshot; }
    uint64_t getUniqueId() const { return mUniqueId; }

private:
    KXGenericPreset mPreset;
    int32_t mActiveSnapshot;
    uint64_t mUniqueId;
};
} // namespace KX
