/*
 * Exercises the commands of the preset library on a small fixed tree: addressing, locating,
 * saving, updating, renaming, deleting and revealing presets and folders. A preset is addressed by
 * folder index and position or by the two halves of its id, and the same calls take both forms.
 * Successful commands change the disk and refresh the library, so tests check the files and the
 * listing after them. Deleted and replaced files go to the trash under the fixture's home folder,
 * and a recording launcher stands in for the program that shows a folder. Other tests check that
 * refused names and links leave files alone.
 */
#include "core/presets/KXGenericPresetManager.h"
#include "core/presets/MemoryStream.h"
#include "core/presets/library/KXPresetFiles.h"
#include "core/presets/library/KXPresetPaths.h"
#include "core/presets/library/PortableDirectoryIterator.h"
#include "core/presets/library/PresetLibraryFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
// The top bit is set in each id, so the upper half can never be mistaken for a folder index such
// as 0x20002.
constexpr uint64_t kCleanId = 0x8000000000000A01ull;
constexpr uint64_t kBassWarmId = 0x8000000000000A02ull;
constexpr uint64_t kWarmId = 0x8000000000000A03ull;
constexpr uint64_t kFatId = 0x8000000000000A04ull;
constexpr uint64_t kLeadId = 0x8000000000000A05ull;

// Calls that take an address want the upper half as a signed number. For 0x8000000000000A01 that
// is 0x80000000, a negative value, whereas folder indices are positive or zero.
int32_t high (uint64_t id)
{
    return static_cast<int32_t> (static_cast<uint32_t> (id >> 32));
}

// Keeps the lower 32 bits: 0xA01 for the id ending in A01.
uint32_t low (uint64_t id)
{
    return static_cast<uint32_t> (id);
}

/** Factory root: Clean, sub-folders A (Lead) and B (empty). User root: Warm, sub-folder C with
    Fat, and Bass with Warm. */
class PresetManagerOperations : public KXTest::PresetHomeFixture
{
protected:
    void SetUp() override
    {
        PresetHomeFixture::SetUp();
        writePreset (mFactoryRoot / "Clean.kxpreset", makePreset ("Clean", kCleanId));
        writePreset (mFactoryRoot / "A" / "Lead.kxpreset", makePreset ("Lead", kLeadId));
        // A folder without presets must still take a place in the folder index, so it has to be
        // part of the tree.
        fs::create_directories (mFactoryRoot / "B");
        writePreset (mUserRoot / "Warm.kxpreset", makePreset ("Warm", kWarmId));
        writePreset (mUserRoot / "C" / "Fat.kxpreset", makePreset ("Fat", kFatId));
        writePreset (mUserRoot / "Bass" / "Warm.kxpreset", makePreset ("Warm", kBassWarmId));

        mLibrary.setFolderName (kFolderName);
        // Records the command and reports success, so no program is started while the tests run.
        mLibrary.setProcessLauncher ([this] (const std::vector<std::string>& arguments) {
            mLaunched.push_back (arguments);
            return true;
        });
        // Comes last, when all files are in place. Tests therefore start with a scanned tree and
        // fixed folder indices.
        mLibrary.rescan();
    }

    // The trash keeps two parallel folders: the moved files here, and in info one description for
    // each of them.
    fs::path trashFiles() const { return mHome / ".local" / "share" / "Trash" / "files"; }
    fs::path trashInfo() const { return mHome / ".local" / "share" / "Trash" / "info"; }

    KXGenericPresetManager mLibrary { createPortableDirectoryIterator, nullptr };
    // One entry for each launch, each holding the program followed by its arguments.
    std::vector<std::vector<std::string>> mLaunched;
};
} // namespace

