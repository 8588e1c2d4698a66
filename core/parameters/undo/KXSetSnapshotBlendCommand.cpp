/*
 * Carries the blend position across an undo: the constructor reads it from the values, so the
 * command must be created before the move, and perform passes it back through the direct object.
 */
#include "core/parameters/undo/KXSetSnapshotBlendCommand.h"

#include "core/parameters/KXParameterValues.h"

#include <cstdio>

namespace KX
{
KXSetSnapshotBlendCommand::KXSetSnapshotBlendCommand (KXParameterValues& values)
    : VNQCommand (&values), mBlend (values.getSnapshotBlend (0))
{
}

void KXSetSnapshotBlendCommand::perform (VNQUndoManager&)
{
    static_cast<KXParameterValues*> (getDirectObject())->applyUndoSnapshotBlend (mBlend);
}

void KXSetSnapshotBlendCommand::getName (std::string& name) const
{
    name = "Set Snapshot Blend Amount";
}

void KXSetSnapshotBlendCommand::dump() const
{
    std::string name;
    getName (name);
    std::fprintf (stderr, "%32s\t%8f\n", name.c_str(), static_cast<double> (mBlend));
}
} // namespace KX
