#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace KX
{
/** Wakes one waiting thread from any other, lock-free: the signalling side never takes a lock
    and never allocates (a host's audio thread may signal), and a signal that comes between the
    waiter's last look at its work and its wait is never lost.

    The waiter takes a token (prepare) before it looks at its work, and waits with that token:
    the wait returns at once when a signal came after the token was taken. A wait may also
    return early without a signal; the waiter looks at its work again in any case.

    Never destroyed while a thread waits on it. */
class KXWakeSignal
{
public:
    using Token = uint32_t;

    /** The token for the next wait; take it before looking at the work. */
    Token prepare() const noexcept { return mSequence.load(); }

    /** Wakes the waiter (one system call). */
    void signal() noexcept;

    /** Waits until a signal came after token was taken. */
    void wait (Token token) noexcept;

    /** Waits until a signal came after token was taken, or until the deadline. */
    void waitUntil (Token token, std::chrono::steady_clock::time_point deadline) noexcept;

private:
    std::atomic<uint32_t> mSequence { 0 };
};
} // namespace KX
