#include "core/parameters/KXHostParameterHandoff.h"

#include <algorithm>

namespace KX
{
void KXHostParameterHandoff::resize (int32_t count)
{
    mCount = std::max<int32_t> (0, count);
    mEntries = std::make_unique<Entry[]> (static_cast<size_t> (mCount));
    mScratch.assign (static_cast<size_t> (mCount), Pending {});
    mAnyPending.store (false);
}

bool KXHostParameterHandoff::handOver (int32_t index, double value) noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    Entry& entry = mEntries[static_cast<size_t> (index)];
    if (entry.sequence.load (std::memory_order_relaxed) != 0)
    {
        entry.previous.store (entry.value.load (std::memory_order_relaxed), std::memory_order_relaxed);
        entry.hasPrevious.store (true, std::memory_order_relaxed);
    }
    // The value first: whoever sees the new number sees this value (or a newer one).
    entry.value.store (value, std::memory_order_release);
    // In one order with every other thread's look at its own flags afterwards (a host adapter
    // checks after a value went whether the host said otherwise meanwhile).
    entry.sequence.store (mCounter.fetch_add (1, std::memory_order_seq_cst) + 1, std::memory_order_seq_cst);
    mAnyPending.store (true, std::memory_order_release);
    return true;
}

KXHostParameterHandoff::Value KXHostParameterHandoff::read (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return {};

    const Entry& entry = mEntries[static_cast<size_t> (index)];
    Value result;
    result.sequence = entry.sequence.load (std::memory_order_acquire);
    result.value = entry.value.load (std::memory_order_acquire);
    return result;
}

bool KXHostParameterHandoff::isLatestHostValue (int32_t index, double value) const noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    const Entry& entry = mEntries[static_cast<size_t> (index)];
    const uint64_t sequence = entry.sequence.load (std::memory_order_acquire);
    return sequence != 0 && entry.stored.load (std::memory_order_acquire) <= sequence
        && value == entry.value.load (std::memory_order_acquire);
}

bool KXHostParameterHandoff::isRecentHostValue (int32_t index, double value) const noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    const Entry& entry = mEntries[static_cast<size_t> (index)];
    const uint64_t sequence = entry.sequence.load (std::memory_order_acquire);
    if (sequence == 0 || entry.stored.load (std::memory_order_acquire) > sequence)
        return false;
    return value == entry.value.load (std::memory_order_acquire)
        || (entry.hasPrevious.load (std::memory_order_acquire) && value == entry.previous.load (std::memory_order_acquire));
}

uint64_t KXHostParameterHandoff::getStoredSequence (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return 0;
    return mEntries[static_cast<size_t> (index)].stored.load (std::memory_order_acquire);
}

void KXHostParameterHandoff::noteStored (int32_t index, double value, bool hostValue, bool changed, uint64_t derivedFrom) noexcept
{
    if (index < 0 || index >= mCount)
        return;

    Entry& entry = mEntries[static_cast<size_t> (index)];
    if (hostValue)
    {
        const Value latest = read (index);
        if (latest.sequence != 0 && latest.value == value
            && latest.sequence > entry.stored.load (std::memory_order_relaxed))
            entry.stored.store (latest.sequence, std::memory_order_release);
        return;
    }

    if (derivedFrom != 0)
    {
        if (derivedFrom > entry.stored.load (std::memory_order_relaxed))
            entry.stored.store (derivedFrom, std::memory_order_release);
        return;
    }

    if (changed)
        entry.stored.store (mCounter.fetch_add (1, std::memory_order_seq_cst) + 1, std::memory_order_seq_cst);
}

void KXHostParameterHandoff::sortBySequence (size_t count) noexcept
{
    std::sort (mScratch.begin(), mScratch.begin() + static_cast<std::ptrdiff_t> (count),
               [] (const Pending& a, const Pending& b) { return a.sequence < b.sequence; });
}
} // namespace KX
