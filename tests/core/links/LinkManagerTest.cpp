/*
 * Runs LinkManager against an in-memory map of parameter values and checks which linked stores it
 * makes. A typical test configures groups of parameter indices, writes starting values straight
 * into the map, and moves the selector parameter so that the manager captures references from
 * them. It then reports changes through move or apply and compares the log returned by takeWrites.
 * Since the manager's own stores come back to it as changes, a propagation that answered them
 * would show up as extra log entries.
 */
#include "core/parameters/links/LinkManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/** Parameter storage standing in for the parameter values: stores made by the manager go
    through a linked setter, i.e. back into the manager as user changes. */
struct Store
{
    // Read through operator[], so an index that was never set reads as 0 and gains an entry.
    std::map<uint32_t, double> values;
    std::vector<std::string> writes; // "index=value" for every store the manager made
    LinkManager* manager = nullptr;
    // Countdown to a failure: 0 lets stores through, 1 makes the next one throw, 3 lets two pass
    // and throws on the third.
    int throwOnNextWrite = 0;
};

struct StoreAccess : ILinkParameterAccess
{
    explicit StoreAccess (Store& store) : store (store) {}

    double getValue (uint32_t index) override { return store.values[index]; }

    void setValue (uint32_t index, double value, QRAParameterChangeList* changes) override
    {
        // The test for a positive count comes first so that the counter stops at 0 and later
        // stores succeed again. Throwing before the map and the log are touched leaves no trace of
        // the failed store.
        if (store.throwOnNextWrite > 0 && store.throwOnNextWrite-- == 1)
            throw std::runtime_error ("store failed");

        store.values[index] = value;
        store.writes.push_back (std::to_string (index) + "=" + std::to_string (static_cast<int> (value)));
        if (changes != nullptr)
            changes->add (index, value);
        // The value is in the map before the manager hears of it, and this call arrives while the
        // manager is still inside its own propagation.
        store.manager->parameterChanged (index, value, LinkManager::kModeUser, changes);
    }

    Store& store;
};

constexpr uint32_t kSelector = 100;

struct LinkManagerTest : ::testing::Test
{
    LinkManagerTest() { store.manager = &manager; }

    /** A user's change: stored, then reported (mode 0). */
    void move (uint32_t index, double value, QRAParameterChangeList* changes = nullptr)
    {
        store.values[index] = value;
        manager.parameterChanged (index, value, LinkManager::kModeUser, changes);
    }

    /** A value applied from elsewhere (mode 1). */
    void apply (uint32_t index, double value)
    {
        store.values[index] = value;
        manager.parameterChanged (index, value, LinkManager::kModeApplied, nullptr);
    }

    /** The stores the manager made since the last call, then forgets them. */
    std::vector<std::string> takeWrites()
    {
        auto writes = std::move (store.writes);
        store.writes.clear();
        return writes;
    }

    // Declared before the manager, whose access object holds a reference to it: the store is built
    // first and destroyed last.
    Store store;
    LinkManager manager { std::make_unique<StoreAccess> (store) };
};

using Strings = std::vector<std::string>;
using Group = LinkManager::GroupSetup;
} // namespace

TEST_F (LinkManagerTest, OffsetsFollowTheSelectedGroupAndOthersRebase)
{
    // Groups {P0} and {P1}, both enabled; group 0 selected with P0 = 0 and P1 = 3.
    ASSERT_TRUE (manager.configure ({ Group { { 0 }, {}, true }, Group { { 1 }, {}, true } }, kSelector, false));
    store.values = { { 0, 0.0 }, { 1, 3.0 } };
    // The selector counts from 1, with 0 for no selection, so 1.0 picks group index 0. Selecting
    // captures the current values, here 0 and 3, as references.
    move (kSelector, 1.0);
    EXPECT_EQ (manager.getSelectedGroup(), 1);
    EXPECT_TRUE (takeWrites().empty());

    // P1 gets its own reference plus the selected group's offset: 3 + (2 - 0) = 5.
    move (0, 2.0);
    EXPECT_EQ (takeWrites(), (Strings { "1=5" }));

    move (0, 2.0); // the references stayed 0 and 3: the same move gives the same result
    EXPECT_EQ (takeWrites(), (Strings { "1=5" }));

    move (1, 7.0); // not the selected group: nothing moves, P1's reference becomes 7 - (2 - 0)
    EXPECT_TRUE (takeWrites().empty());
    EXPECT_EQ (store.values[0], 2.0);

    // The rebase above left 7 - 2 = 5 as P1's reference, so an offset of 4 gives 9.
    move (0, 4.0);
    EXPECT_EQ (takeWrites(), (Strings { "1=9" }));
}

