/*
 * Runs the preset library against real files and checks what a scan makes of them. A test lays out
 * presets under a factory and a user root, calls rescan() and reads back the folder tree, the flat
 * sorted list and the ids. The library shows a change on disk only after a rescan, so tests that
 * compare two states scan twice. Later tests cover version 0 presets, which gain an id during the
 * scan, either written back to the file or derived from its content. The last ones replace or call
 * the directory iterator directly to pin down what the scan expects of it.
 */
#include "core/presets/KXGenericPresetManager.h"
#include "core/presets/library/KXGenericPresetFilter.h"
#include "core/presets/library/KXPresetIds.h"
#include "core/presets/library/PortableDirectoryIterator.h"
#include "core/presets/library/PresetLibraryFixture.h"

#include <gtest/gtest.h>

#include <set>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// GoogleTest builds a new fixture for each test, so each one starts with a library that has never
// scanned. No filter is set here, which is why files of any content are listed unless a test sets
// one.
class PresetLibraryScan : public KXTest::PresetHomeFixture
{
protected:
    // The folder name is set before any scan because the roots the library looks in depend on it.
    // No rescan happens here: tests must write their files first, and one of them looks at the
    // state before the first scan.
    void SetUp() override
    {
        PresetHomeFixture::SetUp();
        mLibrary.setFolderName (kFolderName);
    }

    // Keeps the order of the flat list, so comparing the result checks sorting as well as content.
    std::vector<std::string> flatDisplayNames() const
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < mLibrary.getNumPresets(); ++i)
            names.push_back (mLibrary.getPresetAt (i)->getDisplayName());
        return names;
    }

    // Joins name and position, as in "a@2", so one comparison covers both the order of the
    // children and their numbering.
    static std::vector<std::string> childNames (const KXPresetItem& folder)
    {
        std::vector<std::string> names;
        for (uint32_t i = 0; i < folder.getNumChildren(); ++i)
            names.push_back (folder.getChild (i)->getName() + "@" + std::to_string (folder.getChild (i)->getPosition()));
        return names;
    }

    KXGenericPresetManager mLibrary { createPortableDirectoryIterator, nullptr };
};
} // namespace

TEST_F (PresetLibraryScan, EmptyBeforeTheFirstRescanAndWithMissingRoots)
{
    // Before the first scan there is no root item at all, so callers must expect null here.
    EXPECT_EQ (mLibrary.getRoot (0), nullptr);
    EXPECT_EQ (mLibrary.getNumPresets(), 0u);
    EXPECT_EQ (mLibrary.getNumFolders (0), 0u);

    mLibrary.rescan();
    // After a scan both roots exist as items even though their folders hold nothing to list. These
    // two are assertions because the lines below dereference the roots.
    ASSERT_NE (mLibrary.getRoot (0), nullptr);
    ASSERT_NE (mLibrary.getRoot (1), nullptr);
    EXPECT_EQ (mLibrary.getRoot (2), nullptr);
    EXPECT_EQ (mLibrary.getRoot (0)->getFileName(), mFactoryRoot.string());
    EXPECT_EQ (mLibrary.getRoot (1)->getFileName(), mUserRoot.string());
    EXPECT_EQ (mLibrary.getRoot (0)->getName(), "Factory Presets");
    EXPECT_EQ (mLibrary.getRoot (1)->getName(), "User Presets");
    EXPECT_EQ (mLibrary.getRoot (1)->getNumChildren(), 0u);
    EXPECT_EQ (mLibrary.getNumPresets(), 0u);
}