TEST_F (PresetManagerOperations, CategoriesAndFolderIndexTable)
{
    EXPECT_EQ (mLibrary.getNumCategories(), 3u);
    EXPECT_EQ (mLibrary.getCategoryName (0), "All");
    EXPECT_EQ (mLibrary.getCategoryName (1), "Factory");
    EXPECT_EQ (mLibrary.getCategoryName (2), "User");
    // One past the last category gives an empty name, and below it zero folders, in place of an
    // error.
    EXPECT_EQ (mLibrary.getCategoryName (3), "");

    // The roots count as folders: each has two sub-folders, so 3 and 3, and "All" holds the 6 of
    // both.
    EXPECT_EQ (mLibrary.getNumFolders (0), 6u);
    EXPECT_EQ (mLibrary.getNumFolders (1), 3u);
    EXPECT_EQ (mLibrary.getNumFolders (2), 3u);
    EXPECT_EQ (mLibrary.getNumFolders (3), 0u);

    struct Case
    {
        // The upper 16 bits give the category and the lower 16 bits the position in it, with the
        // root at 0. C is 0x20002 among the user folders and 0x00005 in "All", where the three
        // factory folders come first.
        uint32_t folderIndex;
        // Indented with tabs by depth: one for a root, two for a folder directly below it.
        std::string name;
        // Counts direct children of both kinds. The factory root has 3: the folders A and B and
        // the preset Clean.
        uint32_t size;
    };

    const Case cases[] = {
        { 0x00000, "\tFactory Presets", 3 },
        { 0x00001, "\t\tA", 1 },
        { 0x00002, "\t\tB", 0 },
        { 0x00003, "\tUser Presets", 3 },
        { 0x00004, "\t\tBass", 1 },
        { 0x00005, "\t\tC", 1 },
        { 0x00006, "", 0 },
        { 0x10000, "\tFactory Presets", 3 },
        { 0x10001, "\t\tA", 1 },
        { 0x10002, "\t\tB", 0 },
        { 0x10003, "", 0 },
        { 0x20000, "\tUser Presets", 3 },
        { 0x20001, "\t\tBass", 1 },
        { 0x20002, "\t\tC", 1 },
        { 0x20003, "", 0 },
        { 0x30000, "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folderIndex);
        EXPECT_EQ (mLibrary.getFolderName (c.folderIndex), c.name);
        EXPECT_EQ (mLibrary.getFolderSize (c.folderIndex), c.size);
    }
}

TEST_F (PresetManagerOperations, PresetAddressesByFolderAndById)
{
    struct Case
    {
        // Either a folder index, with b as the position among that folder's presets, or the upper
        // half of an id, with b as the lower half.
        int32_t a;
        uint32_t b;
        std::string name;
        uint64_t id;
    };

    // The second number counts presets only: the factory root has three children, but 0x10000/1
    // finds nothing because Clean is its single preset. An empty folder and an unknown id fail in
    // the same way, with an empty name and id 0.
    const Case cases[] = {
        { 0x00000, 0, "Clean", kCleanId },
        { 0x00001, 0, "Lead", kLeadId },
        { 0x00003, 0, "Warm", kWarmId },
        { 0x00004, 0, "Warm", kBassWarmId },
        { 0x20002, 0, "Fat", kFatId },
        { 0x10000, 1, "", 0 },
        { 0x00002, 0, "", 0 },
        { high (kFatId), low (kFatId), "Fat", kFatId },
        { high (kCleanId), low (kCleanId), "Clean", kCleanId },
        { high (0x8000000000000BBBull), low (0x8000000000000BBBull), "", 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.a) + "/" + std::to_string (c.b));
        EXPECT_EQ (mLibrary.getPresetName (c.a, c.b), c.name);
        EXPECT_EQ (mLibrary.getPresetUniqueId (c.a, c.b), c.id);
        auto* preset = mLibrary.getPreset (c.a, c.b);
        // A null preset counts as id 0, so the same column of the table covers the addresses that
        // lead nowhere.
        EXPECT_EQ (preset != nullptr ? preset->getUniqueId() : 0, c.id);
    }
}

