// The log of hand-overs: one order for every reader, and no writer stopped between its steps
// holds back another's points.
#include "core/parameters/KXHostValueLog.h"
#include "tests/core/parameters/StoppedLogWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <tuple>
#include <vector>

using KX::KXHostValueLog;

namespace
{
using Taken = std::vector<std::tuple<int32_t, double, uint64_t>>;

// Appends to taken and moves position on, so repeated calls with the same pair build up one list.
// The result is that of the log's read: false when the reader fell too far behind.
bool readInto (const KXHostValueLog& log, uint64_t& position, Taken& taken)
{
    return log.read (position, [&] (const KXHostValueLog::Point& point) { taken.emplace_back (point.index, point.value, point.sequence); });
}

const char* nameOf (KXHostValueLog::WriteStep step)
{
    return step == KXHostValueLog::WriteStep::kReserved ? "stopped after taking its position" : "stopped after claiming its slot";
}
} // namespace

TEST (HostValueLog, ReadersTakeEveryPointInOrderAndALaggardLearnsItLostSome)
{
    KXHostValueLog log;
    // Index, value and sequence all come from i, so a swapped or repeated point would show: i = 2
    // writes { 0, 2.0, 2 }.
    for (uint64_t i = 1; i <= 3; ++i)
        log.write ({ int32_t (i % 2), double (i), i });

    uint64_t position = 0;
    Taken taken;
    EXPECT_TRUE (readInto (log, position, taken));
    const Taken expected { { 1, 1.0, 1 }, { 0, 2.0, 2 }, { 1, 3.0, 3 } };
    EXPECT_EQ (taken, expected);
    EXPECT_EQ (position, log.end());

    // kSize + 1 points, from 4 to kSize + 4: one more than the log keeps beyond the reader's
    // position.
    for (uint64_t i = 4; i < 4 + KXHostValueLog::kSize + 1; ++i)
        log.write ({ 0, double (i), i });
    taken.clear();
    // A failed read hands over no point at all, not even those still kept, and moves the position
    // to the end. That is what lets the next read succeed.
    EXPECT_FALSE (readInto (log, position, taken)) << "more than the log keeps came since";
    EXPECT_TRUE (taken.empty());
    EXPECT_EQ (position, log.end());
    log.write ({ 2, -1.0, 9999 });
    EXPECT_TRUE (readInto (log, position, taken)) << "from the end on it reads again";
    const Taken next { { 2, -1.0, 9999 } };
    EXPECT_EQ (taken, next);
}

TEST (HostValueLogThreads, AWriterStoppedBetweenItsStepsHoldsBackNoOther)
{
    for (const auto step : { KXHostValueLog::WriteStep::kReserved, KXHostValueLog::WriteStep::kClaimed })
    {
        SCOPED_TRACE (nameOf (step));
        KXHostValueLog log;
        KXTest::StoppedLogWriter stopped;
        log.setWriteHook (&KXTest::StoppedLogWriter::hook, &stopped);

        std::thread gui ([&] {
            // Armed on the GUI thread just before its own write. The writes of the test's thread
            // pass the same hook and must run through.
            stopped.arm (step);
            log.write ({ 0, 1.0, 1 });
        });
        // Without this wait the GUI thread's point could land before, between or after the next
        // two, and the expected order would be left to chance.
        stopped.waitUntilStopped();

        // The audio thread's points, read by the engine in the same block.
        log.write ({ 1, 2.0, 2 });
        log.write ({ 2, 3.0, 3 });
        uint64_t engine = 0;
        Taken taken;
        EXPECT_TRUE (readInto (log, engine, taken));
        const Taken audio { { 1, 2.0, 2 }, { 2, 3.0, 3 } };
        EXPECT_EQ (taken, audio) << "nothing waits for the stopped writer";

        stopped.release();
        gui.join();
        // Written after the join, so the late point is surely in the log before this one: the
        // order by sequence is 2, 3, 1, 4.
        log.write ({ 1, 4.0, 4 });
        EXPECT_TRUE (readInto (log, engine, taken));
        const Taken all { { 1, 2.0, 2 }, { 2, 3.0, 3 }, { 0, 1.0, 1 }, { 1, 4.0, 4 } };
        EXPECT_EQ (taken, all) << "the stopped point comes once, after what was read while it waited";

        uint64_t side = 0;
        Taken later;
        EXPECT_TRUE (readInto (log, side, later));
        EXPECT_EQ (later, all) << "a reader that comes later sees the same order";
    }
}

TEST (HostValueLogThreads, AWriterStoppedInItsSlotNeverTearsANewerPoint)
{
    // While the stopped writer may still store into its slot, a lap's later points must not go
    // there: each point read is whole, the one its writer wrote.
    KXHostValueLog log;
    KXTest::StoppedLogWriter stopped;
    log.setWriteHook (&KXTest::StoppedLogWriter::hook, &stopped);

    std::thread gui ([&] {
        stopped.arm (KXHostValueLog::WriteStep::kClaimed);
        log.write ({ 7, -7.0, 1 });
    });
    stopped.waitUntilStopped();

    uint64_t position = 0;
    Taken taken;
    // Three laps of the log, so the place of the stopped writer's slot comes round again while it
    // is held and after it is released.
    constexpr uint64_t kPoints = 3 * KXHostValueLog::kSize;
    std::thread release;
    for (uint64_t i = 2; i < 2 + kPoints; ++i)
    {
        log.write ({ int32_t (i % 5), double (i) * 0.5, i });
        // By now kSize + 1 points were written since the stop, more than a full lap. Released from
        // a thread of its own, the late store can overlap the writes of this loop.
        if (i == KXHostValueLog::kSize + 2)
            release = std::thread ([&] { stopped.release(); }); // it writes late, while the lap goes on
        // Reading every 64 points keeps the reader from lagging, which would make the read fail
        // and lose points.
        if (i % 64 == 0)
            ASSERT_TRUE (readInto (log, position, taken));
    }
    release.join();
    gui.join();
    ASSERT_TRUE (readInto (log, position, taken));

    ASSERT_EQ (taken.size(), kPoints + 1);
    size_t stoppedAt = 0;
    uint64_t next = 2;
    for (size_t k = 0; k < taken.size(); ++k)
    {
        const auto& [index, value, sequence] = taken[k];
        if (sequence == 1)
        {
            EXPECT_EQ (index, 7);
            EXPECT_EQ (value, -7.0);
            stoppedAt = k;
            continue;
        }
        // Index and value follow from the sequence (12 gives 2 and 6.0), so a point mixed from two
        // writers cannot pass.
        ASSERT_EQ (sequence, next) << "the others in the order written";
        EXPECT_EQ (index, int32_t (sequence % 5));
        EXPECT_EQ (value, double (sequence) * 0.5) << "whole, never torn";
        ++next;
    }
    EXPECT_GT (stoppedAt, 0u) << "the stopped point comes after those read while it waited";
}
