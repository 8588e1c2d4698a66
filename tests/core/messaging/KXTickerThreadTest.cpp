// The library's ticker thread: entries tick at their periods on a thread that is neither the
// caller's nor JUCE's message thread, a removal returns only once the entry's running tick has,
// and the last removal stops the thread so that nothing of it runs at unload.
#include "core/messaging/KXTickerThread.h"
#include "core/messaging/KXPortableMessageDispatcher.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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
