#pragma once

#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace KXTestHost
{
/** Processor time of one thread of this process, from /proc/self/task. */
struct ThreadTime
{
    std::string name;
    double seconds = 0.0; // user + system
};

std::map<pid_t, ThreadTime> threadTimes();

/** The open file descriptors of this process: number -> what it refers to. */
std::map<int, std::string> openDescriptors();
} // namespace KXTestHost
