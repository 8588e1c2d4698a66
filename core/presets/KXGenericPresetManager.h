#pragma once

#include "core/presets/library/IKXPresetFilter.h"
#include "core/presets/library/IParamServer.h"
#include "core/presets/library/KXDirectoryIterator.h"
#include "core/presets/library/KXPresetFolder.h"
#include "core/presets/library/KXPresetLocation.h"
#include "core/presets/library/KXProcessLauncher.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class KXGenericPreset;

/**
    The preset library: every ".kxpreset" file under the plug-in's factory folder and user
    folder (getFactoryPresetsFolder, getUserPresetsFolder), arranged as two trees of folders and
    presets, with one flat list of all presets sorted by display name and a map from unique id
    to preset; and the operations through which the editor browses and changes it (IParamServer).

    What it needs of the plug-in comes in as plain values, set by whoever attaches the plug-in
    (the editor's header bar): the preset folder name (the plug-in type's first alternate name,
    setFolderName()) and, inside the filter, the codes a preset file must carry. It keeps no
    reference to a plug-in instance.

    @code
    KXGenericPresetManager library (createPortableDirectoryIterator, &filter);
    library.setFolderName ("TarvelDI");
    library.rescan();
    @endcode

    Empty until the first rescan. Every rescan reads every preset file again and rebuilds
    everything: item pointers, flat indices and cached presets from before become invalid.
    Presets stored without a unique id (stream version 0) get one on the scan and are written
    back as version 2; a file that cannot be written back (a read-only factory folder) gets an
    id derived from its content instead, the same on every scan.

    Message thread only; no locks.
*/
class KXGenericPresetManager : public IParamServer
{
public:
    /** The file name suffix of every preset in the library. */
    static constexpr const char* kPresetSuffix = ".kxpreset";

    /** Which files are listed (may be null: every file is). */
    using Filter = IKXPresetFilter;

    /** Makes a new iterator for each folder the scan lists. */
    using DirectoryIteratorFactory = std::function<std::unique_ptr<KXDirectoryIterator>()>;

    /** A transformation applied to both sides of a compared value: (id, value) -> value. */
    using ValueTransform = std::function<double (uint32_t id, double value)>;

    /** Folders nested deeper than this below a root are not listed: a folder structure that
        loops back on itself (a bind mount, say) cannot keep the scan going for ever. */
    static constexpr int kMaxFolderDepth = 16;

    /** An empty library; the filter is not owned. */
    KXGenericPresetManager (DirectoryIteratorFactory directoryIteratorFactory, Filter* filter);

    ~KXGenericPresetManager() override;

    KXGenericPresetManager (const KXGenericPresetManager&) = delete;
    KXGenericPresetManager& operator= (const KXGenericPresetManager&) = delete;

    /** The plug-in's preset folder name (an empty name stands for kFallbackPresetFolderName).
        Takes effect at the next rescan. */
    void setFolderName (std::string folderName);

    /** The filter used by the next rescan (not owned; null lists every file). */
    void setFilter (Filter* filter);

    /** What revealPreset starts xdg-open with (launchDetachedProcess unless set). */
    void setProcessLauncher (KXProcessLauncher launcher);

    /** Writes a preset over the file at a path; true when the whole file was written. */
    using PresetFileWriter = std::function<bool (const std::string& path, const KXGenericPreset& preset)>;

    /** What writes presets to their files, from the scan and the saves: writeGenericPreset
        through a StdFileStream unless set (null sets that back). A writer that fails stands
        for a folder nobody may write to, which permissions cannot show to the superuser. */
    void setPresetFileWriter (PresetFileWriter writer);

