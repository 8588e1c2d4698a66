/*
 * Keeps the host's values in two forms: an entry per parameter with the latest value and its
 * number, and a log of points in hand-over order. Handing over fills the entry, then the log;
 * readPending collects the log's points in mScratch, and where points were lost prepareAdoption
 * goes on from the engine's checkpoint, with takeLatest filling gaps from the entries. noteStored
 * and noteAdopted record which number the parameter values hold, so comparing numbers tells
 * whether the host or the values changed a parameter last. resize has to run first, since indices
 * are checked against its count.
 */
#include "core/parameters/KXHostParameterHandoff.h"

#include <algorithm>

namespace KX
{
void KXHostParameterHandoff::resize (int32_t count)
{
    // A negative count becomes 0, and every index is then refused. The arrays are replaced without
    // synchronisation, so no other thread may use the handoff during this call.
    mCount = std::max<int32_t> (0, count);
    mEntries = std::make_unique<Entry[]> (static_cast<size_t> (mCount));
    mTaken = std::make_unique<uint64_t[]> (static_cast<size_t> (mCount));
    // The log's points before an engine's position and after it, and each parameter's latest.
    mScratch.assign (2 * (kLogSize + static_cast<size_t> (mCount)), Point {});
    mFound = 0;
    mAdoptedLaps.store (0);
    mLog.reset();
    // The read position only means something for the log just reset, so the two go back together.
    mLogPosition = 0;
    mAnyPending.store (false);
}

bool KXHostParameterHandoff::handOver (int32_t index, double value) noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    Entry& entry = mEntries[static_cast<size_t> (index)];
    // Number 0 means nothing was handed over yet, so a first value leaves no previous one. After
    // 0.2 and then 0.5, previous is 0.2 and value 0.5.
    if (entry.sequence.load (std::memory_order_relaxed) != 0)
    {
        entry.previous.store (entry.value.load (std::memory_order_relaxed), std::memory_order_relaxed);
        entry.hasPrevious.store (true, std::memory_order_relaxed);
    }
    // The value first: whoever sees the new number sees this value (or a newer one).
    entry.value.store (value, std::memory_order_release);
    // In one order with every other thread's look at its own flags afterwards (a host adapter
    // checks after a value went whether the host said otherwise meanwhile).
    const uint64_t sequence = takeNumber();
    entry.sequence.store (sequence, std::memory_order_seq_cst);

    // Logged after the entry is written, so a reader that loses this point in the log still finds
    // its value, or a newer one, in the entry.
    mLog.write ({ index, value, sequence, false });
    mAnyPending.store (true, std::memory_order_release);
    return true;
}

bool KXHostParameterHandoff::handOverToEngine (int32_t index, double value) noexcept
{
    if (index < 0 || index >= mCount)
        return false;
    // The entry stays untouched and nothing is flagged as pending: read() does not show this
    // value, and readPending skips the point by its engine-only mark.
    mLog.write ({ index, value, takeNumber(), true });
    return true;
}

KXHostParameterHandoff::Value KXHostParameterHandoff::read (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return {};

    const Entry& entry = mEntries[static_cast<size_t> (index)];
    Value result;
    // The number is loaded before the value, the reverse of handOver's order. The value may
    // therefore be newer than its number, but not older.
    result.sequence = entry.sequence.load (std::memory_order_acquire);
    result.value = entry.value.load (std::memory_order_acquire);
    return result;
}

bool KXHostParameterHandoff::isUnchangedLatestHostValue (int32_t index, double value) const noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    const Entry& entry = mEntries[static_cast<size_t> (index)];
    const uint64_t sequence = entry.sequence.load (std::memory_order_acquire);
    // The host's value stands only while neither the values' own change nor a word has a higher
    // number. With sequence 7, own 5 and word 3 an equal value matches; with own 8 it does not.
    return sequence != 0 && entry.own.load (std::memory_order_acquire) < sequence
        && entry.word.load (std::memory_order_acquire) < sequence && value == entry.value.load (std::memory_order_acquire);
}

