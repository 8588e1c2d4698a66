/*
 * Keeps one atomic word per parameter, in which value and pending mark change together. Setters
 * overwrite a word unconditionally, while the publishing paths replace it by compare-and-exchange
 * and so give way to a newer set. The sequence in the upper half serves both as that mark and as
 * the order in which takePending applies the values.
 */
#include "adapters/vst2/KXVST2HostValues.h"

#include <algorithm>
#include <cstring>

void KXVST2HostValues::resize (int32_t count)
{
    mCount = std::max<int32_t> (0, count);
    mWords = std::make_unique<std::atomic<uint64_t>[]> (static_cast<size_t> (mCount));
    for (int32_t i = 0; i < mCount; ++i)
        mWords[static_cast<size_t> (i)].store (pack (0.0f, 0));
    // One entry per parameter is the most a scan can find, so takePending fills the scratch
    // without allocating.
    mScratch.assign (static_cast<size_t> (mCount), Pending {});
    mAnyPending.store (false);
}

bool KXVST2HostValues::set (int32_t index, float value) noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    // 0 means "nothing pending", so the sequence skips it when it wraps.
    uint32_t sequence = mSequence.fetch_add (1, std::memory_order_relaxed) + 1;
    if (sequence == 0)
        sequence = mSequence.fetch_add (1, std::memory_order_relaxed) + 1;

    mWords[static_cast<size_t> (index)].store (pack (value, sequence), std::memory_order_release);
    // Raised after the word is stored: takePending lowers the flag before it scans, so a set that
    // lands during the scan leaves the flag up for the next call.
    mAnyPending.store (true, std::memory_order_release);
    return true;
}

float KXVST2HostValues::get (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return 0.0f;
    return valueOf (mWords[static_cast<size_t> (index)].load (std::memory_order_acquire));
}

void KXVST2HostValues::publish (int32_t index, float value) noexcept
{
    if (index < 0 || index >= mCount)
        return;

    auto& word = mWords[static_cast<size_t> (index)];
    uint64_t expected = word.load (std::memory_order_acquire);
    // A failed exchange reloads expected, so the pending test runs again on the current word and
    // the loop ends as soon as a set has arrived.
    while (sequenceOf (expected) == 0 && ! word.compare_exchange_weak (expected, pack (value, 0), std::memory_order_acq_rel))
    {
    }
}

// With since 5, a word pending with sequence 5 is overwritten and its mark cleared, while one with
// sequence 6 (distance 1) stays as it is.
void KXVST2HostValues::publishUnlessSetSince (int32_t index, float value, uint32_t since) noexcept
{
    if (index < 0 || index >= mCount)
        return;

    auto& word = mWords[static_cast<size_t> (index)];
    uint64_t expected = word.load (std::memory_order_acquire);
    // Sequences are compared by their distance, wrap-around included.
    while ((sequenceOf (expected) == 0 || static_cast<int32_t> (sequenceOf (expected) - since) <= 0)
           && ! word.compare_exchange_weak (expected, pack (value, 0), std::memory_order_acq_rel))
    {
    }
}

uint64_t KXVST2HostValues::pack (float value, uint32_t sequence) noexcept
{
    uint32_t bits = 0;
    std::memcpy (&bits, &value, sizeof (bits));
    return (static_cast<uint64_t> (sequence) << 32) | bits;
}

float KXVST2HostValues::valueOf (uint64_t word) noexcept
{
    const auto bits = static_cast<uint32_t> (word);
    float value = 0.0f;
    std::memcpy (&value, &bits, sizeof (value));
    return value;
}

void KXVST2HostValues::sortBySequence (size_t count) noexcept
{
    // Sequences are compared by their distance, so one that wrapped past 0 still sorts after
    // the ones before the wrap.
    std::sort (mScratch.begin(), mScratch.begin() + static_cast<std::ptrdiff_t> (count), [] (const Pending& a, const Pending& b) {
        // For 0xFFFFFFFF against 1 the difference is -2 as a signed number, so the set before the
        // wrap comes first.
        return static_cast<int32_t> (sequenceOf (a.word) - sequenceOf (b.word)) < 0;
    });
}
