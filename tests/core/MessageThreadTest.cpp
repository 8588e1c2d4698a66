#include "core/messaging/KXMessageThread.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace
{
// Runs fn on a thread of its own and answers whether it returned within the time. A call that
// hangs in the message thread's stop leaves nothing sane to test after it: the program ends.
bool returnsWithin (std::function<void()> fn, std::chrono::milliseconds limit, const char* what)
{
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    std::thread ([fn = std::move (fn), done] { fn(); done->set_value(); }).detach();
    if (finished.wait_for (limit) == std::future_status::ready)
        return true;

    std::fprintf (stderr, "%s did not return within %lld ms: the message thread hangs\n", what,
                  static_cast<long long> (limit.count()));
    std::fflush (stderr);
    std::_Exit (1);
}
} // namespace

TEST (MessageThread, RunsAPostedCallOnItsOwnThread)
{
    ASSERT_TRUE (KX::KXMessageThread::isRunning());
    std::thread::id ranOn;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { ranOn = std::this_thread::get_id(); }));
    EXPECT_NE (ranOn, std::this_thread::get_id());
    EXPECT_FALSE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}

// A host that scans loads and unloads the library from several threads: a new user may come a
// few milliseconds after the last one left, while the stop is still on its way.
TEST (MessageThreadThreads, AnAcquireJustAfterTheLastReleaseNeitherHangsNorLosesTheLoop)
{
    KXTest::WithoutMainMessageThreadUse withoutMainUse;
    ASSERT_FALSE (KX::KXMessageThread::isRunning());

    for (int round = 0; round < 3; ++round)
    {
        KX::KXMessageThread::acquire();
        std::thread releaser ([] { KX::KXMessageThread::release(); });
        std::this_thread::sleep_for (5ms);

        ASSERT_TRUE (returnsWithin ([] { KX::KXMessageThread::acquire(); }, 5s, "acquire"));
        ASSERT_TRUE (returnsWithin ([&] { releaser.join(); }, 5s, "the last release"));

        EXPECT_TRUE (KX::KXMessageThread::isRunning());
        EXPECT_EQ (KX::KXMessageThread::getUseCount(), 1);
        EXPECT_TRUE (KXTest::flushMessageThread()) << "round " << round << ": the loop serves the new user";

        ASSERT_TRUE (returnsWithin ([] { KX::KXMessageThread::release(); }, 5s, "the final release"));
        EXPECT_FALSE (KX::KXMessageThread::isRunning()) << "round " << round << ": the last release stops the loop";
    }
}

TEST (MessageThreadThreads, UsersComingAndGoingOnManyThreadsLeaveOneLoopThatStops)
{
    KXTest::WithoutMainMessageThreadUse withoutMainUse;

    std::atomic<bool> stop { false };
    std::atomic<int> unserved { 0 };
    std::vector<std::thread> users;
    for (int t = 0; t < 4; ++t)
        users.emplace_back ([&] {
            while (! stop.load())
            {
                KX::KXMessageThread::ScopedUse use;
                if (! KX::KXMessageThread::isRunning() || ! KXTest::flushMessageThread())
                    ++unserved;
            }
        });

    std::this_thread::sleep_for (300ms);
    stop = true;
    ASSERT_TRUE (returnsWithin ([&] { for (auto& u : users) u.join(); }, 10s, "users leaving"));

    EXPECT_EQ (unserved.load(), 0) << "every user had a running loop that served it";
    EXPECT_EQ (KX::KXMessageThread::getUseCount(), 0);
    EXPECT_FALSE (KX::KXMessageThread::isRunning());
}