TEST_F (PresetManagerOperations, LocatePresetInEachCategory)
{
    struct Case
    {
        uint64_t id;
        uint32_t category;
        // Position within the given category and without the category bits: Fat is 5 in "All" but
        // 2 in "User".
        uint32_t folderPosition;
        uint32_t presetIndex;
    };

    // Factory: root 0, A 1, B 2. User: root, Bass 1, C 2.
    const Case cases[] = {
        { kCleanId, 0, 0, 0 }, { kCleanId, 1, 0, 0 }, { kCleanId, 2, 0, 0 },
        { kLeadId, 0, 1, 0 },  { kLeadId, 1, 1, 0 },  { kLeadId, 2, 0, 0 },
        { kWarmId, 0, 3, 0 },  { kWarmId, 1, 0, 0 },  { kWarmId, 2, 0, 0 },
        { kFatId, 0, 5, 0 },   { kFatId, 1, 0, 0 },   { kFatId, 2, 2, 0 },
        { kBassWarmId, 0, 4, 0 }, { kBassWarmId, 2, 1, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::to_string (c.id & 0xFFF) + " in category " + std::to_string (c.category));
        // The last two fields hold arbitrary values, 1 and 7, which must come back unchanged: only
        // the address is translated.
        const KXPresetLocation in { static_cast<uint32_t> (c.id >> 32), low (c.id), 1, 7 };
        const KXPresetLocation out = mLibrary.locatePreset (c.category, in);
        EXPECT_EQ (out, (KXPresetLocation { c.folderPosition, c.presetIndex, 1, 7 }));

        // The answer is an address of the same preset (positions equal folder indices in "All").
        if (c.category == 0)
            EXPECT_EQ (mLibrary.getPresetUniqueId (static_cast<int32_t> (out.mIdHigh), out.mIdLow), c.id);
    }

    // Folder addresses resolve too; an unknown address comes back unchanged.
    EXPECT_EQ (mLibrary.locatePreset (0, { 0x20002, 0, 1, 0 }), (KXPresetLocation { 5, 0, 1, 0 }));
    // Has the form of an id, but no preset carries it.
    const KXPresetLocation unknown { 0x80000000, 0x12345, 1, 0 };
    EXPECT_EQ (mLibrary.locatePreset (0, unknown), unknown);
}

TEST_F (PresetManagerOperations, FlatIndexLocatorsAndFileNames)
{
    // Goes from each index to an id and to a path and back again, so the three ways of finding a
    // preset must agree.
    for (uint32_t i = 0; i < mLibrary.getNumPresets(); ++i)
    {
        auto* item = mLibrary.getPresetAt (i);
        const KXPresetLocation locator = mLibrary.getPresetLocatorAt (i);
        EXPECT_EQ (locator, KXPresetLocation::fromUniqueId (item->getUniqueId()));
        EXPECT_EQ (mLibrary.getFlatIndex (locator.mIdHigh, locator.mIdLow), static_cast<int32_t> (i));
        EXPECT_EQ (mLibrary.findPresetIndexByFileName (item->getPath()), static_cast<int32_t> (i));
    }

    // Past the end the result is a default location.
    EXPECT_EQ (mLibrary.getPresetLocatorAt (mLibrary.getNumPresets()), KXPresetLocation {});
    EXPECT_EQ (mLibrary.getFlatIndex (0x80000000, 0x12345), -1);
    // Folder B exists but has no preset at position 0, so this fails just like the unknown id
    // above.
    EXPECT_EQ (mLibrary.getFlatIndex (0x00002, 0), -1);
    EXPECT_EQ (mLibrary.getFlatIndex (0x00001, 0), 0); // "Factory > A > Lead"
    EXPECT_EQ (mLibrary.getFlatIndex (0x00000, 0), 1); // "Factory > Factory Presets > Clean"

    const std::string root = mUserRoot.string();
    EXPECT_EQ (mLibrary.findPresetIndexByFileName (root + "/C/Missing.kxpreset"), -1);
    // A folder's own path is not a preset, even though the folder is in the tree.
    EXPECT_EQ (mLibrary.findPresetIndexByFileName (root + "/C"), -1);
    // The folder name must be followed by a separator, not by any character.
    EXPECT_EQ (mLibrary.findPresetIndexByFileName (root + "/CxFat.kxpreset"), -1);
    // The same rule at the root: the path begins with the root's name but does not lie inside it.
    EXPECT_EQ (mLibrary.findPresetIndexByFileName (root + "xWarm.kxpreset"), -1);
}

