/*
 * Remembers recently told values in a small ring per parameter and matches what the host sets
 * against it. Time and value share one atomic word, so a reader never pairs the time of one entry
 * with the value of another. told overwrites the slot next in turn, and takeEcho either uses up
 * one matching entry or empties the whole ring.
 */
#include "adapters/vst2/KXVST2ToldValues.h"

#include <cstring>

namespace
{
uint32_t bitsOf (float value) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return bits;
}
} // namespace

void KXVST2ToldValues::resize (int32_t count)
{
    mCount = count > 0 ? count : 0;
    mParameters = std::make_unique<Parameter[]> (static_cast<size_t> (mCount));
    for (int32_t i = 0; i < mCount; ++i)
    {
        for (auto& slot : mParameters[static_cast<size_t> (i)].slots)
            slot.store (0);
        mParameters[static_cast<size_t> (i)].next.store (0);
    }
}

void KXVST2ToldValues::told (int32_t index, float value, uint32_t nowMs) noexcept
{
    if (index < 0 || index >= mCount)
        return;
    auto& parameter = mParameters[static_cast<size_t> (index)];
    // A clock reading of 0 would mark the slot as empty, so it is stored as 1, one millisecond
    // off.
    const uint32_t stamp = nowMs != 0 ? nowMs : 1;
    const uint64_t word = (static_cast<uint64_t> (stamp) << 32) | bitsOf (value);
    parameter.slots[parameter.next.fetch_add (1, std::memory_order_relaxed) % kSlots].store (word, std::memory_order_release);
}

bool KXVST2ToldValues::takeEcho (int32_t index, float value, uint32_t nowMs) noexcept
{
    if (index < 0 || index >= mCount)
        return false;
    auto& parameter = mParameters[static_cast<size_t> (index)];
    const uint32_t bits = bitsOf (value);
    for (auto& slot : parameter.slots)
    {
        uint64_t word = slot.load (std::memory_order_acquire);
        const auto stamp = static_cast<uint32_t> (word >> 32);
        // Differences of the wrapping clock: a stamp "from the future" (another thread told it a
        // moment after this one read the clock) counts as fresh.
        const bool fresh = stamp != 0 && static_cast<int32_t> (nowMs - stamp) <= static_cast<int32_t> (kEchoWindowMs);
        // The exchange lets just one caller take an entry; if told has replaced the word
        // meanwhile, it fails and the search goes on with the next slot. Values are compared as
        // bits, so 0.0 and -0.0 differ.
        if (fresh && static_cast<uint32_t> (word) == bits && slot.compare_exchange_strong (word, 0, std::memory_order_acq_rel))
            return true;
    }
    // Reached when no fresh entry matched, so expired entries are cleared here along with the
    // fresh ones.
    for (auto& slot : parameter.slots)
        slot.store (0, std::memory_order_release);
    return false;
}
