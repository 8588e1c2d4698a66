// The operations through which the editor browses and changes the preset library. The data
// and the scan live in KXGenericPresetManagerLibrary.cpp.
#include "core/presets/KXGenericPresetManager.h"

#include "core/presets/KXGenericPreset.h"
#include "core/presets/library/KXPresetFiles.h"
#include "core/presets/library/KXPresetPaths.h"
#include "core/support/KXLog.h"

namespace
{
constexpr uint32_t kNumCategories = 3;
constexpr uint32_t kUserRootFolderIndex = 0x20000;
const char* const kFactoryCopySuffix = " copy";

// A folder index packs the category in its upper 16 bits and the position in the lower 16: 0x10003
// is category 1, position 3.
uint32_t categoryOf (uint32_t folderIndex)
{
    return folderIndex >> 16;
}

uint32_t positionOf (uint32_t folderIndex)
{
    return folderIndex & 0xFFFF;
}

bool checkName (const std::string& name)
{
    if (isSafePathComponent (name))
        return true;

    logMessage (1, "Error: refused a preset or folder name that is not a single file name\n");
    return false;
}

bool checkInside (const std::string& path, const std::string& root, bool allowRoot)
{
    if (isPathInsideRoot (path, root, allowRoot))
        return true;

    logMessage (1, "Error: refused to change %s outside the preset folder %s\n", path.c_str(), root.c_str());
    return false;
}
} // namespace

//==============================================================================
KXGenericPresetManager::FolderRef KXGenericPresetManager::resolveFolder (uint32_t folderIndex) const
{
    const uint32_t category = categoryOf (folderIndex);
    const uint32_t position = positionOf (folderIndex);

    if (mRoots.size() < 2 || category >= kNumCategories)
        return {};

    // Category 0 walks both roots, 1 the factory root alone, 2 the user root alone.
    const size_t firstRoot = category == 2 ? 1 : 0;
    const size_t lastRoot = category == 1 ? 0 : 1;
    uint32_t running = 0;

    for (size_t r = firstRoot; r <= lastRoot; ++r)
    {
        KXPresetFolder* root = mRoots[r].get();
        // A root takes a position of its own ahead of its folders, and only the folders directly
        // below it follow. In category 0 with two factory folders, 0 is the factory root, 1 and 2
        // are its folders, and 3 is the user root.
        if (running++ == position)
            return { root, true };

        for (uint32_t i = 0; i < root->getNumChildren(); ++i)
        {
            auto* child = root->getChild (i);
            if (! child->isFolder())
                continue;

            if (running++ == position)
                return { static_cast<KXPresetFolder*> (child), false };
        }
    }

    return {};
}

// The sign of a selects the kind of address. When it is negative, a and b are the upper and lower
// halves of a unique id, so 0x80000001 and 5 give 0x8000000100000005; an id without its top bit
// set cannot be looked up this way. Otherwise a is a folder index and b counts the presets in that
// folder, leaving subfolders out.
KXPresetItem* KXGenericPresetManager::resolvePreset (int32_t a, uint32_t b) const
{
    if (a < 0)
    {
        const uint64_t id = (static_cast<uint64_t> (static_cast<uint32_t> (a)) << 32) | b;
        const auto found = mKeyMap.find (id);
        return found != mKeyMap.end() ? found->second : nullptr;
    }

    const auto folder = resolveFolder (static_cast<uint32_t> (a));
    return folder.folder != nullptr ? folder.folder->getPresetChild (b) : nullptr;
}

std::string KXGenericPresetManager::getRootPathOf (const KXPresetItem& item) const
{
    const size_t root = item.isFactoryItem() ? 0 : 1;
    return root < mRoots.size() ? mRoots[root]->getFileName() : std::string();
}

//==============================================================================
uint32_t KXGenericPresetManager::getNumFolders (uint32_t category)
{
    if (mRoots.size() < 2)
        return 0;

    switch (category)
    {
        case 0:
            // The 2 stands for the roots themselves, which resolveFolder also numbers as folders.
            return 2 + mRoots[0]->getNumFolders() + mRoots[1]->getNumFolders();
        case 1:
        case 2:
            return 1 + mRoots[category - 1]->getNumFolders();
        default:
            return 0;
    }
}

