#pragma once

#include <array>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

namespace KXTest
{
/** The system call a thread of this process is blocked in, read from
    /proc/self/task/<tid>/syscall: its number and its six arguments. */
struct BlockedCall
{
    long number = -1;
    std::array<unsigned long, 6> args {};
};

/** The calling thread's id as /proc names it. */
inline pid_t currentThreadId()
{
    return static_cast<pid_t> (::syscall (SYS_gettid));
}

/** What tid is blocked in; nothing while it runs (or is gone). */
inline std::optional<BlockedCall> blockedCallOf (pid_t tid)
{
    std::ifstream file ("/proc/self/task/" + std::to_string (tid) + "/syscall");
    std::string text;
    std::getline (file, text);
    BlockedCall call;
    const int read = std::sscanf (text.c_str(), "%ld %lx %lx %lx %lx %lx %lx", &call.number, &call.args[0], &call.args[1],
                                  &call.args[2], &call.args[3], &call.args[4], &call.args[5]);
    if (read != 7 || call.number < 0)
        return std::nullopt;
    return call;
}

/** Whether the call waits for an event with no time limit: poll with timeout -1, ppoll without
    a timeout, or a futex wait without one. A thread that waits like this wakes for nothing but
    work. */
inline bool waitsWithoutTimeout (const BlockedCall& call)
{
    constexpr unsigned long kFutexCommandMask = 0x7f; // without the private and clock flags
    constexpr unsigned long kFutexWait = 0;
    constexpr unsigned long kFutexWaitBitset = 9;
    switch (call.number)
    {
        case SYS_poll: return static_cast<int> (call.args[2]) == -1;
        case SYS_ppoll: return call.args[2] == 0;
        case SYS_futex:
        {
            const auto command = call.args[1] & kFutexCommandMask;
            return (command == kFutexWait || command == kFutexWaitBitset) && call.args[3] == 0;
        }
        default: return false;
    }
}

/** Waits (a few seconds at most) until tid is seen blocked in a wait without a time limit. */
inline bool eventuallyWaitsWithoutTimeout (pid_t tid)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (std::chrono::steady_clock::now() < deadline)
    {
        if (const auto call = blockedCallOf (tid); call.has_value() && waitsWithoutTimeout (*call))
            return true;
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }
    return false;
}
} // namespace KXTest
