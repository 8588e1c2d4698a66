// The library's ticker thread: entries tick at their periods on a thread that is neither the
// caller's nor JUCE's message thread, a removal returns only once the entry's running tick has,
// and the last removal stops the thread so that nothing of it runs at unload.
#include "core/messaging/KXTickerThread.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "support/BlockedCall.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{
using namespace std::chrono_literals;

bool waitFor (const std::function<bool()>& condition)
{
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for (1ms);
    }
    return true;
}
} // namespace

TEST (KXTickerThreadThreads, EntriesTickOnTheTickerThreadUntilRemoved)
{
    ASSERT_FALSE (KX::KXTickerThread::isRunning());
    std::atomic<int> fast { 0 }, slow { 0 };
    std::atomic<bool> elsewhere { false };
    const auto caller = std::this_thread::get_id();
    const auto a = KX::KXTickerThread::add (5, [&] {
        if (! KX::KXTickerThread::isTickerThread() || std::this_thread::get_id() == caller
            || KXPortableMessageDispatcher::isMessageThread())
            elsewhere = true;
        ++fast;
    });
    const auto b = KX::KXTickerThread::add (100, [&] { ++slow; });
    EXPECT_NE (a, b);
    EXPECT_TRUE (KX::KXTickerThread::isRunning());
    EXPECT_FALSE (KX::KXTickerThread::isTickerThread());

    ASSERT_TRUE (waitFor ([&] { return slow.load() >= 2; }));
    EXPECT_GT (fast.load(), slow.load()) << "each entry keeps its own period";
    EXPECT_FALSE (elsewhere.load());

    KX::KXTickerThread::remove (a);
    const int after = fast.load();
    std::this_thread::sleep_for (30ms);
    EXPECT_EQ (fast.load(), after) << "no tick after the removal returned";
    EXPECT_TRUE (KX::KXTickerThread::isRunning()) << "an entry is left";

    KX::KXTickerThread::remove (b);
    EXPECT_FALSE (KX::KXTickerThread::isRunning()) << "the last removal joins the thread";
    KX::KXTickerThread::remove (b); // unknown now: nothing happens
    KX::KXTickerThread::remove (0);
}

TEST (KXTickerThreadThreads, RemovalWaitsForTheRunningTickAndTheThreadStartsAgain)
{
    for (int round = 0; round < 3; ++round)
    {
        std::atomic<bool> started { false }, finished { false };
        const auto id = KX::KXTickerThread::add (1, [&] {
            if (started.exchange (true))
                return;
            std::this_thread::sleep_for (100ms);
            finished = true;
        });
        ASSERT_TRUE (waitFor ([&] { return started.load(); }));
        KX::KXTickerThread::remove (id);
        EXPECT_TRUE (finished.load()) << "round " << round;
        EXPECT_FALSE (KX::KXTickerThread::isRunning());
    }
}

//==============================================================================
// Work that is there only now and then: an entry sleeps once its tick has nothing left, a wake
// from any thread brings it back at once, and while every entry sleeps the thread waits for
// nothing but a wake.
TEST (KXTickerThreadThreads, AnOnDemandEntrySleepsUntilWokenAndTheIdleThreadWaitsWithoutATimeout)
{
    KX::KXTickerThread::Waker waker;
    std::atomic<int> ticks { 0 }, wanted { 3 };
    std::atomic<pid_t> tickerThread { 0 };
    EXPECT_FALSE (waker.isAsleep()) << "not added yet";
    const auto id = KX::KXTickerThread::add (1, [&] {
        tickerThread = KXTest::currentThreadId();
        ++ticks;
        return wanted.fetch_sub (1) > 1;
    }, waker);

    ASSERT_TRUE (waitFor ([&] { return waker.isAsleep(); }));
    EXPECT_EQ (ticks.load(), 3) << "ticks while it answers true, then sleeps";
    EXPECT_TRUE (KXTest::eventuallyWaitsWithoutTimeout (tickerThread.load()))
        << "with every entry asleep the ticker waits for a wake only";

    // A wake from another thread (an audio thread, say) brings it back for one tick that finds
    // nothing, and it sleeps again.
    std::thread ([&] { waker.wake(); }).join();
    ASSERT_TRUE (waitFor ([&] { return ticks.load() == 4 && waker.isAsleep(); }));

    // Work for several ticks: it stays awake while it answers true.
    wanted = 2;
    waker.wake();
    ASSERT_TRUE (waitFor ([&] { return ticks.load() == 6 && waker.isAsleep(); }));

    KX::KXTickerThread::remove (id);
    EXPECT_FALSE (KX::KXTickerThread::isRunning());
    waker.wake(); // its entry is gone: nothing happens
    EXPECT_FALSE (KX::KXTickerThread::isRunning());
}

// The hand-shake between a tick that is about to answer "nothing left" and a wake that comes
// meanwhile (a value handed over while the tick runs): the wake is never lost.
TEST (KXTickerThreadThreads, AWakeWhileATickRunsGivesOneMoreTick)
{
    KX::KXTickerThread::Waker waker;
    std::mutex lock;
    std::condition_variable changed;
    int ticks = 0;
    bool release = false;
    const auto id = KX::KXTickerThread::add (1, [&] {
        std::unique_lock<std::mutex> guard (lock);
        ++ticks;
        changed.notify_all();
        if (ticks == 1)
            changed.wait (guard, [&] { return release; }); // the test wakes the entry now
        return false;
    }, waker);

    {
        std::unique_lock<std::mutex> guard (lock);
        ASSERT_TRUE (changed.wait_for (guard, 5s, [&] { return ticks == 1; }));
        waker.wake();
        release = true;
        changed.notify_all();
    }
    {
        std::unique_lock<std::mutex> guard (lock);
        EXPECT_TRUE (changed.wait_for (guard, 5s, [&] { return ticks == 2; })) << "the wake during the tick was lost";
    }
    EXPECT_TRUE (waitFor ([&] { return waker.isAsleep(); }));
    KX::KXTickerThread::remove (id);
}
