#include "core/messaging/KXMessageThread.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include <unistd.h>

using namespace std::chrono_literals;

using KXTest::returnsWithin;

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

//==============================================================================
// A host's UI thread drives JUCE while an editor is open, and hands it back.
#include "support/HostUIThread.h"

namespace
{
std::thread::id messageThreadOfAPost()
{
    std::thread::id ranOn;
    EXPECT_TRUE (KXTest::runOnMessageThread ([&] { ranOn = std::this_thread::get_id(); }));
    return ranOn;
}
} // namespace

TEST (MessageThreadThreads, AHostThreadTakesOverAndHandsBack)
{
    const auto ours = messageThreadOfAPost();
    KXTest::HostUIThread host;
    bool tookOver = false, isMessageThread = false;
    ASSERT_TRUE (host.call ([&] {
        tookOver = KX::KXMessageThread::beginHostDriving (2000) == KX::KXMessageThread::HostDriving::driving;
        isMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }));
    EXPECT_TRUE (tookOver);
    EXPECT_TRUE (isMessageThread);
    EXPECT_TRUE (KX::KXMessageThread::isHostDriven());

    // Posts (timers, deletions, parameter notices) now run on the host's thread.
    EXPECT_EQ (messageThreadOfAPost(), host.getId());

    // A second use from the same thread counts; another thread cannot drive meanwhile, and its
    // refused use is not counted.
    ASSERT_TRUE (host.call ([] { EXPECT_EQ (KX::KXMessageThread::beginHostDriving (0), KX::KXMessageThread::HostDriving::driving); }));
    EXPECT_EQ (KX::KXMessageThread::beginHostDriving (0), KX::KXMessageThread::HostDriving::refused);
    ASSERT_TRUE (host.call ([] { KX::KXMessageThread::endHostDriving(); }));
    EXPECT_TRUE (KX::KXMessageThread::isHostDriven());

    ASSERT_TRUE (host.call ([&] {
        KX::KXMessageThread::endHostDriving();
        isMessageThread = juce::MessageManager::getInstance()->isThisTheMessageThread();
    }));
    EXPECT_FALSE (isMessageThread);
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    EXPECT_EQ (messageThreadOfAPost(), ours);
}

//==============================================================================
// Sitting idle costs nothing: with nothing posted and no timer running, our thread waits on
// JUCE's descriptors with no time limit, and still serves posts, hand-overs and descriptors.
#include "support/BlockedCall.h"

namespace
{
pid_t messageThreadId()
{
    pid_t tid = 0;
    EXPECT_TRUE (KXTest::runOnMessageThread ([&] { tid = KXTest::currentThreadId(); }));
    return tid;
}
} // namespace

TEST (MessageThreadThreads, AnIdleLoopWaitsWithoutATimeoutAndAHandOverStillWakesIt)
{
    const pid_t tid = messageThreadId();
    ASSERT_TRUE (KXTest::eventuallyWaitsWithoutTimeout (tid)) << "the idle loop wakes by itself";

    // The hand-over wakes the waiting loop: our thread stands aside at once.
    KXTest::HostUIThread host;
    bool tookOver = false;
    ASSERT_TRUE (host.call ([&] {
        tookOver = KX::KXMessageThread::beginHostDriving (5000) == KX::KXMessageThread::HostDriving::driving;
    }));
    EXPECT_TRUE (tookOver);
    ASSERT_TRUE (host.call ([] { KX::KXMessageThread::endHostDriving(); }));
    EXPECT_EQ (messageThreadId(), tid);
    EXPECT_TRUE (KXTest::eventuallyWaitsWithoutTimeout (tid));
}

