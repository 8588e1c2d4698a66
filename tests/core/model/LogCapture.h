#pragma once

#include "core/support/KXLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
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

private:
    std::filesystem::path mDir, mPath;
};
} // namespace KXTest
