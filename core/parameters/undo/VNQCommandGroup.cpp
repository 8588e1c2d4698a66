#include "core/parameters/undo/VNQCommandGroup.h"

VNQCommandGroup::~VNQCommandGroup() { clear(); }

void VNQCommandGroup::add (std::unique_ptr<VNQCommand> command) { mCommands.push_back (std::move (command)); }

std::unique_ptr<VNQCommand> VNQCommandGroup::removeLast()
{
    if (mCommands.empty())
        return nullptr;

    auto command = std::move (mCommands.back());
    mCommands.pop_back();
    return command;
}

VNQCommand* VNQCommandGroup::getLast() const { return mCommands.empty() ? nullptr : mCommands.back().get(); }

void VNQCommandGroup::clear()
{
    // A vector destroys its elements first to last; the history is torn down newest first.
    while (! mCommands.empty())
        mCommands.pop_back();
}