// A descriptor that JUCE registers from another thread (while our loop waits on the old set)
// is served: the loop wakes and waits on the new set.
TEST (MessageThreadThreads, ADescriptorAddedFromAnotherThreadIsServed)
{
    const pid_t tid = messageThreadId();
    ASSERT_TRUE (KXTest::eventuallyWaitsWithoutTimeout (tid));

    int fds[2] = { -1, -1 };
    ASSERT_EQ (::pipe (fds), 0);
    std::promise<pid_t> servedOn;
    auto served = servedOn.get_future();
    std::atomic<bool> once { false };
    juce::LinuxEventLoop::registerFdCallback (fds[0], [&] (int fd) {
        char byte = 0;
        [[maybe_unused]] const auto n = ::read (fd, &byte, 1);
        if (! once.exchange (true))
            servedOn.set_value (KXTest::currentThreadId());
    });
    ASSERT_TRUE (KXTest::eventuallyWaitsWithoutTimeout (tid));
    ASSERT_EQ (::write (fds[1], "x", 1), 1);
    ASSERT_EQ (served.wait_for (5s), std::future_status::ready) << "the new descriptor was never waited on";
    EXPECT_EQ (served.get(), tid);

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { juce::LinuxEventLoop::unregisterFdCallback (fds[0]); }));
    ::close (fds[0]);
    ::close (fds[1]);
}