TEST_F (PresetLibraryScan, NamesDisplayNamesPathsAndNumbers)
{
    // The stored name differs from the file name on purpose, to show which of the two the list
    // uses.
    writePreset (mUserRoot / "Warm.kxpreset", makePreset ("Stored Name", 0x8000000000000010ull));
    writePreset (mUserRoot / "Bass" / "Warm.kxpreset", makePreset ("Warm", 0x8000000000000011ull));
    writePreset (mUserRoot / "Bass" / "Deep" / "Sub.kxpreset", makePreset ("Sub", 0x8000000000000012ull));
    writePreset (mFactoryRoot / "Clean.kxpreset", makePreset ("Clean", 0x8000000000000013ull));
    // This file is listed as "Old" while notes.txt keeps its full name, so the listed name is cut
    // where ".kxpreset" begins and not at the last dot.
    writePreset (mUserRoot / "Old.kxpreset.bak", makePreset ("Old", 0x8000000000000014ull));
    writeBytes (mUserRoot / "notes.txt", { 'h', 'i' });

    mLibrary.rescan();

    struct Expected
    {
        // Built from the category, the name of the direct parent folder and the preset name. Sub
        // lies in Bass/Deep but shows as "User > Deep > Sub", without Bass; a preset directly in a
        // root shows the root's name instead.
        std::string displayName;
        std::string name;
        fs::path path;
        bool factory;
    };

    // Sorted by display name, ignoring case: every factory preset before every user preset.
    const Expected expected[] = {
        { "Factory > Factory Presets > Clean", "Clean", mFactoryRoot / "Clean.kxpreset", true },
        { "User > Bass > Warm", "Warm", mUserRoot / "Bass" / "Warm.kxpreset", false },
        { "User > Deep > Sub", "Sub", mUserRoot / "Bass" / "Deep" / "Sub.kxpreset", false },
        { "User > User Presets > notes.txt", "notes.txt", mUserRoot / "notes.txt", false },
        { "User > User Presets > Old", "Old", mUserRoot / "Old.kxpreset.bak", false },
        { "User > User Presets > Warm", "Warm", mUserRoot / "Warm.kxpreset", false },
    };

    // Must stop the test on a mismatch, since the loop below uses the same index for the expected
    // table and a longer list would read past its end.
    ASSERT_EQ (mLibrary.getNumPresets(), std::size (expected));
    std::set<uint32_t> numbers;

    for (uint32_t i = 0; i < mLibrary.getNumPresets(); ++i)
    {
        auto* item = mLibrary.getPresetAt (i);
        SCOPED_TRACE (item->getDisplayName());
        EXPECT_EQ (item->getDisplayName(), expected[i].displayName);
        EXPECT_EQ (item->getName(), expected[i].name);
        EXPECT_EQ (item->getPath(), expected[i].path.string());
        EXPECT_EQ (item->getFileName(), expected[i].path.filename().string());
        EXPECT_EQ (item->isFactoryItem(), expected[i].factory);
        EXPECT_EQ (item->isUserItem(), ! expected[i].factory);
        EXPECT_EQ (item->getFlatIndex(), i);
        EXPECT_FALSE (item->isFolder());
        // A number given twice would make the set smaller, so the comparison after the loop finds
        // duplicates as well as gaps.
        numbers.insert (item->getNumber());
    }

    // Numbers count the scan order from 1, one per preset.
    EXPECT_EQ (numbers, (std::set<uint32_t> { 1, 2, 3, 4, 5, 6 }));

    // The stored name is not the listed name; a file that is no preset stream has none.
    EXPECT_EQ (mLibrary.getPresetAt (5)->getPreset()->mName, "Stored Name");
    // Index 3 is notes.txt. It has an item but no preset, and its id reads as 0.
    EXPECT_EQ (mLibrary.getPresetAt (3)->getPreset(), nullptr);
    EXPECT_EQ (mLibrary.getPresetAt (3)->getUniqueId(), 0u);
    // Index 4 is the .bak file: its extra extension does not keep its content from being read.
    EXPECT_EQ (mLibrary.getPresetAt (4)->getUniqueId(), 0x8000000000000014ull);
    EXPECT_EQ (mLibrary.loadPresetAt (0)->mName, "Clean");
    // The list has six entries, so 6 is the first index past the end; both calls answer null for
    // it.
    EXPECT_EQ (mLibrary.loadPresetAt (6), nullptr);
    EXPECT_EQ (mLibrary.getPresetAt (6), nullptr);

    // A folder shows only its own name after the root's.
    auto* bass = mLibrary.getRoot (1)->getChild (0);
    ASSERT_TRUE (bass->isFolder());
    EXPECT_EQ (bass->getDisplayName(), "User > Bass");
    EXPECT_EQ (bass->getPath(), (mUserRoot / "Bass").string());
    // Only presets are numbered, from 1, so 0 marks a folder.
    EXPECT_EQ (bass->getNumber(), 0u);
}