bool KXHostParameterHandoff::isUnchangedOneOfLastTwoHostValues (int32_t index, double value) const noexcept
{
    if (index < 0 || index >= mCount)
        return false;

    const Entry& entry = mEntries[static_cast<size_t> (index)];
    const uint64_t sequence = entry.sequence.load (std::memory_order_acquire);
    // A stored number equal to the latest hand-over still passes; only something stored after it,
    // an own change or a word, rules both host values out.
    if (sequence == 0 || entry.stored.load (std::memory_order_acquire) > sequence)
        return false;
    return value == entry.value.load (std::memory_order_acquire)
        || (entry.hasPrevious.load (std::memory_order_acquire) && value == entry.previous.load (std::memory_order_acquire));
}

bool KXHostParameterHandoff::hasWordSinceHandOver (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return false;
    const Entry& entry = mEntries[static_cast<size_t> (index)];
    return entry.word.load (std::memory_order_acquire) > entry.sequence.load (std::memory_order_acquire);
}

uint64_t KXHostParameterHandoff::getOwnSequence (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return 0;
    return mEntries[static_cast<size_t> (index)].own.load (std::memory_order_acquire);
}

uint64_t KXHostParameterHandoff::getStoredSequence (int32_t index) const noexcept
{
    if (index < 0 || index >= mCount)
        return 0;
    return mEntries[static_cast<size_t> (index)].stored.load (std::memory_order_acquire);
}

void KXHostParameterHandoff::noteStored (int32_t index, double value, bool hostValue, bool changed, uint64_t number) noexcept
{
    if (index < 0 || index >= mCount)
        return;

    Entry& entry = mEntries[static_cast<size_t> (index)];
    if (hostValue)
    {
        const Value latest = read (index);
        // Above the latest hand-over the number marks a word: with 7 handed over last, 9 raises
        // word and stored to 9.
        if (number > latest.sequence)
        {
            // A word set without a hand-over, newer than every value handed over before it.
            if (number > entry.stored.load (std::memory_order_relaxed))
                entry.stored.store (number, std::memory_order_release);
            entry.word.store (number, std::memory_order_release);
        }
        else if (latest.sequence != 0 && latest.value == value && latest.sequence > entry.stored.load (std::memory_order_relaxed))
        {
            // Reached only when the stored value is the latest one. If 0.2 came as 6 and 0.5 as 7,
            // storing 0.2 leaves the number alone, so 7 still counts as waiting.
            entry.stored.store (latest.sequence, std::memory_order_release);
        }
        return;
    }

    if (number != 0)
    {
        // A change that comes with its own number raises stored only, never back, and is not
        // counted as the values' own change.
        if (number > entry.stored.load (std::memory_order_relaxed))
            entry.stored.store (number, std::memory_order_release);
        return;
    }

    if (changed)
    {
        // A fresh number places this change after the hand-overs numbered so far, which is how the
        // engine's followRecord knows to take it over the host's value.
        const uint64_t own = takeNumber();
        entry.own.store (own, std::memory_order_seq_cst);
        entry.stored.store (own, std::memory_order_seq_cst);
    }
}

bool KXHostParameterHandoff::takesItself (const KXEngineCheckpoint::State& engine, int32_t index) noexcept
{
    if (index == engine.blendIndex)
        return true;
    for (int32_t k = 0; k < engine.count && k < KXEngineCheckpoint::kMaxParameters; ++k)
        if (engine.parameters[k].index == index)
            return true;
    return false;
}

bool KXHostParameterHandoff::readPending() noexcept
{
    const uint64_t from = mLogPosition;
    const size_t before = mFound;
    if (mLog.read (mLogPosition, [this] (const Point& point) {
            if (! point.engineOnly && point.index >= 0 && point.index < mCount && mFound < mScratch.size())
                mScratch[mFound++] = point;
        }))
        return true;
    // A failed read leaves no trace: position and collected points go back, so prepareAdoption can
    // start again from the same place.
    mLogPosition = from;
    mFound = before;
    return false;
}

