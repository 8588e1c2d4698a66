// The preset library's data and its scan of the preset folders. The operations that the
// editor calls on the library live in KXGenericPresetManagerOperations.cpp.
#include "core/presets/KXGenericPresetManager.h"

#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/StdFileStream.h"
#include "core/presets/library/KXPresetIds.h"
#include "core/presets/library/KXPresetPaths.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <filesystem>
#include <unistd.h>
#include <utility>

namespace fs = std::filesystem;

namespace
{
const char* const kFactoryRootName = "Factory Presets";
const char* const kUserRootName = "User Presets";

/** Display-name order: bytes as signed values with 'A'..'Z' taken as 'a'..'z'; the first
    difference decides, a prefix comes first. */
bool comesBeforeIgnoringCase (const std::string& a, const std::string& b)
{
    const auto length = std::min (a.size(), b.size());

    for (size_t i = 0; i < length; ++i)
    {
        // Bytes above 0x7F turn negative here, so a name that starts with an accented UTF-8 letter
        // (first byte 0xC3, taken as -61) comes before one that starts with 'a' (97).
        int ca = static_cast<signed char> (a[i]);
        int cb = static_cast<signed char> (b[i]);
        if (ca >= 'A' && ca <= 'Z')
            ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z')
            cb += 'a' - 'A';
        if (ca != cb)
            return ca < cb;
    }

    // "Bass" and "bass 2" agree over 4 bytes, then 4 < 6 puts "Bass" first. Names that differ only
    // in case compare as equal, and std::sort may leave them in either order.
    return a.size() < b.size();
}

/** Whether a preset file stored without unique id may be written back with one: a plain file
    (a link is left alone rather than replaced by a copy) that the user lets us write. */
bool mayRewrite (const std::string& path)
{
    std::error_code error;
    return fs::is_regular_file (fs::symlink_status (path, error)) && ::access (path.c_str(), W_OK) == 0;
}

bool isSymbolicLink (const std::string& path)
{
    std::error_code error;
    return fs::is_symlink (fs::symlink_status (path, error));
}
} // namespace

KXGenericPresetManager::KXGenericPresetManager (DirectoryIteratorFactory directoryIteratorFactory, Filter* filter)
    : mDirectoryIteratorFactory (std::move (directoryIteratorFactory)), mFilter (filter), mLauncher (launchDetachedProcess)
{
}

KXGenericPresetManager::~KXGenericPresetManager()
{
    // The flat list and the key map hold raw pointers to items that the roots own, so they are
    // emptied before the items go.
    mFlatList.clear();
    mKeyMap.clear();
    mRoots.clear();
}

void KXGenericPresetManager::setFolderName (std::string folderName)
{
    mFolderName = std::move (folderName);
}

void KXGenericPresetManager::setFilter (Filter* filter)
{
    mFilter = filter;
}

void KXGenericPresetManager::setProcessLauncher (KXProcessLauncher launcher)
{
    mLauncher = std::move (launcher);
}

void KXGenericPresetManager::setPresetFileWriter (PresetFileWriter writer)
{
    mWriter = std::move (writer);
}

void KXGenericPresetManager::refresh()
{
    rescan();
}

// Builds the whole tree anew: scan, sort, number. Item and preset pointers handed out earlier
// dangle afterwards, so a caller must first copy the paths or names it still needs.
void KXGenericPresetManager::rescan()
{
    mFlatList.clear();
    mKeyMap.clear();
    mRoots.clear();

    const std::string factoryRoot = getFactoryPresetsFolder (mFolderName);
    const std::string userRoot = getUserPresetsFolder (mFolderName);

    // The order is fixed: resolveFolder, getNumFolders and getRootPathOf take index 0 as the
    // factory root and index 1 as the user root. A root's file name is its full path, while a
    // nested entry has just its own name.
    mRoots.push_back (scanFolder (nullptr, kFactoryRootName, factoryRoot, factoryRoot, true, 0));
    mRoots.push_back (scanFolder (nullptr, kUserRootName, userRoot, userRoot, false, 0));

    std::sort (mFlatList.begin(), mFlatList.end(), [] (const KXPresetItem* a, const KXPresetItem* b) {
        return comesBeforeIgnoringCase (a->getDisplayName(), b->getDisplayName());
    });

    for (size_t i = 0; i < mFlatList.size(); ++i)
        mFlatList[i]->setFlatIndex (static_cast<uint32_t> (i));
}

