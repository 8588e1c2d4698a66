#include "core/parameters/undo/VNQUndoManager.h"

#include <cstdio>

VNQUndoManager::~VNQUndoManager()
{
    clearAll();
}

void VNQUndoManager::addCommand (std::unique_ptr<VNQCommand> command)
{
    if (command == nullptr)
        return;

    command->addedToUndoManager (*this);

    if (! mUndoing && ! mRedoing && ! mRedoStack.empty())
        clearRedoStack();

    if (mOpenGroup != nullptr)
    {
        mOpenGroup->add (std::move (command));
        return;
    }

    // A lone command is a group of its own. When the depth is below -1 (more ends than begins)
    // no group opens and the command cannot be kept anywhere.
    beginGroup();

    if (mOpenGroup != nullptr)
        mOpenGroup->add (std::move (command));
    else
    {
        std::fputs ("....Dropping command\n", stderr);
        command.reset();
    }

    endGroup();
}

void VNQUndoManager::beginGroup()
{
    if (++mDepth == 0)
        mOpenGroup = std::make_unique<VNQCommandGroup>();
}

void VNQUndoManager::endGroup()
{
    if (--mDepth == -1)
        closeOpenGroup();
}

void VNQUndoManager::closeOpenGroup()
{
    auto group = std::move (mOpenGroup);

    if (group == nullptr || group->isEmpty())
        return;

    (mUndoing ? mRedoStack : mUndoStack).push_back (std::move (group));
}

void VNQUndoManager::performGroup (VNQCommandGroup& group)
{
    struct PerformingScope
    {
        VNQUndoManager& manager;
        ~PerformingScope() { manager.mPerformingGroup = nullptr; }
    } scope { *this };

    mPerformingGroup = &group;

    while (auto command = group.removeLast())
        command->perform (*this);
}

void VNQUndoManager::undo()
{
    const bool groupOpen = mOpenGroup != nullptr;
    std::unique_ptr<VNQCommandGroup> step;

    if (groupOpen && ! mOpenGroup->isEmpty())
    {
        step = std::make_unique<VNQCommandGroup>();
        step->add (mOpenGroup->removeLast());
    }
    else if (! mUndoStack.empty())
    {
        step = std::move (mUndoStack.back());
        mUndoStack.pop_back();
    }
    else
    {
        return;
    }

    // The group in progress waits aside, so that what the commands record now becomes a redo
    // step of its own instead of mixing into it (and later landing on the undo stack).
    int32_t savedDepth = -1;

    if (groupOpen)
    {
        mSavedGroup = std::move (mOpenGroup);
        savedDepth = mDepth;
        mDepth = -1;
    }

    mUndoing = true;
    beginGroup();

    auto finish = [&]
    {
        if (groupOpen)
            mDepth = 0; // close the redo group even when the restoring code left levels open

        endGroup();
        mUndoing = false;

        if (groupOpen)
        {
            mOpenGroup = std::move (mSavedGroup);
            mDepth = savedDepth;
        }
    };

    try
    {
        performGroup (*step);
    }
    catch (...)
    {
        // A failing command must not leave the manager believing an undo is still running.
        finish();
        throw;
    }

    finish();
}

void VNQUndoManager::redo()
{
    if (mRedoStack.empty())
        return;

    auto step = std::move (mRedoStack.back());
    mRedoStack.pop_back();

    mRedoing = true;
    beginGroup();

    auto finish = [&]
    {
        endGroup();
        mRedoing = false;
    };

    try
    {
        performGroup (*step);
    }
    catch (...)
    {
        finish();
        throw;
    }

    finish();
}

bool VNQUndoManager::canUndo() const
{
    return (mOpenGroup != nullptr && ! mOpenGroup->isEmpty()) || ! mUndoStack.empty();
}

bool VNQUndoManager::canRedo() const { return ! mRedoStack.empty(); }

int32_t VNQUndoManager::getUndoCount() const
{
    const bool openHoldsCommands = mOpenGroup != nullptr && ! mOpenGroup->isEmpty();
    return static_cast<int32_t> (mUndoStack.size()) + (openHoldsCommands ? 1 : 0);
}

int32_t VNQUndoManager::getRedoCount() const { return static_cast<int32_t> (mRedoStack.size()); }

void VNQUndoManager::getUndoName (std::string& name) const
{
    const VNQCommand* command = nullptr;

    if (mOpenGroup != nullptr && ! mOpenGroup->isEmpty())
        command = mOpenGroup->getLast();
    else if (! mUndoStack.empty())
        command = mUndoStack.back()->getLast();

    if (command != nullptr)
        command->getName (name);
}

void VNQUndoManager::getRedoName (std::string& name) const
{
    if (mRedoStack.empty())
        return;

    if (const auto* command = mRedoStack.back()->getLast())
        command->getRedoName (name);
}

void VNQUndoManager::clearStack (Stack& stack)
{
    // Take the groups out first: a command's destructor must never see a half-cleared stack.
    Stack doomed;
    doomed.swap (stack);
    doomed.clear();
}

void VNQUndoManager::clearUndoStack() { clearStack (mUndoStack); }

void VNQUndoManager::clearRedoStack() { clearStack (mRedoStack); }

void VNQUndoManager::clearAll()
{
    clearUndoStack();
    clearRedoStack();
}
