// The handoff of host values between a thread that may not lock, the engine and the parameter
// values: which of the two the engine is to run with, and what the parameter side takes.
#include "core/parameters/KXHostParameterHandoff.h"
#include "tests/core/parameters/StoppedLogWriter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

using KX::KXHostParameterHandoff;

namespace
{
/** Whether the engine runs parameter index with the value handed over rather than with a record
    of the parameter values built now. */
bool engineRunsHandedOver (const KXHostParameterHandoff& handoff, int32_t index)
{
    return handoff.read (index).sequence > handoff.getStoredSequence (index);
}

std::vector<std::pair<int32_t, double>> takeAll (KXHostParameterHandoff& handoff)
{
    std::vector<std::pair<int32_t, double>> taken;
    handoff.takePending ([&] (int32_t index, double value, uint64_t) { taken.emplace_back (index, value); });
    return taken;
}

std::vector<std::tuple<int32_t, double, uint64_t>> takeAllWithSequences (KXHostParameterHandoff& handoff)
{
    std::vector<std::tuple<int32_t, double, uint64_t>> taken;
    handoff.takePending ([&] (int32_t index, double value, uint64_t sequence) { taken.emplace_back (index, value, sequence); });
    return taken;
}
} // namespace

TEST (HostParameterHandoff, WhichValueTheEngineRunsWith)
{
    // Each step on parameter 0: 'h' hands a value over, 's' the values store one as the host's
    // (changed or not), 'o' the values change it by themselves, '=' store without a change.
    struct Step
    {
        char kind;
        double value;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool handedOverWins;
    };
    const std::vector<Case> cases {
        { "nothing handed over", {}, false },
        { "handed over, not stored yet", { { 'h', 3.0 } }, true },
        { "handed over and stored", { { 'h', 3.0 }, { 's', 3.0 } }, false },
        { "the host's value stored unchanged", { { 'h', 0.0 }, { 's', 0.0 } }, false },
        { "a late store of an older value", { { 'h', 3.0 }, { 'h', 4.0 }, { 's', 3.0 } }, true },
        { "the newer one stored after the older", { { 'h', 3.0 }, { 'h', 4.0 }, { 's', 3.0 }, { 's', 4.0 } }, false },
        { "the values' own change after it", { { 'h', 3.0 }, { 'o', 7.0 } }, false },
        { "the values' own change before it", { { 'o', 7.0 }, { 'h', 3.0 } }, true },
        { "handed over again after the own change", { { 'h', 3.0 }, { 'o', 7.0 }, { 'h', 3.0 } }, true },
        { "an own store that changes nothing", { { 'h', 3.0 }, { '=', 5.0 } }, true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KXHostParameterHandoff handoff;
        handoff.resize (2);
        for (const auto& step : c.steps)
        {
            if (step.kind == 'h')
                EXPECT_TRUE (handoff.handOver (0, step.value));
            else
                handoff.noteStored (0, step.value, step.kind == 's', step.kind != '=');
        }
        EXPECT_EQ (engineRunsHandedOver (handoff, 0), c.handedOverWins);
        EXPECT_FALSE (engineRunsHandedOver (handoff, 1)) << "another parameter is untouched";
    }
}

TEST (HostParameterHandoff, TheLatestAndTheRecentValues)
{
    KXHostParameterHandoff handoff;
    handoff.resize (1);
    EXPECT_FALSE (handoff.isUnchangedLatestHostValue (0, 0.0)) << "nothing handed over yet";
    EXPECT_FALSE (handoff.isUnchangedOneOfLastTwoHostValues (0, 0.0));

    handoff.handOver (0, 1.0);
    EXPECT_TRUE (handoff.isUnchangedLatestHostValue (0, 1.0));
    EXPECT_FALSE (handoff.isUnchangedOneOfLastTwoHostValues (0, 0.0)) << "no value before the first";

    handoff.handOver (0, 2.0);
    EXPECT_TRUE (handoff.isUnchangedLatestHostValue (0, 2.0));
    EXPECT_FALSE (handoff.isUnchangedLatestHostValue (0, 1.0));
    EXPECT_TRUE (handoff.isUnchangedOneOfLastTwoHostValues (0, 1.0));
    EXPECT_TRUE (handoff.isUnchangedOneOfLastTwoHostValues (0, 2.0));
    EXPECT_FALSE (handoff.isUnchangedOneOfLastTwoHostValues (0, 3.0));

    handoff.noteStored (0, 2.0, true, true); // caught up: still the host's
    EXPECT_TRUE (handoff.isUnchangedLatestHostValue (0, 2.0));

    handoff.noteStored (0, 5.0, false, true); // changed by the values themselves
    EXPECT_GT (handoff.getOwnSequence (0), handoff.read (0).sequence);
    EXPECT_EQ (handoff.getOwnSequence (0), handoff.getLatestNumber());
    EXPECT_FALSE (handoff.isUnchangedLatestHostValue (0, 2.0));
    EXPECT_FALSE (handoff.isUnchangedOneOfLastTwoHostValues (0, 1.0));
    EXPECT_FALSE (handoff.isUnchangedLatestHostValue (1, 2.0)) << "outside the room";
}

TEST (HostParameterHandoff, ReadAnswersTheLatestValueAndOutsideTheRoomNothing)
{
    KXHostParameterHandoff handoff;
    handoff.resize (3);
    EXPECT_EQ (handoff.read (1).sequence, 0u);

    EXPECT_TRUE (handoff.handOver (1, 0.25));
    EXPECT_TRUE (handoff.handOver (2, -4.0));
    EXPECT_TRUE (handoff.handOver (1, 0.5));
    EXPECT_EQ (handoff.read (1).value, 0.5);
    EXPECT_GT (handoff.read (1).sequence, handoff.read (2).sequence);

    for (const int32_t index : { -1, 3, 1000 })
    {
        SCOPED_TRACE (index);
        EXPECT_FALSE (handoff.handOver (index, 1.0));
        EXPECT_EQ (handoff.read (index).sequence, 0u);
        EXPECT_EQ (handoff.getStoredSequence (index), 0u);
        handoff.noteStored (index, 1.0, false, true); // ignored, no crash
    }
}

TEST (HostParameterHandoff, TheParameterSideTakesEachValueOnceTheEarliestFirst)
{
    KXHostParameterHandoff handoff;
    handoff.resize (4);
    EXPECT_FALSE (handoff.hasPending());
    EXPECT_TRUE (takeAll (handoff).empty());

    handoff.handOver (3, 1.0);
    handoff.handOver (0, 2.0);
    handoff.handOver (2, 3.0);
    handoff.handOver (3, 4.0); // again: both of its values, each at its place (the first may have
                               // gone into the active register, which a blend between starts from)
    EXPECT_TRUE (handoff.hasPending());

    const std::vector<std::pair<int32_t, double>> expected { { 3, 1.0 }, { 0, 2.0 }, { 2, 3.0 }, { 3, 4.0 } };
    EXPECT_EQ (takeAll (handoff), expected);
    EXPECT_FALSE (handoff.hasPending());
    EXPECT_TRUE (takeAll (handoff).empty()) << "nothing is taken twice";

    handoff.handOver (2, 5.0);
    const std::vector<std::pair<int32_t, double>> again { { 2, 5.0 } };
    EXPECT_EQ (takeAll (handoff), again);
}

TEST (HostParameterHandoff, MoreThanTheLogKeepsIsTakenAsEachParametersLatest)
{
    // A parameter side that did not come round for more hand-overs than the log keeps: each
    // parameter's latest value, the earliest handed over first; the log's readers start again
    // from its end.
    KXHostParameterHandoff handoff;
    handoff.resize (3);
    handoff.handOver (2, -1.0);
    for (uint32_t i = 0; i < KXHostParameterHandoff::kLogSize; ++i)
        handoff.handOver (int32_t (i % 2), double (i));
    const std::vector<std::pair<int32_t, double>> expected { { 2, -1.0 },
                                                            { 0, double (KXHostParameterHandoff::kLogSize - 2) },
                                                            { 1, double (KXHostParameterHandoff::kLogSize - 1) } };
    EXPECT_EQ (takeAll (handoff), expected);

    handoff.handOver (1, 7.0);
    const std::vector<std::pair<int32_t, double>> next { { 1, 7.0 } };
    EXPECT_EQ (takeAll (handoff), next) << "the log again, from where it lost nothing";

    uint64_t position = 0;
    int read = 0;
    EXPECT_FALSE (handoff.readLog (position, [&] (const KXHostParameterHandoff::Point&) { ++read; })) << "a reader that lagged";
    EXPECT_EQ (read, 0);
    EXPECT_EQ (position, handoff.getLogEnd());
}

TEST (HostParameterHandoff, WhatTheValuesHoldAlreadyOrChangedSinceIsNotTaken)
{
    KXHostParameterHandoff handoff;
    handoff.resize (3);
    handoff.handOver (0, 1.0);
    handoff.handOver (1, 2.0);
    handoff.handOver (2, 3.0);
    handoff.noteStored (0, 1.0, true, true);   // stored as the host's already (a host call did)
    handoff.noteStored (1, 9.0, false, true);  // changed by the values since (the host's controller)
    handoff.noteStored (2, 9.0, false, false); // a store that changed nothing

    const std::vector<std::pair<int32_t, double>> expected { { 2, 3.0 } };
    EXPECT_EQ (takeAll (handoff), expected);
}

TEST (HostParameterHandoff, AValueHandedOverWhileTheSideTakesIsTakenNextTime)
{
    KXHostParameterHandoff handoff;
    handoff.resize (2);
    handoff.handOver (0, 1.0);

    std::vector<std::pair<int32_t, double>> taken;
    handoff.takePending ([&] (int32_t index, double value, uint64_t) {
        taken.emplace_back (index, value);
        handoff.handOver (0, 2.0); // the host's audio thread, while the value is being stored
    });
    EXPECT_TRUE (handoff.hasPending());
    handoff.takePending ([&] (int32_t index, double value, uint64_t) { taken.emplace_back (index, value); });

    const std::vector<std::pair<int32_t, double>> expected { { 0, 1.0 }, { 0, 2.0 } };
    EXPECT_EQ (taken, expected);
}

TEST (HostParameterHandoffThreads, NothingHandedOverIsLostWhileTheSideTakes)
{
    // The parameter side takes while the audio thread hands over, falling more than the log keeps
    // behind now and then. Each parameter's values come in the order handed over, never an older
    // one after a newer, whether the store notes what it stored as the parameter values do (a
    // value is stored as the host's when it is still the latest handed over) or not.
    for (const bool notes : { false, true })
    {
        SCOPED_TRACE (notes ? "the store notes what it stored" : "a bare store");
        KXHostParameterHandoff handoff;
        handoff.resize (2);
        constexpr int kValues = 20000;

        std::atomic<bool> done { false };
        std::thread audio ([&] {
            for (int i = 1; i <= kValues; ++i)
                handoff.handOver (i % 2, double (i));
            done = true;
        });

        double last[2] = { 0.0, 0.0 };
        auto take = [&] {
            handoff.takePending ([&] (int32_t index, double value, uint64_t sequence) {
                // A latest value read while its writer is between its two stores may come twice
                // (with the number before it, then its own), never out of order.
                EXPECT_GE (value, last[index]) << "values of a parameter arrive in the order handed over";
                last[index] = value;
                if (notes)
                    handoff.noteStored (index, value, true, true, sequence);
            });
        };
        while (! done)
            take();
        audio.join();
        take();

        EXPECT_EQ (last[0], double (kValues));
        EXPECT_EQ (last[1], double (kValues - 1));
    }
}

TEST (HostParameterHandoffThreads, AValueWhoseWriterFinishedAfterANewerOneOfItsParameterIsNeverTaken)
{
    // A host's GUI thread hands Drive over and is preempted in the middle; its audio thread hands
    // over a newer Drive, which the parameter side takes. The older one, written into the log
    // after that, is older than what the values took: never taken, whatever the store notes.
    KXHostParameterHandoff handoff;
    handoff.resize (2);
    KXTest::StoppedLogWriter stopped;
    handoff.setLogWriteHook (&KXTest::StoppedLogWriter::hook, &stopped);
    std::thread gui ([&] {
        stopped.arm (KX::KXHostValueLog::WriteStep::kReserved);
        handoff.handOver (0, 1.0);
    });
    stopped.waitUntilStopped();
    handoff.handOver (0, 2.0);
    handoff.handOver (1, 5.0);
    const std::vector<std::pair<int32_t, double>> newer { { 0, 2.0 }, { 1, 5.0 } };
    EXPECT_EQ (takeAll (handoff), newer) << "nothing waits for the stopped writer";

    stopped.release();
    gui.join();
    EXPECT_TRUE (takeAll (handoff).empty()) << "the older Drive, written late, is not taken";
    EXPECT_EQ (handoff.read (0).value, 2.0) << "the host's latest";
}

TEST (HostParameterHandoff, WhatAHostValueMovesBesidesIsAsNewAsThatValue)
{
    // Parameter 1 is the blend, parameter 0 what it moves (Drive); the host placed both, in
    // either order, and the parameter side stores them in that order.
    for (const bool blendFirst : { true, false })
    {
        SCOPED_TRACE (blendFirst ? "the blend, then Drive" : "Drive, then the blend");
        KXHostParameterHandoff handoff;
        handoff.resize (2);
        if (blendFirst)
            handoff.handOver (1, 1.0);
        handoff.handOver (0, 6.0);
        if (! blendFirst)
            handoff.handOver (1, 1.0);
        const uint64_t blend = handoff.read (1).sequence;

        for (const auto& [index, value, sequence] : takeAllWithSequences (handoff))
        {
            handoff.noteStored (index, value, true, true);
            if (index == 1)
                handoff.noteStored (0, 24.0, false, true, sequence);
        }
        EXPECT_FALSE (engineRunsHandedOver (handoff, 0)) << "everything stored";
        EXPECT_FALSE (engineRunsHandedOver (handoff, 1));
        EXPECT_EQ (handoff.getStoredSequence (0), blendFirst ? handoff.read (0).sequence : blend)
            << "the later of the two is what the values hold";
        // Drive's lane holding still after the blend moved Drive says nothing new, however soon
        // the values stored the blend: what a host's value moved is no change of their own.
        EXPECT_TRUE (handoff.isUnchangedLatestHostValue (0, 6.0));
        EXPECT_EQ (handoff.getOwnSequence (0), 0u);
    }

    // Whether it changed what the values held or not, and never older than what they hold.
    KXHostParameterHandoff handoff;
    handoff.resize (2);
    handoff.handOver (1, 1.0);
    const uint64_t blend = handoff.read (1).sequence;
    handoff.noteStored (0, 3.0, false, false, blend);
    EXPECT_EQ (handoff.getStoredSequence (0), blend);
    handoff.noteStored (0, 5.0, false, true); // the values' own change, newer
    const uint64_t own = handoff.getStoredSequence (0);
    EXPECT_GT (own, blend);
    handoff.noteStored (0, 3.0, false, true, blend);
    EXPECT_EQ (handoff.getStoredSequence (0), own);
}