std::string KXGenericPresetManager::getFolderName (uint32_t folderIndex)
{
    const auto found = resolveFolder (folderIndex);
    if (found.folder == nullptr)
        return {};

    if (found.folder->getName().empty())
        return found.folder->isFactoryItem() ? "Factory" : "User";

    // Tabs mark the level: one for a root, two for a folder below it. A caller that needs the bare
    // name must strip them.
    return (found.isRoot ? "\t" : "\t\t") + found.folder->getName();
}

uint32_t KXGenericPresetManager::getFolderSize (uint32_t folderIndex)
{
    const auto found = resolveFolder (folderIndex);
    return found.folder != nullptr ? found.folder->getNumChildren() : 0;
}

std::string KXGenericPresetManager::getPresetName (int32_t a, uint32_t b)
{
    const auto* item = resolvePreset (a, b);
    return item != nullptr ? item->getName() : std::string();
}

uint64_t KXGenericPresetManager::getPresetUniqueId (int32_t a, uint32_t b)
{
    auto* item = resolvePreset (a, b);
    return item != nullptr ? item->getUniqueId() : 0;
}

KXGenericPreset* KXGenericPresetManager::getPreset (int32_t a, uint32_t b)
{
    auto* item = resolvePreset (a, b);
    return item != nullptr ? item->getPreset() : nullptr;
}

uint32_t KXGenericPresetManager::getNumCategories()
{
    return kNumCategories;
}

std::string KXGenericPresetManager::getCategoryName (uint32_t category)
{
    switch (category)
    {
        case 0: return "All";
        case 1: return "Factory";
        case 2: return "User";
        default: return {};
    }
}

// Turns a preset address into a folder position and a place among that folder's presets, as seen
// within one category. An address that finds no preset comes back unchanged.
KXPresetLocation KXGenericPresetManager::locatePreset (uint32_t category, const KXPresetLocation& location)
{
    KXPresetLocation result = location;

    const auto* item = resolvePreset (static_cast<int32_t> (location.mIdHigh), location.mIdLow);
    if (item == nullptr)
        return result;

    uint32_t position = 0;

    for (const KXPresetFolder* folder = item->getParent(); folder != nullptr; folder = folder->getParent())
    {
        position += folder->getPosition();

        if (folder->getParent() != nullptr)
            continue;

        if (folder->isFactoryItem())
        {
            if (category == 2)
                position = 0;
        }
        else if (category == 1)
        {
            position = 0;
        }
        else if (category == 0)
        {
            // In category 0 the user root follows the factory root and its folders: with two
            // factory folders getNumFolders (1) is 3, which is where resolveFolder puts the user
            // root.
            position += getNumFolders (1);
        }
    }

    result.mIdHigh = position;
    result.mIdLow = item->getPosition();
    return result;
}

int32_t KXGenericPresetManager::getFlatIndex (uint32_t a, uint32_t b)
{
    const auto* item = resolvePreset (static_cast<int32_t> (a), b);
    return item != nullptr ? static_cast<int32_t> (item->getFlatIndex()) : -1;
}

KXPresetLocation KXGenericPresetManager::getPresetLocatorAt (uint32_t flatIndex) const
{
    auto* item = getPresetAt (flatIndex);
    // The location holds the unique id rather than a position, so it does not depend on how the
    // lists are sorted.
    return item != nullptr ? KXPresetLocation::fromUniqueId (item->getUniqueId()) : KXPresetLocation {};
}

// Expects a full path, since the file name of each root is one. A folder's own path matches
// nothing, because KXPresetFolder::findByFileName needs something after the separator.
int32_t KXGenericPresetManager::findPresetIndexByFileName (const std::string& path) const
{
    for (const auto& root : mRoots)
        if (const auto* found = root->findByFileName (path))
            return static_cast<int32_t> (found->getFlatIndex());

    return -1;
}

//==============================================================================
void KXGenericPresetManager::revealPreset (int32_t a, uint32_t b)
{
    const auto* item = resolvePreset (a, b);
    if (item == nullptr)
        return;

    if (! revealFileInBrowser (item->getPath(), mLauncher))
        logMessage (1, "Error: cannot show %s in the file browser\n", item->getPath().c_str());
}

void KXGenericPresetManager::deletePreset (int32_t a, uint32_t b)
{
    const auto* item = resolvePreset (a, b);
    if (item == nullptr)
        return;

    const std::string path = item->getPath();
    // The rescan destroys item, so nothing may use it after that call.
    if (checkInside (path, getRootPathOf (*item), false) && deleteFileAt (path))
        rescan();
}

