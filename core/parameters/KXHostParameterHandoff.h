#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace KX
{
/**
    The values a host sets on a thread that may not take the parameter lock (its audio thread,
    while it plays automation), on their way to the engine and to the parameter values.

    The engine runs with a value handed over from its next block on, before the parameter values
    have it: the parameter side stores it later, off the audio thread. Until then the engine must
    not go back to what the parameter values hold, and once they changed the parameter by
    themselves (the editor, a preset, undo) it must not keep the host's older value either. So
    every value handed over and every change the parameter values make take a number from one
    counter, and the engine runs with whichever is newer: the value handed over, or the
    parameter values' own as the engine's records carry it, stamped with getStoredSequence.

    A value handed over counts as stored once the parameter values stored that very value as
    the host's (noteStored with hostValue): a value the parameter side stores late, after a newer
    one was handed over, leaves the newer one the engine's.

    Threads: handOver, read, getStoredSequence and hasPending from any thread, lock-free and
    without allocation (each parameter is a few atomics); resize before any of them, while no
    other thread uses the object; noteStored on the parameter side with the parameter lock
    held; takePending on threads that may lock (it serialises itself, and store may take the
    parameter lock).

    Two threads handing over values of one parameter at once may leave read answering the one's
    value with the other's number; both are the host's latest, and the next value handed over or
    stored settles it.
*/
class KXHostParameterHandoff
{
public:
    /** What read answers: the latest value handed over and its number (0: none yet). */
    struct Value
    {
        double value = 0.0;
        uint64_t sequence = 0;
    };

    KXHostParameterHandoff() = default;

    KXHostParameterHandoff (const KXHostParameterHandoff&) = delete;
    KXHostParameterHandoff& operator= (const KXHostParameterHandoff&) = delete;

    /** Room for count parameters, none handed over or stored. */
    void resize (int32_t count);

    int32_t size() const noexcept { return mCount; }

    /** Any thread: value becomes the host's latest of index, newer than everything before.
        False (nothing kept) for an index outside the room. */
    bool handOver (int32_t index, double value) noexcept;

    /** Any thread: the latest value handed over for index (sequence 0 outside the room or when
        none was). */
    Value read (int32_t index) const noexcept;

    /** Any thread: whether value is the latest value handed over for index and the parameter
        values have not changed index by themselves since: handing it over again changes
        nothing. */
    bool isLatestHostValue (int32_t index, double value) const noexcept;

    /** Any thread: whether value is one of the last two values handed over for index, and the
        parameter values have not changed index by themselves since: a host that repeats its
        automation through another road (its controller, a block later) says nothing new. */
    bool isRecentHostValue (int32_t index, double value) const noexcept;

    /** Any thread: the number of the newest change of index the parameter values hold: their
        own latest change, or the latest value handed over that they stored. */
    uint64_t getStoredSequence (int32_t index) const noexcept;

    /** Any thread: whether a value handed over waits for the parameter side. */
    bool hasPending() const noexcept { return mAnyPending.load (std::memory_order_acquire); }

    /** Parameter side: the parameter values stored value for index. As the host's value
        (hostValue): it is stored when it is the latest handed over. As what a host's value
        handed over with number derivedFrom moved besides (the blend moving Drive): the change
        is as new as that value, whether it changed what they held or not, so that a value of
        index handed over after it stays newer. Otherwise, when it changed what they held
        (changed), it is a change of their own and newer than every value handed over before. */
    void noteStored (int32_t index, double value, bool hostValue, bool changed, uint64_t derivedFrom = 0) noexcept;

    /** Parameter side: calls store (index, value, sequence) for every value handed over and not
        stored yet, the earliest handed over first, with the number it was handed over with. A
        value the parameter values changed the parameter after (the editor, a preset, a host's
        setParamNormalized) is left: it is older than what they hold, and the engine runs with
        theirs already; one they change it after while it is being taken is refused by the
        store (see IKXParameterValues::setHostValueIndex). A value handed over again meanwhile is
        taken by the next call. Answers the number taken. */
    template <typename Store>
    int takePending (Store&& store)
    {
        const std::lock_guard<std::mutex> lock (mTakeLock);
        if (! mAnyPending.exchange (false, std::memory_order_acq_rel))
            return 0;

        size_t found = 0;
        for (int32_t i = 0; i < mCount; ++i)
        {
            const Entry& entry = mEntries[static_cast<size_t> (i)];
            const uint64_t sequence = entry.sequence.load (std::memory_order_acquire);
            if (sequence > entry.taken && sequence > entry.stored.load (std::memory_order_acquire))
                mScratch[found++] = { i, sequence };
        }
        sortBySequence (found);

        for (size_t k = 0; k < found; ++k)
        {
            Entry& entry = mEntries[static_cast<size_t> (mScratch[k].index)];
            entry.taken = mScratch[k].sequence;
            store (mScratch[k].index, entry.value.load (std::memory_order_acquire), mScratch[k].sequence);
        }
        return static_cast<int> (found);
    }

private:
    struct Entry
    {
        std::atomic<double> value { 0.0 };
        std::atomic<double> previous { 0.0 };  // the value handed over before it, when hasPrevious
        std::atomic<bool> hasPrevious { false };
        std::atomic<uint64_t> sequence { 0 }; // of the latest value handed over
        std::atomic<uint64_t> stored { 0 };   // see getStoredSequence
        uint64_t taken = 0;                   // under mTakeLock: the latest takePending took
    };

    struct Pending
    {
        int32_t index;
        uint64_t sequence;
    };

    void sortBySequence (size_t count) noexcept;

    std::unique_ptr<Entry[]> mEntries;
    std::mutex mTakeLock;
    std::vector<Pending> mScratch; // under mTakeLock
    int32_t mCount = 0;
    std::atomic<uint64_t> mCounter { 0 };
    std::atomic<bool> mAnyPending { false };
};
} // namespace KX
