/*
 * Records parameter edits as undoable commands and passes restored values on to the undo handler.
 * A gesture opens a group, adds a command with the parameter's value at that moment, and closes
 * the group when it ends. The applyUndo methods forward a single value, a preset or a blend
 * position to the handler, if one is set. Nearly all of this runs under mParameterLock, which is
 * recursive, so a method holding it can call another that takes it again.
 */
#include "core/parameters/KXParameterValues.h"

#include "core/parameters/undo/IKXParameterValuesUndoHandler.h"
#include "core/parameters/undo/KXSetPluginParameterCommand.h"
#include "core/parameters/undo/KXSetPluginPresetCommand.h"
#include "core/parameters/undo/KXSetSnapshotBlendCommand.h"
#include "core/support/KXHeldLock.h"

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;
}

void KXParameterValues::recordPresetCommand()
{
    mUndoManager.addCommand (std::make_unique<KXSetPluginPresetCommand> (*this));
}

// Takes no lock itself; parameterGestureBegan calls it with the lock already held.
void KXParameterValues::recordBlendCommand()
{
    mUndoManager.addCommand (std::make_unique<KXSetSnapshotBlendCommand> (*this));
}

int32_t KXParameterValues::getActiveSnapshotForUndo()
{
    const Lock lock (mParameterLock);
    // An override wins for as long as it is set; storing nullopt brings mActiveSnapshot back into
    // effect.
    return mUndoActiveSnapshotOverride.value_or (mActiveSnapshot);
}

void KXParameterValues::setUndoActiveSnapshotOverride (std::optional<int32_t> index)
{
    const Lock lock (mParameterLock);
    mUndoActiveSnapshotOverride = index;
}

void KXParameterValues::parameterGestureBegan (int32_t index)
{
    const Lock lock (mParameterLock);
    beginUndoGroup();

    // Touching a parameter while the blend is active (-2) ends the blend. The blend command is
    // built first, while mActiveSnapshot is still -2, and lands in the same group ahead of the
    // parameter command.
    if (mActiveSnapshot == -2 && ! mApplyingBlend)
    {
        recordBlendCommand();
        mActiveSnapshot = -1;
    }

    // The value is read here, as the gesture begins, so the command holds what the parameter had
    // before the gesture's own edits.
    mUndoManager.addCommand (std::make_unique<KXSetPluginParameterCommand> (
        *this, static_cast<uint32_t> (index), getParameterValue (index)));
}

void KXParameterValues::parameterGestureEnded (int32_t)
{
    endUndoGroup();
}

void KXParameterValues::applyUndoParameterValue (int32_t index, double value)
{
    const Lock lock (mParameterLock);
    if (mUndoHandler != nullptr)
        mUndoHandler->restoreParameterValue (index, value);
}

void KXParameterValues::applyUndoPreset (const KXGenericPreset& preset)
{
    const Lock lock (mParameterLock);
    if (mUndoHandler == nullptr)
        return;

    // The handler receives a local copy, not the caller's const preset.
    KXGenericPreset copy (preset);
    mUndoHandler->restorePreset (copy, 0, nullptr);
}

void KXParameterValues::applyUndoSnapshotBlend (float x)
{
    const Lock lock (mParameterLock);
    // Set before the handler runs, and also when there is no handler.
    mBlendCommandPending = true;

    if (mUndoHandler != nullptr)
        mUndoHandler->restoreSnapshotBlend (x);
}

bool KXParameterValues::canUndo()
{
    const Lock lock (mParameterLock);
    return mUndoManager.canUndo();
}

bool KXParameterValues::canRedo()
{
    const Lock lock (mParameterLock);
    return mUndoManager.canRedo();
}

int32_t KXParameterValues::getUndoCount()
{
    const Lock lock (mParameterLock);
    return mUndoManager.getUndoCount();
}

int32_t KXParameterValues::getRedoCount()
{
    const Lock lock (mParameterLock);
    return mUndoManager.getRedoCount();
}

void KXParameterValues::beginUndoGroup()
{
    const Lock lock (mParameterLock);
    mUndoManager.beginGroup();
    mBlendCommandPending = true;
}

void KXParameterValues::endUndoGroup()
{
    const Lock lock (mParameterLock);
    mUndoManager.endGroup();
}

void KXParameterValues::clearUndoStack()
{
    const Lock lock (mParameterLock);
    mUndoManager.clearUndoStack();
}

void KXParameterValues::clearRedoStack()
{
    const Lock lock (mParameterLock);
    mUndoManager.clearRedoStack();
}

void KXParameterValues::clearUndoHistory()
{
    const Lock lock (mParameterLock);
    mUndoManager.clearAll();
}

// A step puts values back through the undo handler (the editor, which tells the host of them as
// edits) with the lock held: what would reach a host from inside learns of the hold and waits.
void KXParameterValues::undo()
{
    const KXHeldLock lock (mParameterLock);
    mUndoManager.undo();
}

void KXParameterValues::redo()
{
    const KXHeldLock lock (mParameterLock);
    mUndoManager.redo();
}

void KXParameterValues::getUndoName (std::string& name)
{
    const Lock lock (mParameterLock);
    // Replaces whatever the caller's string held, and remains the result if the manager writes no
    // name.
    name = "Unknown";
    mUndoManager.getUndoName (name);
}

void KXParameterValues::getRedoName (std::string& name)
{
    const Lock lock (mParameterLock);
    name = "Unknown";
    mUndoManager.getRedoName (name);
}

void KXParameterValues::setUndoHandler (IKXParameterValuesUndoHandler* handler)
{
    const Lock lock (mParameterLock);
    // Only the pointer is kept, so the handler must outlive its use here or be replaced first.
    // Null detaches it, and the applyUndo methods then restore nothing.
    mUndoHandler = handler;
}
} // namespace KX
