#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

namespace KX
{
/**
    The log of the values a host handed over, in one order that every reader sees alike, for
    readers that take each value in turn (the engine and the parameter side, each from a position
    of its own).

    Any number of threads write, lock-free and without allocation; readers never wait for a
    writer. A write reserves a position, then writes its point into that position's slot. A reader
    that comes to a position whose point is not written yet (its writer stopped between the two
    steps: preempted, or held by a test's seam) voids it and reads on, and that writer then writes
    its point again at a new position, after what the reader took. So a thread stopped in the
    middle of a hand-over holds back no other thread's, and the order is the log's, decided once
    for every reader, whichever of them came first. While a stopped writer may still write into its
    slot, the positions that fall on that slot after it are voided as well, so that nothing it
    writes late tears a newer point.

    The log keeps kSize positions: a reader more than that behind has lost points.

    Threads: write and read from any thread; reset while no other thread uses the log.
*/
class KXHostValueLog
{
public:
    /** One value handed over, as the log keeps it. */
    struct Point
    {
        int32_t index = -1;
        double value = 0.0;
        uint64_t sequence = 0;   // the number it was handed over with
        bool engineOnly = false; // for the engine alone (see KXHostParameterHandoff::handOverToEngine)
    };

    /** How many positions the log keeps for its readers. */
    static constexpr uint32_t kSize = 1024;

    KXHostValueLog();

    KXHostValueLog (const KXHostValueLog&) = delete;
    KXHostValueLog& operator= (const KXHostValueLog&) = delete;

    /** Empty again, every position free. */
    void reset() noexcept;

    /** Any thread: point goes after every point written so far (or after what a reader took
        meanwhile, when one voided its first position). */
    void write (const Point& point) noexcept;

    /** Any thread, one thread per position: calls onPoint for each point written since position
        (and before limit), in the log's order, and moves position past them (and past the
        positions voided). False when more than kSize were written since position and some points
        are lost: position is at the log's end then. */
    template <typename OnPoint>
    bool read (uint64_t& position, OnPoint&& onPoint, uint64_t limit = UINT64_MAX) const noexcept
    {
        const uint64_t written = mEnd.load (std::memory_order_acquire);
        const uint64_t end = written < limit ? written : limit;
        if (written - position > kSize)
        {
            position = written;
            return false;
        }
        while (position < end)
        {
            Slot& slot = mSlots[position % kSize];
            uint64_t current = slot.stamp.load (std::memory_order_acquire);
            const uint64_t mine = position + 1;
            if (decidedOf (current) > mine)
            {
                // A later lap took the slot: this reader is too far behind.
                position = mEnd.load (std::memory_order_acquire);
                return false;
            }
            if (decidedOf (current) == mine && stateOf (current) == kWritten)
            {
                // Acquire on each field: one a later writer of this slot stored brings that
                // writer's claim with it, so the second look at the stamp cannot miss it.
                const Point point { slot.index.load (std::memory_order_acquire), slot.value.load (std::memory_order_acquire),
                                    slot.sequence.load (std::memory_order_acquire), slot.engineOnly.load (std::memory_order_acquire) };
                if (slot.stamp.load (std::memory_order_acquire) != current)
                {
                    position = mEnd.load (std::memory_order_acquire);
                    return false;
                }
                ++position;
                onPoint (point);
                continue;
            }
            if (decidedOf (current) == mine && stateOf (current) == kVoid)
            {
                ++position;
                continue;
            }
            // Reserved but not written yet: void it rather than wait for its writer.
            if (slot.stamp.compare_exchange_strong (current, stampOf (position, kVoid, (current & kBusy) != 0),
                                                    std::memory_order_acq_rel, std::memory_order_acquire))
                ++position;
        }
        return true;
    }

    /** Any thread: the position after the latest one reserved. */
    uint64_t end() const noexcept { return mEnd.load (std::memory_order_acquire); }

    /** Any thread: whether a reader at position would lose nothing (it is at most kSize behind). */
    bool keeps (uint64_t position) const noexcept { return end() - position <= kSize; }

    /** The steps of a write, for a test's seam that stops a writer between them. */
    enum class WriteStep : uint8_t
    {
        kReserved = 0, // the position is taken, its slot not claimed yet
        kClaimed = 1   // the slot is the writer's, the point not written yet
    };
    using WriteHook = void (*) (void* context, WriteStep step) noexcept;

    /** Tests only, before the writers start: hook runs at each step of every write. */
    void setWriteHook (WriteHook hook, void* context) noexcept;

private:
    // A slot's stamp: the position it was last decided for (plus one; 0: none) in the high bits,
    // whether its point is being written, written or void, and whether a writer may still store
    // into its fields (busy: no other writer may claim the slot meanwhile).
    static constexpr uint64_t kWriting = 1;
    static constexpr uint64_t kWritten = 2;
    static constexpr uint64_t kVoid = 3;
    static constexpr uint64_t kStateMask = 3;
    static constexpr uint64_t kBusy = 4;
    static constexpr int kPositionShift = 3;

    static constexpr uint64_t stampOf (uint64_t position, uint64_t state, bool busy) noexcept
    {
        return ((position + 1) << kPositionShift) | (busy ? kBusy : 0) | state;
    }
    static constexpr uint64_t decidedOf (uint64_t stamp) noexcept { return stamp >> kPositionShift; }
    static constexpr uint64_t stateOf (uint64_t stamp) noexcept { return stamp & kStateMask; }

    struct Slot
    {
        std::atomic<uint64_t> stamp { 0 };
        std::atomic<int32_t> index { -1 };
        std::atomic<double> value { 0.0 };
        std::atomic<uint64_t> sequence { 0 };
        std::atomic<bool> engineOnly { false };
    };

    /** Makes the slot position's, or answers false when the position is void (a reader voided
        it, or an earlier writer may still store into the slot). */
    static bool claim (Slot& slot, uint64_t position) noexcept;

    void atStep (WriteStep step) noexcept;

    // Readers void positions, which changes no point anyone can take: reading stays const.
    std::unique_ptr<Slot[]> mSlots;
    std::atomic<uint64_t> mEnd { 0 };
    std::atomic<WriteHook> mHook { nullptr };
    std::atomic<void*> mHookContext { nullptr };
};
} // namespace KX
