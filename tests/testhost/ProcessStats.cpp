/*
 * Takes snapshots of this process's threads and open descriptors by listing folders under
 * /proc/self and reading each entry. Threads and descriptors can come and go between the listing
 * and the reads, so a result is not one atomic picture.
 */
#include "ProcessStats.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include <dirent.h>
#include <unistd.h>

namespace KXTestHost
{
namespace
{
std::vector<std::string> entriesOf (const char* folder)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir (folder))
    {
        while (dirent* entry = readdir (dir))
            if (entry->d_name[0] != '.')
                names.emplace_back (entry->d_name);
        closedir (dir);
    }
    return names;
}
} // namespace

std::map<pid_t, ThreadTime> threadTimes()
{
    std::map<pid_t, ThreadTime> result;
    const double ticks = (double) sysconf (_SC_CLK_TCK);
    for (const auto& tid : entriesOf ("/proc/self/task"))
    {
        std::ifstream in ("/proc/self/task/" + tid + "/stat");
        std::string stat;
        std::getline (in, stat);
        // "pid (comm) state ...": the name may hold spaces and parentheses; fields follow the last ')'.
        const auto open = stat.find ('(');
        const auto close = stat.rfind (')');
        // A thread that ended after the listing yields no usable line and is left out.
        if (open == std::string::npos || close == std::string::npos || close < open)
            continue;
        // Skips the parenthesis and the space after it. In "7 (a b) S 1" the last ')' is at index
        // 6, so the text starts at index 8 with "S", which is field 3; hence the loop counts from
        // 3.
        std::istringstream fields (stat.substr (close + 2));
        std::string field;
        unsigned long long utime = 0, stime = 0;
        for (int i = 3; fields >> field; ++i)
        {
            if (i == 14)
                utime = std::strtoull (field.c_str(), nullptr, 10);
            else if (i == 15)
            {
                stime = std::strtoull (field.c_str(), nullptr, 10);
                break;
            }
        }
        ThreadTime t;
        t.name = stat.substr (open + 1, close - open - 1);
        // Both times are in clock ticks: at 100 ticks per second, 150 user and 50 system ticks
        // give 2.0 seconds.
        t.seconds = (double) (utime + stime) / ticks;
        std::ifstream io ("/proc/self/task/" + tid + "/io");
        // The file holds pairs of key and number; if it can't be read, writeCalls stays 0.
        for (std::string key; io >> key;)
        {
            long long value = 0;
            io >> value;
            if (key == "syscw:")
                t.writeCalls = value;
        }
        std::ifstream status ("/proc/self/task/" + tid + "/status");
        for (std::string key; status >> key;)
            if (key == "voluntary_ctxt_switches:")
                status >> t.sleeps;
        result[(pid_t) std::atoi (tid.c_str())] = t;
    }
    return result;
}

std::map<int, std::string> openDescriptors()
{
    std::map<int, std::string> result;
    for (const auto& fd : entriesOf ("/proc/self/fd"))
    {
        char target[512] = {};
        const auto path = "/proc/self/fd/" + fd;
        const ssize_t n = readlink (path.c_str(), target, sizeof (target) - 1);
        // readlink adds no terminator, so the string is built from the returned length. A link
        // that can't be read gives "?", as can the descriptor that served the listing itself and
        // was closed before this loop.
        result[std::atoi (fd.c_str())] = n > 0 ? std::string (target, (size_t) n) : "?";
    }
    return result;
}
} // namespace KXTestHost
