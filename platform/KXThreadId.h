#pragma once

#include <cstdint>

namespace KX
{
/** The calling thread's id as the kernel knows it (gettid): unique among the process's threads
    and, unlike a pthread_t, not handed to a new thread as soon as one ends. A system call with no
    lock and no allocation: safe on an audio thread. */
int32_t currentKernelThreadId() noexcept;
} // namespace KX
