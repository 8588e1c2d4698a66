#pragma once

#include <cstdint>
#include <memory>
#include <string>

class KXGenericPreset;
class KXPresetFolder;

/**
    One preset file in the preset library's tree (and, through KXPresetFolder, one folder).

    An item knows its file name, its parent folder and whether it lies under the factory root;
    its path is built by walking up to the root, whose file name is the root's full path. The
    preset stored in the file is read on first use and kept (getPreset()).

    The display name is fixed by the constructor: "Factory > " or "User > ", then the parent's
    name and " > " when a parent is given, then the item's name. The library sorts its flat list
    of presets by it.

    Items are built by the library's scan, which also sets the tree links, the flat index and
    the position; they are owned by their parent folder (roots by the library).
*/
class KXPresetItem
{
public:
    /** An item named `name` for the directory entry `fileName`; `number` is the 1-based order
        in which the scan found it (0 for folders). */
    KXPresetItem (std::string name, std::string fileName, uint32_t number, KXPresetFolder* parent, bool isFactory);

    /** Deletes the cached preset. */
    virtual ~KXPresetItem();

    KXPresetItem (const KXPresetItem&) = delete;
    KXPresetItem& operator= (const KXPresetItem&) = delete;

    /** False; true for a folder. */
    virtual bool isFolder() const;

    /** 0; a folder's number of children. */
    virtual uint32_t getNumChildren() const;

    /** 0; the number of a folder's children that are folders. */
    virtual uint32_t getNumFolders() const;

    /** Null; a folder's child i, or null. */
    virtual KXPresetItem* getChild (uint32_t index) const;

    /** Null; a folder's i-th child that is not a folder, or null. */
    virtual KXPresetItem* getPresetChild (uint32_t index) const;

    /** The directory entry's name; for a root, the root's full path. */
    virtual const std::string& getFileName() const;

    /** joinPath (parent's path, file name), or the file name without a parent. */
    virtual std::string getPath() const;

    virtual void setName (std::string name);

    /** For a preset, its file name up to the first ".kxpreset". */
    virtual const std::string& getName() const;

    virtual const std::string& getDisplayName() const;

    /** The 1-based order in which the scan found the preset; 0 for folders. */
    virtual uint32_t getNumber() const;

    /** The preset's unique id (the preset is loaded first); 0 without a preset. */
    virtual uint64_t getUniqueId();

    /** The cached preset, read from the file first when there is none. Null when the file
        cannot be opened or does not hold a whole preset stream; nothing is cached then, so a
        later call reads again. The item owns the record. */
    virtual KXGenericPreset* getPreset();

    /** Replaces the cached preset. */
    virtual void setPreset (std::unique_ptr<KXGenericPreset> preset);

    /** Not under the factory root. */
    virtual bool isUserItem() const;

    /** Under the factory root. */
    virtual bool isFactoryItem() const;

    /** This item when its file name equals `path` exactly, else null. A folder matches the
        start of the path against its file name and asks its children with the rest. */
    virtual KXPresetItem* findByFileName (const std::string& path);

    /** The containing folder; null for a root. */
    KXPresetFolder* getParent() const { return mParent; }
    void setParent (KXPresetFolder* parent) { mParent = parent; }

    /** The position in the library's sorted flat list of presets. */
    uint32_t getFlatIndex() const { return mFlatIndex; }
    void setFlatIndex (uint32_t index) { mFlatIndex = index; }

    /** The position among the siblings of the same kind: sub-folders 1, 2, ..., presets
        0, 1, ...; 0 for a root. */
    uint32_t getPosition() const { return mPosition; }
    void setPosition (uint32_t position) { mPosition = position; }

private:
    KXPresetFolder* mParent = nullptr;
    std::string mDisplayName;
    std::string mName;
    std::string mFileName;
    uint32_t mNumber = 0;
    uint32_t mFlatIndex = 0;
    uint32_t mPosition = 0;
    std::unique_ptr<KXGenericPreset> mPreset;
    bool mIsFactory = false;
};
