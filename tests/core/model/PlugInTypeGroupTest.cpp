/*
 * Checks how QRAPlugInTypeGroup keeps a list of instances per type code and tells the listed ones
 * when a list changes. On the message thread a change is reported before the call returns. From
 * another thread it is collected and replayed later on the message thread, in ascending order of
 * kind and then of instance, with duplicates merged. Because instances may leave or die in
 * between, the replay goes by the list as it stands when it runs, which the tests provoke by
 * blocking the message thread while a worker makes changes.
 */
#include "tests/core/model/FakePlugIn.h"

#include "core/messaging/KXMessageThread.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/QRAPlugInTypeGroup.h"
#include "support/MessageThreadHelpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <future>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace
{
constexpr uint32_t kMono = KXFourCC ("ZKD1");
constexpr uint32_t kStereo = KXFourCC ("ZKD2");

/** One list-change report as an instance received it. */
struct Told
{
    // The group itself reports 0 for an addition and 1 for a removal; the other numbers in these
    // tests are passed to plugInListChanged by hand.
    int32_t kind;
    IQRAPlugIn* changed;
    bool onMessageThread;

    bool operator== (const Told& other) const
    {
        return std::tie (kind, changed, onMessageThread) == std::tie (other.kind, other.changed, other.onMessageThread);
    }
};

// Keeps the reports it receives for later comparison. They arrive on the message thread while the
// test reads on another, so the vector is guarded, and told() returns a copy that stays valid
// after the lock is released.
class ListeningPlugIn : public KXTest::FakePlugInBase
{
public:
    void plugInListChanged (int32_t kind, IQRAPlugIn* changed) override
    {
        std::lock_guard<std::mutex> lock (mLock);
        mTold.push_back ({ kind, changed, KXPortableMessageDispatcher::isMessageThread() });
    }

    std::vector<Told> told()
    {
        std::lock_guard<std::mutex> lock (mLock);
        return mTold;
    }

    void forget()
    {
        std::lock_guard<std::mutex> lock (mLock);
        mTold.clear();
    }

private:
    std::mutex mLock;
    std::vector<Told> mTold;
};

} // namespace

TEST (PlugInTypeGroup, InstanceLists)
{
    QRAPlugInTypeGroup group (nullptr);
    ListeningPlugIn a, b, c;

    EXPECT_EQ (group.getManufacturerCode(), KXFourCC ("????"));
    EXPECT_EQ (group.getManufacturerName(), "Vorlund");
    EXPECT_EQ (group.getLogoImageNames(), std::vector<std::string> { "KXLogo_128x128ForDark.png" });
    EXPECT_TRUE (group.getPlugIns (kMono).empty());

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        // A null instance is dropped without a trace: the list read below holds just a and b.
        group.addPlugIn (kMono, nullptr);
        group.addPlugIn (kMono, &a);
        group.addPlugIn (kMono, &b);
        group.addPlugIn (kStereo, &c);
    }));

    EXPECT_EQ (group.getPlugIns (kMono), (std::vector<IQRAPlugIn*> { &a, &b }));
    EXPECT_TRUE (group.containsPlugIn (kStereo, &c));
    EXPECT_FALSE (group.containsPlugIn (kMono, &c));
    EXPECT_EQ (group.getPlugIn (kMono, 1), &b);
    EXPECT_EQ (group.getPlugIn (kMono, 2), nullptr);

    std::vector<IQRAPlugIn*> visited;
    // Returning true ends the search, so b is not visited.
    group.findPlugIn (kMono, [&] (IQRAPlugIn* p) { visited.push_back (p); return true; });
    EXPECT_EQ (visited, std::vector<IQRAPlugIn*> { &a });

    // The empty function is called, and so throws, only when there is an instance to call it with;
    // a type without instances gets through.
    EXPECT_THROW (group.forEachPlugIn (kMono, {}), std::bad_function_call);
    EXPECT_NO_THROW (group.forEachPlugIn (KXFourCC ("none"), {}));

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        EXPECT_TRUE (group.removePlugIn (kMono, &a));
        EXPECT_FALSE (group.removePlugIn (kMono, &a));
    }));
    EXPECT_EQ (group.getPlugIns (kMono), std::vector<IQRAPlugIn*> { &b });

    // A walk survives the called function growing the list, and reaches the newcomer.
    visited.clear();
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        group.forEachPlugIn (kMono, [&] (IQRAPlugIn* p) {
            visited.push_back (p);
            // Growing the list on b alone keeps the walk finite: a and c are visited in turn but
            // add nothing.
            if (p == &b)
                for (auto* more : { &a, &c })
                    group.addPlugIn (kMono, more);
        });
    }));
    EXPECT_EQ (visited, (std::vector<IQRAPlugIn*> { &b, &a, &c }));
}