TEST_F (PresetManagerOperations, SaveReplacesAWholeLongerFile)
{
    // Fifty values and a long text make the first file much larger than the second. If the second
    // save only wrote over the beginning, the old tail would remain and the byte comparison would
    // fail.
    KXGenericPreset large = makePreset ("Large", 0x8000000000000C01ull);
    for (uint32_t id = 1; id <= 50; ++id)
        large.setValue (id, id);
    large.getExtraState()["notes"] = std::string (300, 'x');
    ASSERT_TRUE (mLibrary.savePreset (0x20002, "Fat", large));

    KXGenericPreset small = makePreset ("Small", 0x8000000000000C02ull);
    small.getExtraState()["blend"] = 0.5;
    ASSERT_TRUE (mLibrary.savePreset (0x20002, "Fat", small));

    const fs::path path = mUserRoot / "C" / "Fat.kxpreset";
    // The expected bytes come from writing the same record to memory, so the whole file is
    // compared, length included.
    MemoryStream expected (64);
    ASSERT_TRUE (writeGenericPreset (small, expected));
    EXPECT_EQ (readBytes (path), std::vector<uint8_t> (expected.getData(), expected.getData() + expected.getSize()));

    const KXGenericPreset stored = readPreset (path);
    EXPECT_EQ (stored.getUniqueId(), 0x8000000000000C02ull);
    EXPECT_EQ (stored.getExtraState(), small.getExtraState());
    EXPECT_EQ (small.getUniqueId(), 0x8000000000000C02ull); // the caller's record is untouched

    // The library was refreshed and finds the new preset by its id.
    EXPECT_EQ (mLibrary.getPresetName (high (0x8000000000000C02ull), low (0x8000000000000C02ull)), "Fat");
    // Saving over a preset leaves no second file in the folder.
    EXPECT_EQ (listTree (mUserRoot / "C"), (std::vector<std::string> { "Fat.kxpreset" }));
}

TEST_F (PresetManagerOperations, SaveCreatesAMissingFolderAndReportsFailures)
{
    // The folder is removed without telling the library, so 0x20002 still stands for C and the
    // save has to create it again.
    fs::remove_all (mUserRoot / "C");
    EXPECT_TRUE (mLibrary.savePreset (0x20002, "New", makePreset ("New", 0x8000000000000C03ull)));
    EXPECT_TRUE (fs::is_regular_file (mUserRoot / "C" / "New.kxpreset"));

    // No such folder, a name too long for the file system, a folder that became a file.
    EXPECT_FALSE (mLibrary.savePreset (0x20009, "X", makePreset ("X", 0)));
    // Common Linux file systems allow 255 bytes in a name, so 300 characters pass the library's
    // index lookup but fail on disk. The listing below shows that the failed save left nothing
    // behind.
    EXPECT_FALSE (mLibrary.savePreset (0x20001, std::string (300, 'n'), makePreset ("X", 0)));
    EXPECT_EQ (listTree (mUserRoot / "Bass"), (std::vector<std::string> { "Warm.kxpreset" }));

    fs::remove_all (mUserRoot / "C");
    // A regular file now stands where the folder was. It must neither be replaced nor altered.
    writeBytes (mUserRoot / "C", { 1, 2, 3 });
    EXPECT_FALSE (mLibrary.savePreset (0x20002, "X", makePreset ("X", 0)));
    EXPECT_EQ (readBytes (mUserRoot / "C"), (std::vector<uint8_t> { 1, 2, 3 }));
}

