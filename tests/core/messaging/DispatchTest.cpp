/*
 * Checks how work posted from one thread reaches the message thread, and how KXNotificationCenter
 * hands ids to its targets. Test bodies run off the message thread, so posted messages are queued,
 * and flushMessageThread has to return before their effects are read. A notify made outside a
 * dispatch calls the targets before it returns, unless a group holds the ids, while
 * postNotification leaves delivery to the message thread. Recorder logs what arrives and can call
 * back into the centre in the middle of a dispatch. The message thread is shared by the tests, and
 * the one that stops it starts it again.
 */
#include "core/messaging/KXMessageThread.h"
#include "core/messaging/KXNotificationCenter.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
KXPortableMessageDispatcher& dispatcher() { return KXPortableMessageDispatcher::getInstance(); }

// Keeps the two kinds of delivery in separate lists. onNotify runs inside the dispatch, which lets
// a test re-enter the centre, remove targets or delete them.
struct Recorder : KXNotificationTarget
{
    using KXNotificationTarget::KXNotificationTarget;
    void handleNotification (uint64_t id) override
    {
        ids.push_back (id);
        if (onNotify)
            onNotify (id);
    }
    void handleNotificationWithArguments (uint64_t id, va_list args) override
    {
        withArgs.push_back (id);
        // Takes one double, so callers of notifyWithArguments must pass one; an integer argument
        // would be undefined behaviour here.
        lastDouble = va_arg (args, double);
    }
    std::vector<uint64_t> ids, withArgs;
    double lastDouble = 0;
    std::function<void (uint64_t)> onNotify;
};
} // namespace

TEST (Dispatcher, InlineOnTheMessageThreadPostedElsewhere)
{
    EXPECT_FALSE (KXPortableMessageDispatcher::isMessageThread());

    std::atomic<bool> ran { false };
    // A plain variable: the message writes it before setting the atomic ran, and the test reads it
    // after the flush and after seeing ran true.
    std::thread::id ranOn;
    // The result is just compared with null, because the message thread may have finished with the
    // message already.
    auto* result = dispatcher().post (makePortableLambdaMessage ([&] { ranOn = std::this_thread::get_id(); ran = true; }));
    EXPECT_NE (result, nullptr); // posted from a worker: the message pointer comes back
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (ran);
    EXPECT_NE (ranOn, std::this_thread::get_id());

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        EXPECT_TRUE (KXPortableMessageDispatcher::isMessageThread());
        bool inlineRan = false;
        // Null means delivered here, but a refused post returns null as well, as the lifecycle
        // test shows.
        EXPECT_EQ (dispatcher().post (makePortableLambdaMessage ([&] { inlineRan = true; })), nullptr);
        EXPECT_TRUE (inlineRan) << "post on the message thread delivers before returning";

        // Shared ownership, since the message runs after this lambda has returned and a local
        // captured by reference would be gone.
        auto asyncRan = std::make_shared<bool> (false);
        EXPECT_NE (dispatcher().postAsync (makePortableLambdaMessage ([asyncRan] { *asyncRan = true; })), nullptr);
        EXPECT_FALSE (*asyncRan) << "postAsync never delivers inline";
    }));
}

TEST (Dispatcher, CompletionRunsAfterDeliveryUnlessCancelled)
{
    std::vector<std::string> order;
    std::mutex m;
    auto record = [&] (const char* s) { std::lock_guard<std::mutex> l (m); order.push_back (s); };

    auto* runs = makePortableLambdaMessage ([&] { record ("run"); });
    runs->setCompletion ([&] { record ("done"); });
    dispatcher().post (runs);

    auto* cancelled = makePortableLambdaMessage ([&] { record ("cancelled run"); });
    cancelled->setCompletion ([&] { record ("cancelled done"); });
    cancelled->cancel();
    dispatcher().post (cancelled);

    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (order, (std::vector<std::string> { "run", "done" }));
}

TEST (NotificationCenter, PostsCoalesceAndArriveInAscendingOrder)
{
    KXNotificationCenter centre;
    Recorder a (&centre), b (&centre);
    // Posting from the message thread keeps delivery out until this lambda returns, so the three
    // posts reliably merge: 7, 3, 7 arrives as 3, 7.
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        centre.postNotification (7);
        centre.postNotification (3);
        centre.postNotification (7);
        EXPECT_TRUE (a.ids.empty()) << "delivery is always later, even from the message thread";
    }));
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (a.ids, (std::vector<uint64_t> { 3, 7 }));
    EXPECT_EQ (b.ids, (std::vector<uint64_t> { 3, 7 }));
}

