#pragma once

#include "core/parameters/KXEngineCheckpoint.h"
#include "core/parameters/KXHostValueLog.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <utility>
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
    counter. Every value handed over also goes into a log (kLogSize hand-overs) that each reader
    reads in order from a position of its own (readLog): the engine applies every one of them,
    and takes from the records it runs only the values' own changes newer than what it applied
    (getOwnSequence, and the registers' own changes, getOwnPictureChange; see
    KXEngineHostValues); the parameter side stores every one of them too (takePending), unless
    the values hold something newer (getStoredSequence). Both end where the host's values in
    their order lead, whichever moment each came round at. Where either lost points of the log
    (more than kLogSize came between two of its reads), the parameter values take what the engine
    ran (its KXEngineCheckpoint, published here) and read on from there, so that they still end
    where the engine is.

    A value handed over counts as stored once the parameter values stored that very value as
    the host's (noteStored with hostValue): a value the parameter side stores late, after a newer
    one was handed over, leaves the newer one the engine's.

    Threads: handOver, read, readLog, the numbers' getters and hasPending from any thread,
    lock-free and without allocation (each parameter is a few atomics); resize before any of
    them, while no other thread uses the object; noteStored on the parameter side with the
    parameter lock held; takePending on threads that may lock (it serialises itself, and store
    and adopt may take the parameter lock); the engine's checkpoint from the engine's thread.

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

    /** Any thread: value goes into the log for the engine alone, numbered as a hand-over: the
        parameter side never stores it, and read, the latest and recent values and what is pending
        stay as they were (a host's point of an older word it set, whose newer word the values
        keep). False for an index outside the room. */
    bool handOverToEngine (int32_t index, double value) noexcept;

    /** Any thread: the latest value handed over for index (sequence 0 outside the room or when
        none was). */
    Value read (int32_t index) const noexcept;

    /** Any thread: whether value is the latest value handed over for index and the parameter
        values have not changed index since, by themselves (the editor, a preset, undo, A/B: see
        getOwnSequence) or with a word the host set without a hand-over: handing it over again
        changes nothing. What a host's value moved besides (its "AB Blend" moving Drive) is no
        such change: a lane that holds still says nothing new after the blend moved its
        parameter, whenever the parameter side stored the blend. */
    bool isUnchangedLatestHostValue (int32_t index, double value) const noexcept;

    /** Any thread: whether value is one of the last two values handed over for index, and the
        parameter values have not changed index by themselves since: a host that repeats its
        automation through another road (its controller, a block later) says nothing new. */
    bool isUnchangedOneOfLastTwoHostValues (int32_t index, double value) const noexcept;

    /** Any thread: the number of the newest change of index the parameter values hold: their
        own latest change, or the latest value handed over that they stored. */
    uint64_t getStoredSequence (int32_t index) const noexcept;

    /** Any thread: whether the values stored a word of the host's for index that it set without
        a hand-over (see noteStored) after the latest value handed over. */
    bool hasWordSinceHandOver (int32_t index) const noexcept;

    /** Any thread: the number of the parameter values' latest change of index by themselves
        (the editor, a preset, undo, A/B); 0: none. Never one of a host's value or of what such a
        value moved besides. */
    uint64_t getOwnSequence (int32_t index) const noexcept;

    /** Any thread: the number the latest value handed over or change of the values' own took, of
        any parameter: a change that takes one later is newer than everything before it. */
    uint64_t getLatestNumber() const noexcept { return mCounter.load (std::memory_order_seq_cst); }

    /** Any thread: whether a value handed over waits for the parameter side. */
    bool hasPending() const noexcept { return mAnyPending.load (std::memory_order_acquire); }

    /** Parameter side: the parameter values stored value for index. As the host's value
        (hostValue): it is stored when it is the latest handed over; stored with a number of
        takeWordNumber's, it is a word the host set without a hand-over, newer than every value
        handed over before it and no change of their own. As what a host's value with number
        derivedFrom moved besides (the blend moving Drive): the change is as new as that value,
        whether it changed what they held or not, so that a value of index handed over after it
        stays newer. Otherwise, when it changed what they held (changed), it is a change of their
        own and newer than every value handed over before. number is hostValue's (0: none), else
        derivedFrom (0: not derived). */
    void noteStored (int32_t index, double value, bool hostValue, bool changed, uint64_t number = 0) noexcept;

    /** Any thread: a number newer than every one taken before, for a word a host set without a
        hand-over (see noteStored). */
    uint64_t takeWordNumber() noexcept { return takeNumber(); }

    /** Parameter side: the values changed the registers or the blend by themselves (an edit, a
        recall, a preset, undo, a gesture that ends the blend): what a host's blend makes of
        its values changed, which an engine running ahead of them takes from their next record. */
    void noteOwnPictureChange() noexcept { mOwnPictureChange.store (takeNumber(), std::memory_order_release); }

    /** Any thread: the number of the values' latest such change (0: none), on the scale of
        getOwnSequence. */
    uint64_t getOwnPictureChange() const noexcept { return mOwnPictureChange.load (std::memory_order_acquire); }

    /** One value handed over, as the log of hand-overs keeps it. */
    using Point = KXHostValueLog::Point;

    /** How many hand-overs the log keeps for its readers. */
    static constexpr uint32_t kLogSize = KXHostValueLog::kSize;

    /** Any thread, lock-free, one thread per position: calls point (Point) for each value handed
        over since position, in the log's order (each thread's points in the order it handed them
        over; see KXHostValueLog), and moves position past them. A hand-over whose writer is
        stopped between its steps holds back none after it: it goes into the log again, later.
        False when more than kLogSize were handed over since position, some of them lost:
        position is at the log's end then, and the reader goes by the latest values (read)
        instead. */
    template <typename OnPoint>
    bool readLog (uint64_t& position, OnPoint&& point) const noexcept
    {
        return mLog.read (position, std::forward<OnPoint> (point));
    }

    /** Any thread: the position after the latest hand-over in the log. */
    uint64_t getLogEnd() const noexcept { return mLog.end(); }

    /** Tests only: the log's seam that stops a writer between its steps. */
    void setLogWriteHook (KXHostValueLog::WriteHook hook, void* context) noexcept { mLog.setWriteHook (hook, context); }

    /** The engine's thread (KXEngineHostValues): where it publishes what it runs. */
    KXEngineCheckpoint& getEngineCheckpoint() noexcept { return mEngineCheckpoint; }

    /** Parameter side: calls store (index, value, sequence) for every value handed over and not
        stored yet, in the log's order (every one of them, also a parameter's earlier ones: a value
        stored into the active register is what a blend handed over after it starts from), with
        the number it was handed over with. Never one older than a value of the same parameter it
        took before: a value the parameter values changed the parameter after (the editor, a
        preset, undo) is left, and so is one handed over before a value taken already (after a
        writer stopped in the middle). One they change it after while it is being taken is refused
        by the store (see IKXParameterValues::setHostValueIndex).

        Where the log lost points before this read them (more than kLogSize waited), and where the
        engine lost some before it read them (it ran each parameter's latest then), the values
        take what the engine runs instead: adopt (state) stores the engine's checkpoint (see
        KXEngineCheckpoint; it calls noteAdopted for what it takes, and answers how many values it
        stored), and the log is read on from
        the checkpoint's position, as the engine read it; of the parameters the engine does not
        take, the values handed over before that position come first. Without an engine that
        read past the lost points (none runs, or it is further behind), the latest value of each
        parameter is taken, the earliest handed over first, and the engine's own loss, once it
        reads, brings its state. Answers the number of values stored. */
    template <typename Store, typename Adopt>
    int takePending (Store&& store, Adopt&& adopt)
    {
        const std::lock_guard<std::mutex> lock (mTakeLock);
        KXEngineCheckpoint::State engine;
        const bool engineLost = mEngineCheckpoint.read (engine) && engine.laps != mAdoptedLaps.load (std::memory_order_relaxed);
        if (! mAnyPending.exchange (false, std::memory_order_acq_rel) && ! engineLost)
            return 0;

        mFound = 0;
        int taken = 0;
        bool adopted = engineLost && mLog.keeps (engine.position) && prepareAdoption (engine);
        if (adopted)
            taken += adopt (static_cast<const KXEngineCheckpoint::State&> (engine));
        if (! readPending())
        {
            // Lost points: what the engine ran once it read past them. Should more be lost
            // meanwhile, the next call takes a later checkpoint (not each parameter's latest,
            // which would leave the engine's order).
            const uint64_t lostFrom = mLogPosition;
            if (mEngineCheckpoint.read (engine) && engine.position >= lostFrom && mLog.keeps (engine.position))
            {
                mLogPosition = getLogEnd();
                takeLatest (&engine);
                if (prepareAdoption (engine))
                {
                    taken += adopt (static_cast<const KXEngineCheckpoint::State&> (engine));
                    readPending();
                }
            }
            else if (! adopted)
            {
                mLogPosition = getLogEnd();
                takeLatest (nullptr);
            }
        }
        // One handed over while this read: the next call takes it.
        if (mLogPosition < getLogEnd())
            mAnyPending.store (true, std::memory_order_release);

        for (size_t k = 0; k < mFound; ++k)
        {
            const Point point = mScratch[k];
            const auto slot = static_cast<size_t> (point.index);
            if (point.sequence <= mTaken[slot] || point.sequence <= mEntries[slot].stored.load (std::memory_order_acquire))
                continue;
            mTaken[slot] = point.sequence;
            store (point.index, point.value, point.sequence);
            ++taken;
        }
        return taken;
    }

    /** takePending for values that no engine follows (nothing to adopt). */
    template <typename Store>
    int takePending (Store&& store)
    {
        return takePending (std::forward<Store> (store), [] (const KXEngineCheckpoint::State&) { return 0; });
    }

    /** Any thread, lock-free: whether the engine lost points of the log since the values last
        took what it ran (a host adapter wakes its parameter side then, which takePending does). */
    bool isEngineAheadOfValues() const noexcept { return mEngineCheckpoint.laps() != mAdoptedLaps.load (std::memory_order_acquire); }

    /** Parameter side, from takePending's adopt: the values now hold what the engine ran of index,
        as the change with number sequence; the log's values of index handed over after it are
        taken again. */
    void noteAdopted (int32_t index, uint64_t sequence) noexcept;