TEST_F (PresetManagerOperations, UpdateKeepsAUserPresetsIdAndCopiesAFactoryPreset)
{
    // The record brings an id of its own, D01, which must not end up in the file: an update keeps
    // the id of the preset it replaces, so references to Fat stay valid.
    auto record = std::make_unique<KXGenericPreset> (makePreset ("Changed", 0x8000000000000D01ull, 0.9));
    ASSERT_TRUE (mLibrary.updatePreset (high (kFatId), low (kFatId), std::move (record)));

    const KXGenericPreset fat = readPreset (mUserRoot / "C" / "Fat.kxpreset");
    EXPECT_EQ (fat.getUniqueId(), kFatId);
    EXPECT_EQ (fat.mName, "Changed");
    EXPECT_EQ (fat.getValue (0x64726976), 0.9);
    // The preset held in memory has to show the new value as well, not only the file.
    EXPECT_EQ (mLibrary.getPreset (high (kFatId), low (kFatId))->getValue (0x64726976), 0.9);

    const auto factoryBefore = readBytes (mFactoryRoot / "Clean.kxpreset");
    record = std::make_unique<KXGenericPreset> (makePreset ("Clean edited", 0x8000000000000D02ull, 0.1));
    // Ownership of the record passes to the library. The address 0x10000/0 is the factory preset
    // Clean, so the change goes to a new file in the user root.
    ASSERT_TRUE (mLibrary.updatePreset (0x10000, 0, std::move (record)));

    EXPECT_EQ (readBytes (mFactoryRoot / "Clean.kxpreset"), factoryBefore);
    const KXGenericPreset copy = readPreset (mUserRoot / "Clean copy.kxpreset");
    // Here the record's own id is kept, unlike above. With the factory id, two presets would
    // answer to the same address.
    EXPECT_EQ (copy.getUniqueId(), 0x8000000000000D02ull);
    EXPECT_EQ (copy.mName, "Clean edited");

    // There is no folder at position 9, so nothing is written and the call returns false.
    EXPECT_FALSE (mLibrary.updatePreset (0x20009, 0, std::make_unique<KXGenericPreset>()));
}

TEST_F (PresetManagerOperations, RenamePresetReplacesAndKeepsTheStoredName)
{
    // Renaming changes the file name only. The name stored inside stays "Warm" and the id stays
    // the same, so the next calls can go on using that id.
    mLibrary.renamePreset (high (kBassWarmId), low (kBassWarmId), "Deep");
    EXPECT_EQ (listTree (mUserRoot / "Bass"), (std::vector<std::string> { "Deep.kxpreset" }));
    EXPECT_EQ (readPreset (mUserRoot / "Bass" / "Deep.kxpreset").mName, "Warm");
    EXPECT_EQ (mLibrary.getPresetName (high (kBassWarmId), low (kBassWarmId)), "Deep");

    // Onto an existing preset: it is replaced, and the replaced file waits in the trash.
    writePreset (mUserRoot / "Bass" / "Sub.kxpreset", makePreset ("Sub", 0x8000000000000E01ull));
    // Sub.kxpreset was written directly to disk, so a scan has to bring it into the tree.
    mLibrary.rescan();
    mLibrary.renamePreset (high (kBassWarmId), low (kBassWarmId), "Sub");
    EXPECT_EQ (listTree (mUserRoot / "Bass"), (std::vector<std::string> { "Sub.kxpreset" }));
    EXPECT_EQ (readPreset (mUserRoot / "Bass" / "Sub.kxpreset").getUniqueId(), kBassWarmId);
    // The id tells the two files apart: the one in the trash is the old Sub, the one in the folder
    // is the renamed preset.
    EXPECT_EQ (readPreset (trashFiles() / "Sub.kxpreset").getUniqueId(), 0x8000000000000E01ull);

    // To its own name: nothing changes.
    mLibrary.renamePreset (high (kBassWarmId), low (kBassWarmId), "Sub");
    EXPECT_EQ (listTree (mUserRoot / "Bass"), (std::vector<std::string> { "Sub.kxpreset" }));

    // Onto a folder: refused.
    fs::create_directories (mUserRoot / "Bass" / "Dir.kxpreset");
    mLibrary.rescan();
    mLibrary.renamePreset (high (kBassWarmId), low (kBassWarmId), "Dir");
    // The target has exactly the file name the preset would get, but it is a directory, so both
    // must remain as they were.
    EXPECT_TRUE (fs::is_regular_file (mUserRoot / "Bass" / "Sub.kxpreset"));
    EXPECT_TRUE (fs::is_directory (mUserRoot / "Bass" / "Dir.kxpreset"));
}

