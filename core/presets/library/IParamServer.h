#pragma once

#include "core/presets/library/KXPresetLocation.h"

#include <cstdint>
#include <memory>
#include <string>

class KXGenericPreset;

/**
    The preset library as the editor's preset widgets see it: folders grouped in categories,
    presets addressed by folder or by unique id, and the commands that change the preset
    folders. KXGenericPresetManager implements it. Used on the message thread only.

    Addresses:
    - folder index: category << 16 | position. Category 0 ("All") spans the factory and the
      user root, 1 ("Factory") the factory root, 2 ("User") the user root. Positions count,
      root by root, the root itself and then each of its sub-folders in their sorted order.
      Deeper folders have no folder index.
    - preset address (a, b): when a is negative as a signed value, the unique id a << 32 | b;
      otherwise the folder index a and the index b among that folder's presets.

    A query whose address finds nothing answers its empty value (the empty string, 0 or null);
    a command whose address finds nothing does nothing. Every command that changes the disk
    rescans the library when it succeeded (all item pointers become invalid then) and leaves
    the library as it was when it failed.
*/
class IParamServer
{
public:
    /** Deletes the library's trees with their cached presets. */
    virtual ~IParamServer() = default;

    /** Category 0: the sum over both roots of 1 + the root's sub-folders; category 1 or 2:
        1 + the sub-folders of the factory or user root. 0 for any other category. */
    virtual uint32_t getNumFolders (uint32_t category) = 0;

    /** "\t" + a root's name or "\t\t" + a sub-folder's name; "Factory" or "User" (by its root)
        when the folder's name is empty; the empty string when there is no such folder. */
    virtual std::string getFolderName (uint32_t folderIndex) = 0;

    /** The folder's number of children (presets and folders). */
    virtual uint32_t getFolderSize (uint32_t folderIndex) = 0;

    /** The preset's name. */
    virtual std::string getPresetName (int32_t a, uint32_t b) = 0;

    /** The preset's unique id. */
    virtual uint64_t getPresetUniqueId (int32_t a, uint32_t b) = 0;

    /** Opens the preset's folder in the desktop's file browser. */
    virtual void revealPreset (int32_t a, uint32_t b) = 0;

    /** Moves the preset file to the user's trash. */
    virtual void deletePreset (int32_t a, uint32_t b) = 0;

    /** Renames the preset's file to newName + ".kxpreset" in its folder, replacing a preset of
        that name (which goes to the trash). The name stored inside the file is not changed.
        Refused when newName is not a single path component. */
    virtual void renamePreset (int32_t a, uint32_t b, std::string newName) = 0;

    /** Creates the user root when it is missing, then the sub-folder `name` in it. Refused
        when name is not a single path component. */
    virtual void createUserFolder (std::string name) = 0;

    /** Renames a sub-folder (a root keeps its name); refused onto an existing folder. */
    virtual void renameFolder (uint32_t folderIndex, std::string newName) = 0;

    /** Moves the folder, with every preset and folder in it, to the user's trash. A root can
        be moved too. */
    virtual void deleteFolder (uint32_t folderIndex) = 0;

    /** Writes the preset, unchanged (unique id included), to <folder>/<name>.kxpreset,
        creating the folder when it is missing and replacing a file of that name; then
        refreshes the library. The caller keeps the record. False, with the disk as it was,
        when there is no such folder, the name is not a single path component or the file
        cannot be written. */
    virtual bool savePreset (uint32_t folderIndex, std::string name, const KXGenericPreset& preset) = 0;

    /** Overwrites a preset, taking the record over. A user preset keeps its file and its
        unique id (the record takes the item's id) and the record becomes the item's cached
        preset; a factory preset is saved instead as "<its name> copy" in the user root
        (savePreset (0x20000, ...)). Then refreshes. False when nothing was written. */
    virtual bool updatePreset (int32_t a, uint32_t b, std::unique_ptr<KXGenericPreset> preset) = 0;

    /** The preset of that address (owned by the library, valid until the next rescan), or
        null. */
    virtual KXGenericPreset* getPreset (int32_t a, uint32_t b) = 0;

    /** 3. */
    virtual uint32_t getNumCategories() = 0;

    /** 0 "All", 1 "Factory", 2 "User", otherwise the empty string. */
    virtual std::string getCategoryName (uint32_t category) = 0;

    /** The location's preset as (position of its folder in the category's folder list, its
        index among that folder's presets), valid and special copied from the input. The input
        unchanged when its address finds nothing. */
    virtual KXPresetLocation locatePreset (uint32_t category, const KXPresetLocation& location) = 0;

    /** Rescans. */
    virtual void refresh() = 0;

    /** Rebuilds the library from the preset folders. */
    virtual void rescan() = 0;
};
