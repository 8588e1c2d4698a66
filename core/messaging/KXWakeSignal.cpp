#include "core/messaging/KXWakeSignal.h"

#include <climits>
#include <ctime>

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace KX
{
namespace
{
static_assert (sizeof (std::atomic<uint32_t>) == sizeof (uint32_t) && std::atomic<uint32_t>::is_always_lock_free,
               "the futex word is the atomic itself");

// The kernel compares the word with the token and sleeps in one step: a signal that raised the
// word after the token was taken makes the wait return at once.
void futexWait (std::atomic<uint32_t>& word, uint32_t token, const timespec* relative) noexcept
{
    syscall (SYS_futex, reinterpret_cast<uint32_t*> (&word), FUTEX_WAIT_PRIVATE, token, relative, nullptr, 0);
}
} // namespace

void KXWakeSignal::signal() noexcept
{
    mSequence.fetch_add (1);
    syscall (SYS_futex, reinterpret_cast<uint32_t*> (&mSequence), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

void KXWakeSignal::wait (Token token) noexcept
{
    futexWait (mSequence, token, nullptr);
}

void KXWakeSignal::waitUntil (Token token, std::chrono::steady_clock::time_point deadline) noexcept
{
    const auto left = deadline - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero())
        return;
    const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds> (left).count();
    const timespec relative { static_cast<time_t> (ns / 1000000000), static_cast<long> (ns % 1000000000) };
    futexWait (mSequence, token, &relative);
}
} // namespace KX