TEST (NotificationCenter, NestedHoldsReleaseOnlyAtTheOutermostEnd)
{
    KXNotificationCenter centre;
    Recorder t (&centre);
    centre.beginNotificationGroup();
    centre.beginNotificationGroup();
    centre.notify (9);
    centre.notify (5);
    centre.notify (5);
    centre.endNotificationGroup (false);
    EXPECT_TRUE (t.ids.empty());
    // The hold count drops from 1 to 0 here, and 9, 5, 5 goes out as 5, 9 on this thread, with no
    // flush needed.
    centre.endNotificationGroup (false);
    EXPECT_EQ (t.ids, (std::vector<uint64_t> { 5, 9 }));

    t.ids.clear();
    centre.beginNotificationGroup();
    centre.notify (5);
    centre.endNotificationGroup (true);
    EXPECT_TRUE (t.ids.empty()) << "discarding drops what was held";

    EXPECT_THROW (
        {
            try { centre.endNotificationGroup (false); }
            catch (const std::underflow_error& e) { EXPECT_STREQ (e.what(), "KXRefCount over-released"); throw; }
        },
        std::underflow_error);
    centre.notify (1);
    EXPECT_EQ (t.ids, (std::vector<uint64_t> { 1 })) << "the counter stays at zero after the bad release";
}

TEST (NotificationCenter, ReentrantNotifyIsQueuedAndWithArgumentsIsDropped)
{
    KXNotificationCenter centre;
    Recorder t (&centre);
    int depth = 0;
    t.onNotify = [&] (uint64_t id) {
        if (id == 5 && depth++ == 0)
        {
            centre.notify (5);
            centre.notifyWithArguments (6, 1.5);
        }
    };
    centre.notify (5);
    // The nested notify (5) has added no second 5 when the outer call returns. The 6 comes from
    // notifyWithArguments, which reaches both handlers.
    EXPECT_EQ (t.ids, (std::vector<uint64_t> { 5, 6 }));
    EXPECT_EQ (t.withArgs, (std::vector<uint64_t> { 6 }));
    EXPECT_DOUBLE_EQ (t.lastDouble, 1.5);

    t.ids.clear();
    t.withArgs.clear();
    t.onNotify = [&] (uint64_t id) { if (id == 6) centre.notifyWithArguments (6, 2.0); };
    centre.notifyWithArguments (6, 3.0);
    EXPECT_EQ (t.withArgs, (std::vector<uint64_t> { 6 })) << "same id while dispatching: dropped";
    // 3.0 is the outer call's argument; the nested call with 2.0 was not delivered.
    EXPECT_DOUBLE_EQ (t.lastDouble, 3.0);
}

TEST (NotificationCenter, TargetRemovedDuringDispatchIsSkipped)
{
    KXNotificationCenter centre;
    // Targets are called in address order; allocate both and let the first remove the second.
    auto* first = new Recorder (&centre);
    auto* second = new Recorder (&centre);
    if (second < first)
        std::swap (first, second);
    first->onNotify = [&] (uint64_t) { centre.removeTarget (second); };
    centre.notify (1);
    EXPECT_EQ (first->ids.size(), 1u);
    EXPECT_TRUE (second->ids.empty());
    EXPECT_EQ (second->getNotificationCenter(), nullptr);
    delete first;
    delete second;
    EXPECT_EQ (centre.getNumTargets(), 0u);
}

TEST (NotificationCenter, TargetDeletedInANestedDispatchIsNeverCalled)
{
    KXNotificationCenter centre;
    auto* first = new Recorder (&centre);
    auto* second = new Recorder (&centre);
    if (second < first)
        std::swap (first, second);
    Recorder* victim = second;
    first->onNotify = [&] (uint64_t id) {
        if (id == 1)
        {
            centre.notify (2); // nested dispatch of another id
            // The dispatch of 1 has not reached this target yet, so it must notice a removal made
            // after the inner dispatch has ended.
            delete victim;     // deleted after the nested dispatch ended
            victim = nullptr;
        }
    };
    centre.notify (1); // under ASan a call into the deleted target would be caught
    EXPECT_EQ (first->ids, (std::vector<uint64_t> { 1, 2 }));
    delete first;
}