TEST_F (PresetLibraryScan, SortOrders)
{
    // Children: bytes unsigned, case counts, a prefix first. Flat list: case ignored, bytes
    // signed, so a name with a non-ASCII byte comes before the ASCII letters.
    for (const char* name : { "b", "B", "a", "ab", "\xC3\xA9t\xC3\xA9", "Z" })
        writePreset (mUserRoot / (std::string (name) + ".kxpreset"), makePreset (name, 0));
    // These folders stay empty, yet they are listed among the root's children and sorted together
    // with the presets.
    fs::create_directories (mUserRoot / "Mid");
    fs::create_directories (mUserRoot / "Alpha");
    fs::create_directories (mUserRoot / "zeta");

    mLibrary.rescan();

    // By unsigned bytes 'Z' (0x5A) comes before 'a' (0x61), and 0xC3 (195) comes last. Positions
    // run separately: folders count from 1 (Alpha, Mid, zeta) and presets from 0 (B, Z, a and so
    // on), which is why zeta@3 follows b@4.
    EXPECT_EQ (childNames (*mLibrary.getRoot (1)),
               (std::vector<std::string> { "Alpha@1", "B@0", "Mid@2", "Z@1", "a@2", "ab@3", "b@4", "zeta@3", "\xC3\xA9t\xC3\xA9@5" }));

    const auto names = flatDisplayNames();
    ASSERT_EQ (names.size(), 6u);
    // Read as a signed byte, 0xC3 is -61 and so less than any ASCII letter, which puts this name
    // first here although it is last among the children.
    EXPECT_EQ (names[0], "User > User Presets > \xC3\xA9t\xC3\xA9");
    EXPECT_EQ (names[1], "User > User Presets > a");
    EXPECT_EQ (names[2], "User > User Presets > ab");
    // "b" and "B" compare equal; either may come first.
    EXPECT_EQ (std::set<std::string> (names.begin() + 3, names.begin() + 5),
               (std::set<std::string> { "User > User Presets > b", "User > User Presets > B" }));
    EXPECT_EQ (names[5], "User > User Presets > Z");
}

TEST_F (PresetLibraryScan, FilterReadsIdentityWords)
{
    writePreset (mUserRoot / "Ours.kxpreset", makePreset ("Ours", 0));
    auto other = makePreset ("Other", 0);
    // Changes the second identity word only, so this preset differs from "Ours" in a single word
    // the filter looks at.
    other.setIdentity2 (0x11111111);
    writePreset (mUserRoot / "Other.kxpreset", other);
    writeBytes (mUserRoot / "notes.txt", { 'h', 'i' });
    writePreset (mUserRoot / "Old.kxpreset.bak", makePreset ("Old", 0));

    // All three words must match. Other fails on the second and notes.txt has none to read, while
    // the .bak file passes because the decision rests on the content and not on the extension.
    KXGenericPresetFilter strict (0x57515A4B, 0x5A4B4431, KXGenericPreset::kIdentityMark);
    mLibrary.setFilter (&strict);
    mLibrary.rescan();
    EXPECT_EQ (flatDisplayNames(), (std::vector<std::string> { "User > User Presets > Old", "User > User Presets > Ours" }));

    // With all three words set to accept anything, the zeros no longer matter and Other is listed.
    // notes.txt is still left out, as accepting any word does not mean accepting a file without
    // them.
    KXGenericPresetFilter any (0, 0, 0);
    any.setAcceptAnyIdentity1 (true);
    any.setAcceptAnyIdentity2 (true);
    any.setAcceptAnyIdentity3 (true);
    mLibrary.setFilter (&any);
    mLibrary.rescan();
    EXPECT_EQ (flatDisplayNames(),
               (std::vector<std::string> { "User > User Presets > Old", "User > User Presets > Other", "User > User Presets > Ours" }));

    struct Case
    {
        // Each flag frees one word from the comparison; a word without its flag must still match.
        // In the row true, false, true the second word is compared and equal, so the file passes.
        // In the last row the first word is compared, 1 against 0x57515A4B, and the file is
        // refused.
        bool any1, any2, any3;
        bool accepted;
    };

    // The file carries (0x57515A4B, 0x11111111, '****'); the filter wants (1, 0x11111111, 3).
    const Case cases[] = {
        { false, false, false, false },
        { true, false, false, false },
        { true, false, true, true },
        { true, true, true, true },
        { false, true, true, false },
    };

    for (const auto& c : cases)
    {
        KXGenericPresetFilter filter (1, 0x11111111, 3);
        filter.setAcceptAnyIdentity1 (c.any1);
        filter.setAcceptAnyIdentity2 (c.any2);
        filter.setAcceptAnyIdentity3 (c.any3);
        EXPECT_EQ (filter.accept ((mUserRoot / "Other.kxpreset").string()), c.accepted) << c.any1 << c.any2 << c.any3;
        // Checked for every row, including the one that accepts any identity: a file that cannot
        // be read is refused whatever the flags say.
        EXPECT_FALSE (filter.accept ((mUserRoot / "Missing.kxpreset").string()));
    }
}