private:
    struct Entry
    {
        std::atomic<double> value { 0.0 };
        std::atomic<double> previous { 0.0 };  // the value handed over before it, when hasPrevious
        std::atomic<bool> hasPrevious { false };
        std::atomic<uint64_t> sequence { 0 }; // of the latest value handed over
        std::atomic<uint64_t> stored { 0 };   // see getStoredSequence
        std::atomic<uint64_t> own { 0 };      // see getOwnSequence
        std::atomic<uint64_t> word { 0 };     // the number of the latest word stored without a hand-over
    };

    /** takePending's read of the log from its position into the scratch; false when it lost
        points (the position is where the loss began then, the scratch as before). */
    bool readPending() noexcept;

    /** takePending's way when the log lost points: each parameter's latest value handed over and
        neither stored nor taken yet, the earliest handed over first, into the scratch after what
        it holds; with engine, only of the parameters the engine does not take. */
    void takeLatest (const KXEngineCheckpoint::State* engine) noexcept;

    /** Before the values adopt engine: what the log holds before its position of the parameters
        the engine does not take into the scratch, the engine's numbers as the values' numbers
        taken, and the log's position the engine's. False when nothing can be adopted. */
    bool prepareAdoption (const KXEngineCheckpoint::State& engine) noexcept;

    static bool takesItself (const KXEngineCheckpoint::State& engine, int32_t index) noexcept;

    /** A number newer than every one taken before. */
    uint64_t takeNumber() noexcept { return mCounter.fetch_add (1, std::memory_order_seq_cst) + 1; }

    std::unique_ptr<Entry[]> mEntries;
    KXHostValueLog mLog;
    std::mutex mTakeLock;
    std::vector<Point> mScratch;          // under mTakeLock: what takePending stores
    size_t mFound = 0;                    // under mTakeLock: how much of the scratch holds points
    std::unique_ptr<uint64_t[]> mTaken;   // under mTakeLock: the number of each parameter's value taken last
    uint64_t mLogPosition = 0;            // under mTakeLock: where takePending reads the log
    std::atomic<uint64_t> mAdoptedLaps { 0 }; // written under mTakeLock: the engine's losses whose state the values took
    KXEngineCheckpoint mEngineCheckpoint;
    int32_t mCount = 0;
    std::atomic<uint64_t> mCounter { 0 };
    std::atomic<bool> mAnyPending { false };
    std::atomic<uint64_t> mOwnPictureChange { 0 };
};
} // namespace KX