TEST_F (LinkManagerTest, CorrespondingMembersOfEnabledGroupsMoveInGroupOrder)
{
    // Members are linked by position: 11, 21, 31 and 41 belong together, as do 10, 20, 30 and 40.
    ASSERT_TRUE (manager.configure ({ Group { { 10, 11 }, {}, true },
                                      Group { { 20, 21 }, {}, false },
                                      Group { { 30, 31 }, {}, true },
                                      Group { { 40, 41 }, {}, true } },
                                    kSelector,
                                    false));
    store.values = { { 10, 1 }, { 11, 2 }, { 20, 50 }, { 21, 60 }, { 30, 100 }, { 31, 200 }, { 40, -5 }, { 41, -6 } };
    move (kSelector, 1.0);

    QRAParameterChangeList changes;
    move (11, 12.0, &changes); // +10 on member 1
    EXPECT_EQ (takeWrites(), (Strings { "31=210", "41=4" })); // group 1 is off
    // The list holds the two linked stores and not the move of 11 that caused them, because
    // StoreAccess adds entries and move does not.
    ASSERT_EQ (changes.size(), 2);
    EXPECT_EQ (changes.getIndices()[0], 31u);
    EXPECT_EQ (changes.getValues()[1], 4.0);
    EXPECT_EQ (store.values[20] + store.values[21], 110.0);

    move (10, 0.0); // -1 on member 0
    EXPECT_EQ (takeWrites(), (Strings { "30=99", "40=-6" }));
}

TEST_F (LinkManagerTest, SwitchingAGroupOnCapturesItFirst)
{
    ASSERT_TRUE (manager.configure ({ Group { { 0 }, 50u, true }, Group { { 1 }, 51u, false } }, kSelector, false));
    store.values = { { 0, 0.0 }, { 1, 10.0 } };
    move (kSelector, 1.0);

    move (0, 1.0);
    EXPECT_TRUE (takeWrites().empty()); // group 1 is off
    EXPECT_FALSE (manager.isGroupEnabled (1));

    store.values[1] = 20.0;
    move (51, 1.0); // on: 20 becomes the reference
    EXPECT_TRUE (manager.isGroupEnabled (1));
    move (0, 3.0); // +2 from the selected group's reference (captured at 0)
    // 20 + (3 - 0) = 23. Switching group 1 on captured that group alone; had P0 been captured
    // again at 1, the result would be 22.
    EXPECT_EQ (takeWrites(), (Strings { "1=23" }));

    store.values[1] = 40.0;
    move (51, 2.0); // already on: no new capture
    move (0, 3.0);
    // A second capture would have taken 40 and given 43.
    EXPECT_EQ (takeWrites(), (Strings { "1=23" }));

    apply (51, 0.0); // the switch works in either mode
    EXPECT_FALSE (manager.isGroupEnabled (1));
    move (0, 5.0);
    EXPECT_TRUE (takeWrites().empty());

    store.values[1] = 7.0;
    move (51, std::nan ("")); // a NaN counts as on
    EXPECT_TRUE (manager.isGroupEnabled (1));
    move (0, 6.0);
    EXPECT_EQ (takeWrites(), (Strings { "1=13" }));
}

TEST_F (LinkManagerTest, AppliedValuesMoveNothingAndRebaseNothing)
{
    ASSERT_TRUE (manager.configure ({ Group { { 0 }, {}, true }, Group { { 1 }, {}, true } }, kSelector, false));
    store.values = { { 0, 0.0 }, { 1, 3.0 } };
    move (kSelector, 1.0);

    apply (0, 2.0);
    // If this rebased P1, its reference would become 100 - (2 - 0) = 98 and the move below would
    // store 99 instead of 4.
    apply (1, 100.0);
    EXPECT_TRUE (takeWrites().empty());

    move (0, 1.0); // P1's reference is still 3
    EXPECT_EQ (takeWrites(), (Strings { "1=4" }));
}

