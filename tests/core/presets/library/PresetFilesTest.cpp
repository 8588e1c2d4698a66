/*
 * Exercises the trash, rename, create-folder and process-launch functions against real files
 * inside the fixture's private home. Each test lays out small files whose single byte identifies
 * them, calls the function, then reads the tree back to see which file ended up where. The trash
 * location is worked out from the environment on each call, so a test can change a variable and
 * see the effect at once.
 */
#include "core/presets/library/KXPresetFiles.h"
#include "core/presets/library/KXProcessLauncher.h"
#include "core/presets/library/KXTrash.h"
#include "core/presets/library/PresetLibraryFixture.h"

#include <gtest/gtest.h>

#include <thread>

namespace fs = std::filesystem;

namespace
{
using PresetFiles = KXTest::PresetHomeFixture;
} // namespace

TEST_F (PresetFiles, TrashFolderFollowsXdgDataHome)
{
    EXPECT_EQ (getTrashFolder(), (mHome / ".local" / "share" / "Trash").string());

    // Without the variable the path is built from HOME, which gives the same folder as the
    // fixture's explicit setting.
    unsetVariable ("XDG_DATA_HOME");
    EXPECT_EQ (getTrashFolder(), (mHome / ".local" / "share" / "Trash").string());

    setVariable ("XDG_DATA_HOME", (mBase / "data").string());
    EXPECT_EQ (getTrashFolder(), (mBase / "data" / "Trash").string());

    // A relative value is ignored, not resolved against the working directory, and the HOME
    // default applies again.
    setVariable ("XDG_DATA_HOME", "relative/data");
    EXPECT_EQ (getTrashFolder(), (mHome / ".local" / "share" / "Trash").string());
}

TEST_F (PresetFiles, TrashKeepsTakenNamesAndMissingEntries)
{
    const fs::path trash (getTrashFolder());
    writeBytes (mBase / "a" / "P.kxpreset", { 1 });
    writeBytes (mBase / "b" / "P.kxpreset", { 2 });
    writeBytes (mBase / "c" / "P.kxpreset", { 3 });

    // A name taken in files/ without an info entry is not reused.
    fs::create_directories (trash / "files");
    writeBytes (trash / "files" / "P.kxpreset.2", { 9 });

    EXPECT_TRUE (moveToTrash ((mBase / "a" / "P.kxpreset").string()));
    EXPECT_TRUE (moveToTrash ((mBase / "b" / "P.kxpreset").string()));
    // deleteFileAt() also ends in the trash, so the third file stays recoverable.
    EXPECT_TRUE (deleteFileAt ((mBase / "c" / "P.kxpreset").string()));

    EXPECT_EQ (readBytes (trash / "files" / "P.kxpreset"), std::vector<uint8_t> { 1 });
    EXPECT_EQ (readBytes (trash / "files" / "P.kxpreset.2"), std::vector<uint8_t> { 9 });
    // The first file takes the plain name; the second finds that name and .2 taken and gets .3,
    // leaving the third with .4.
    EXPECT_EQ (readBytes (trash / "files" / "P.kxpreset.3"), std::vector<uint8_t> { 2 });
    EXPECT_EQ (readBytes (trash / "files" / "P.kxpreset.4"), std::vector<uint8_t> { 3 });
    // Digits sort before letters, so the plain name comes last. There is no entry for .2, which
    // was never trashed.
    EXPECT_EQ (listTree (trash / "info"), (std::vector<std::string> { "P.kxpreset.3.trashinfo", "P.kxpreset.4.trashinfo", "P.kxpreset.trashinfo" }));
    // The test created this folder with default permissions; after the moves only the owner has
    // access.
    EXPECT_EQ ((fs::status (trash / "files").permissions() & fs::perms::all), fs::perms::owner_all);

    // The source has already been moved away, so a second attempt has nothing to move.
    EXPECT_FALSE (moveToTrash ((mBase / "a" / "P.kxpreset").string()));
    EXPECT_FALSE (deleteFileAt ((mBase / "missing").string()));
    EXPECT_FALSE (deleteFileAt (""));
}

TEST_F (PresetFiles, RenameAndCreateDirectory)
{
    const fs::path folder = mBase / "r";
    writeBytes (folder / "A.kxpreset", { 1 });
    writeBytes (folder / "B.kxpreset", { 2 });
    fs::create_directories (folder / "Dir");

    EXPECT_FALSE (renameFile ((mBase / "missing").string(), "A.kxpreset", "C.kxpreset"));
    EXPECT_FALSE (renameFile (folder.string(), "Missing.kxpreset", "C.kxpreset"));
    // An existing folder is never replaced, unlike an existing file further down.
    EXPECT_FALSE (renameFile (folder.string(), "A.kxpreset", "Dir"));
    EXPECT_FALSE (renameFile (folder.string(), "A.kxpreset", "../A.kxpreset"));
    // This path leads to the existing A.kxpreset, so it is refused for its form and not because
    // the file is missing.
    EXPECT_FALSE (renameFile (folder.string(), "../r/A.kxpreset", "C.kxpreset"));
    // Renaming to the same name succeeds without doing anything. Clearing the target first would
    // send the file itself to the trash.
    EXPECT_TRUE (renameFile (folder.string(), "A.kxpreset", "A.kxpreset"));
    EXPECT_EQ (listTree (folder), (std::vector<std::string> { "A.kxpreset", "B.kxpreset", "Dir" }));

    // The file already called B.kxpreset goes to the trash before A takes its name, so its byte 2
    // is found there.
    EXPECT_TRUE (renameFile (folder.string(), "A.kxpreset", "B.kxpreset"));
    EXPECT_EQ (listTree (folder), (std::vector<std::string> { "B.kxpreset", "Dir" }));
    EXPECT_EQ (readBytes (folder / "B.kxpreset"), std::vector<uint8_t> { 1 });
    EXPECT_EQ (readBytes (fs::path (getTrashFolder()) / "files" / "B.kxpreset"), std::vector<uint8_t> { 2 });

    EXPECT_TRUE (createDirectoryIfMissing ((folder / "New" / "Deeper").string()));
    EXPECT_TRUE (fs::is_directory (folder / "New" / "Deeper"));
    // True means that a folder was created, so an existing one gives false, as does a file of that
    // name.
    EXPECT_FALSE (createDirectoryIfMissing ((folder / "New" / "Deeper").string()));
    EXPECT_FALSE (createDirectoryIfMissing ((folder / "B.kxpreset").string()));
}

TEST_F (PresetFiles, LauncherPassesArgumentsWithoutAShell)
{
    EXPECT_FALSE (launchDetachedProcess ({}));
    // A program that cannot be started is reported to the caller even though the process is
    // detached.
    EXPECT_FALSE (launchDetachedProcess ({ "kx-no-such-program-anywhere" }));
    EXPECT_FALSE (launchDetachedProcess ({ (mBase / "missing").string() }));

    // touch receives the name as it is; a shell would have run the substitution and split
    // the words.
    const fs::path folder = mBase / "launch";
    fs::create_directories (folder);
    const std::string name = "a b $(touch injected); c";
    ASSERT_TRUE (launchDetachedProcess ({ "touch", (folder / name).string() }));

    // The launch does not wait for touch to finish, so poll for up to 500 x 10 ms = 5 seconds.
    for (int i = 0; i < 500 && ! fs::exists (folder / name); ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (10));

    // Exactly one entry with the full name; splitting at the spaces would have created others.
    EXPECT_EQ (listTree (folder), (std::vector<std::string> { name }));
}