void KXGenericPresetManager::renamePreset (int32_t a, uint32_t b, std::string newName)
{
    const auto* item = resolvePreset (a, b);
    if (item == nullptr || item->getParent() == nullptr || ! checkName (newName))
        return;

    const std::string folder = item->getParent()->getPath();
    const std::string root = getRootPathOf (*item);
    const std::string newFileName = newName + kPresetSuffix;

    // The old and the new path must both lie inside the root before renameFile runs; the rescan
    // then destroys item.
    if (checkInside (item->getPath(), root, false) && checkInside (joinPath (folder, newFileName), root, false)
        && renameFile (folder, item->getFileName(), newFileName))
        rescan();
}

void KXGenericPresetManager::createUserFolder (std::string name)
{
    if (! checkName (name))
        return;

    const std::string root = mRoots.size() > 1 ? mRoots[1]->getFileName() : getUserPresetsFolder (mFolderName);
    // The result is ignored, since false also means that the root is already there.
    createDirectoryIfMissing (root);

    const std::string path = joinPath (root, name);
    if (checkInside (path, root, false) && createDirectoryIfMissing (path))
        rescan();
}

void KXGenericPresetManager::renameFolder (uint32_t folderIndex, std::string newName)
{
    const auto found = resolveFolder (folderIndex);
    // The roots cannot be renamed: their file name is a full path, which renameFile would refuse
    // as an old name.
    if (found.folder == nullptr || found.isRoot || found.folder->getParent() == nullptr || ! checkName (newName))
        return;

    const std::string parent = found.folder->getParent()->getPath();
    const std::string root = getRootPathOf (*found.folder);

    if (checkInside (found.folder->getPath(), root, false) && checkInside (joinPath (parent, newName), root, false)
        && renameFile (parent, found.folder->getFileName(), newName))
        rescan();
}

void KXGenericPresetManager::deleteFolder (uint32_t folderIndex)
{
    const auto found = resolveFolder (folderIndex);
    if (found.folder == nullptr)
        return;

    const std::string path = found.folder->getPath();
    // The last argument lets a root be deleted too; the rescan then puts an empty root in its
    // place, so there are still two.
    if (checkInside (path, getRootPathOf (*found.folder), true) && deleteFileAt (path))
        rescan();
}

bool KXGenericPresetManager::savePreset (uint32_t folderIndex, std::string name, const KXGenericPreset& preset)
{
    const auto found = resolveFolder (folderIndex);
    if (found.folder == nullptr || ! checkName (name))
        return false;

    const std::string folder = found.folder->getPath();
    const std::string root = getRootPathOf (*found.folder);
    const std::string path = joinPath (folder, name + kPresetSuffix);

    if (! checkInside (folder, root, true) || ! checkInside (path, root, false))
        return false;

    createDirectoryIfMissing (folder);
    // The write must come before refresh, which destroys the tree that preset may belong to, and
    // found.folder with it; from there on only the copied strings are used.
    const bool saved = writePresetFile (path, preset);
    if (! saved)
        logMessage (1, "Error: cannot save the preset %s\n", path.c_str());

    // A failed save refreshes too, because the folder may have been created just before.
    refresh();
    return saved;
}

bool KXGenericPresetManager::updatePreset (int32_t a, uint32_t b, std::unique_ptr<KXGenericPreset> preset)
{
    auto* item = resolvePreset (a, b);
    if (item == nullptr || preset == nullptr)
        return false;

    // A factory preset is not changed in place: "Warm" is saved as "Warm copy" in the user root.
    if (item->isFactoryItem())
        return savePreset (kUserRootFolderIndex, item->getName() + kFactoryCopySuffix, *preset);

    const std::string path = item->getPath();
    if (! checkInside (path, getRootPathOf (*item), false))
        return false;

    // Keeping the old id lets addresses made from it find the preset after the refresh.
    preset->setUniqueId (item->getUniqueId());
    // Moving the unique_ptr hands over the pointer and not the object, so record still refers to
    // the preset once the item holds it; it lasts until refresh destroys the item.
    const KXGenericPreset& record = *preset;
    item->setPreset (std::move (preset));

    const bool saved = writePresetFile (path, record);
    if (! saved)
        logMessage (1, "Error: cannot save the preset %s\n", path.c_str());

    // After a failed write this drops the preset just put into the item, so the library goes back
    // to what is on disk.
    refresh();
    return saved;
}
