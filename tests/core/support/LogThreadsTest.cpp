// The log between threads: entries of several threads at once, and the close at unload.
#include "core/support/KXLog.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Hosts log from several threads at once (state loads, the message thread), and the library may
// unload while one of them still runs: each entry stays one whole line, and the close waits for
// the entry being written.
TEST (LogThreads, EntriesOfManyThreadsStayWholeAndTheCloseWaitsForThem)
{
    const fs::path dir = fs::temp_directory_path() / ("kxlog-threads-" + std::to_string (::getpid()));
    fs::create_directories (dir);
    const fs::path path = dir / "QRAConsole3d.log";
    KX::resetLogForTesting (path.string());

    std::atomic<int> written { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back ([&, t] {
            for (int i = 0; i < 300; ++i)
            {
                logMessage (1, "thread %d entry %d of a line long enough to be written in parts\n", t, i);
                ++written;
            }
        });
    while (written < 200)
        std::this_thread::yield();
    KX::closeLog();
    for (auto& thread : threads)
        thread.join();

    std::ifstream in (path);
    const std::regex whole (R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6}: thread \d entry \d+ of a line long enough to be written in parts)");
    int lines = 0;
    for (std::string line; std::getline (in, line); ++lines)
        EXPECT_TRUE (std::regex_match (line, whole)) << line;
    EXPECT_GE (lines, 200);
    EXPECT_LE (lines, 1200);

    KX::resetLogForTesting ({});
    fs::remove_all (dir);
}
