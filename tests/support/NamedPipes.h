#pragma once

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <future>
#include <unistd.h>
#include <vector>

namespace KXTest
{
/** Runs work on a thread of its own; true when it ended within ten seconds. Otherwise the
    named pipes get a writer for a moment, again and again until the work ends (a reader
    blocked in open() goes on when one comes), so that a reader that waits for a writer fails
    its test instead of hanging it. */
inline bool endsWithoutAWriter (const std::function<void()>& work, const std::vector<std::filesystem::path>& pipes)
{
    auto done = std::async (std::launch::async, work);
    if (done.wait_for (std::chrono::seconds (10)) == std::future_status::ready)
        return true;
    while (done.wait_for (std::chrono::milliseconds (10)) != std::future_status::ready)
        for (const auto& pipe : pipes)
            if (const int writer = ::open (pipe.c_str(), O_WRONLY | O_NONBLOCK); writer >= 0)
                ::close (writer);
    return false;
}
} // namespace KXTest
