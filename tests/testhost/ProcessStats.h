#pragma once

#include <cstdint>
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
    /** Write calls the thread made (its io "syscw"): for JUCE's timer thread, one per round of
        timer callbacks it posts to the message thread. */
    int64_t writeCalls = 0;
    /** Times the thread went to sleep of its own accord (its "voluntary_ctxt_switches"): each
        is a wake-up later. */
    int64_t sleeps = 0;
};

std::map<pid_t, ThreadTime> threadTimes();

/** The open file descriptors of this process: number -> what it refers to. */
std::map<int, std::string> openDescriptors();
} // namespace KXTestHost
