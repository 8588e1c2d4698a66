/*
 * Checks that a preset file on disk is replaced as a whole or not at all. Each test gets its own
 * temporary folder with one preset path; save() writes a preset there and closes the stream, and
 * the tests then compare size, content, permissions and the number of folder entries. The new
 * content counts only once close() has returned true; a stream that is dropped or has failed must
 * leave the earlier file as it was.
 */
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/StdFileStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
class StdFileStreamFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path()
                / ("kx-preset-files-" + std::to_string (std::chrono::steady_clock::now().time_since_epoch().count()));
        fs::create_directories (mFolder);
        mPath = (mFolder / "Preset.kxpreset").string();
    }

    void TearDown() override { fs::remove_all (mFolder); }

    static KXGenericPreset makePreset (const std::string& name, int values)
    {
        KXGenericPreset preset;
        preset.setName (name);
        // Keys run from 1 and values rise by 0.5, so two values give 1 = 0.0 and 2 = 0.5.
        for (int i = 0; i < values; ++i)
            preset.setValue (static_cast<uint32_t> (i + 1), i * 0.5);
        // The top bit is set so that an id cut to 32 bits or passed through a narrower type would
        // not compare equal.
        preset.setUniqueId (0x8000000000000001ull + static_cast<uint64_t> (values));
        return preset;
    }

    bool save (const KXGenericPreset& preset)
    {
        StdFileStream stream (mPath, StdFileStream::Mode::write);
        // close() runs only after a successful write; otherwise the stream is destroyed unclosed
        // and the old file stays.
        return writeGenericPreset (preset, stream) && stream.close();
    }

    size_t entriesInFolder() const
    {
        // Counts direct children only, which is enough to notice a temporary file beside the
        // preset.
        return static_cast<size_t> (std::distance (fs::directory_iterator (mFolder), fs::directory_iterator()));
    }

    fs::path mFolder;
    std::string mPath;
};
} // namespace

TEST_F (StdFileStreamFixture, ShorterSaveReplacesTheWholeFile)
{
    const KXGenericPreset large = makePreset ("A long preset name", 40);
    const KXGenericPreset small = makePreset ("S", 2);

    ASSERT_TRUE (save (large));
    // The name has 18 characters and each value takes 12 bytes, a 4-byte key and an 8-byte double:
    // 48 + 18 + 480 + 1 = 547.
    EXPECT_EQ (fs::file_size (mPath), 48u + 18u + 40u * 12u + 1u);

    ASSERT_TRUE (save (small));
    // Now 48 + 1 + 24 + 1 = 74 bytes. Writing over the old file in place without truncating it
    // would leave 547.
    EXPECT_EQ (fs::file_size (mPath), 48u + 1u + 2u * 12u + 1u);
    EXPECT_EQ (entriesInFolder(), 1u); // no temporary file left behind

    StdFileStream reader (mPath, StdFileStream::Mode::read);
    ASSERT_TRUE (reader.isOpen());
    EXPECT_EQ (reader.getSize(), 74u);

    KXGenericPreset read;
    ASSERT_TRUE (readGenericPreset (read, reader));
    EXPECT_EQ (read.mName, "S");
    EXPECT_EQ (read.mValues, small.mValues);
    EXPECT_EQ (read.getUniqueId(), small.getUniqueId());
}

TEST_F (StdFileStreamFixture, AbandonedOrFailedWritesKeepTheOldFile)
{
    ASSERT_TRUE (save (makePreset ("Old", 3)));
    const auto oldSize = fs::file_size (mPath);

    {
        StdFileStream stream (mPath, StdFileStream::Mode::write);
        ASSERT_TRUE (stream.isOpen());
        // write() returns 0 on success and 1 on failure, not a byte count.
        EXPECT_EQ (stream.write (4, "pbxk"), 0);
        // destroyed without close()
    }
    EXPECT_EQ (fs::file_size (mPath), oldSize);
    EXPECT_EQ (entriesInFolder(), 1u);

    {
        StdFileStream stream (mPath, StdFileStream::Mode::write);
        // One failed write spoils the stream for good: close() refuses to replace the file, and
        // calling it again gives the same answer.
        EXPECT_EQ (stream.write (4, nullptr), 1);
        EXPECT_FALSE (stream.close());
        EXPECT_FALSE (stream.close());
    }
    EXPECT_EQ (fs::file_size (mPath), oldSize);
    EXPECT_EQ (entriesInFolder(), 1u);
}

TEST_F (StdFileStreamFixture, ReplacedFileKeepsItsPermissions)
{
    ASSERT_TRUE (save (makePreset ("Old", 1)));
    // Mode 0640 differs from the usual defaults of 0644 and 0600, so the check fails if the new
    // file merely gets default permissions.
    fs::permissions (mPath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    ASSERT_TRUE (save (makePreset ("New", 1)));
    EXPECT_EQ (fs::status (mPath).permissions() & fs::perms::all,
               fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F (StdFileStreamFixture, OpenFailures)
{
    StdFileStream missing ((mFolder / "missing.kxpreset").string(), StdFileStream::Mode::read);
    EXPECT_FALSE (missing.isOpen());
    KXGenericPreset preset;
    EXPECT_FALSE (readGenericPreset (preset, missing));

    // The parent folder does not exist and opening for writing does not create it.
    StdFileStream noFolder ((mFolder / "no" / "such.kxpreset").string(), StdFileStream::Mode::write);
    EXPECT_FALSE (noFolder.isOpen());
    EXPECT_FALSE (writeGenericPreset (preset, noFolder));
    EXPECT_FALSE (noFolder.close());

    ASSERT_TRUE (save (preset));
    StdFileStream reader (mPath, StdFileStream::Mode::read);
    EXPECT_EQ (reader.write (4, "pbxk"), 1); // a reading stream takes no bytes
    // The refused write has not harmed the reader: it can still seek, and setPosition() returns
    // the new position.
    EXPECT_EQ (reader.setPosition (5), 5);
    EXPECT_EQ (reader.tell(), 5);
}
