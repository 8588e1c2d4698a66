/*
 * Collects changed values per parameter and hands them over in batches with a minimum gap between
 * them. Marks and posts each set a per-parameter atomic first and a summary flag second, so a
 * reader that sees the flag also finds the entry behind it. A value posted again before it is
 * taken replaces the earlier one, so the host hears just the latest.
 */
#include "adapters/vst2/KXVST2ValueNews.h"

#include <cstring>

void KXVST2ValueNews::resize (int32_t count)
{
    mCount = count > 0 ? count : 0;
    mWords = std::make_unique<std::atomic<uint64_t>[]> (static_cast<size_t> (mCount));
    mMoved = std::make_unique<std::atomic<bool>[]> (static_cast<size_t> (mCount));
    for (int32_t i = 0; i < mCount; ++i)
    {
        mWords[static_cast<size_t> (i)].store (0);
        mMoved[static_cast<size_t> (i)].store (false);
    }
    mScratch.assign (static_cast<size_t> (mCount), Value { 0, 0.0f });
    mAnyMoved.store (false);
    mAnyNews.store (false);
}

void KXVST2ValueNews::learnHabit (bool rereads) noexcept
{
    int unknown = static_cast<int> (Habit::Unknown);
    // The exchange succeeds only while the habit is Unknown, so when two threads bring a first
    // answer, one of them settles it.
    mHabit.compare_exchange_strong (unknown, static_cast<int> (rereads ? Habit::Rereads : Habit::ReadsNothing), std::memory_order_acq_rel);
}

void KXVST2ValueNews::markMoved (int32_t index) noexcept
{
    if (index < 0 || index >= mCount)
        return;
    mMoved[static_cast<size_t> (index)].store (true, std::memory_order_relaxed);
    mAnyMoved.store (true, std::memory_order_release);
}

bool KXVST2ValueNews::takeMoved (int32_t index) noexcept
{
    // Reading and clearing in one exchange keeps a mark made right afterwards for the next take.
    return index >= 0 && index < mCount && mMoved[static_cast<size_t> (index)].exchange (false, std::memory_order_acq_rel);
}

void KXVST2ValueNews::post (int32_t index, float normalized) noexcept
{
    if (index < 0 || index >= mCount)
        return;
    uint32_t bits = 0;
    std::memcpy (&bits, &normalized, sizeof (bits));
    // The owed bit sits above the value's 32 bits; without it a waiting 0.0, whose bits are all
    // zero, would look like an empty word.
    mWords[static_cast<size_t> (index)].store (kOwed | bits, std::memory_order_release);
    mAnyNews.store (true, std::memory_order_release);
}

// Runs only while takeDue holds mTelling, which is why the scratch and the time of the last
// telling need no atomics of their own.
size_t KXVST2ValueNews::takeIfDue (int64_t nowTicks, int64_t minGapTicks) noexcept
{
    // The first telling has no predecessor and goes out without a gap. A call that comes too early
    // leaves values and flag untouched for a later one.
    if (mToldOnce && nowTicks - mLastTold < minGapTicks)
        return 0;

    // Cleared before the values are taken: a post that lands meanwhile raises both again, and is
    // either taken now or waits for the next telling, never lost.
    mAnyNews.store (false, std::memory_order_release);
    size_t count = 0;
    for (int32_t i = 0; i < mCount; ++i)
    {
        const uint64_t word = mWords[static_cast<size_t> (i)].exchange (0, std::memory_order_acq_rel);
        if ((word & kOwed) == 0)
            continue;
        const auto bits = static_cast<uint32_t> (word);
        float normalized = 0.0f;
        std::memcpy (&normalized, &bits, sizeof (normalized));
        mScratch[count++] = { i, normalized };
    }
    // A pass that found nothing leaves the time alone, so it does not delay the next news.
    if (count > 0)
    {
        mLastTold = nowTicks;
        mToldOnce = true;
    }
    return count;
}