// The host calls in while our thread is busy waiting for that very host: the call must come
// back in bounded time, and the take-over completes at a later pump.
TEST (MessageThreadThreads, AHostCallingWhileOurThreadWaitsForItDoesNotDeadlock)
{
    const auto ours = messageThreadOfAPost();
    KXTest::HostUIThread host;
    std::promise<void> hostReturned, busy;
    auto returned = hostReturned.get_future().share();
    juce::MessageManager::callAsync ([returned, &busy] {
        busy.set_value();
        returned.wait();
    });
    // Our thread must really be inside that call before the host comes in.
    busy.get_future().wait();

    auto tookOver = KX::KXMessageThread::HostDriving::driving;
    ASSERT_TRUE (host.call ([&] { tookOver = KX::KXMessageThread::beginHostDriving (50); }, std::chrono::seconds (5)));
    EXPECT_EQ (tookOver, KX::KXMessageThread::HostDriving::pending);
    hostReturned.set_value();

    // Posts keep running: first on ours or, once it stood aside, on the host's thread.
    EXPECT_TRUE (KXTest::runOnMessageThread ([] {}));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (! KX::KXMessageThread::isHostDriven() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_TRUE (KX::KXMessageThread::isHostDriven());
    EXPECT_EQ (messageThreadOfAPost(), host.getId());

    ASSERT_TRUE (host.call ([] { KX::KXMessageThread::endHostDriving(); }));
    EXPECT_EQ (messageThreadOfAPost(), ours);
}

// The host ends its session from inside a dispatch (its editor closes in a callback): JUCE
// goes back only after the outermost dispatch returned.
TEST (MessageThreadThreads, EndingInsideADispatchHandsBackAfterIt)
{
    const auto ours = messageThreadOfAPost();
    KXTest::HostUIThread host;
    ASSERT_TRUE (host.call ([] { ASSERT_EQ (KX::KXMessageThread::beginHostDriving (2000), KX::KXMessageThread::HostDriving::driving); }));
    bool stillMessageThreadInside = false;
    std::promise<void> ran;
    juce::MessageManager::callAsync ([&] {
        KX::KXMessageThread::endHostDriving();
        stillMessageThreadInside = juce::MessageManager::getInstance()->isThisTheMessageThread();
        ran.set_value();
    });
    ASSERT_EQ (ran.get_future().wait_for (std::chrono::seconds (5)), std::future_status::ready);
    EXPECT_TRUE (stillMessageThreadInside);
    // The pump that ran the call may dispatch a little more before it returns and lets go.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (5);
    while (KX::KXMessageThread::isHostDriven() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    EXPECT_EQ (messageThreadOfAPost(), ours);
}

// Hosts close editors from other threads than the one that opened them: the use ends all the
// same, and JUCE goes back to our thread.
TEST (MessageThreadThreads, AUseEndedOnAnotherThreadHandsBack)
{
    const auto ours = messageThreadOfAPost();
    KXTest::HostUIThread host;
    ASSERT_TRUE (host.call ([] { ASSERT_EQ (KX::KXMessageThread::beginHostDriving (2000), KX::KXMessageThread::HostDriving::driving); }));
    ASSERT_TRUE (KX::KXMessageThread::isHostDriven());

    ASSERT_TRUE (returnsWithin ([] { KX::KXMessageThread::endHostDriving(); }, 5s, "ending the use on another thread"));
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    EXPECT_EQ (messageThreadOfAPost(), ours);
    // An end too many is nothing.
    KX::KXMessageThread::endHostDriving();
    EXPECT_TRUE (KXTest::flushMessageThread());
}

// The library unloads (the last release) while a host thread still drives JUCE: a host that
// unloads the module with an editor still attached, or a host whose last instance goes while
// its UI thread holds JUCE.
TEST (MessageThreadThreads, TheLastReleaseWhileAHostThreadDrivesStopsTheLoop)
{
    KXTest::WithoutMainMessageThreadUse withoutMainUse;
    KX::KXMessageThread::acquire();
    KXTest::HostUIThread host;
    ASSERT_TRUE (host.call ([] { ASSERT_EQ (KX::KXMessageThread::beginHostDriving (2000), KX::KXMessageThread::HostDriving::driving); }));

    ASSERT_TRUE (returnsWithin ([] { KX::KXMessageThread::release(); }, 5s, "the last release while a host drives"));
    EXPECT_FALSE (KX::KXMessageThread::isRunning());
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    // The editor's late end of its use finds nothing to end.
    ASSERT_TRUE (host.call ([] { KX::KXMessageThread::endHostDriving(); }));

    // And the next user gets a loop of its own again.
    KX::KXMessageThread::acquire();
    EXPECT_TRUE (KXTest::flushMessageThread());
    ASSERT_TRUE (returnsWithin ([] { KX::KXMessageThread::release(); }, 5s, "the final release"));
}

// The last release comes from inside a pump (a posted deletion of the last instance): our
// thread can only take JUCE back once the pump returned, and the pump's end completes the stop.
TEST (MessageThreadThreads, TheLastReleaseInsideAPumpStopsWhenThePumpReturns)
{
    KXTest::WithoutMainMessageThreadUse withoutMainUse;
    KX::KXMessageThread::acquire();
    {
        KXTest::HostUIThread host;
        ASSERT_TRUE (host.call ([] { ASSERT_EQ (KX::KXMessageThread::beginHostDriving (2000), KX::KXMessageThread::HostDriving::driving); }));
        std::promise<void> released;
        juce::MessageManager::callAsync ([&] {
            KX::KXMessageThread::release();
            released.set_value();
        });
        ASSERT_EQ (released.get_future().wait_for (5s), std::future_status::ready) << "the release inside the pump returned";
        const auto deadline = std::chrono::steady_clock::now() + 5s;
        while (KX::KXMessageThread::isRunning() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for (1ms);
        EXPECT_FALSE (KX::KXMessageThread::isRunning());
    }
    KX::KXMessageThread::acquire();
    EXPECT_TRUE (KXTest::flushMessageThread());
    ASSERT_TRUE (returnsWithin ([] { KX::KXMessageThread::release(); }, 5s, "the final release"));
}

// A host that quits with an editor open calls exit() while our thread stands aside for its UI
// thread: the process must end.
TEST (MessageThreadDeathTest, ExitWhileAHostThreadDrivesEnds)
{
    GTEST_FLAG_SET (death_test_style, "threadsafe");
    EXPECT_EXIT (
        {
            // A hang must fail the test, not the run.
            alarm (20);
            KXTest::HostUIThread* host = new KXTest::HostUIThread;
            host->call ([] { KX::KXMessageThread::beginHostDriving (2000); });
            std::exit (0);
        },
        ::testing::ExitedWithCode (0), "");
}
