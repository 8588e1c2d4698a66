#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

/**
    Values on their way to a VST2 host: those the host's own automation moved besides the value
    it set (its AB Blend moving Drive and Comp), which the host's picture does not hold yet.

    Hosts set automation on their audio thread, and some call nothing else of the effect while
    they play (Ardour with the editor closed, an export). How a host takes the news is its habit,
    its answer to audioMasterUpdateDisplay: one that answers non-zero has read every value again
    (Qtractor; its handler runs Qt widget code on the calling thread), one that answers 0 reads
    nothing and learns values from audioMasterAutomate alone (Ardour, MusE). The habit is learned
    from the host's first answer on a thread other than its audio thread (learnHabit) and kept.
    The values are told at a steady rate rather than once per block. The parameter side marks what
    the instance moved while it applied the host's values (markMoved), finds which of those the
    host does not know (takeMoved), then posts them; a teller takes what is due and tells the host.

    Threads: markMoved, post, hasNews, habit and learnHabit from any thread, lock-free; takeMoved
    on the parameter side (one thread at a time, serialised by the caller); takeDue from any
    thread, the audio thread included: no lock, no allocation, one teller at a time (a second finds
    nothing due). resize before any of them, while no other thread uses the object.
*/
class KXVST2ValueNews
{
public:
    struct Value
    {
        int32_t index;
        float normalized;
    };

    /** How the host answers audioMasterUpdateDisplay. */
    enum class Habit : int
    {
        Unknown,      ///< not asked yet on a thread other than its audio thread
        ReadsNothing, ///< answers 0: only audioMasterAutomate moves its picture
        Rereads,      ///< answers non-zero: it has read every value again
    };

    /** The host's habit as first learned; Unknown before. */
    Habit habit() const noexcept { return static_cast<Habit> (mHabit.load (std::memory_order_acquire)); }

    /** The host answered audioMasterUpdateDisplay (rereads: non-zero), off its audio thread. The
        first answer is the habit; later ones change nothing. */
    void learnHabit (bool rereads) noexcept;

    /** Room for count parameters, none moved, nothing owed. */
    void resize (int32_t count);

    int32_t size() const noexcept { return mCount; }

    /** The instance moved index while it applied a value the host set. */
    void markMoved (int32_t index) noexcept;

    /** Parameter side: whether index was marked since the last take (clears the mark). */
    bool takeMoved (int32_t index) noexcept;

    /** Whether any parameter was marked since the last takeMoved of it. */
    bool anyMoved() const noexcept { return mAnyMoved.load (std::memory_order_acquire); }

    /** Clears the summary flag before the marks are taken one by one; a mark made meanwhile sets it
        again. */
    bool takeAnyMoved() noexcept { return mAnyMoved.exchange (false, std::memory_order_acq_rel); }

    /** The host is to hear that index holds normalized (a later post of index replaces it). */
    void post (int32_t index, float normalized) noexcept;

    /** Whether news waits. */
    bool hasNews() const noexcept { return mAnyNews.load (std::memory_order_acquire); }

    /** When news waits and the last telling is at least minGapTicks ago: takes every waiting
        value and calls tell (const Value* values, size_t count) with them, in index order, on the
        calling thread. Answers the number told. */
    template <typename Tell>
    size_t takeDue (int64_t nowTicks, int64_t minGapTicks, Tell&& tell)
    {
        if (! hasNews() || mTelling.exchange (true, std::memory_order_acquire))
            return 0;
        const size_t count = takeIfDue (nowTicks, minGapTicks);
        if (count > 0)
            tell (static_cast<const Value*> (mScratch.data()), count);
        mTelling.store (false, std::memory_order_release);
        return count;
    }

private:
    /** Under the telling flag: moves the waiting values into the scratch when due. */
    size_t takeIfDue (int64_t nowTicks, int64_t minGapTicks) noexcept;

    static constexpr uint64_t kOwed = uint64_t (1) << 32;

    // Per parameter: the value's bits in the low half, kOwed while it waits.
    std::unique_ptr<std::atomic<uint64_t>[]> mWords;
    std::unique_ptr<std::atomic<bool>[]> mMoved;
    std::vector<Value> mScratch; // the teller's, sized once
    int32_t mCount = 0;
    std::atomic<bool> mAnyMoved { false };
    std::atomic<bool> mAnyNews { false };
    std::atomic<bool> mTelling { false };
    std::atomic<int> mHabit { static_cast<int> (Habit::Unknown) };
    int64_t mLastTold = 0;                    // the teller's
    bool mToldOnce = false;                   // the teller's
};
