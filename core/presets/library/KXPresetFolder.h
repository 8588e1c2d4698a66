#pragma once

#include "core/presets/library/KXPresetItem.h"

#include <memory>
#include <vector>

/**
    A folder of the preset library's tree: a KXPresetItem with children (presets and folders),
    which it owns.

    The library's scan appends the children, then sorts them by name and numbers their
    positions (sortChildren()).
*/
class KXPresetFolder : public KXPresetItem
{
public:
    /** An empty folder; folders are built without a parent (the scan links them). */
    KXPresetFolder (std::string name, std::string fileName, uint32_t number, KXPresetFolder* parent, bool isFactory);

    /** Deletes the children first. */
    ~KXPresetFolder() override;

    bool isFolder() const override;
    uint32_t getNumChildren() const override;
    uint32_t getNumFolders() const override;
    KXPresetItem* getChild (uint32_t index) const override;
    KXPresetItem* getPresetChild (uint32_t index) const override;

    /** Null unless `path` begins with this folder's file name followed by '/'; then the first
        child that answers for the rest of the path after that separator. */
    KXPresetItem* findByFileName (const std::string& path) override;

    /** Takes the child over and appends it; returns it. */
    KXPresetItem* addChild (std::unique_ptr<KXPresetItem> child);

    /** Sorts the children by name (bytes compared as unsigned, a prefix first) and gives them
        their positions: folders 1, 2, 3, ..., presets 0, 1, 2, .... */
    void sortChildren();

private:
    std::vector<std::unique_ptr<KXPresetItem>> mChildren;
};