TEST_F (LinkManagerTest, SelectorCapturesTheChosenAndEveryEnabledGroup)
{
    ASSERT_TRUE (manager.configure (
        { Group { { 0 }, 50u, true }, Group { { 1 }, 51u, false }, Group { { 2 }, 52u, true } }, kSelector, false));
    store.values = { { 0, 1.0 }, { 1, 2.0 }, { 2, 3.0 } };

    move (kSelector, 2.9); // truncated: group 2 (index 1), off, but captured as the selected one
    EXPECT_EQ (manager.getSelectedGroup(), 2);
    // The selected group drives the others even though its own switch is off. The offset 12 - 2 =
    // 10 turns 1 into 11 and 3 into 13.
    move (1, 12.0);
    EXPECT_EQ (takeWrites(), (Strings { "0=11", "2=13" }));

    store.values = { { 0, 100.0 }, { 1, 200.0 }, { 2, 300.0 } };
    move (kSelector, 2.0); // unchanged selection: no capture
    move (1, 201.0);
    EXPECT_EQ (takeWrites(), (Strings { "0=200", "2=202" })); // 1 + (201 - 2), 3 + (201 - 2)

    store.values = { { 0, 100.0 }, { 1, 200.0 }, { 2, 300.0 } };
    move (kSelector, 0.0); // deselect without capturing
    EXPECT_EQ (manager.getSelectedGroup(), 0);
    move (0, 150.0); // nothing selected and not linking all: no propagation, no rebase
    move (1, 0.0);
    EXPECT_TRUE (takeWrites().empty());

    move (kSelector, 1.0); // capture group 1 (index 0) and the enabled groups, not the disabled one
    move (0, 151.0);
    EXPECT_EQ (takeWrites(), (Strings { "2=301" }));
    // P1 has been 0 in the store since the move made while nothing was selected, so 0 becomes its
    // reference and an offset of 2 stores 2.
    move (51, 1.0);
    move (0, 152.0);
    EXPECT_EQ (takeWrites(), (Strings { "1=2", "2=302" }));
}

TEST_F (LinkManagerTest, LinkAllPropagatesFromEveryEnabledGroup)
{
    ASSERT_TRUE (manager.configure (
        { Group { { 0 }, {}, true }, Group { { 1 }, {}, true }, Group { { 2 }, 52u, false } }, kSelector, true));
    store.values = { { 0, 0.0 }, { 1, 10.0 }, { 2, 20.0 } };
    // With no selection to trigger it, the references are captured by hand: 0 for P0 and 10 for
    // P1.
    manager.CaptureParameterGroup (0);
    manager.CaptureParameterGroup (1);

    move (1, 15.0); // no group selected, yet it propagates
    EXPECT_EQ (takeWrites(), (Strings { "0=5" }));
    move (2, 99.0); // a disabled group propagates nothing
    EXPECT_TRUE (takeWrites().empty());
    move (52, 1.0); // on: captured at 99
    move (0, 1.0);
    // P1 goes to 10 + 1 = 11 although it stood at 15, because its own move changed no reference.
    // P2 gets 99 + 1.
    EXPECT_EQ (takeWrites(), (Strings { "1=11", "2=100" }));
}

TEST_F (LinkManagerTest, ConfigureRefusesUnequalGroupsAndRepeatedParameters)
{
    ASSERT_TRUE (manager.configure ({ Group { { 0, 1 }, {}, true }, Group { { 2, 3 }, {}, true } }, kSelector, false));

    // Each row breaks one rule and names it for the failure message. A refusal is a false return,
    // not an exception.
    const struct
    {
        const char* what;
        std::vector<Group> groups;
    } refused[] = {
        { "unequal sizes", { Group { { 5, 6 }, {}, true }, Group { { 7 }, {}, true } } },
        { "an empty group beside a full one", { Group { { 5 }, {}, true }, Group { {}, {}, true } } },
        { "a member twice", { Group { { 5, 6 }, {}, true }, Group { { 7, 5 }, {}, true } } },
        { "a member as a switch", { Group { { 5 }, 6u, true }, Group { { 6 }, {}, true } } },
        { "two groups on one switch", { Group { { 5 }, 9u, true }, Group { { 6 }, 9u, true } } },
        { "the selector as a member", { Group { { 5 }, {}, true }, Group { { kSelector }, {}, true } } },
    };
    for (const auto& c : refused)
        EXPECT_FALSE (manager.configure (c.groups, kSelector, false)) << c.what;

    // The accepted configuration is still the one in force.
    store.values = { { 0, 0.0 }, { 1, 0.0 }, { 2, 10.0 }, { 3, 20.0 } };
    move (kSelector, 1.0);
    move (1, 1.0);
    EXPECT_EQ (takeWrites(), (Strings { "3=21" }));
    EXPECT_THROW (manager.GetParameterGroup (2), std::out_of_range);
}

