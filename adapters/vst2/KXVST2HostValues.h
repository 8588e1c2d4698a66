#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

/**
    The host's side of a VST2 effect's parameter values: what setParameter hands over and what
    getParameter answers, without a lock or an allocation on the calling thread.

    Many VST2 hosts set and read parameters on their audio thread during automation playback.
    set() stores the value as the parameter's latest and marks it pending; the parameter side
    (the message thread, or a host call that takes the instance's lock anyway) takes the pending
    values in the order they were set and applies them to the instance, then publishes what the
    instance made of each (a stepped parameter snaps). get() answers the pending value while
    there is one, else the last published.

    Each parameter is one 64-bit atomic word: the value's bits and the sequence number of the
    set that is still pending (0 once it was applied or published). A set that arrives while
    the parameter side works on the same parameter is never lost: the parameter side clears a
    word only by compare-and-exchange against the word it read.

    Threads: set, get and hasPending from any thread; resize before any of them, while no other
    thread uses the object; takePending and publish on one parameter-side thread at a time (the
    caller serialises them).
*/
class KXVST2HostValues
{
public:
    KXVST2HostValues() = default;

    KXVST2HostValues (const KXVST2HostValues&) = delete;
    KXVST2HostValues& operator= (const KXVST2HostValues&) = delete;

    /** Room for count parameters, all published as 0 and none pending. */
    void resize (int32_t count);

    int32_t size() const noexcept { return mCount; }

    /** Any thread: the latest value of index is value, pending. False (nothing stored) for an
        index outside the room. */
    bool set (int32_t index, float value) noexcept;

    /** Any thread: the pending value of index, else the published one; 0 outside the room. */
    float get (int32_t index) const noexcept;

    /** Any thread: whether a set is waiting for the parameter side. */
    bool hasPending() const noexcept { return mAnyPending.load (std::memory_order_acquire); }

    /** Parameter side: calls apply (index, value) for every pending value, the earliest set
        first, then publishes published (index) for it unless it was set again meanwhile (then
        it stays pending with the newer value). Answers the number applied. */
    template <typename Apply, typename Published>
    int takePending (Apply&& apply, Published&& published)
    {
        if (! mAnyPending.exchange (false, std::memory_order_acq_rel))
            return 0;

        size_t found = 0;
        for (int32_t i = 0; i < mCount; ++i)
        {
            const uint64_t word = mWords[static_cast<size_t> (i)].load (std::memory_order_acquire);
            if (sequenceOf (word) != 0)
                mScratch[found++] = { i, word };
        }
        sortBySequence (found);

        for (size_t k = 0; k < found; ++k)
        {
            const auto [index, word] = mScratch[k];
            apply (index, valueOf (word));
            uint64_t expected = word;
            mWords[static_cast<size_t> (index)].compare_exchange_strong (expected, pack (published (index), 0),
                                                                         std::memory_order_acq_rel);
        }
        return static_cast<int> (found);
    }

    /** Parameter side: value becomes the published value of index unless a set is pending. */
    void publish (int32_t index, float value) noexcept;

    /** Any thread: value becomes the published value of index unless a set newer than since
        (latestSet as it answered before) is pending; a pending set up to since is taken as
        applied. Lock-free. */
    void publishUnlessSetSince (int32_t index, float value, uint32_t since) noexcept;

    /** Any thread: the sequence of the latest set, for publishUnlessSetSince. */
    uint32_t latestSet() const noexcept { return mSequence.load (std::memory_order_acquire); }

private:
    struct Pending
    {
        int32_t index;
        uint64_t word;
    };

    static uint64_t pack (float value, uint32_t sequence) noexcept;
    static float valueOf (uint64_t word) noexcept;
    static uint32_t sequenceOf (uint64_t word) noexcept { return static_cast<uint32_t> (word >> 32); }

    /** Orders the first count scratch entries by sequence, wrap-around included. */
    void sortBySequence (size_t count) noexcept;

    std::unique_ptr<std::atomic<uint64_t>[]> mWords;
    std::vector<Pending> mScratch;
    int32_t mCount = 0;
    std::atomic<uint32_t> mSequence { 0 };
    std::atomic<bool> mAnyPending { false };
};
