/*
 * Checks how preset folders are derived from the XDG files and variables of a Linux desktop, and
 * which names and paths are accepted below a preset root. The fixture tests change files or
 * environment variables and then call the path functions again in the same process, so a result
 * cached from an earlier call would fail them.
 */
#include "core/presets/library/KXPresetPaths.h"
#include "core/presets/library/PresetLibraryFixture.h"

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace
{
using PresetPaths = KXTest::PresetHomeFixture;

// The folder has to exist first, since std::ofstream creates no parent folders and would fail
// silently. The temporary stream closes at the end of its statement, so the text is written before
// the caller asks for a path.
void writeUserDirs (const fs::path& home, const std::string& content)
{
    fs::create_directories (home / ".config");
    std::ofstream (home / ".config" / "user-dirs.dirs") << content;
}
} // namespace

TEST_F (PresetPaths, UserRootFollowsTheDocumentsFolderOfUserDirs)
{
    const std::string home = mHome.string();

    struct Case
    {
        const char* content;
        std::string documents;
    };

    // A missing file, or a value that is relative, unquoted or unterminated, gives Documents below
    // the home folder. Comments, other keys and leading blanks are skipped, an escaped quote loses
    // its backslash, and the last of two entries counts.
    const Case cases[] = {
        { nullptr, home + "/Documents" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n", home + "/Dokumente" },
        { "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  XDG_DOCUMENTS_DIR=\"/data/docs\"\n", "/data/docs" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"\n", home + "/My \"Docs\"" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/a\"\nXDG_DOCUMENTS_DIR=\"$HOME/b\"\n", home + "/b" },
        { "XDG_DOCUMENTS_DIR=\"relative/docs\"\n", home + "/Documents" },
        { "XDG_DOCUMENTS_DIR=\"$HOME/unterminated\n", home + "/Documents" },
        { "XDG_DOCUMENTS_DIR=$HOME/unquoted\n", home + "/Documents" },
    };

    for (const auto& c : cases)
    {
        // Drops the previous row's file, so a null row runs without one wherever it stands in the
        // table.
        fs::remove_all (mHome / ".config");
        if (c.content != nullptr)
            writeUserDirs (mHome, c.content);

        SCOPED_TRACE (c.content != nullptr ? c.content : "(no user-dirs.dirs)");
        EXPECT_EQ (getUserDocumentsFolder(), c.documents);
        EXPECT_EQ (getUserPresetsFolder ("TarvelDI"), c.documents + "/Vorlund/KXPresets/TarvelDI");
    }
}

TEST_F (PresetPaths, UserDirsIsReadFromXdgConfigHome)
{
    const fs::path config = mBase / "elsewhere";
    fs::create_directories (config);
    std::ofstream (config / "user-dirs.dirs") << "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n";
    // The variable replaces .config as the place to look, while $HOME inside the file still
    // expands to the home folder.
    setVariable ("XDG_CONFIG_HOME", config.string());

    EXPECT_EQ (getUserDocumentsFolder(), mHome.string() + "/Papers");
}

TEST_F (PresetPaths, UserDirsThatIsNoRegularFileCountsAsAbsent)
{
    // A plain open of a pipe for reading blocks until something opens it for writing, so a
    // careless lookup could hang here.
    makePipe (mHome / ".config" / "user-dirs.dirs");
    std::string documents;
    ASSERT_TRUE (KXTest::endsWithoutAWriter ([&] { documents = getUserDocumentsFolder(); }, { mHome / ".config" / "user-dirs.dirs" }));
    EXPECT_EQ (documents, mHome.string() + "/Documents");
}

TEST_F (PresetPaths, FactoryRootIsTheFirstDataFolderThatHoldsIt)
{
    const fs::path first = mBase / "first";
    const fs::path second = mBase / "second";
    setVariable ("XDG_DATA_DIRS", "relative:" + first.string() + ":" + second.string());

    // None holds it: the path under the first absolute data folder.
    EXPECT_EQ (getFactoryPresetsFolder ("TarvelDI"), first.string() + "/Vorlund/KXPresets/TarvelDI");

    // Existence beats order: the second folder now wins although the first is listed before it.
    fs::create_directories (second / "Vorlund" / "KXPresets" / "TarvelDI");
    EXPECT_EQ (getFactoryPresetsFolder ("TarvelDI"), second.string() + "/Vorlund/KXPresets/TarvelDI");

    unsetVariable ("XDG_DATA_DIRS");
    EXPECT_EQ (getFactoryPresetsFolder ("TarvelDI"), "/usr/local/share/Vorlund/KXPresets/TarvelDI");
}

TEST_F (PresetPaths, EmptyFolderNameUsesTheFallback)
{
    EXPECT_EQ (getUserPresetsFolder (""), mHome.string() + "/Documents/Vorlund/KXPresets/" + kFallbackPresetFolderName);
    EXPECT_EQ (getFactoryPresetsFolder (""), mSystemData.string() + "/Vorlund/KXPresets/" + kFallbackPresetFolderName);
}

TEST (PresetPathNames, JoinPathAndSafeComponents)
{
    EXPECT_EQ (joinPath ("/a/b", "c d.kxpreset"), "/a/b/c d.kxpreset");

    struct Case
    {
        std::string name;
        bool safe;
    };

    // A name must be one path component without control characters. Shell characters pass, as does
    // "...", which is an ordinary name. The bytes of the accented letter must be compared as
    // unsigned: 0xC3 is -61 in a signed char and would look like a control character.
    const Case cases[] = {
        { "Warm", true },
        { "Rock & Roll (live)", true },
        { "$(touch pwned); `id` | x > y", true },
        { ".hidden", true },
        { "...", true },
        { "Caf\xC3\xA9", true },
        { "", false },
        { ".", false },
        { "..", false },
        { "../escape", false },
        { "a/b", false },
        { "/abs", false },
        { "back\\slash", false },
        { "tab\there", false },
        { "new\nline", false },
        { std::string ("nul\0byte", 8), false },
        { "del\x7F", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isSafePathComponent (c.name), c.safe) << '"' << c.name << '"';
}

TEST_F (PresetPaths, InsideRootResolvesLinksAndDots)
{
    const fs::path root = mBase / "root";
    const fs::path outside = mBase / "outside";
    fs::create_directories (root / "Bass");
    fs::create_directories (outside);
    fs::create_directory_symlink (outside, root / "escape");
    fs::create_symlink (outside / "target.kxpreset", root / "link.kxpreset");

    const std::string r = root.string();

    struct Case
    {
        std::string path;
        bool allowRoot;
        bool inside;
    };

    // The parent folder is resolved but the last component is not, so link.kxpreset counts as
    // inside while escape/x.kxpreset does not. The root itself passes only with allowRoot and in
    // its exact spelling, without a trailing slash or dot. The row with "x" after the root would
    // defeat a bare prefix comparison.
    const Case cases[] = {
        { r + "/Warm.kxpreset", false, true },
        { r + "/Bass/Warm.kxpreset", false, true },
        { r + "/New/Warm.kxpreset", false, true },
        { r + "/link.kxpreset", false, true }, // the link itself, not where it points
        { r, false, false },
        { r, true, true },
        { r + "/Bass/../Warm.kxpreset", false, true },
        { r + "/../outside/x.kxpreset", false, false },
        { r + "/escape/x.kxpreset", false, false },
        { r + "/..", true, false },
        { r + "/.", true, false },
        { r + "/", true, false },
        { r + "x/Warm.kxpreset", false, false },
        { "/etc/passwd", false, false },
        { "", false, false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isPathInsideRoot (c.path, r, c.allowRoot), c.inside) << c.path << " allowRoot " << c.allowRoot;
}
