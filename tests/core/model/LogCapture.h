#pragma once

#include "core/support/KXLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <unistd.h>

namespace KXTest
{
/** Points the log at a file of its own for the length of a test and reads it back. */
class LogCapture
{
public:
    LogCapture()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        mDir = std::filesystem::temp_directory_path()
             / ("kxmodel-" + std::to_string (::getpid()) + "-" + test->test_suite_name() + "-" + test->name());
        std::filesystem::create_directories (mDir);
        mPath = mDir / "QRAConsole3d.log";
        KX::resetLogForTesting (mPath.string());
    }

    ~LogCapture()
    {
        KX::resetLogForTesting ({});
        std::error_code ignored;
        std::filesystem::remove_all (mDir, ignored);
    }

    /** Everything logged so far; the log starts again empty afterwards. */
    std::string take()
    {
        KX::resetLogForTesting (mPath.string()); // closes and so flushes the file
        std::ifstream in (mPath);
        std::stringstream text;
        text << in.rdbuf();
        in.close();
        std::filesystem::remove (mPath);
        KX::resetLogForTesting (mPath.string());
        return text.str();
    }

    /** Whether text is whole lines, each one entry that opens with its time stamp: an entry
        written without its line end runs on into the next one's line (or the next load's). */
    static ::testing::AssertionResult isOneStampedEntryPerLine (const std::string& text)
    {
        static const std::regex stamp (R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}: )");
        if (! text.empty() && text.back() != '\n')
            return ::testing::AssertionFailure() << "the last entry has no line end:\n" << text;
        std::istringstream lines (text);
        for (std::string line; std::getline (lines, line);)
        {
            std::smatch first;
            if (! std::regex_search (line, first, stamp, std::regex_constants::match_continuous))
                return ::testing::AssertionFailure() << "a line without its time stamp: \"" << line << "\"";
            if (std::regex_search (line.cbegin() + first.length (0), line.cend(), stamp))
                return ::testing::AssertionFailure() << "two entries on one line: \"" << line << "\"";
        }
        return ::testing::AssertionSuccess();
    }

private:
    std::filesystem::path mDir, mPath;
};
} // namespace KXTest
