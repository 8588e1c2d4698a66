/*
 * Supplies the defaults a command inherits: performing and being stored do nothing, and the redo
 * name goes through the virtual getName, so overriding that alone changes both names.
 */
#include "core/parameters/undo/VNQCommand.h"

#include <cstdio>

void VNQCommand::perform (VNQUndoManager&) {}

void VNQCommand::replaceDirectObject (void* oldObject, void* newObject)
{
    if (mDirectObject == oldObject)
        mDirectObject = newObject;
}

void VNQCommand::addedToUndoManager (VNQUndoManager&) {}

void VNQCommand::getName (std::string& name) const { name.clear(); }

void VNQCommand::getRedoName (std::string& name) const { getName (name); }

void VNQCommand::dump() const
{
    std::fprintf (stderr, "Base VNQCommand with Direct Object %p\n", mDirectObject);
}
