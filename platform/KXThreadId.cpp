/*
 * Returns the pid_t from gettid() as a fixed 32-bit integer.
 */
#include "platform/KXThreadId.h"

#include <unistd.h>

namespace KX
{
int32_t currentKernelThreadId() noexcept
{
    return static_cast<int32_t> (gettid());
}
} // namespace KX
