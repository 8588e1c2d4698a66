#pragma once

#include <filesystem>

namespace KXTest
{
/** How many file descriptors the process has open now (the entries of /proc/self/fd, the
    directory's own while it is read included, so only differences mean something). */
inline int openFileCount()
{
    int count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator ("/proc/self/fd"))
        ++count;
    return count;
}
} // namespace KXTest