TEST_F (PresetManagerOperations, FolderCommands)
{
    mLibrary.createUserFolder ("Keys");
    EXPECT_TRUE (fs::is_directory (mUserRoot / "Keys"));
    // The refresh sorts the new folder after Bass and C, which gives it position 3.
    EXPECT_EQ (mLibrary.getFolderName (0x20003), "\t\tKeys");

    mLibrary.renameFolder (0x20003, "Pads");
    EXPECT_FALSE (fs::exists (mUserRoot / "Keys"));
    EXPECT_TRUE (fs::is_directory (mUserRoot / "Pads"));
    // "Pads" also sorts after C, so the index is still 3. A new name that sorts elsewhere would
    // change it.
    EXPECT_EQ (mLibrary.getFolderName (0x20003), "\t\tPads");

    // Onto an existing folder, or a root: refused.
    mLibrary.renameFolder (0x20003, "C");
    EXPECT_TRUE (fs::is_directory (mUserRoot / "Pads"));
    // Fat is still found, so the folder C kept its content.
    EXPECT_EQ (mLibrary.getPresetName (high (kFatId), low (kFatId)), "Fat");
    mLibrary.renameFolder (0x20000, "Other");
    EXPECT_TRUE (fs::is_directory (mUserRoot));

    // The folder moves to the trash as a whole, with its preset inside, and the folders after it
    // move up by one index.
    mLibrary.deleteFolder (0x20002); // C with Fat
    EXPECT_FALSE (fs::exists (mUserRoot / "C"));
    EXPECT_TRUE (fs::is_regular_file (trashFiles() / "C" / "Fat.kxpreset"));
    EXPECT_EQ (mLibrary.getPresetName (high (kFatId), low (kFatId)), "");

    // A user root can go to the trash whole.
    mLibrary.deleteFolder (0x20000);
    EXPECT_FALSE (fs::exists (mUserRoot));
    // The trash entry takes the last part of the root's path as its name.
    EXPECT_TRUE (fs::is_regular_file (trashFiles() / kFolderName / "Warm.kxpreset"));

    // Creating a folder brings the root back.
    mLibrary.createUserFolder ("Fresh");
    EXPECT_TRUE (fs::is_directory (mUserRoot / "Fresh"));
}

TEST_F (PresetManagerOperations, DeleteMovesThePresetToTheTrash)
{
    const fs::path path = mUserRoot / "C" / "Fat.kxpreset";
    // Read before the delete, to compare with the file in the trash afterwards.
    const auto bytes = readBytes (path);

    mLibrary.deletePreset (0x20002, 0);

    EXPECT_FALSE (fs::exists (path));
    EXPECT_EQ (readBytes (trashFiles() / "Fat.kxpreset"), bytes);
    // Only the beginning is compared, since the date depends on when the test runs.
    const std::string info = readText (trashInfo() / "Fat.kxpreset.trashinfo");
    const std::string expectedStart = "[Trash Info]\nPath=" + path.string() + "\nDeletionDate=";
    ASSERT_EQ (info.substr (0, expectedStart.size()), expectedStart);
    const std::string date = info.substr (expectedStart.size());
    // 19 characters for the date and time and one line end. The length is asserted because the
    // next lines read positions 4, 10 and 19.
    ASSERT_EQ (date.size(), 20u) << date; // YYYY-MM-DDThh:mm:ss and a line end
    EXPECT_EQ (date[4], '-');
    EXPECT_EQ (date[10], 'T');
    EXPECT_EQ (date[19], '\n');
    EXPECT_EQ (mLibrary.getPresetName (high (kFatId), low (kFatId)), "");

    // A second preset of the same file name gets its own trash name.
    mLibrary.deletePreset (high (kWarmId), low (kWarmId));
    mLibrary.deletePreset (high (kBassWarmId), low (kBassWarmId));
    EXPECT_TRUE (fs::is_regular_file (trashFiles() / "Warm.kxpreset"));
    // The number goes after the extension. The description file follows the new name, while its
    // Path line keeps the original one, which is needed to put the file back.
    EXPECT_TRUE (fs::is_regular_file (trashFiles() / "Warm.kxpreset.2"));
    EXPECT_NE (readText (trashInfo() / "Warm.kxpreset.2.trashinfo").find ("Path=" + (mUserRoot / "Bass").string() + "/Warm.kxpreset\n"), std::string::npos);
}

