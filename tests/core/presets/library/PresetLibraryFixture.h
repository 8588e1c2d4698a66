/*
 * SetUp builds the folder tree and then redirects the environment through setVariable(), which
 * records each old value before changing it; TearDown replays that record backwards and deletes
 * the tree. Tests must change variables through setVariable() and unsetVariable(), or the change
 * outlives the test. The static helpers create preset files either through the real stream writer
 * or as raw bytes, and read files and folders back for comparison.
 */
#pragma once

// A private home for one test: HOME and the XDG folders point into a fresh temporary folder,
// so the preset library, the trash and the log never touch the real ones. Everything is put
// back and removed afterwards.

#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/StdFileStream.h"
#include "core/presets/PresetStreamBytes.h"
#include "support/NamedPipes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace KXTest
{
namespace fs = std::filesystem;

class PresetHomeFixture : public ::testing::Test
{
protected:
    static constexpr const char* kFolderName = "TarvelDI";

    void SetUp() override
    {
        // The clock count gives successive tests different folders, so leftovers of one do not
        // reach the next.
        mBase = fs::temp_directory_path()
              / ("kx-preset-home-" + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()));
        mHome = mBase / "home";
        mSystemData = mBase / "system";
        fs::create_directories (mHome);
        fs::create_directories (mSystemData);

        setVariable ("HOME", mHome.string());
        setVariable ("XDG_CONFIG_HOME", (mHome / ".config").string());
        setVariable ("XDG_DATA_HOME", (mHome / ".local" / "share").string());
        setVariable ("XDG_STATE_HOME", (mHome / ".local" / "state").string());
        setVariable ("XDG_DATA_DIRS", mSystemData.string());

        // These two are only paths; the folders appear when a helper such as writePreset() first
        // writes below them.
        mFactoryRoot = mSystemData / "Vorlund" / "KXPresets" / kFolderName;
        mUserRoot = mHome / "Documents" / "Vorlund" / "KXPresets" / kFolderName;
    }

    void TearDown() override
    {
        // Newest first, because a variable can be recorded several times. If a test changes
        // XDG_DATA_HOME after SetUp did, the first undo brings back SetUp's value and the last one
        // the value from before the test.
        for (auto it = mSaved.rbegin(); it != mSaved.rend(); ++it)
        {
            if (it->second.has_value())
                ::setenv (it->first.c_str(), it->second->c_str(), 1);
            else
                ::unsetenv (it->first.c_str());
        }

        std::error_code error;
        // Must come before the removal: entries cannot be deleted from a folder that a test has
        // made read-only.
        makeWritable (mBase);
        // The error overload keeps a failed cleanup from throwing out of TearDown.
        fs::remove_all (mBase, error);
    }

    /** Sets an environment variable for this test only. */
    void setVariable (const std::string& name, const std::string& value)
    {
        const char* old = std::getenv (name.c_str());
        // The text is copied before the change, since setenv may invalidate the pointer from
        // getenv. An unset variable is kept as nullopt, which differs from one set to an empty
        // string.
        mSaved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
        ::setenv (name.c_str(), value.c_str(), 1);
    }

    void unsetVariable (const std::string& name)
    {
        const char* old = std::getenv (name.c_str());
        mSaved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
        ::unsetenv (name.c_str());
    }

    static KXGenericPreset makePreset (const std::string& name, uint64_t uniqueId, double value = 0.5)
    {
        KXGenericPreset preset;
        preset.setName (name);
        preset.mIdentity[0] = 1;
        preset.setIdentity1 (0x57515A4B);
        preset.setIdentity2 (0x5A4B4431);
        preset.setIdentity3 (KXGenericPreset::kIdentityMark);
        // writeVersion0Preset() uses the same key, so presets from both helpers carry a comparable
        // value.
        preset.setValue (0x64726976, value);
        preset.setUniqueId (uniqueId);
        return preset;
    }

    /** Writes a version 2 preset file, creating its folder. */
    static void writePreset (const fs::path& path, const KXGenericPreset& preset)
    {
        fs::create_directories (path.parent_path());
        StdFileStream stream (path.string(), StdFileStream::Mode::write);
        // A failed ASSERT leaves only this helper; the calling test carries on with the failure
        // recorded.
        ASSERT_TRUE (writeGenericPreset (preset, stream) && stream.close()) << path;
    }

    /** Writes a version 0 preset file (no unique id, no extra state). */
    static void writeVersion0Preset (const fs::path& path, const std::string& name, double value)
    {
        StreamBytes bytes;
        // The first 1 is the number of values, followed by one key and its double. With the name
        // "Name" the file is 28 + 4 + 4 + 12 = 48 bytes.
        bytes.header (0, name).u32 (1).u32 (0x64726976).f64 (value);
        writeBytes (path, bytes.get());
    }

    static void writeBytes (const fs::path& path, const std::vector<uint8_t>& bytes)
    {
        fs::create_directories (path.parent_path());
        // Writes straight to the path, so it can place any content, including broken presets.
        // Existing content is cut first, and failures are not reported.
        std::ofstream out (path, std::ios::binary | std::ios::trunc);
        out.write (reinterpret_cast<const char*> (bytes.data()), static_cast<std::streamsize> (bytes.size()));
    }

    static std::vector<uint8_t> readBytes (const fs::path& path)
    {
        std::ifstream in (path, std::ios::binary);
        // Stream buffer iterators keep whitespace bytes that formatted reading would skip. A
        // missing file gives an empty vector, just like an empty file.
        return { std::istreambuf_iterator<char> (in), std::istreambuf_iterator<char>() };
    }

    static std::string readText (const fs::path& path)
    {
        const auto bytes = readBytes (path);
        return { bytes.begin(), bytes.end() };
    }

    static KXGenericPreset readPreset (const fs::path& path)
    {
        KXGenericPreset preset;
        StdFileStream stream (path.string(), StdFileStream::Mode::read);
        // EXPECT, because ASSERT cannot be used in a function that returns a value; after a
        // failure the caller still receives a preset.
        EXPECT_TRUE (readGenericPreset (preset, stream)) << path;
        return preset;
    }

    /** Every path below a folder, relative to it, sorted. */
    static std::vector<std::string> listTree (const fs::path& folder)
    {
        // A missing folder gives an empty list, and an error during the walk ends it with the
        // entries found so far.
        std::vector<std::string> entries;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator (folder, error); ! error && it != fs::recursive_directory_iterator(); it.increment (error))
            entries.push_back (it->path().lexically_relative (folder).string());
        // Directory order is unspecified, so tests can compare against a fixed list only after
        // sorting.
        std::sort (entries.begin(), entries.end());
        return entries;
    }

    static void makeWritable (const fs::path& folder)
    {
        std::error_code error;
        if (! fs::exists (folder, error))
            return;
        // The top folder comes first, as it cannot be listed without read permission.
        fs::permissions (folder, fs::perms::owner_all, fs::perm_options::add, error);
        // The iterator enters a subfolder only on the next increment, after the loop body has
        // opened it up. Links are skipped because changing permissions follows them and could
        // reach a file outside the tree.
        for (auto it = fs::recursive_directory_iterator (folder, error); ! error && it != fs::recursive_directory_iterator(); it.increment (error))
            if (! it->is_symlink())
                fs::permissions (it->path(), fs::perms::owner_all, fs::perm_options::add, error);
    }

    /** Makes a named pipe (nobody writes to it). */
    static void makePipe (const fs::path& path)
    {
        fs::create_directories (path.parent_path());
        // Without a writer, an ordinary blocking open for reading waits forever, so code under
        // test must recognise the pipe first or open it without blocking.
        ASSERT_EQ (::mkfifo (path.c_str(), 0600), 0) << path;
    }

    fs::path mBase, mHome, mSystemData, mFactoryRoot, mUserRoot;

private:
    // One entry per change, in order, not one per variable; TearDown depends on that order.
    std::vector<std::pair<std::string, std::optional<std::string>>> mSaved;
};
} // namespace KXTest