// Scans one folder depth first and returns it even when there is no iterator or the listing is
// empty, so both roots exist after a scan.
std::unique_ptr<KXPresetFolder> KXGenericPresetManager::scanFolder (KXPresetFolder* parent,
                                                                    const std::string& name,
                                                                    const std::string& fileName,
                                                                    const std::string& path,
                                                                    bool isFactory,
                                                                    int depth)
{
    auto folder = std::make_unique<KXPresetFolder> (name, fileName, 0, nullptr, isFactory);
    folder->setParent (parent);

    auto iterator = mDirectoryIteratorFactory ? mDirectoryIteratorFactory() : nullptr;
    if (iterator == nullptr)
        return folder;

    // The whole listing is taken before anything is read: upgrading an old preset adds and
    // renames entries in this folder, which a listing still in progress might show twice.
    std::vector<std::pair<std::string, bool>> entries;
    iterator->open (path);
    while (iterator->next())
    {
        std::string entryName;
        bool isDirectory = false;
        iterator->getCurrent (entryName, isDirectory);

        // Skipping "." and ".." keeps the recursion from entering this folder again or climbing to
        // its parent; a name with '/' would not be a direct child.
        if (! entryName.empty() && entryName != "." && entryName != ".." && entryName.find ('/') == std::string::npos)
            entries.emplace_back (std::move (entryName), isDirectory);
    }
    iterator.reset();

    for (const auto& [entryName, isDirectory] : entries)
    {
        const std::string entryPath = joinPath (path, entryName);

        if (! isDirectory)
        {
            addPresetFile (*folder, entryName, entryPath, isFactory);
            continue;
        }

        // A linked folder may lead out of the preset folder or back up into it; its presets
        // could then neither be kept inside the root nor be listed once.
        if (isSymbolicLink (entryPath))
            continue;

        // The root has depth 0, so folders down to and including depth kMaxFolderDepth are listed.
        if (depth + 1 > kMaxFolderDepth)
        {
            logMessage (1, "Error: preset folder nested too deeply, not listed: %s\n", entryPath.c_str());
            continue;
        }

        folder->addChild (scanFolder (folder.get(), entryName, entryName, entryPath, isFactory, depth + 1));
    }

    folder->sortChildren();
    return folder;
}

void KXGenericPresetManager::addPresetFile (KXPresetFolder& folder, const std::string& entryName, const std::string& path, bool isFactory)
{
    if (mFilter != nullptr && ! mFilter->accept (path))
        return;

    // The name stops at the first occurrence of the suffix; a file without it keeps its full name.
    const auto suffix = entryName.find (kPresetSuffix);
    std::string name = suffix == std::string::npos ? entryName : entryName.substr (0, suffix);

    // The number is the scan order from 1 up: with 4 presets found so far, this one gets 5.
    auto* item = folder.addChild (std::make_unique<KXPresetItem> (std::move (name), entryName, static_cast<uint32_t> (mFlatList.size() + 1), &folder, isFactory));
    mFlatList.push_back (item);

    uint64_t id = item->getUniqueId();
    if (id != 0)
    {
        // If two files carry the same id, the one scanned later takes the entry; both stay in the
        // flat list.
        mKeyMap[id] = item;
        return;
    }

    KXGenericPreset* preset = item->getPreset();
    // The item stays listed, but without an entry in the key map no lookup by id can find it.
    if (preset == nullptr)
        return;

    if (mayRewrite (path))
    {
        id = assignDistinctUniqueId (*preset);
        // A failed write resets the id to 0, so an id that the file could not store is dropped and
        // the derived one below takes over.
        if (! writePresetFile (path, *preset))
            id = 0;
    }

    if (id == 0)
    {
        id = deriveUniqueId (*preset);
        // This id is set in memory only; the file is not written again, so a later scan has to
        // work it out anew.
        preset->setUniqueId (id);
    }

    mKeyMap[id] = item;
}

bool KXGenericPresetManager::writePresetFile (const std::string& path, const KXGenericPreset& preset) const
{
    if (mWriter)
        return mWriter (path, preset);
    StdFileStream stream (path, StdFileStream::Mode::write);
    // Closing counts as part of the write, since buffered data may fail to reach the disk only
    // then.
    return stream.isOpen() && writeGenericPreset (preset, stream) && stream.close();
}

KXPresetFolder* KXGenericPresetManager::getRoot (uint32_t index) const
{
    return index < mRoots.size() ? mRoots[index].get() : nullptr;
}

uint32_t KXGenericPresetManager::getNumPresets() const
{
    return static_cast<uint32_t> (mFlatList.size());
}

KXPresetItem* KXGenericPresetManager::getPresetAt (uint32_t flatIndex) const
{
    return flatIndex < mFlatList.size() ? mFlatList[flatIndex] : nullptr;
}

KXGenericPreset* KXGenericPresetManager::loadPresetAt (uint32_t flatIndex) const
{
    auto* item = getPresetAt (flatIndex);
    return item != nullptr ? item->getPreset() : nullptr;
}