TEST_F (PresetManagerOperations, TrashInfoPathIsPercentEncoded)
{
    // The name mixes a percent sign, spaces, an ampersand and a two-byte UTF-8 letter, each of
    // which must be encoded.
    writePreset (mUserRoot / "50% Caf\xC3\xA9 & more.kxpreset", makePreset ("x", 0x8000000000000F01ull));
    mLibrary.rescan();
    mLibrary.deletePreset (high (0x8000000000000F01ull), low (0x8000000000000F01ull));

    const std::string info = readText (trashInfo() / "50% Caf\xC3\xA9 & more.kxpreset.trashinfo");
    // Encoding works byte by byte: % becomes %25, a space %20, & %26, and the letter %C3%A9.
    // Slashes stay, as they separate folders. The file in the trash keeps its plain name.
    EXPECT_NE (info.find ("Path=" + mUserRoot.string() + "/50%25%20Caf%C3%A9%20%26%20more.kxpreset\n"), std::string::npos) << info;
}

TEST_F (PresetManagerOperations, UnsafeNamesAreRefusedAndNothingOutsideIsTouched)
{
    const fs::path outsideFolder = mBase / "outside";
    // Two files that the relative names below would reach if they were joined to a folder path
    // without a check.
    writeBytes (outsideFolder / "victim.kxpreset", { 7 });
    writeBytes (mUserRoot.parent_path() / "Sibling.kxpreset", { 8 });
    // Lists names only, so it finds files that were added, moved or removed. Whether the two
    // outside files kept their content is checked at the end.
    const auto snapshot = [this] {
        auto tree = listTree (mSystemData);
        for (const auto& folder : { mHome / "Documents", mBase / "outside", mHome / ".local" / "share" })
            for (const auto& entry : listTree (folder))
                tree.push_back (folder.string() + "/" + entry);
        return tree;
    };
    const auto treeBefore = snapshot();

    // Covers the empty name, the two dot entries, paths leading up or starting at the root, both
    // kinds of slash, and control characters.
    const std::string unsafe[] = {
        "", ".", "..", "../Sibling", "../../../../outside/victim", "a/b", "/tmp/abs", "back\\slash", "line\nbreak", "tab\t",
    };

    for (const auto& name : unsafe)
    {
        SCOPED_TRACE (name);
        // Each name goes through all four commands that accept one. Three of them are judged by
        // the unchanged snapshot alone.
        EXPECT_FALSE (mLibrary.savePreset (0x20000, name, makePreset ("x", 0)));
        mLibrary.renamePreset (high (kFatId), low (kFatId), name);
        mLibrary.createUserFolder (name);
        mLibrary.renameFolder (0x20002, name);
        EXPECT_EQ (snapshot(), treeBefore);
    }

    // Shell metacharacters are ordinary characters of a file name: nothing runs them.
    const std::string shelly = "$(touch pwned); `touch pwned2` | rm -rf x & 'q' \"d\" *";
    ASSERT_TRUE (mLibrary.savePreset (0x20000, shelly, makePreset ("x", 0x8000000000000F02ull)));
    EXPECT_TRUE (fs::is_regular_file (mUserRoot / (shelly + ".kxpreset")));
    mLibrary.renamePreset (high (0x8000000000000F02ull), low (0x8000000000000F02ull), shelly + " 2");
    EXPECT_TRUE (fs::is_regular_file (mUserRoot / (shelly + " 2.kxpreset")));
    // The folder is handed over as a single argument in a list, so no shell reads the path.
    mLibrary.revealPreset (high (0x8000000000000F02ull), low (0x8000000000000F02ull));
    ASSERT_EQ (mLaunched.size(), 1u);
    EXPECT_EQ (mLaunched[0], (std::vector<std::string> { "xdg-open", mUserRoot.string() }));
    // A shell started from here would create the file in the working directory, so that place is
    // checked as well as the user root.
    EXPECT_FALSE (fs::exists ("pwned"));
    EXPECT_FALSE (fs::exists (mUserRoot / "pwned"));
    EXPECT_EQ (readBytes (outsideFolder / "victim.kxpreset"), std::vector<uint8_t> { 7 });
    EXPECT_EQ (readBytes (mUserRoot.parent_path() / "Sibling.kxpreset"), std::vector<uint8_t> { 8 });
}