TEST (PlugInTypeGroup, ChangesOnTheMessageThreadAreToldAtOnceToTheTypesInstances)
{
    QRAPlugInTypeGroup group (nullptr);
    ListeningPlugIn a, b, other;

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        group.addPlugIn (kStereo, &other);
        // Drops the report of its own addition, so that anything found later must have leaked over
        // from the other type.
        other.forget();

        group.addPlugIn (kMono, &a);
        group.addPlugIn (kMono, &b);
        group.removePlugIn (kMono, &a);
        group.removePlugIn (kMono, &a); // not listed: nobody is told
        group.plugInListChanged (kMono, 3, &b);

        // A newcomer hears of its own addition, whereas an instance being removed does not hear of
        // its removal: a has no report of kind 1. Comparing inside the posted function shows that
        // the reports did not wait in the queue.
        EXPECT_EQ (a.told(), (std::vector<Told> { { 0, &a, true }, { 0, &b, true } }));
        EXPECT_EQ (b.told(), (std::vector<Told> { { 0, &b, true }, { 1, &a, true }, { 3, &b, true } }));
        EXPECT_TRUE (other.told().empty());
    }));
}

TEST (PlugInTypeGroupThreads, ChangesFromOtherThreadsAreReplayedOnceEachOnTheMessageThread)
{
    QRAPlugInTypeGroup group (nullptr);
    std::array<ListeningPlugIn, 10> plugIns;

    // Added in descending address order: a batched replay tells them in ascending order.
    std::vector<IQRAPlugIn*> byAddress;
    for (auto& p : plugIns)
        byAddress.push_back (&p);
    std::sort (byAddress.begin(), byAddress.end(), std::less<IQRAPlugIn*>());

    {
        // Holds back the replay until the worker is done, so its twelve calls end up in one batch.
        KXTest::MessageThreadBlocker blocker;
        std::thread worker ([&] {
            for (auto it = byAddress.rbegin(); it != byAddress.rend(); ++it)
                group.addPlugIn (kMono, *it);

            // Reported twice before the replay: told once.
            group.plugInListChanged (kMono, 2, byAddress[3]);
            group.plugInListChanged (kMono, 2, byAddress[3]);
        });
        worker.join();

        for (auto& p : plugIns)
            EXPECT_TRUE (p.told().empty()) << "nothing is told off the message thread";
    }
    ASSERT_TRUE (KXTest::flushMessageThread());

    // Eleven reports are expected: ten additions in ascending address order, then a single one of
    // kind 2 for the call made twice. All ten instances are listed by the time of the replay, so
    // they get the same reports, even the one added last.
    std::vector<Told> expected;
    for (auto* p : byAddress)
        expected.push_back ({ 0, p, true });
    expected.push_back ({ 2, byAddress[3], true });

    for (auto& p : plugIns)
        EXPECT_EQ (p.told(), expected);
}