void KXHostParameterHandoff::takeLatest (const KXEngineCheckpoint::State* engine) noexcept
{
    // Only points added from here on are sorted below; those collected earlier keep their place in
    // front.
    const size_t first = mFound;
    for (int32_t i = 0; i < mCount && mFound < mScratch.size(); ++i)
    {
        if (engine != nullptr && takesItself (*engine, i))
            continue;
        const Entry& entry = mEntries[static_cast<size_t> (i)];
        // The number first: the value read after it is that number's or a newer one, never an
        // older one that a later point of the log would then be refused against.
        const uint64_t sequence = entry.sequence.load (std::memory_order_acquire);
        const double value = entry.value.load (std::memory_order_acquire);
        if (sequence > entry.stored.load (std::memory_order_acquire) && sequence > mTaken[static_cast<size_t> (i)])
            mScratch[mFound++] = { i, value, sequence };
    }
    // The loop collected by index, but a blend point moves other parameters, so hand-over order
    // matters: number 4 of parameter 1 goes before number 9 of parameter 0.
    std::sort (mScratch.begin() + static_cast<std::ptrdiff_t> (first), mScratch.begin() + static_cast<std::ptrdiff_t> (mFound),
               [] (const Point& a, const Point& b) { return a.sequence < b.sequence; });
}

bool KXHostParameterHandoff::prepareAdoption (const KXEngineCheckpoint::State& engine) noexcept
{
    // Refused before anything is changed, as count bounds the loop over the checkpoint's fixed
    // array.
    if (engine.count < 0 || engine.count > KXEngineCheckpoint::kMaxParameters)
        return false;
    // What the engine does not take itself, handed over before its position, in the log's order;
    // its latest values should the log have lost them.
    if (mLogPosition < engine.position)
    {
        uint64_t position = mLogPosition;
        const size_t before = mFound;
        const bool complete = mLog.read (
            position,
            [this, &engine] (const Point& point) {
                if (! point.engineOnly && point.index >= 0 && point.index < mCount && ! takesItself (engine, point.index)
                    && mFound < mScratch.size())
                    mScratch[mFound++] = point;
            },
            engine.position);
        if (! complete)
        {
            // Points collected before the loss was noticed are dropped, since takeLatest covers
            // the same parameters with their newest values.
            mFound = before;
            takeLatest (&engine);
        }
    }
    // What the engine takes itself goes by its numbers from here: the log's values after them are
    // taken again, as the engine took them.
    for (int32_t k = 0; k < engine.count; ++k)
    {
        const auto& parameter = engine.parameters[k];
        // Assigned even when lower: if 12 was taken but the engine ran through 10, 11 and 12 count
        // as new again.
        if (parameter.index >= 0 && parameter.index < mCount && parameter.known)
            mTaken[static_cast<size_t> (parameter.index)] = parameter.sequence;
    }
    if (engine.blendIndex >= 0 && engine.blendIndex < mCount && engine.pictureKnown)
        mTaken[static_cast<size_t> (engine.blendIndex)] = engine.blendSequence;
    // This may also move back. With this side at 120 and the engine at 100, nothing is collected
    // above and reading resumes from 100.
    mLogPosition = engine.position;
    mAdoptedLaps.store (engine.laps, std::memory_order_release);
    return true;
}

void KXHostParameterHandoff::noteAdopted (int32_t index, uint64_t sequence) noexcept
{
    if (index < 0 || index >= mCount)
        return;
    // Unlike in noteStored the number may go down, so that hand-overs after the adopted one count
    // as not yet stored.
    mEntries[static_cast<size_t> (index)].stored.store (sequence, std::memory_order_release);
}
} // namespace KX
