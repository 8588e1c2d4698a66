#pragma once

#include "core/parameters/undo/VNQCommand.h"
#include "core/parameters/undo/VNQCommandGroup.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/**
    An undo history of grouped commands.

    Every step is a group of commands. beginGroup / endGroup pairs nest; only the outermost pair
    opens and closes a group, so everything recorded between them becomes one step. A command
    added while no group is open is a step of its own. There is no limit on the number of steps
    and commands are never merged beyond this grouping.

    undo() performs the newest step's commands from last to first, redo() the newest undone
    step's. While an undo runs, whatever the commands record here is gathered into one group
    that becomes the matching redo step; while a redo runs, into one new undo step. Recording
    anything else drops the redo history.

    An undo while a group is open (for instance during a knob drag) undoes only the newest
    command of that group, or, when the group is still empty, the newest finished step; the open
    group then carries on as before.

    More endGroup calls than beginGroup calls leave the manager unbalanced: every command added
    until enough begins restore the balance is dropped, with "....Dropping command" on
    standard error.

    The manager takes no lock: its owner serialises all calls.
*/
class VNQUndoManager
{
public:
    VNQUndoManager() = default;

    /** Deletes every recorded command. */
    virtual ~VNQUndoManager();

    VNQUndoManager (const VNQUndoManager&) = delete;
    VNQUndoManager& operator= (const VNQUndoManager&) = delete;

    /** Records a command (ownership passes; null is ignored): into the open group, else as a
        step of its own. Clears the redo history unless an undo or redo is running. */
    void addCommand (std::unique_ptr<VNQCommand> command);

    /** Opens a group, or nests one more level inside the open group. */
    void beginGroup();

    /** Leaves one level; leaving the outermost closes the group: an empty group is discarded, a
        non-empty one becomes an undo step (a redo step while an undo runs). */
    void endGroup();

    /** Undoes the newest step (see the class description); nothing when there is none. */
    void undo();

    /** Redoes the newest undone step; nothing when there is none. */
    void redo();

    /** True when the open group holds commands or an undo step exists. */
    bool canUndo() const;
    bool canRedo() const;

    /** The number of undo steps, counting an open group that holds commands. */
    int32_t getUndoCount() const;

    /** The number of redo steps. */
    int32_t getRedoCount() const;

    /** Assigns the name of the command that undo() would perform first (getName); leaves `name`
        unchanged when there is nothing to undo. */
    void getUndoName (std::string& name) const;

    /** Assigns the name of the command that redo() would perform first (getRedoName); leaves
        `name` unchanged when there is nothing to redo. */
    void getRedoName (std::string& name) const;

    /** Delete the undo steps, the redo steps, or both (undo first). An open group is kept. */
    void clearUndoStack();
    void clearRedoStack();
    void clearAll();

private:
    using Stack = std::vector<std::unique_ptr<VNQCommandGroup>>;

    void performGroup (VNQCommandGroup& group);
    void closeOpenGroup();
    static void clearStack (Stack& stack);

    Stack mUndoStack;
    Stack mRedoStack;
    bool mUndoing = false;
    bool mRedoing = false;
    int32_t mDepth = -1;
    std::unique_ptr<VNQCommandGroup> mOpenGroup;
    std::unique_ptr<VNQCommandGroup> mSavedGroup;
    VNQCommandGroup* mPerformingGroup = nullptr;
};
