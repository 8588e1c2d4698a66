#include "core/parameters/KXEngineCheckpoint.h"

#include <cstring>

namespace KX
{
namespace
{
// A reader tries again while the writer keeps publishing under it; past this many looks it comes
// back later.
constexpr int kReadLooks = 8;
} // namespace

void KXEngineCheckpoint::publish (const State& state) noexcept
{
    uint64_t words[kWords] {};
    std::memcpy (words, &state, sizeof (State));
    const uint64_t published = mPublished.load (std::memory_order_relaxed) + 1;
    Copy& copy = mCopies[published % 2];
    const uint64_t stamp = copy.stamp.load (std::memory_order_relaxed);
    copy.stamp.store (stamp + 1, std::memory_order_relaxed);
    // Each word with release (rather than behind a fence, which ThreadSanitizer cannot follow): a
    // reader that sees a word of this state sees the odd stamp stored before it.
    for (size_t k = 0; k < kWords; ++k)
        copy.words[k].store (words[k], std::memory_order_release);
    copy.stamp.store (stamp + 2, std::memory_order_release);
    mPublished.store (published, std::memory_order_release);
    mLaps.store (state.laps, std::memory_order_release);
}

bool KXEngineCheckpoint::read (State& state) const noexcept
{
    for (int look = 0; look < kReadLooks; ++look)
    {
        const uint64_t published = mPublished.load (std::memory_order_acquire);
        if (published == 0)
            return false;
        const Copy& copy = mCopies[published % 2];
        const uint64_t stamp = copy.stamp.load (std::memory_order_acquire);
        if ((stamp & 1) != 0)
            continue;
        uint64_t words[kWords] {};
        for (size_t k = 0; k < kWords; ++k)
            words[k] = copy.words[k].load (std::memory_order_acquire);
        if (copy.stamp.load (std::memory_order_relaxed) != stamp)
            continue;
        std::memcpy (&state, words, sizeof (State));
        return true;
    }
    return false;
}
} // namespace KX
