/*
 * Exercises QRAPlugInEnvironment as the hub between plug-in instances and the parameter handlers
 * registered for them. A test builds an environment of its own, adds recording handlers, raises
 * events and compares the recorded text with the expected sequence. Events such as touches and
 * value changes run the handlers on the calling thread before the call returns, while a sample
 * rate change is posted to the message thread and needs a flush before its result can be read. The
 * thread tests hold calls open with promises, or the message thread with a blocker, to fix the
 * order in which removal, destruction and delivery meet.
 */
#include "tests/core/model/FakePlugIn.h"

#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IKXParameterController.h"
#include "core/model/IKXPlugInUI.h"
#include "tests/core/model/StubPlugInUI.h"
#include "core/model/QRAParameterHandler.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using KXTest::FakePlugInBase;

namespace
{
/** Writes every call it receives as text ("<name>:<event>"), in arrival order. */
class EnvironmentRecordingHandler : public QRAParameterHandler
{
public:
    // The log is held by reference and written without a lock, so it must outlive the handler, and
    // a test may read it only once the calls that write to it are known to have finished. Several
    // handlers share one log, which is what makes their relative order visible.
    EnvironmentRecordingHandler (IQRAPlugIn* plugIn, std::string name, std::vector<std::string>& log)
        : QRAParameterHandler (plugIn), mName (std::move (name)), mLog (log)
    {
    }

    void sampleRateChanged (const double& rate) override
    {
        // Atomic because a rate change can run on the message thread while the test's own thread
        // reads the flag afterwards.
        onMessageThread = KXPortableMessageDispatcher::isMessageThread();
        record ("rate " + std::to_string (int (rate)));
    }
    void plugInGoingAway() override
    {
        // Recorded before the hook runs: the hook may delete this handler, and mName and mLog go
        // with it.
        record ("away");
        if (auto fn = onGoingAway) // a copy: the call may delete this handler
            fn();
    }
    void parameterTouched (int32_t index) override { record ("touched " + std::to_string (index)); }
    void parameterReleased (int32_t index) override { record ("released " + std::to_string (index)); }
    void parameterChanged (uint32_t index, double value, bool flag) override
    {
        // The value is written as tenths cut to a whole number, which keeps the expected text
        // short: 0.7 becomes 7, 0.5 becomes 5 and 0.1 becomes 1. Values that differ by less than a
        // tenth can look the same here.
        record ("changed " + std::to_string (index) + "=" + std::to_string (int (value * 10)) + (flag ? " true" : " false"));
        if (auto fn = onChanged)
            fn();
    }
    void blockSizeChanged (int32_t size) override { record ("block " + std::to_string (size)); }

    // Optional hooks, empty unless a test sets them. They run inside the environment's walk, so a
    // test can change the registry from there.
    std::function<void()> onGoingAway, onChanged;
    std::atomic<bool> onMessageThread { false };

private:
    void record (const std::string& event) { mLog.push_back (mName + ":" + event); }

    std::string mName;
    std::vector<std::string>& mLog;
};

using Log = std::vector<std::string>;
} // namespace

