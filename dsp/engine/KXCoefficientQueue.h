/*
  ==============================================================================

    KXCoefficientQueue: hands coefficient records from the parameter side to the
    audio thread without a lock.

  ==============================================================================
*/

#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>
#include <type_traits>

/**
    Abstract hand-over of fixed-size coefficient records between the thread that
    computes them and the audio thread.
*/
class KXCoefficientQueueInterface
{
public:
    virtual ~KXCoefficientQueueInterface();

    /** Audio thread: the record to run the next block with. Never null; the record
        stays valid and unchanged until the next call of popCoefficients(). */
    virtual const void* popCoefficients() noexcept = 0;

    /** Parameter side: copies getCoefficientSize() bytes from record into the queue. */
    virtual void pushCoefficients (const void* record) noexcept = 0;

    /** Any thread: drops every waiting record; the next pop skips to the newest one. */
    virtual void discardPending() noexcept = 0;

    /** The size of one record in bytes. */
    virtual int getCoefficientSize() const noexcept = 0;
};

//==============================================================================
/**
    A lock-free single-producer / single-consumer queue of SlotCount records.

    The audio thread pops one record per block, the oldest waiting one first, and
    keeps the last popped record while none waits. At most SlotCount - 2 records
    wait (three in a queue of five); a push while that many wait replaces the
    newest waiting record, so a burst of changes never loses its latest values.

    Threads:
    - popCoefficients() belongs to the one consumer (the host's audio thread).
    - pushCoefficients() belongs to one producer at a time. The queue does not
      serialise producers itself: the caller must (the plug-in pushes only while
      it holds its parameter-side lock, which every thread that changes
      parameters takes).
    - discardPending() may come from any thread, concurrently with both. It only
      raises a flag; the next pop honours it.

    The producer never writes the slot that the consumer is reading: it writes a
    free slot and publishes it, and it replaces the newest waiting record only
    after taking it back from the queue in one atomic step that fails if the
    consumer has moved meanwhile. The read index, the write index and the
    discard flag therefore share one atomic word, changed only by
    compare-and-exchange (acquire on every load, release on every change).
*/
template <typename Record, int SlotCount>
class KXCoefficientQueue final : public KXCoefficientQueueInterface
{
public:
    static_assert (SlotCount >= 3 && SlotCount <= 255, "one slot is read, one is written, one waits");
    static_assert (std::is_trivially_copyable_v<Record>, "records are copied as bytes");

    /** The most records that can wait for the consumer. */
    static constexpr int kMaxPending = SlotCount - 2;

    /** Every slot starts as a default-constructed record; a pop before the first push
        returns the last slot. */
    KXCoefficientQueue() = default;

    KXCoefficientQueue (const KXCoefficientQueue&) = delete;
    KXCoefficientQueue& operator= (const KXCoefficientQueue&) = delete;

    ~KXCoefficientQueue() override = default;

    const void* popCoefficients() noexcept override
    {
        uint32_t state = mState.load (std::memory_order_acquire);

        for (;;)
        {
            const int read = readIndex (state);
            const int write = writeIndex (state);
            uint32_t next;
            int slot;

            if ((state & kDiscardFlag) != 0)
            {
                // Skip to the newest record: nothing waits afterwards.
                next = pack (write, write, false);
                slot = previous (write);
            }
            else if (read != write)
            {
                next = pack (following (read), write, false);
                slot = read;
            }
            else
            {
                return &mSlots[previous (read)];
            }

            if (mState.compare_exchange_weak (state, next, std::memory_order_acq_rel, std::memory_order_acquire))
                return &mSlots[slot];
        }
    }

    void pushCoefficients (const void* record) noexcept override
    {
        uint32_t state = mState.load (std::memory_order_acquire);
        int slot;

        for (;;)
        {
            const int read = readIndex (state);
            const int write = writeIndex (state);

            if (pending (read, write) < kMaxPending)
            {
                slot = write;
                break;
            }

            // Take the newest waiting record back before overwriting it. The exchange
            // fails if the consumer moved in the meantime; then look again.
            const uint32_t retracted = pack (read, previous (write), (state & kDiscardFlag) != 0);

            if (mState.compare_exchange_weak (state, retracted, std::memory_order_acq_rel, std::memory_order_acquire))
            {
                state = retracted;
                slot = previous (write);
                break;
            }
        }

        std::memcpy (static_cast<void*> (&mSlots[slot]), record, sizeof (Record));

        // Publish: only the producer moves the write index, so it still equals slot here.
        for (;;)
        {
            const uint32_t published = pack (readIndex (state), following (slot), (state & kDiscardFlag) != 0);

            if (mState.compare_exchange_weak (state, published, std::memory_order_acq_rel, std::memory_order_acquire))
                return;
        }
    }

    void discardPending() noexcept override
    {
        mState.fetch_or (kDiscardFlag, std::memory_order_acq_rel);
    }

    int getCoefficientSize() const noexcept override
    {
        return (int) sizeof (Record);
    }

private:
    static constexpr uint32_t kDiscardFlag = 1u << 16;

    static constexpr int readIndex (uint32_t state) noexcept    { return (int) (state & 0xffu); }
    static constexpr int writeIndex (uint32_t state) noexcept   { return (int) ((state >> 8) & 0xffu); }
    static constexpr int following (int index) noexcept         { return index + 1 == SlotCount ? 0 : index + 1; }
    static constexpr int previous (int index) noexcept          { return index == 0 ? SlotCount - 1 : index - 1; }
    static constexpr int pending (int read, int write) noexcept { return (write - read + SlotCount) % SlotCount; }

    static constexpr uint32_t pack (int read, int write, bool discard) noexcept
    {
        return (uint32_t) read | ((uint32_t) write << 8) | (discard ? kDiscardFlag : 0u);
    }

    alignas (64) std::atomic<uint32_t> mState { 0 };
    alignas (64) Record mSlots[SlotCount] {};
};
