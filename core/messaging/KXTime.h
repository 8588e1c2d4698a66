#pragma once

#include <chrono>
#include <cstdint>

/** Milliseconds since 1970-01-01 UTC from the system clock. */
inline int64_t getCurrentTimeMillis()
{
    return std::chrono::duration_cast<std::chrono::milliseconds> (std::chrono::system_clock::now().time_since_epoch()).count();
}