TEST (PlugInEnvironment, EventsReachTheInstancesHandlersInRegistrationOrder)
{
    QRAPlugInEnvironment environment;
    FakePlugInBase a, b;
    Log log;
    EnvironmentRecordingHandler a1 (&a, "a1", log), a2 (&a, "a2", log), b1 (&b, "b1", log);

    environment.addParameterHandler (&a1);
    // The other instance's handler goes in between a1 and a2, so the expected log shows both that
    // a walk skips handlers of other instances and that a2 still comes after a1.
    environment.addParameterHandler (&b1);
    environment.addParameterHandler (&a2);

    const uint32_t indices[] = { 4, 2 };
    const double values[] = { 0.5, 0.1 };

    environment.parameterTouched (&a, 3);
    environment.parameterChanged (&a, 3, 0.7, false);
    // A batch is handed over handler by handler: a1 hears index 4 and then 2 before a2 hears
    // either. The order within the batch is that of the array, not of the index.
    environment.parametersChanged (&a, 2, indices, values, true);
    // A count of zero calls no handler, although the arrays are valid; the expected log has no
    // entry for it.
    environment.parametersChanged (&a, 0, indices, values, true);
    environment.parameterReleased (&a, 3);
    environment.blockSizeChanged (&a, 512);

    EXPECT_EQ (log, (Log { "a1:touched 3", "a2:touched 3",
                           "a1:changed 3=7 false", "a2:changed 3=7 false",
                           "a1:changed 4=5 true", "a1:changed 2=1 true", "a2:changed 4=5 true", "a2:changed 2=1 true",
                           "a1:released 3", "a2:released 3",
                           "a1:block 512", "a2:block 512" }));

    log.clear();
    environment.removeParameterHandler (&a1);
    environment.removeParameterHandler (&a1); // no longer there: nothing happens
    EnvironmentRecordingHandler stranger (&a, "stranger", log);
    environment.removeParameterHandler (&stranger); // never added: nothing happens

    environment.parameterTouched (&a, 1);
    environment.parameterTouched (&b, 2);
    EXPECT_EQ (log, (Log { "a2:touched 1", "b1:touched 2" }));
}

TEST (PlugInEnvironment, GoingAwayLeavesTheRegistryAndTellsTheHandlers)
{
    QRAPlugInEnvironment environment;
    FakePlugInBase a, b;
    Log log;
    EnvironmentRecordingHandler a1 (&a, "a1", log), b1 (&b, "b1", log);
    environment.addParameterHandler (&a1);
    environment.addParameterHandler (&b1);

    environment.registerPlugIn (&a);
    // The second registration of the same instance does not add up: the single plugInGoingAway
    // below is enough to make isPlugInRegistered return false.
    environment.registerPlugIn (&a);
    environment.registerPlugIn (&b);
    EXPECT_TRUE (environment.isPlugInRegistered (&a));

    environment.plugInGoingAway (&a);
    EXPECT_FALSE (environment.isPlugInRegistered (&a));
    EXPECT_TRUE (environment.isPlugInRegistered (&b));
    EXPECT_EQ (log, (Log { "a1:away" }));

    // An instance that is not registered still reaches its handlers.
    environment.plugInGoingAway (&a);
    // The second "away" also shows that the first walk left a1 in the handler list. A handler that
    // wants no more calls has to remove itself.
    EXPECT_EQ (log, (Log { "a1:away", "a1:away" }));
}