TEST_F (PresetManagerOperations, PresetsReachedThroughALinkAreNotChanged)
{
    // A linked folder is not listed, so nothing in it can be addressed; a folder that becomes a
    // link after the scan still resolves outside the root and is left alone.
    writePreset (mBase / "outside" / "Fat.kxpreset", makePreset ("Foreign", 0x8000000000000F03ull));
    const auto outsideBefore = listTree (mBase / "outside");
    // The swap happens after the scan and no rescan follows, so the library still knows Fat by its
    // id although its path now leads outside.
    fs::rename (mUserRoot / "C", mBase / "oldC");
    fs::create_directory_symlink (mBase / "outside", mUserRoot / "C");

    mLibrary.deletePreset (high (kFatId), low (kFatId));
    mLibrary.renamePreset (high (kFatId), low (kFatId), "Moved");
    EXPECT_FALSE (mLibrary.updatePreset (high (kFatId), low (kFatId), std::make_unique<KXGenericPreset> (makePreset ("x", 0))));
    EXPECT_FALSE (mLibrary.savePreset (0x20002, "New", makePreset ("x", 0)));
    // Even the trash folder was not created, so the refused delete stopped before moving anything.
    EXPECT_FALSE (fs::exists (trashFiles()));

    // Deleting the folder entry moves the link, never what it points to.
    mLibrary.deleteFolder (0x20002);
    EXPECT_EQ (listTree (trashFiles()), (std::vector<std::string> { "C" }));
    EXPECT_TRUE (fs::is_symlink (trashFiles() / "C"));

    EXPECT_EQ (listTree (mBase / "outside"), outsideBefore);
    EXPECT_EQ (readPreset (mBase / "outside" / "Fat.kxpreset").mName, "Foreign");
}

TEST_F (PresetManagerOperations, RevealOpensTheFolderWithAnArgumentVector)
{
    // The command gets the folder that holds the preset, not the preset file.
    mLibrary.revealPreset (0x20002, 0);
    mLibrary.revealPreset (0x20009, 0); // nothing there: nothing started

    ASSERT_EQ (mLaunched.size(), 1u);
    EXPECT_EQ (mLaunched[0], (std::vector<std::string> { "xdg-open", (mUserRoot / "C").string() }));

    // Called directly with a folder path, the function opens that folder itself and not its
    // parent. The launcher given here adds to the same record as the library's.
    EXPECT_TRUE (revealFileInBrowser (mUserRoot.string(), [this] (const std::vector<std::string>& arguments) {
        mLaunched.push_back (arguments);
        return true;
    }));
    EXPECT_EQ (mLaunched.back(), (std::vector<std::string> { "xdg-open", mUserRoot.string() }));
}
