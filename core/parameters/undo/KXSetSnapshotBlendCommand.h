#pragma once

#include "core/parameters/undo/VNQCommand.h"

namespace KX
{
class KXParameterValues;

/**
    Undo step of a blend move: remembers the blend x from before the move and hands it back to
    the values' undo handler when performed. Named "Set Snapshot Blend Amount".
*/
class KXSetSnapshotBlendCommand : public VNQCommand
{
public:
    explicit KXSetSnapshotBlendCommand (KXParameterValues& values);

    void perform (VNQUndoManager& manager) override;
    void getName (std::string& name) const override;
    void dump() const override;

    float getBlend() const { return mBlend; }

private:
    float mBlend;
};
} // namespace KX