// Runs the same scenario through two kinds of event, because a handler may leave from either. Of
// the four handlers, the second deletes itself and unregisters the third in the middle of the
// walk; the walk must then go on to the fourth without touching the two that left.
TEST (PlugInEnvironment, HandlersMayRemoveThemselvesOrOthersDuringAWalk)
{
    struct Case
    {
        const char* name;
        std::function<void (QRAPlugInEnvironment&, IQRAPlugIn*)> raise;
        // Chooses the hook that carries the removal, and with it the event text expected below.
        bool inGoingAway;
    };

    const Case cases[] = {
        { "going away", [] (QRAPlugInEnvironment& e, IQRAPlugIn* p) { e.plugInGoingAway (p); }, true },
        { "changed", [] (QRAPlugInEnvironment& e, IQRAPlugIn* p) { e.parameterChanged (p, 1, 0.5, false); }, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        QRAPlugInEnvironment environment;
        FakePlugInBase plugIn;
        Log log;
        auto first = std::make_unique<EnvironmentRecordingHandler> (&plugIn, "first", log);
        // A plain pointer, since this handler is deleted from within its own callback; an owning
        // pointer would delete it a second time at the end of the loop body.
        auto* self = new EnvironmentRecordingHandler (&plugIn, "self", log);
        auto next = std::make_unique<EnvironmentRecordingHandler> (&plugIn, "next", log);
        auto last = std::make_unique<EnvironmentRecordingHandler> (&plugIn, "last", log);

        // "self" removes and deletes itself, and removes "next", which is therefore not called.
        std::function<void()> leave = [&environment, self, &next] {
            environment.removeParameterHandler (self);
            environment.removeParameterHandler (next.get());
            // The delete comes last, after both removals, so the environment no longer lists the
            // handler when its memory goes. "next" is merely unregistered and is still owned by
            // its unique_ptr.
            delete self;
        };
        if (c.inGoingAway)
            self->onGoingAway = leave;
        else
            self->onChanged = leave;

        environment.addParameterHandler (first.get());
        environment.addParameterHandler (self);
        environment.addParameterHandler (next.get());
        environment.addParameterHandler (last.get());

        c.raise (environment, &plugIn);
        const std::string event = c.inGoingAway ? ":away" : ":changed 1=5 false";
        EXPECT_EQ (log, (Log { "first" + event, "self" + event, "last" + event }));

        log.clear();
        // A second event after the walk checks the list that remains: "first" and "last" are still
        // there, in their old order, and neither removed handler has come back.
        environment.parameterTouched (&plugIn, 9);
        EXPECT_EQ (log, (Log { "first:touched 9", "last:touched 9" }));
    }
}

//==============================================================================
TEST (PlugInEnvironmentThreads, HandlersComeAndGoWhileAnotherThreadWalksThem)
{
    QRAPlugInEnvironment environment;
    FakePlugInBase plugIn;

    /** Counts its calls; fails the test when called after its removal returned. */
    struct CountingHandler : QRAParameterHandler
    {
        using QRAParameterHandler::QRAParameterHandler;
        void parameterChanged (uint32_t, double, bool) override
        {
            // removed is set after removeParameterHandler returns, so seeing it true here means
            // that a walk reached the handler too late. The transient handler is freed at the end
            // of its cycle, so such a call could also land in freed memory.
            EXPECT_FALSE (removed.load()) << "called after removeParameterHandler returned";
            ++calls;
        }
        std::atomic<int> calls { 0 };
        std::atomic<bool> removed { false };
    };

    // Stays registered for the whole run. Its count shows whether changes to the list around it
    // ever make a walk miss or repeat a handler.
    CountingHandler steady (&plugIn);
    environment.addParameterHandler (&steady);

    constexpr int kWalks = 20000;
    std::atomic<bool> walking { true };
    std::thread walker ([&] {
        for (int i = 0; i < kWalks; ++i)
            environment.parameterChanged (&plugIn, 0, 1.0, false);
        walking = false;
    });

    int cycles = 0;
    // Keeps adding and removing for as long as the walker runs, and for at least 100 cycles even
    // if the walker ends early, so the loop body runs on a slow or busy machine too.
    while (walking.load() || cycles < 100)
    {
        auto transient = std::make_unique<CountingHandler> (&plugIn);
        // Belongs to no instance, so the list also changes through an entry that is not tied to
        // the plug-in being walked.
        auto other = std::make_unique<CountingHandler> (nullptr);
        environment.addParameterHandler (transient.get());
        environment.addParameterHandler (other.get());
        std::this_thread::yield();
        environment.removeParameterHandler (transient.get());
        // Must follow the removal. Set before it, the flag would condemn a call that was already
        // in progress and that the removal is still entitled to wait for.
        transient->removed = true;
        environment.removeParameterHandler (other.get());
        ++cycles;
    }

    walker.join();
    EXPECT_EQ (steady.calls.load(), kWalks) << "a handler that stays registered hears every walk";
}

// Three threads take part: the walker sits inside the handler, the remover tries to take that
// handler out, and the test thread decides when the call may end. If removal returned early, a
// caller could delete a handler that is still running.
TEST (PlugInEnvironmentThreads, RemovalWaitsForACallInProgressOnAnotherThread)
{
    QRAPlugInEnvironment environment;
    FakePlugInBase plugIn;

    std::promise<void> entered, resume;
    auto resumed = resume.get_future().share();
    std::atomic<bool> removalReturned { false };
    std::atomic<bool> removalReturnedDuringCall { false };

    struct BlockingHandler : QRAParameterHandler
    {
        using QRAParameterHandler::QRAParameterHandler;
        void parameterTouched (int32_t) override { inCall(); }
        std::function<void()> inCall;
    } handler (&plugIn);

    handler.inCall = [&] {
        entered.set_value();
        resumed.wait();
        // Sampled while the call is still in progress. A removal that had returned by now would
        // have set removalReturned, and the copy keeps that fact for the check after the joins.
        removalReturnedDuringCall = removalReturned.load();
    };
    environment.addParameterHandler (&handler);

    std::thread walker ([&] { environment.parameterTouched (&plugIn, 1); });
    // Starts the remover only once the handler is known to be running; otherwise the removal could
    // win the race and there would be no call to wait for.
    entered.get_future().wait();

    std::thread remover ([&] {
        environment.removeParameterHandler (&handler);
        removalReturned = true;
    });

    // Give the remover time to reach its wait; a removal that did not wait would be seen by
    // the handler when it resumes.
    std::this_thread::sleep_for (std::chrono::milliseconds (50));
    // Lets the handler finish, which in turn lets the removal return. Both joins depend on this
    // line.
    resume.set_value();

    walker.join();
    remover.join();
    EXPECT_TRUE (removalReturned);
    EXPECT_FALSE (removalReturnedDuringCall);

    // Removed for good: later events reach nobody.
    bool called = false;
    // Replaces the earlier function, which could not run again: a promise can be fulfilled once,
    // and a second set_value throws.
    handler.inCall = [&] { called = true; };
    environment.parameterTouched (&plugIn, 2);
    EXPECT_FALSE (called);
}

// The same handler is being called on two threads at once. Its removal from inside plugInGoingAway
// has to wait for the parameterReleased call on the other thread, but not for the call it is made
// from, which could never end while it waited.
TEST (PlugInEnvironmentThreads, AHandlerRemovesItselfWhileAnotherThreadCallsIt)
{
    QRAPlugInEnvironment environment;
    FakePlugInBase plugIn;

    std::promise<void> otherEntered, otherMayLeave;
    auto mayLeave = otherMayLeave.get_future().share();
    std::atomic<int> goingAwayCalls { 0 };

    struct Handler : QRAParameterHandler
    {
        using QRAParameterHandler::QRAParameterHandler;
        void parameterReleased (int32_t) override { onReleased(); }
        void plugInGoingAway() override { onGoingAway(); }
        std::function<void()> onReleased, onGoingAway;
    } handler (&plugIn);

    handler.onReleased = [&] {
        otherEntered.set_value();
        mayLeave.wait();
    };
    handler.onGoingAway = [&] {
        ++goingAwayCalls;
        // Has to come before the removal. The other thread stays in onReleased until this promise
        // is set, so with the two lines swapped the removal would wait for a call that cannot
        // finish.
        otherMayLeave.set_value(); // the call on the other thread can finish once we wait for it
        environment.removeParameterHandler (&handler);
    };
    environment.addParameterHandler (&handler);
    environment.registerPlugIn (&plugIn);

    std::thread other ([&] { environment.parameterReleased (&plugIn, 5); });
    otherEntered.get_future().wait();

    environment.plugInGoingAway (&plugIn); // must neither deadlock nor wait for its own call
    other.join();

    EXPECT_EQ (goingAwayCalls.load(), 1);
    // The instance is no longer registered, yet that alone would not silence the handler, since
    // going away is reported to unregistered instances' handlers as well. The count stays at 1
    // because the handler left the list.
    environment.plugInGoingAway (&plugIn);
    EXPECT_EQ (goingAwayCalls.load(), 1) << "the handler removed itself";
}

//==============================================================================

TEST (PlugInEnvironmentThreads, SampleRateChangesArriveOnTheMessageThreadWhileTheInstanceIsRegistered)
{
    QRAPlugInEnvironment environment;
    FakePlugInBase plugIn;
    Log log;
    EnvironmentRecordingHandler handler (&plugIn, "h", log);
    environment.addParameterHandler (&handler);
    environment.registerPlugIn (&plugIn);

    QRATransportInfo info;

    // Registered: posted from this thread, delivered on the message thread.
    environment.sampleRateChanged (&plugIn, 48000.0);
    // The change was merely posted, so the log may not be read before the message thread has
    // worked through its queue. The flush also keeps the test from reading the unlocked log while
    // the handler writes to it.
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (log, (Log { "h:rate 48000" }));
    EXPECT_TRUE (handler.onMessageThread);
    environment.getTransportInfo (info);
    EXPECT_EQ (info.sampleRate, 48000.0);

    // Gone before delivery: the rate is stored, no handler hears it.
    log.clear();
    {
        // Holds the message thread so that the posted change is still pending when the instance
        // goes away. The blocker must be gone before the flush below, hence the inner scope.
        KXTest::MessageThreadBlocker blocker;
        environment.sampleRateChanged (&plugIn, 96000.0);
        environment.plugInGoingAway (&plugIn);
        log.clear(); // "away"
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (log, Log {});
    environment.getTransportInfo (info);
    EXPECT_EQ (info.sampleRate, 96000.0);

    // Gone and a new registration at the same address before delivery: still nobody, the
    // change belonged to the earlier instance.
    environment.registerPlugIn (&plugIn);
    {
        KXTest::MessageThreadBlocker blocker;
        environment.sampleRateChanged (&plugIn, 44100.0);
        environment.plugInGoingAway (&plugIn);
        // Address and registration are now both the same as when the change was posted, so a check
        // for the address alone would deliver it. This registration stays in place and serves the
        // last step of the test.
        environment.registerPlugIn (&plugIn);
        log.clear();
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (log, Log {});

    // Never registered: nobody.
    FakePlugInBase unregistered;
    EnvironmentRecordingHandler stray (&unregistered, "stray", log);
    environment.addParameterHandler (&stray);
    environment.sampleRateChanged (&unregistered, 22050.0);
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (log, Log {});

    // On the message thread the change is delivered before the call returns.
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        // Compared inside the posted function, without a flush, because a change raised on the
        // message thread itself must not wait for a later turn of the queue.
        environment.sampleRateChanged (&plugIn, 88200.0);
        EXPECT_EQ (log, (Log { "h:rate 88200" }));
    }));
}