// Anything may lie in a preset folder. A named pipe nobody writes to would block an ordinary
// open for ever, and with it the editor that rescans when it opens.
TEST_F (PresetLibraryScan, EntriesThatAreNoRegularFilesAreNeverOpened)
{
    writePreset (mUserRoot / "Ours.kxpreset", makePreset ("Ours", 0x8000000000000021ull));
    writePreset (mFactoryRoot / "Clean.kxpreset", makePreset ("Clean", 0x8000000000000022ull));
    // One pipe in each root and one in a sub-folder, so the rule is tested at the top level and
    // below it, next to regular presets that must still be found.
    const std::vector<fs::path> pipes { mUserRoot / "Pipe.kxpreset", mUserRoot / "Bass" / "Deep.kxpreset", mFactoryRoot / "Pipe.kxpreset" };
    for (const auto& pipe : pipes)
        makePipe (pipe);

    // As the editor builds its library: every identity accepted.
    KXGenericPresetFilter any (0, 0, 0);
    any.setAcceptAnyIdentity1 (true);
    any.setAcceptAnyIdentity2 (true);
    any.setAcceptAnyIdentity3 (true);
    mLibrary.setFilter (&any);
    // An assertion, since the list means nothing if the scan did not come to its end.
    ASSERT_TRUE (KXTest::endsWithoutAWriter ([this] { mLibrary.rescan(); }, pipes));
    EXPECT_EQ (flatDisplayNames(), (std::vector<std::string> { "Factory > Factory Presets > Clean", "User > User Presets > Ours" }));

    // Without a filter an entry stays listed, with no preset.
    mLibrary.setFilter (nullptr);
    ASSERT_TRUE (KXTest::endsWithoutAWriter ([this] { mLibrary.rescan(); }, pipes));
    // Two regular presets and three pipes.
    ASSERT_EQ (mLibrary.getNumPresets(), 5u);
    for (uint32_t i = 0; i < mLibrary.getNumPresets(); ++i)
    {
        auto* item = mLibrary.getPresetAt (i);
        const bool regular = item->getName() == "Ours" || item->getName() == "Clean";
        EXPECT_EQ (item->getPreset() != nullptr, regular) << item->getPath();
    }
}

TEST_F (PresetLibraryScan, Version0PresetIsRewrittenWithAnId)
{
    const fs::path path = mUserRoot / "Old.kxpreset";
    // The value 0.25 and the name are compared after the rewrite, to show that the upgrade adds an
    // id without losing content.
    writeVersion0Preset (path, "Old", 0.25);

    mLibrary.rescan();

    auto* item = mLibrary.getPresetAt (0);
    ASSERT_NE (item, nullptr);
    const uint64_t id = item->getUniqueId();
    EXPECT_NE (id & KXGenericPreset::kUniqueIdMark, 0u);

    // Written back as a whole version 2 stream that carries the id.
    const auto bytes = readBytes (path);
    // The size is checked first because the next line reads byte 4, where the stream holds its
    // version.
    ASSERT_GE (bytes.size(), 8u);
    EXPECT_EQ (bytes[4], 2);
    const KXGenericPreset stored = readPreset (path);
    EXPECT_EQ (stored.getUniqueId(), id);
    EXPECT_EQ (stored.mName, "Old");
    EXPECT_EQ (stored.getValue (0x64726976), 0.25);

    // Reachable by that id, and kept by the next scan.
    EXPECT_EQ (mLibrary.getFlatIndex (static_cast<uint32_t> (id >> 32), static_cast<uint32_t> (id)), 0);
    // The file now carries its id, so a second scan must read that id and not assign another;
    // otherwise anything that refers to the preset by id would lose it.
    mLibrary.rescan();
    EXPECT_EQ (mLibrary.getPresetAt (0)->getUniqueId(), id);
    // Only the preset itself remains: the rewrite leaves no temporary or backup file behind.
    EXPECT_EQ (listTree (mUserRoot), (std::vector<std::string> { "Old.kxpreset" }));
}

