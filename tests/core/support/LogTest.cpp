/*
 * Exercises the log through a real file: level filter, line prefix, raw output, file mode, size
 * limit, closing and a failed open. The file is opened by the first entry that passes the filter
 * and then stays open, so a test prepares the path before it logs and calls contents() before it
 * checks the text.
 */
#include "core/support/KXLog.h"
#include "support/OpenFileCount.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
// Gives each test a folder named after the process and the test, so parallel runs do not share a
// log.
class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = fs::temp_directory_path() / ("kxlog-" + std::to_string (::getpid()) + "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories (mDir);
        mPath = mDir / "QRAConsole3d.log";
        KX::resetLogForTesting (mPath.string());
    }

    void TearDown() override
    {
        // The log lets go of the file before its folder is deleted.
        KX::resetLogForTesting ({});
        fs::remove_all (mDir);
    }

    std::string contents()
    {
        KX::resetLogForTesting (mPath.string()); // closes (flushes) the file
        std::ifstream in (mPath);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

    fs::path mDir, mPath;
};
} // namespace

TEST_F (LogTest, NothingBelowTheVerbosityAndNoFileCreated)
{
    EXPECT_EQ (KX::getLogVerbosity(), 1);
    logMessage (4, "PH[%p]: trace\n", (void*) this);
    logMessage (3, "Packet Len: %d\n", 12);
    // 0x104 masked with 0xFF is 4, above the verbosity of 1, so it is dropped like the two entries
    // before it.
    logMessage (0x104, "only the low 8 bits count, so this is level 4\n");
    EXPECT_FALSE (fs::exists (mPath));
}

TEST_F (LogTest, PrefixedEntries)
{
    logMessage (1, "Error: got unexpected parameter index: %d\n", 7);
    logMessage (0x100, "level 0 passes too\n");
    const std::string text = contents();
    // The line breaks inside the raw string belong to the pattern, so indenting its lines would
    // break the match.
    const std::regex line (R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}: Error: got unexpected parameter index: 7
\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}: level 0 passes too
)");
    EXPECT_TRUE (std::regex_match (text, line)) << text;
}

TEST_F (LogTest, RawBracketDropsThePrefixUntilItCloses)
{
    logMessage (1, "Packet Len: %d\n", 2);
    beginRawLogOutput();
    logMessage (1, "%04x: ", 0);
    logMessage (1, "%02x %02x\n", 0xAB, 0x01);
    endRawLogOutput();
    logMessage (1, "after\n");
    const std::string text = contents();
    // The prefix is 26 characters long: 10 for the date, a space, 8 for the time, a dot and 6
    // digits. The two raw entries must join into one line without it.
    const std::regex expected (R"([0-9: .-]{26}: Packet Len: 2
0000: ab 01
[0-9: .-]{26}: after
)");
    EXPECT_TRUE (std::regex_match (text, expected)) << text;
}

// A host loads the library many times in one process (scans, projects): each load appends, so
// the lines of the loads before stay readable.
TEST_F (LogTest, FileIsPrivateAndKeepsWhatEarlierLoadsWrote)
{
    { std::ofstream old (mPath); old << "old contents\n"; }
    ASSERT_EQ (::chmod (mPath.c_str(), 0644), 0);
    logMessage (1, "fresh\n");
    const std::string text = contents();
    EXPECT_EQ (text.rfind ("old contents\n", 0), 0u) << text;
    EXPECT_NE (text.find (": fresh\n"), std::string::npos) << text;
    struct stat st {};
    ASSERT_EQ (::stat (mPath.c_str(), &st), 0);
    // The file existed with mode 0644, so opening it must also tighten the mode and not just set
    // it on creation.
    EXPECT_EQ (st.st_mode & 0777, 0600u);
}

TEST_F (LogTest, AFileOverTheLimitIsMovedAsideWhenALoadOpensIt)
{
    const fs::path aside = mPath.string() + ".1";
    { std::ofstream older (aside); older << "oldest\n"; }
    {
        std::ofstream big (mPath);
        big << "first line of a long log\n";
        // The filler alone reaches the limit, and the first line takes the file over it.
        big << std::string (size_t (KX::kMaxLogFileBytes), 'x');
    }
    logMessage (1, "after the move\n");
    const std::string text = contents();
    EXPECT_EQ (text.find ("first line"), std::string::npos);
    EXPECT_NE (text.find (": after the move\n"), std::string::npos) << text;

    std::ifstream moved (aside);
    std::string first;
    std::getline (moved, first);
    EXPECT_EQ (first, "first line of a long log");
    // The first line has 24 characters and a newline, so the size is the limit plus 25. The exact
    // match also shows that the older file set aside was replaced and not appended to.
    EXPECT_EQ (fs::file_size (aside), size_t (KX::kMaxLogFileBytes) + first.size() + 1);
}

// What the library's unload does: the file goes (no descriptor left behind per load), and an
// entry made later, by a thread that outlives the unload, neither reopens it nor writes.
TEST_F (LogTest, ClosingReleasesTheFileForGood)
{
    // Counts are compared with this one, since the process holds other descriptors as well.
    const int before = KXTest::openFileCount();
    logMessage (1, "open\n");
    EXPECT_EQ (KXTest::openFileCount(), before + 1);

    KX::closeLog();
    EXPECT_EQ (KXTest::openFileCount(), before);
    logMessage (1, "after the close\n");
    EXPECT_EQ (KXTest::openFileCount(), before);

    // Read directly, because contents() would reset the log that has just been closed.
    std::ifstream in (mPath);
    std::stringstream ss;
    ss << in.rdbuf();
    EXPECT_NE (ss.str().find (": open\n"), std::string::npos) << ss.str();
    EXPECT_EQ (ss.str().find ("after the close"), std::string::npos) << ss.str();
}

TEST_F (LogTest, FailedOpenIsReportedOnceAndNeverRetried)
{
    // A symbolic link under the log's name is refused rather than followed.
    const fs::path target = mDir / "elsewhere";
    // The target does not exist, so following the link would create it, which the last check would
    // notice.
    fs::create_symlink (target, mPath);
    ::testing::internal::CaptureStderr();
    logMessage (1, "first\n");
    logMessage (1, "second\n");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ (err.rfind ("Opening Log File: ", 0), 0u) << err;
    // Searching from index 1 skips the report at the start and would find a second one.
    EXPECT_EQ (err.find ("Opening Log File", 1), std::string::npos) << err;
    EXPECT_FALSE (fs::exists (target));
}

TEST (Log, DefaultFolderIsPerUserState)
{
    const std::string folder = KX::getLogFolder();
    EXPECT_NE (folder.find ("KXShell"), std::string::npos);
    EXPECT_EQ (KX::getLogFilePath(), folder + "/QRAConsole3d.log");
    EXPECT_NE (folder.rfind ("/tmp", 0), 0u);
}