    //==============================================================================
    // IParamServer
    uint32_t getNumFolders (uint32_t category) override;
    std::string getFolderName (uint32_t folderIndex) override;
    uint32_t getFolderSize (uint32_t folderIndex) override;
    std::string getPresetName (int32_t a, uint32_t b) override;
    uint64_t getPresetUniqueId (int32_t a, uint32_t b) override;
    void revealPreset (int32_t a, uint32_t b) override;
    void deletePreset (int32_t a, uint32_t b) override;
    void renamePreset (int32_t a, uint32_t b, std::string newName) override;
    void createUserFolder (std::string name) override;
    void renameFolder (uint32_t folderIndex, std::string newName) override;
    void deleteFolder (uint32_t folderIndex) override;
    bool savePreset (uint32_t folderIndex, std::string name, const KXGenericPreset& preset) override;
    bool updatePreset (int32_t a, uint32_t b, std::unique_ptr<KXGenericPreset> preset) override;
    KXGenericPreset* getPreset (int32_t a, uint32_t b) override;
    uint32_t getNumCategories() override;
    std::string getCategoryName (uint32_t category) override;
    KXPresetLocation locatePreset (uint32_t category, const KXPresetLocation& location) override;

    /** Rescans. */
    void refresh() override;

    /** Throws both trees away and scans the factory root ("Factory Presets") and the user root
        ("User Presets") again; sorts the flat list by display name (ignoring ASCII case) and
        numbers it. */
    void rescan() override;

    //==============================================================================
    /** Root 0 (factory) or 1 (user); null for another index or before the first rescan. */
    KXPresetFolder* getRoot (uint32_t index) const;

    /** The number of presets in both trees. */
    uint32_t getNumPresets() const;

    /** The preset item at a flat index, or null. */
    KXPresetItem* getPresetAt (uint32_t flatIndex) const;

    /** The preset at a flat index (loaded on first use), or null. */
    KXGenericPreset* loadPresetAt (uint32_t flatIndex) const;

    /** The flat index of the preset at the address; -1 when the address finds no preset. */
    int32_t getFlatIndex (uint32_t a, uint32_t b);

    /** The location by unique id of the preset at a flat index ({id >> 32, id, id != 0, 0});
        all four words 0 when the index is out of range. */
    KXPresetLocation getPresetLocatorAt (uint32_t flatIndex) const;

    /** The flat index of the preset whose full path is `path` exactly (as the library built
        it: root path, "/", sub-folders, file name); -1 when none. */
    int32_t findPresetIndexByFileName (const std::string& path) const;

    /** Whether b holds the same state as a, value by value.

        False when identity word 0 (the format version) differs. Otherwise every value of a is
        compared with b's value of the same id, skipping ids in `skipIds` and ids b lacks (ids
        only b holds are not looked at). Both values pass through `transform` when one is
        given. Two values agree when equal or when they differ by less than 1e-5 times the sum
        of their magnitudes (1e-5 absolute when that sum is at most 1); a NaN never agrees. */
    static bool arePresetsEqual (const KXGenericPreset& a,
                                 const KXGenericPreset& b,
                                 const std::set<uint32_t>* skipIds = nullptr,
                                 ValueTransform transform = {});

private:
    struct FolderRef
    {
        KXPresetFolder* folder = nullptr;
        bool isRoot = false;
    };

    std::unique_ptr<KXPresetFolder> scanFolder (KXPresetFolder* parent,
                                                const std::string& name,
                                                const std::string& fileName,
                                                const std::string& path,
                                                bool isFactory,
                                                int depth);
    void addPresetFile (KXPresetFolder& folder, const std::string& entryName, const std::string& path, bool isFactory);

    FolderRef resolveFolder (uint32_t folderIndex) const;
    KXPresetItem* resolvePreset (int32_t a, uint32_t b) const;
    std::string getRootPathOf (const KXPresetItem& item) const;
    bool writePresetFile (const std::string& path, const KXGenericPreset& preset) const;

    DirectoryIteratorFactory mDirectoryIteratorFactory;
    std::vector<std::unique_ptr<KXPresetFolder>> mRoots;
    std::vector<KXPresetItem*> mFlatList;
    Filter* mFilter = nullptr;
    std::string mFolderName;
    std::map<uint64_t, KXPresetItem*> mKeyMap;
    KXProcessLauncher mLauncher;
    PresetFileWriter mWriter;
};