TEST (NotificationCenter, TargetsOutliveTheirCentre)
{
    Recorder t;
    {
        // Declared before the centre, so it is destroyed after it and holds the message thread
        // through the centre's destructor.
        KXTest::MessageThreadBlocker holdDelivery; // the post cannot run before the centre is gone
        KXNotificationCenter centre;
        centre.addTarget (&t);
        EXPECT_EQ (t.getNotificationCenter(), &centre);
        centre.postNotification (4); // cancelled by the destructor
    }
    EXPECT_EQ (t.getNotificationCenter(), nullptr);
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (t.ids.empty());
}

TEST (NotificationCenter, DeleteAllTargets)
{
    KXNotificationCenter centre;
    // Heap objects with no pointer kept here, because deleteAllTargets deletes them; a target on
    // the stack would be destroyed twice.
    new Recorder (&centre);
    new Recorder (&centre);
    centre.deleteAllTargets();
    EXPECT_EQ (centre.getNumTargets(), 0u);
}

TEST (RefCount, OverRelease)
{
    KXRefCount count;
    EXPECT_THROW (count.release(), std::underflow_error);
    EXPECT_FALSE (count.isHeld());
    count.retain();
    count.retain();
    // release returns true when the count reaches 0, so two retains give false, then true. The
    // failed release above left the count at 0.
    EXPECT_FALSE (count.release());
    EXPECT_TRUE (count.isHeld());
    EXPECT_TRUE (count.release());
    EXPECT_FALSE (count.isHeld());
}

// Runs last in this file: stops and restarts the process's message thread.
TEST (MessageThreadLifecycle, RefusedPostLeavesNothingPendingAndRestartDelivers)
{
    KXNotificationCenter centre;
    Recorder t (&centre);

    // With another user still counted, the release below would not stop the thread.
    ASSERT_EQ (KX::KXMessageThread::getUseCount(), 1);
    std::atomic<bool> drained { false };
    dispatcher().post (makePortableLambdaMessage ([&] { drained = true; }));
    KX::KXMessageThread::release(); // last user: drains, stops and joins
    EXPECT_TRUE (drained) << "what was accepted before the stop is delivered";
    EXPECT_FALSE (KX::KXMessageThread::isRunning());

    auto* lost = makePortableLambdaMessage ([] {});
    EXPECT_EQ (dispatcher().post (lost), nullptr) << "no message thread: the post is refused";

    centre.postNotification (8); // refused: must not leave a dangling pending delivery
    KX::KXMessageThread::acquire();
    ASSERT_TRUE (KX::KXMessageThread::isRunning());
    // This post schedules a delivery that also carries the 8 kept from the refused one. If the
    // centre still believed a delivery was pending, nothing would be scheduled and neither id
    // would arrive.
    centre.postNotification (9);
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (t.ids, (std::vector<uint64_t> { 8, 9 }));
}

TEST (MessageThreadThreads, ConcurrentPostsAllRunOnTheMessageThread)
{
    std::atomic<int> count { 0 }, offThread { 0 };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&] {
            for (int j = 0; j < 200; ++j)
                dispatcher().post (makePortableLambdaMessage ([&] {
                    if (! KXPortableMessageDispatcher::isMessageThread())
                        ++offThread;
                    ++count;
                }));
        });
    // Joined first, so all 4 * 200 = 800 messages are posted before the flush. They refer to the
    // locals above, which must outlive them.
    for (auto& t : threads)
        t.join();
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (count, 800);
    EXPECT_EQ (offThread, 0);
}

TEST (NotificationCenterThreads, SerialisedCentreTakesPostsFromManyThreads)
{
    KXNotificationCenter centre (true);
    Recorder t (&centre);
    std::vector<std::thread> threads;
    // i is copied into each thread's lambda, because the loop changes it while the threads run.
    for (int i = 0; i < 4; ++i)
        threads.emplace_back ([&, i] {
            for (int j = 0; j < 100; ++j)
                centre.postNotification (static_cast<uint64_t> (i));
        });
    for (auto& th : threads)
        th.join();
    ASSERT_TRUE (KXTest::flushMessageThread());
    // A set, because merging depends on timing: an id may arrive once or up to 100 times.
    std::set<uint64_t> seen;
    {
        // Deliveries ran on the message thread; read under the same serialisation.
        ASSERT_TRUE (KXTest::runOnMessageThread ([&] { seen.insert (t.ids.begin(), t.ids.end()); }));
    }
    EXPECT_EQ (seen, (std::set<uint64_t> { 0, 1, 2, 3 }));
}