TEST_F (PresetLibraryScan, PresetsUpgradedInOneScanGetDistinctIds)
{
    // All forty files hold the same name and value. An id derived from the content would be the
    // same for each of them, so the ids must differ for another reason.
    constexpr int kCount = 40;
    for (int i = 0; i < kCount; ++i)
        writeVersion0Preset (mUserRoot / ("P" + std::to_string (i) + ".kxpreset"), "P", 0.5);

    mLibrary.rescan();

    std::set<uint64_t> ids;
    for (uint32_t i = 0; i < mLibrary.getNumPresets(); ++i)
    {
        const uint64_t id = mLibrary.getPresetAt (i)->getUniqueId();
        ids.insert (id);
        // Looks each preset up by the two halves of its id. If two presets shared an id, the
        // lookup could return only one index and fail for the other.
        EXPECT_EQ (mLibrary.getFlatIndex (static_cast<uint32_t> (id >> 32), static_cast<uint32_t> (id)), static_cast<int32_t> (i));
    }
    EXPECT_EQ (ids.size(), static_cast<size_t> (kCount));

    // Two records stamped back to back never share an id either.
    KXGenericPreset a, b;
    // The call both stamps the record and returns the id. Later ids are larger, which is what
    // keeps two calls in quick succession apart.
    const uint64_t first = assignDistinctUniqueId (a);
    const uint64_t second = assignDistinctUniqueId (b);
    EXPECT_LT (first, second);
    EXPECT_EQ (a.getUniqueId(), first);
    EXPECT_EQ (b.getUniqueId(), second);
    EXPECT_NE (second & KXGenericPreset::kUniqueIdMark, 0u);
}

TEST (PresetIds, DerivedIdFollowsTheContent)
{
    KXGenericPreset preset;
    // Parameter 2 is set before parameter 1, but the expected hash takes the value of 1 first:
    // order follows the parameter id and not the order of insertion.
    preset.setValue (2, 1.0);  // 0x3FF0000000000000
    preset.setValue (1, -0.0); // 0x8000000000000000
    preset.mName = std::string ("A\xFF", 2);

    // Each step adds one item and multiplies by 37, wrapping at 64 bits: first the raw bits of
    // each value, then each byte of the name. The parameter ids decide the order but are not
    // hashed. The top bit is set at the end.
    uint64_t h = 0;
    h = (h + 0x8000000000000000ull) * 37;
    h = (h + 0x3FF0000000000000ull) * 37;
    h = (h + 0x41) * 37;
    h = (h + 0xFFFFFFFFFFFFFFFFull) * 37; // 0xFF read as -1
    EXPECT_EQ (deriveUniqueId (preset), h | 0x8000000000000000ull);

    // With nothing to add the hash stays 0 and only the top bit is left, so even an empty preset
    // gets an id other than 0.
    KXGenericPreset empty;
    EXPECT_EQ (deriveUniqueId (empty), 0x8000000000000000ull);
}

TEST_F (PresetLibraryScan, Version0PresetThatCannotBeRewrittenKeepsADerivedId)
{
    // The library leaves a linked preset file alone rather than replacing the link with a copy.
    const fs::path target = mBase / "shared" / "Linked.kxpreset";
    writeVersion0Preset (target, "Linked", 0.75);
    const auto original = readBytes (target);
    // Creating a link does not create its parent folders, so the user root has to exist first.
    fs::create_directories (mUserRoot);
    fs::create_symlink (target, mUserRoot / "Linked.kxpreset");

    mLibrary.rescan();
    ASSERT_EQ (mLibrary.getNumPresets(), 1u);
    const uint64_t id = mLibrary.getPresetAt (0)->getUniqueId();
    // The id lives only in the library here, so it must follow from the content; that is what lets
    // the second scan arrive at the same one.
    EXPECT_EQ (id, deriveUniqueId (readPreset (target)));

    mLibrary.rescan();
    EXPECT_EQ (mLibrary.getPresetAt (0)->getUniqueId(), id);
    EXPECT_EQ (readBytes (target), original);
    EXPECT_TRUE (fs::is_symlink (mUserRoot / "Linked.kxpreset"));
    EXPECT_EQ (mLibrary.getPresetName (static_cast<int32_t> (id >> 32), static_cast<uint32_t> (id)), "Linked");
}

