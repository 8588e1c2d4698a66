#pragma once

#include "core/parameters/undo/VNQCommand.h"

#include <cstddef>
#include <memory>
#include <vector>

/**
    The commands of one undo step, in the order they were recorded.

    The group owns its commands. They are undone from last to first, and a group that is
    cleared or destroyed deletes them in that order too.
*/
class VNQCommandGroup
{
public:
    VNQCommandGroup() = default;

    /** Deletes the commands, last first. */
    ~VNQCommandGroup();

    VNQCommandGroup (const VNQCommandGroup&) = delete;
    VNQCommandGroup& operator= (const VNQCommandGroup&) = delete;

    /** Appends a command (ownership passes to the group). */
    void add (std::unique_ptr<VNQCommand> command);

    /** Takes the last command out of the group; null when the group is empty. */
    std::unique_ptr<VNQCommand> removeLast();

    /** The last command, still owned by the group; null when the group is empty. */
    VNQCommand* getLast() const;

    /** Deletes every command, last first. */
    void clear();

    bool isEmpty() const { return mCommands.empty(); }
    size_t size() const { return mCommands.size(); }

private:
    std::vector<std::unique_ptr<VNQCommand>> mCommands;
};