TEST_F (LinkManagerTest, SelectorValuesThatNameNoGroupAreIgnored)
{
    ASSERT_TRUE (manager.configure ({ Group { { 0 }, {}, true }, Group { { 1 }, {}, true } }, kSelector, false));
    store.values = { { 0, 0.0 }, { 1, 3.0 } };
    move (kSelector, 1.0);

    // With two groups, a value is usable if it truncates to 0, 1 or 2. NaN, the infinities and
    // 1e30 do not fit an integer at all, and converting them without a range check would be
    // undefined behaviour.
    const double ignored[] = { -1.0, -7.5, 3.0, 2.0e9, 1.0e30, std::nan (""),
                               std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity() };
    for (double value : ignored)
    {
        store.values[1] = 3.0;
        EXPECT_NO_THROW (move (kSelector, value)) << value;
        EXPECT_EQ (manager.getSelectedGroup(), 1) << value;
        EXPECT_NO_THROW (move (1, 3.0)) << value; // a rebase against the (still) selected group
        move (0, 1.0);
        EXPECT_EQ (takeWrites(), (Strings { "1=4" })) << value;
        // P0 goes back to 0 for the next round. Left at 1, the next rebase would set P1's
        // reference to 3 - (1 - 0) = 2, and the expected 4 would turn into 3. The store this
        // causes is discarded by takeWrites.
        move (0, 0.0);
        takeWrites();
    }

    move (kSelector, -0.5); // truncates to 0: a valid deselection
    EXPECT_EQ (manager.getSelectedGroup(), 0);
    move (kSelector, 2.5);
    EXPECT_EQ (manager.getSelectedGroup(), 2);
}

TEST_F (LinkManagerTest, GroupIndicesOutOfRangeThrow)
{
    ASSERT_TRUE (manager.configure ({ Group { { 0, 1 }, {}, false }, Group { { 2, 3 }, {}, false } }, kSelector, false));
    EXPECT_EQ (manager.GetParameterGroup (1), (std::vector<uint32_t> { 2, 3 }));

    for (int32_t group : { -1, 2 })
    {
        for (bool capture : { false, true })
        {
            try
            {
                if (capture)
                    manager.CaptureParameterGroup (group);
                else
                    manager.GetParameterGroup (group);
                ADD_FAILURE() << group << " did not throw";
            }
            catch (const std::out_of_range& e)
            {
                EXPECT_STREQ (e.what(), "LinkManager::GetParameterGroup index out of range");
            }
        }
    }
}

TEST (LinkManagerWithoutAccess, EveryUseOfTheAccessThrowsInsteadOfCrashing)
{
    LinkManager manager (nullptr);
    // configure itself needs no access. Linking all is on and both groups are enabled, so the
    // propagation below is attempted without a selection.
    ASSERT_TRUE (manager.configure ({ Group { { 0 }, 50u, true }, Group { { 1 }, {}, true } }, kSelector, true));

    const auto expectNoAccess = [] (auto&& call, const char* what)
    {
        try
        {
            call();
            ADD_FAILURE() << what << " did not throw";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "LinkManager::CaptureParameterGroup: a parameter access interface must be provided")
                << what;
        }
    };

    expectNoAccess ([&] { manager.CaptureParameterGroup (0); }, "capture");
    expectNoAccess ([&] { manager.parameterChanged (kSelector, 1.0, LinkManager::kModeUser, nullptr); }, "selection");
    // The capture failed, so the new selection did not take effect.
    EXPECT_EQ (manager.getSelectedGroup(), 0);
    expectNoAccess ([&] { manager.parameterChanged (0, 1.0, LinkManager::kModeUser, nullptr); }, "propagation");

    // Things that need no access still work.
    manager.parameterChanged (50, 0.0, LinkManager::kModeUser, nullptr);
    // Switching off reads no values, unlike switching on, which captures.
    EXPECT_FALSE (manager.isGroupEnabled (0));
    EXPECT_NO_THROW (manager.parameterChanged (0, 1.0, LinkManager::kModeApplied, nullptr));
}

TEST_F (LinkManagerTest, FailingStoreDoesNotLeaveLinksStuck)
{
    ASSERT_TRUE (manager.configure ({ Group { { 0 }, {}, true }, Group { { 1 }, {}, true } }, kSelector, false));
    store.values = { { 0, 0.0 }, { 1, 3.0 } };
    move (kSelector, 1.0);

    // The store of P1 throws when P0 is already 1 in the map; P1 keeps 3 and nothing is logged.
    store.throwOnNextWrite = 1;
    EXPECT_THROW (move (0, 1.0), std::runtime_error);

    move (0, 2.0);
    // 3 + (2 - 0) = 5: the references survived the exception and the manager propagates again. A
    // busy state left set by the throw would give an empty log here.
    EXPECT_EQ (takeWrites(), (Strings { "1=5" }));
}
