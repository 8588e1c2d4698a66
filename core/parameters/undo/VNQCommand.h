#pragma once

#include <string>

class VNQUndoManager;

/**
    One recorded, undoable change.

    A command remembers what it needs to put one piece of state back and acts on its direct
    object (an untyped pointer to the object it belongs to, e.g. the parameter values that
    recorded it). The undo manager owns stored commands, performs them when their step is undone
    or redone and deletes them afterwards: a command is performed at most once.

    The base class does nothing when performed and has an empty name.
*/
class VNQCommand
{
public:
    explicit VNQCommand (void* directObject = nullptr) : mDirectObject (directObject) {}

    virtual ~VNQCommand() = default;

    VNQCommand (const VNQCommand&) = delete;
    VNQCommand& operator= (const VNQCommand&) = delete;

    /** Puts the remembered state back. Whatever this records in `manager` meanwhile becomes the
        opposite step (a redo step while undoing, an undo step while redoing). */
    virtual void perform (VNQUndoManager& manager);

    /** Retargets the command: when its direct object is `oldObject` it becomes `newObject`. */
    virtual void replaceDirectObject (void* oldObject, void* newObject);

    /** Called by `manager` just before the command is stored. */
    virtual void addedToUndoManager (VNQUndoManager& manager);

    /** Assigns the name shown after "Undo " (the empty string in the base class). */
    virtual void getName (std::string& name) const;

    /** Assigns the name shown after "Redo "; the same as getName unless overridden. */
    virtual void getRedoName (std::string& name) const;

    /** Writes a one-line description to standard error, for debugging. */
    virtual void dump() const;

    void* getDirectObject() const { return mDirectObject; }

private:
    void* mDirectObject;
};