TEST (PlugInEnvironmentThreads, ASampleRateChangeOutlivingItsEnvironmentReachesNothing)
{
    FakePlugInBase plugIn;
    Log log;
    EnvironmentRecordingHandler handler (&plugIn, "h", log);
    {
        KXTest::MessageThreadBlocker blocker;
        auto environment = std::make_unique<QRAPlugInEnvironment>();
        environment->addParameterHandler (&handler);
        environment->registerPlugIn (&plugIn);
        environment->sampleRateChanged (&plugIn, 48000.0);
        // Destroyed while the change is still queued. The handler and the plug-in outlive the
        // environment, so a late delivery would show up in the log.
        environment.reset();
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (log, Log {});
}

//==============================================================================
TEST (PlugInEnvironment, TransportRecordDefaultsAndCallbacks)
{
    QRAPlugInEnvironment environment;

    QRATransportInfo info;
    // 0x3E0 sets bits 5 to 9. They are input to the call and are overwritten on return by the
    // stored state, which is 0 in a new environment.
    info.flags = 0x3E0; // every request bit: without callbacks nothing is refreshed
    environment.getTransportInfo (info);
    EXPECT_EQ (info.sampleRate, 1.0);
    EXPECT_EQ (info.transportWord, 0u);
    EXPECT_EQ (info.tempo, 120.0);
    EXPECT_EQ (info.positionWord1, -1);
    EXPECT_EQ (info.positionWord2, -1);
    EXPECT_EQ (info.positionWord3, -1);
    EXPECT_EQ (info.timeSignatureNumerator, 4);
    EXPECT_EQ (info.timeSignatureDenominator, 4);
    EXPECT_EQ (info.flags, 0u) << "request bits are replaced by the stored flags";

    environment.setTransportStateBit3 (true);
    environment.setTransportStateBit1 (true);
    environment.setTransportStateBit3 (false);
    environment.setPositionWords (7, 8);
    environment.getTransportInfo (info);
    // Bit 3 was switched on and off again and bit 1 stayed on, which leaves 0x2. Clearing one
    // state bit must not disturb the other.
    EXPECT_EQ (info.flags, 0x2u);
    EXPECT_EQ (info.positionWord2, 7);
    EXPECT_EQ (info.positionWord3, 8);

    QRATransportCallbacks callbacks;
    callbacks.enabled = true;
    callbacks.sampleRate = [] (QRATransportInfo&) { return 96000.0; };
    callbacks.tempo = [] { return 99.0; };
    callbacks.positionWords = [] (int64_t& w2, int64_t& w3) { w2 = 20; w3 = 30; };
    callbacks.timeSignature = [] (int32_t& n, int32_t& d) { n = 7; d = 8; };
    callbacks.transportWord = [] { return uint64_t (55); };
    callbacks.positionWord1 = [] { return int64_t (10); };
    callbacks.stateBits[0] = [] { return 3u; };  // bit 0 of the answer counts
    callbacks.stateBits[1] = [] { return 2u; };  // bit 0 clear: state bit 1 goes off
    // Its address alone serves as the owner's identity; the value is not used.
    int owner = 0;
    environment.installTransportCallbacks (&owner, callbacks);

    // Only the unconditional getters (sample rate, transport word) without request bits.
    info = {};
    environment.getTransportInfo (info);
    EXPECT_EQ (info.sampleRate, 96000.0);
    EXPECT_EQ (info.transportWord, 55u);
    EXPECT_EQ (info.tempo, 120.0);
    EXPECT_EQ (info.positionWord1, -1);
    EXPECT_EQ (info.positionWord2, 7);
    EXPECT_EQ (info.timeSignatureNumerator, 4);
    EXPECT_EQ (info.flags, 0x2u);

    info = {};
    info.flags = 0x3E0;
    environment.getTransportInfo (info);
    EXPECT_EQ (info.tempo, 99.0);
    EXPECT_EQ (info.positionWord1, 10);
    EXPECT_EQ (info.positionWord2, 20);
    EXPECT_EQ (info.positionWord3, 30);
    EXPECT_EQ (info.timeSignatureNumerator, 7);
    EXPECT_EQ (info.timeSignatureDenominator, 8);
    // The stored 0x2 turns into 0x1: getter 0 answers 3, whose low bit is set, so bit 0 goes on,
    // and getter 1 answers 2, whose low bit is clear, so bit 1 goes off.
    EXPECT_EQ (info.flags, 0x1u);

    // Refreshed values stay stored.
    callbacks.enabled = false;
    // Installed again with the callbacks disabled, so 99 and 10 can no longer come from the
    // getters, only from what the earlier request stored.
    environment.installTransportCallbacks (&owner, callbacks);
    info = {};
    environment.getTransportInfo (info);
    EXPECT_EQ (info.tempo, 99.0);
    EXPECT_EQ (info.positionWord1, 10);
}

TEST (PlugInEnvironmentThreads, TransportCallbacksAreWithdrawnOnlyByTheirOwner)
{
    QRAPlugInEnvironment environment;
    int first = 0, second = 0;
    auto tempoOf = [] (double tempo) {
        QRATransportCallbacks callbacks;
        callbacks.enabled = true;
        callbacks.tempo = [tempo] { return tempo; };
        return callbacks;
    };
    auto askedTempo = [&] {
        QRATransportInfo info;
        info.flags = QRATransportInfo::kRequestTempo;
        environment.getTransportInfo (info);
        return info.tempo;
    };

    environment.installTransportCallbacks (&first, tempoOf (90.0));
    environment.installTransportCallbacks (&second, tempoOf (100.0));
    EXPECT_EQ (askedTempo(), 100.0);

    // Installing replaced both the getters and the owner, so a late withdrawal by the first owner
    // returns false and must not take away what the second installed.
    EXPECT_FALSE (environment.withdrawTransportCallbacks (&first)) << "no longer the owner: the second's stay";
    EXPECT_TRUE (environment.getTransportCallbacks().enabled);
    EXPECT_EQ (askedTempo(), 100.0);

    EXPECT_TRUE (environment.withdrawTransportCallbacks (&second));
    EXPECT_FALSE (environment.getTransportCallbacks().enabled);
    // Withdrawal drops the getters themselves and does not just clear enabled, so nothing they
    // captured is kept alive by the environment.
    EXPECT_FALSE (static_cast<bool> (environment.getTransportCallbacks().tempo));
    EXPECT_FALSE (environment.withdrawTransportCallbacks (&second));

    // Owners come and go on host threads while others ask: every answer is one installed tempo
    // (or the stored one), and a getter being called is never torn down under its caller.
    std::atomic<bool> stop { false };
    std::atomic<int> strange { 0 };
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back ([&, t] {
            // On the thread's own stack, so the three threads have different owner addresses and
            // can withdraw no one else's callbacks.
            int owner = 0;
            while (! stop)
            {
                environment.installTransportCallbacks (&owner, tempoOf (60.0 + t));
                environment.withdrawTransportCallbacks (&owner);
            }
        });
    threads.emplace_back ([&] {
        while (! stop)
        {
            const double tempo = askedTempo();
            // The threads install 60, 61 and 62, and 100 is the tempo stored by the requests
            // above. A value outside these would point to a getter or a record read while it was
            // changing.
            if (tempo != 100.0 && (tempo < 60.0 || tempo > 62.0))
                ++strange;
        }
    });
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    stop = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ (strange.load(), 0);
}

TEST (PlugInEnvironment, GenericEditorComesFromTheInstalledFactory)
{
    struct FakeUI : KXTest::StubPlugInUI
    {
        explicit FakeUI (bool& deleted) : mDeleted (deleted) {}
        ~FakeUI() override { mDeleted = true; }
        bool& mDeleted;
    };

    QRAPlugInEnvironment environment;
    FakePlugInBase plugIn;
    EXPECT_EQ (environment.createGenericPlugInUI (&plugIn), nullptr);

    bool deleted = false;
    IQRAPlugIn* madeFor = nullptr;
    IQRAPlugInEnvironment* madeWith = nullptr;
    // The factory is static, so it belongs to no single environment and would outlast this test,
    // while the lambda refers to the test's local variables.
    QRAPlugInEnvironment::setGenericPlugInUIFactory ([&] (IQRAPlugIn* p, IQRAPlugInEnvironment* e) -> IKXPlugInUI* {
        madeFor = p;
        madeWith = e;
        return new FakeUI (deleted);
    });

    auto* ui = environment.createGenericPlugInUI (&plugIn);
    // Taken out again before the ASSERT, which leaves the test at once when it fails; a factory
    // left behind would refer to variables that no longer exist.
    QRAPlugInEnvironment::setGenericPlugInUIFactory ({});
    ASSERT_NE (ui, nullptr);
    EXPECT_EQ (madeFor, &plugIn);
    EXPECT_EQ (madeWith, &environment);

    environment.deletePlugInUI (ui);
    EXPECT_TRUE (deleted);
    // A null editor is accepted and does nothing.
    environment.deletePlugInUI (nullptr);
}

// A new environment has no types, and lookups by name, index or code must answer null or an empty
// list instead of failing.
TEST (PlugInEnvironment, EmptyTypeRegistry)
{
    QRAPlugInEnvironment environment;
    EXPECT_EQ (environment.findPlugInTypeGroup ("TarvelDI"), nullptr);
    EXPECT_EQ (environment.getPlugInType (0), nullptr);
    EXPECT_EQ (environment.findPlugInType (0, 0), nullptr);
    EXPECT_EQ (environment.getPlugInTypeGroup (0), nullptr);
    EXPECT_TRUE (environment.getTypeGroupsWithFirstOption().empty());
    EXPECT_TRUE (environment.getTypeGroupsWithSecondOption().empty());
}
