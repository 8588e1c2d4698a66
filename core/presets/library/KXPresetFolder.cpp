/*
 * Holds the children of one folder, presets and subfolders mixed in one list that owns them.
 * addChild takes ownership and sets the parent; sortChildren must run after the last addChild,
 * because it gives the positions by which the library addresses children. Searches by path go down
 * the tree, each folder taking its own name off the front.
 */
#include "core/presets/library/KXPresetFolder.h"

#include <algorithm>

KXPresetFolder::KXPresetFolder (std::string name, std::string fileName, uint32_t number, KXPresetFolder* parent, bool isFactory)
    : KXPresetItem (std::move (name), std::move (fileName), number, parent, isFactory)
{
}

KXPresetFolder::~KXPresetFolder()
{
    mChildren.clear();
}

bool KXPresetFolder::isFolder() const
{
    return true;
}

uint32_t KXPresetFolder::getNumChildren() const
{
    return static_cast<uint32_t> (mChildren.size());
}

uint32_t KXPresetFolder::getNumFolders() const
{
    return static_cast<uint32_t> (std::count_if (mChildren.begin(), mChildren.end(), [] (const auto& child) { return child->isFolder(); }));
}

KXPresetItem* KXPresetFolder::getChild (uint32_t index) const
{
    return index < mChildren.size() ? mChildren[index].get() : nullptr;
}

KXPresetItem* KXPresetFolder::getPresetChild (uint32_t index) const
{
    // Folders are passed over without counting: with folder A, preset X, folder B and preset Y,
    // index 1 gives Y.
    for (const auto& child : mChildren)
    {
        if (child->isFolder())
            continue;

        if (index == 0)
            return child.get();

        --index;
    }

    return nullptr;
}

KXPresetItem* KXPresetFolder::findByFileName (const std::string& path)
{
    const auto& fileName = getFileName();

    // The separator is checked too: without it, "BassX/Warm" would be looked up as
    // "Warm" inside the folder "Bass".
    if (path.size() <= fileName.size() + 1 || path.compare (0, fileName.size(), fileName) != 0 || path[fileName.size()] != '/')
        return nullptr;

    // For the folder "Bass", "Bass/Warm" leaves "Warm" to look up among the children.
    const std::string rest = path.substr (fileName.size() + 1);

    for (const auto& child : mChildren)
        if (auto* found = child->findByFileName (rest))
            return found;

    return nullptr;
}

KXPresetItem* KXPresetFolder::addChild (std::unique_ptr<KXPresetItem> child)
{
    child->setParent (this);
    mChildren.push_back (std::move (child));
    // The pointer stays valid when the list grows, since the list moves unique_ptrs and not the
    // items.
    return mChildren.back().get();
}

void KXPresetFolder::sortChildren()
{
    // std::string compares its bytes as unsigned char, and a prefix sorts first.
    std::sort (mChildren.begin(), mChildren.end(), [] (const auto& a, const auto& b) { return a->getName() < b->getName(); });

    // Folders count from 1, as resolveFolder gives the first place to the root itself.
    uint32_t folderPosition = 1;
    uint32_t presetPosition = 0;

    for (const auto& child : mChildren)
        child->setPosition (child->isFolder() ? folderPosition++ : presetPosition++);
}