TEST (PlugInTypeGroupThreads, AReplayTellsOnlyTheInstancesListedWhenItRuns)
{
    QRAPlugInTypeGroup group (nullptr);
    ListeningPlugIn stays, leaves;

    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        group.addPlugIn (kMono, &stays);
        group.addPlugIn (kMono, &leaves);
    }));
    stays.forget();
    leaves.forget();

    {
        KXTest::MessageThreadBlocker blocker;
        std::thread worker ([&] {
            group.plugInListChanged (kMono, 4, &stays);
            group.removePlugIn (kMono, &leaves);
        });
        worker.join();
    }
    ASSERT_TRUE (KXTest::flushMessageThread());

    // Ascending kind: the major change (4) reaches "stays" after the removal report (1), which
    // names no instance: the one that left is not listed any more.
    EXPECT_EQ (stays.told(), (std::vector<Told> { { 1, nullptr, true }, { 4, &stays, true } }));
    // Not even the change of kind 4, made while this instance was still listed, reaches it: what
    // counts is the list at the time of the replay.
    EXPECT_TRUE (leaves.told().empty());
}

// Instances leave their group from their destructors, often on host threads: by the time the
// replay runs, the instance a report names may be gone.
TEST (PlugInTypeGroupThreads, AReplayHandsOutOnlyInstancesThatAreStillListed)
{
    QRAPlugInTypeGroup group (nullptr);
    ListeningPlugIn stays;
    auto dies = std::make_unique<ListeningPlugIn>();
    // Kept just to compare addresses; the object behind it is gone by the time of the check.
    IQRAPlugIn* const diedAt = dies.get();
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] {
        group.addPlugIn (kMono, &stays);
        group.addPlugIn (kMono, dies.get());
    }));
    stays.forget();

    {
        KXTest::MessageThreadBlocker blocker;
        std::thread worker ([&] {
            group.plugInListChanged (kMono, 2, dies.get()); // a change of its own, then its end
            group.plugInListChanged (kMono, 3, &stays);
            // Taken off the list before it is deleted, so the replay cannot find it there and has
            // no need to touch the dead object.
            group.removePlugIn (kMono, dies.get());
            dies.reset();
        });
        worker.join();
    }
    ASSERT_TRUE (KXTest::flushMessageThread());

    const auto told = stays.told();
    // A change whose instance has left is still reported, but with null in place of the pointer.
    // Kind 3 keeps its pointer because "stays" is still listed.
    EXPECT_EQ (told, (std::vector<Told> { { 1, nullptr, true }, { 2, nullptr, true }, { 3, &stays, true } }));
    for (const auto& t : told)
        EXPECT_NE (t.changed, diedAt) << "kind " << t.kind << " handed out a deleted instance";
}

TEST (PlugInTypeGroupThreads, AReplayPostedBeforeTheGroupDiesReachesNothing)
{
    ListeningPlugIn plugIn;
    {
        KXTest::MessageThreadBlocker blocker;
        auto group = std::make_unique<QRAPlugInTypeGroup> (nullptr);
        std::thread ([&] { group->addPlugIn (kMono, &plugIn); }).join();
        // The group goes while its replay is still queued. The plug-in lives on, so a report sent
        // after all would be recorded.
        group.reset();
    }
    ASSERT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (plugIn.told().empty());
}

TEST (PlugInTypeGroupThreads, ARefusedPostDropsThePendingChanges)
{
    // Releasing the message thread stops it only when this is the last user; with others around,
    // the refusal cannot be brought about.
    if (KX::KXMessageThread::getUseCount() != 1)
        GTEST_SKIP() << "needs to stop the message thread on its own";

    QRAPlugInTypeGroup group (nullptr);
    ListeningPlugIn plugIn;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { group.addPlugIn (kMono, &plugIn); }));
    plugIn.forget();

    // Without a message thread the post is refused...
    KX::KXMessageThread::release();
    ASSERT_FALSE (KX::KXMessageThread::isRunning());
    group.plugInListChanged (kMono, 2, &plugIn);
    KX::KXMessageThread::acquire();

    // ...and a later change posts again instead of waiting for a replay that never comes.
    std::thread ([&] { group.plugInListChanged (kMono, 3, &plugIn); }).join();
    ASSERT_TRUE (KXTest::flushMessageThread());
    // Kind 2 is lost for good. Had it been kept as pending, it would appear here ahead of kind 3.
    EXPECT_EQ (plugIn.told(), (std::vector<Told> { { 3, &plugIn, true } }));
}
