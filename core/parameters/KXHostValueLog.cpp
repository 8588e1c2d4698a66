#include "core/parameters/KXHostValueLog.h"

namespace KX
{
KXHostValueLog::KXHostValueLog() : mSlots (std::make_unique<Slot[]> (kSize))
{
}

void KXHostValueLog::reset() noexcept
{
    for (uint32_t i = 0; i < kSize; ++i)
        mSlots[i].stamp.store (0, std::memory_order_relaxed);
    mEnd.store (0, std::memory_order_release);
}

void KXHostValueLog::setWriteHook (WriteHook hook, void* context) noexcept
{
    mHookContext.store (context, std::memory_order_relaxed);
    mHook.store (hook, std::memory_order_release);
}

void KXHostValueLog::atStep (WriteStep step) noexcept
{
    if (const auto hook = mHook.load (std::memory_order_acquire))
        hook (mHookContext.load (std::memory_order_relaxed), step);
}

bool KXHostValueLog::claim (Slot& slot, uint64_t position) noexcept
{
    uint64_t current = slot.stamp.load (std::memory_order_acquire);
    for (;;)
    {
        // A reader voided the position already, or the slot went on to a later lap's.
        if (decidedOf (current) >= position + 1)
            return false;
        // An earlier writer stopped in this slot may still store into it: this position is void.
        const bool busy = (current & kBusy) != 0;
        const uint64_t next = busy ? stampOf (position, kVoid, true) : stampOf (position, kWriting, true);
        if (slot.stamp.compare_exchange_weak (current, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return ! busy;
    }
}

void KXHostValueLog::write (const Point& point) noexcept
{
    for (;;)
    {
        const uint64_t position = mEnd.fetch_add (1, std::memory_order_acq_rel);
        Slot& slot = mSlots[position % kSize];
        atStep (WriteStep::kReserved);
        if (! claim (slot, position))
            continue;
        atStep (WriteStep::kClaimed);

        slot.index.store (point.index, std::memory_order_release);
        slot.value.store (point.value, std::memory_order_release);
        slot.sequence.store (point.sequence, std::memory_order_release);
        slot.engineOnly.store (point.engineOnly, std::memory_order_release);

        uint64_t current = stampOf (position, kWriting, true);
        if (slot.stamp.compare_exchange_strong (current, stampOf (position, kWritten, false), std::memory_order_acq_rel,
                                                std::memory_order_acquire))
            return;

        // A reader voided the position while the point was written: the slot is free for the
        // positions after it, and the point goes again, after what that reader took.
        while (! slot.stamp.compare_exchange_weak (current, current & ~kBusy, std::memory_order_acq_rel, std::memory_order_acquire))
        {
        }
    }
}
} // namespace KX