// A version-0 preset whose file cannot take the id the scan gives it keeps an id derived from its
// content, the same on every scan, and the file stays as it was: a factory folder nobody may
// write to (the permissions do not bind the superuser, whom a write that fails stands in for),
// or a write that fails.
TEST_F (PresetLibraryScan, Version0PresetInReadOnlyFactoryFolderKeepsADerivedId)
{
    struct Case
    {
        const char* name;
        bool byPermissions;
    };
    const Case cases[] = { { "a read-only factory folder", true }, { "a write that fails", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        if (c.byPermissions && ::geteuid() == 0)
            continue;
        const auto file = mFactoryRoot / "Clean.kxpreset";
        writeVersion0Preset (file, "Clean", 0.5);
        const auto original = readBytes (file);
        int writes = 0;
        if (c.byPermissions)
        {
            fs::permissions (file, fs::perms::owner_read);
            // Taking write permission from the folder also rules out replacing the file by a
            // rename. Read and execute stay, as the scan must still list the folder and open the
            // file.
            fs::permissions (mFactoryRoot, fs::perms::owner_read | fs::perms::owner_exec);
        }
        else
        {
            // Takes the place of the real write and reports failure without touching the file. The
            // counter shows that the scan did try to write.
            mLibrary.setPresetFileWriter ([&writes] (const std::string&, const KXGenericPreset&) {
                ++writes;
                return false;
            });
        }

        mLibrary.rescan();
        const uint64_t id = mLibrary.getPresetAt (0)->getUniqueId();
        EXPECT_EQ (id, deriveUniqueId (readPreset (file)));
        mLibrary.rescan();
        EXPECT_EQ (mLibrary.getPresetAt (0)->getUniqueId(), id);
        EXPECT_EQ (readBytes (file), original);
        if (! c.byPermissions)
            EXPECT_GT (writes, 0) << "the failing write was never tried";

        // The writer refers to the counter of this loop pass, so it has to be removed before the
        // pass ends. The folder must be writable again before the file can be deleted, and the
        // next case writes the same path.
        mLibrary.setPresetFileWriter (nullptr);
        makeWritable (mFactoryRoot);
        fs::remove (file);
    }
}

TEST_F (PresetLibraryScan, SameIdTwiceKeepsTheUserCopyInTheKeyMap)
{
    // One id can lead to only one preset. Both files store the name "Clean", so the file name
    // "Clean copy" shows that the user's preset was chosen.
    constexpr uint64_t kId = 0x80000000DEADBEEFull;
    writePreset (mFactoryRoot / "Clean.kxpreset", makePreset ("Clean", kId));
    writePreset (mUserRoot / "Clean copy.kxpreset", makePreset ("Clean", kId));

    mLibrary.rescan();
    EXPECT_EQ (mLibrary.getPresetName (static_cast<int32_t> (kId >> 32), static_cast<uint32_t> (kId)), "Clean copy");
}

TEST_F (PresetLibraryScan, LinkedFoldersAreNotFollowedAndLoopsEnd)
{
    writePreset (mUserRoot / "Bass" / "Warm.kxpreset", makePreset ("Warm", 0x8000000000000001ull));
    writePreset (mBase / "outside" / "Foreign.kxpreset", makePreset ("Foreign", 0x8000000000000002ull));
    // Following this link would lead back to the user root and list Warm again at every turn; the
    // second link would bring in a preset from outside the root.
    fs::create_directory_symlink (mUserRoot, mUserRoot / "Bass" / "loop");
    fs::create_directory_symlink (mBase / "outside", mUserRoot / "elsewhere");

    mLibrary.rescan();

    EXPECT_EQ (flatDisplayNames(), (std::vector<std::string> { "User > Bass > Warm" }));
    // The user root itself and Bass. The two links are not counted as folders either.
    EXPECT_EQ (mLibrary.getNumFolders (2), 2u);
}

TEST_F (PresetLibraryScan, DeeplyNestedFoldersStopAtTheDepthLimit)
{
    fs::path folder = mUserRoot;
    // Puts one preset on each level and goes two levels past the limit, so the number of presets
    // found equals the number of levels read. With a limit of 3, levels 1 to 5 would be written
    // and 3 presets expected.
    for (int depth = 1; depth <= KXGenericPresetManager::kMaxFolderDepth + 2; ++depth)
    {
        folder /= "d" + std::to_string (depth);
        writePreset (folder / "P.kxpreset", makePreset ("P" + std::to_string (depth), 0x8000000000000100ull + depth));
    }

    mLibrary.rescan();
    EXPECT_EQ (mLibrary.getNumPresets(), static_cast<uint32_t> (KXGenericPresetManager::kMaxFolderDepth));
}

namespace
{
/** Lists fixed entries whatever path it is given; counts the folders it is opened on. */
class ScriptedIterator : public KXDirectoryIterator
{
public:
    explicit ScriptedIterator (std::vector<std::string>& opened) : mOpened (opened) {}

    void open (const std::string& path) override
    {
        // Records the path and starts over before the first entry, so one iterator can be opened
        // again on another folder.
        mOpened.push_back (path);
        mIndex = -1;
    }

    // Steps first and then tests, so the index is valid for getCurrent() only after a call that
    // returned true: three times, for 0, 1 and 2.
    bool next() override { return ++mIndex < 3; }

    void getCurrent (std::string& name, bool& isDirectory) const override
    {
        // The two dot entries are reported as folders. A scan that entered them would call open()
        // again, and the extra path would show up in the record.
        static const std::pair<const char*, bool> kEntries[] = { { "Warm.kxpreset", false }, { "..", true }, { ".", true } };
        name = kEntries[mIndex].first;
        isDirectory = kEntries[mIndex].second;
    }

private:
    // Belongs to the test and is shared by all iterators made there, so it must outlive them.
    std::vector<std::string>& mOpened;
    int mIndex = -1;
};
} // namespace

TEST_F (PresetLibraryScan, UsesTheGivenIteratorAndNeverWalksUp)
{
    // Declared before the library so that it is destroyed after it.
    std::vector<std::string> opened;
    KXGenericPresetManager library ([&opened] { return std::make_unique<ScriptedIterator> (opened); }, nullptr);
    library.setFolderName (kFolderName);
    library.rescan();

    // Each root is opened once, factory first, and nothing else.
    EXPECT_EQ (opened, (std::vector<std::string> { mFactoryRoot.string(), mUserRoot.string() }));
    // One Warm.kxpreset for each root. The test writes no such file, so the items are listed
    // without a preset.
    EXPECT_EQ (library.getNumPresets(), 2u);
    EXPECT_EQ (library.getPresetAt (0)->getPreset(), nullptr);
}

TEST_F (PresetLibraryScan, PortableIteratorListsOneLevel)
{
    writeBytes (mBase / "list" / "a.kxpreset", { 1 });
    writeBytes (mBase / "list" / ".hidden", { 1 });
    fs::create_directories (mBase / "list" / "Sub" / "Deeper");

    PortableDirectoryIterator iterator;
    std::string name = "untouched";
    bool isDirectory = true;
    // Before any open() there is no entry: next() returns false and getCurrent() leaves both
    // arguments as they were.
    EXPECT_FALSE (iterator.next());
    iterator.getCurrent (name, isDirectory);
    EXPECT_EQ (name, "untouched");

    iterator.open ((mBase / "nowhere").string());
    // A folder that does not exist behaves like an empty one.
    EXPECT_FALSE (iterator.next());

    iterator.open ((mBase / "list").string());
    // A set, because the order in which a directory lists its entries is not defined.
    std::set<std::pair<std::string, bool>> entries;
    while (iterator.next())
    {
        iterator.getCurrent (name, isDirectory);
        entries.emplace (name, isDirectory);
    }
    // Hidden files are included. Deeper is absent since only one level is listed, and the dot
    // entries are absent too.
    EXPECT_EQ (entries, (std::set<std::pair<std::string, bool>> { { ".hidden", false }, { "Sub", true }, { "a.kxpreset", false } }));
}
