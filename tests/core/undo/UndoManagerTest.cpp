#include "core/parameters/undo/VNQUndoManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{
/** Shared record of what the commands did, in order: "perform X", "delete X", "added X". */
using Log = std::vector<std::string>;

struct LoggingCommand : VNQCommand
{
    LoggingCommand (Log& log, std::string name, std::function<void (VNQUndoManager&)> onPerform = {})
        : log (log), name (std::move (name)), onPerform (std::move (onPerform))
    {
    }

    ~LoggingCommand() override { log.push_back ("delete " + name); }

    void perform (VNQUndoManager& manager) override
    {
        log.push_back ("perform " + name);
        if (onPerform)
            onPerform (manager);
    }

    void addedToUndoManager (VNQUndoManager&) override { log.push_back ("added " + name); }

    void getName (std::string& out) const override { out = name; }

    Log& log;
    std::string name;
    std::function<void (VNQUndoManager&)> onPerform;
};

/**
    A value whose changes are recorded the way the parameter values record theirs: each command
    remembers the value from before a change and, when performed, stores it back through set(),
    which records the opposite command again.
*/
struct RecordedValue
{
    struct RestoreCommand : VNQCommand
    {
        RestoreCommand (RecordedValue& owner, double value) : VNQCommand (&owner), value (value) {}

        void perform (VNQUndoManager&) override { static_cast<RecordedValue*> (getDirectObject())->change (value); }

        void getName (std::string& out) const override { out = "Set Value"; }

        double value;
    };

    explicit RecordedValue (VNQUndoManager& manager) : manager (manager) {}

    /** One gesture: the value from before it is recorded once, whatever happens inside. */
    void change (double newValue)
    {
        manager.beginGroup();
        manager.addCommand (std::make_unique<RestoreCommand> (*this, value));
        value = newValue;
        manager.endGroup();
    }

    VNQUndoManager& manager;
    double value = 0.0;
};

struct UndoManagerTest : ::testing::Test
{
    std::unique_ptr<VNQCommand> command (const std::string& name, std::function<void (VNQUndoManager&)> onPerform = {})
    {
        return std::make_unique<LoggingCommand> (log, name, std::move (onPerform));
    }

    /** Log entries of one kind ("perform", "delete", "added"), names only. */
    std::vector<std::string> entries (const std::string& kind) const
    {
        std::vector<std::string> result;
        for (const auto& line : log)
            if (line.rfind (kind + " ", 0) == 0)
                result.push_back (line.substr (kind.size() + 1));
        return result;
    }

    std::string undoName() const
    {
        std::string name = "Unknown";
        manager.getUndoName (name);
        return name;
    }

    std::string redoName() const
    {
        std::string name = "Unknown";
        manager.getRedoName (name);
        return name;
    }

    void expectCounts (int32_t undoCount, int32_t redoCount) const
    {
        EXPECT_EQ (manager.getUndoCount(), undoCount);
        EXPECT_EQ (manager.getRedoCount(), redoCount);
        EXPECT_EQ (manager.canUndo(), undoCount > 0);
        EXPECT_EQ (manager.canRedo(), redoCount > 0);
    }

    Log log;
    VNQUndoManager manager;
};

using Strings = std::vector<std::string>;
} // namespace

TEST_F (UndoManagerTest, EmptyHistoryDoesNothingAndKeepsTheCallersName)
{
    manager.undo();
    manager.redo();
    expectCounts (0, 0);
    EXPECT_EQ (undoName(), "Unknown");
    EXPECT_EQ (redoName(), "Unknown");
}

TEST_F (UndoManagerTest, LoneCommandsAreStepsOfTheirOwnUndoneNewestFirst)
{
    manager.addCommand (command ("a"));
    manager.addCommand (command ("b"));
    expectCounts (2, 0);
    EXPECT_EQ (undoName(), "b");
    EXPECT_EQ (entries ("added"), (Strings { "a", "b" }));

    manager.undo();
    EXPECT_EQ (log.back(), "delete b"); // performed once, then gone
    expectCounts (1, 0);                // b recorded nothing while undone: no redo step
    EXPECT_EQ (undoName(), "a");

    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "b", "a" }));
    expectCounts (0, 0);
}

TEST_F (UndoManagerTest, GroupIsOneStepPerformedInReverseOrder)
{
    manager.beginGroup();
    manager.addCommand (command ("a"));
    manager.addCommand (command ("b"));
    manager.addCommand (command ("c"));
    expectCounts (1, 0); // the open group already counts
    EXPECT_EQ (undoName(), "c");
    manager.endGroup();
    expectCounts (1, 0);

    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "c", "b", "a" }));
    EXPECT_EQ (entries ("delete"), (Strings { "c", "b", "a" }));
    expectCounts (0, 0);
}

TEST_F (UndoManagerTest, NestedGroupsAddNothingOfTheirOwn)
{
    manager.beginGroup();
    manager.addCommand (command ("a"));
    manager.beginGroup();
    manager.addCommand (command ("b"));
    manager.endGroup();
    manager.beginGroup();
    manager.endGroup();
    manager.addCommand (command ("c"));
    manager.endGroup();
    expectCounts (1, 0);

    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "c", "b", "a" }));
}

TEST_F (UndoManagerTest, EmptyGroupLeavesNoStep)
{
    manager.beginGroup();
    manager.beginGroup();
    manager.endGroup();
    manager.endGroup();
    expectCounts (0, 0);

    manager.addCommand (command ("a")); // balanced again: a lone command is still kept
    expectCounts (1, 0);
}

TEST_F (UndoManagerTest, UndoRedoRoundTripOfAGesture)
{
    RecordedValue value (manager);
    value.value = 1.0;

    // A drag: ten intermediate values inside one gesture; only the value from before it counts.
    manager.beginGroup();
    for (int i = 1; i <= 10; ++i)
    {
        if (i == 1)
            manager.addCommand (std::make_unique<RecordedValue::RestoreCommand> (value, value.value));
        value.value = 1.0 + i;
    }
    manager.endGroup();
    expectCounts (1, 0);
    EXPECT_EQ (undoName(), "Set Value");

    manager.undo();
    EXPECT_EQ (value.value, 1.0);
    expectCounts (0, 1); // the restoring change became the redo step
    EXPECT_EQ (redoName(), "Set Value");

    manager.redo();
    EXPECT_EQ (value.value, 11.0);
    expectCounts (1, 0); // and that one's restoring change an undo step again

    manager.undo();
    EXPECT_EQ (value.value, 1.0);
    expectCounts (0, 1);
}

TEST_F (UndoManagerTest, ManyStepsUndoAndRedoInOrder)
{
    RecordedValue value (manager);
    for (double v : { 1.0, 2.0, 3.0 })
        value.change (v);
    expectCounts (3, 0);

    std::vector<double> seen;
    while (manager.canUndo())
    {
        manager.undo();
        seen.push_back (value.value);
    }
    EXPECT_EQ (seen, (std::vector<double> { 2.0, 1.0, 0.0 }));
    expectCounts (0, 3);

    seen.clear();
    while (manager.canRedo())
    {
        manager.redo();
        seen.push_back (value.value);
    }
    EXPECT_EQ (seen, (std::vector<double> { 1.0, 2.0, 3.0 }));
    expectCounts (3, 0);
}

TEST_F (UndoManagerTest, NewCommandClearsRedoButRecordingDuringUndoOrRedoDoesNot)
{
    RecordedValue value (manager);
    value.change (1.0);
    value.change (2.0);

    manager.undo();
    manager.undo();
    expectCounts (0, 2); // the second undo recorded without dropping the first redo step

    manager.redo();
    expectCounts (1, 1); // recording during the redo kept the remaining redo step
    EXPECT_EQ (value.value, 1.0);

    log.clear();
    manager.addCommand (command ("fresh"));
    expectCounts (2, 0);

    // A new command also drops the redo history when it goes into an open group.
    value.change (7.0);
    manager.undo();
    expectCounts (2, 1);
    manager.beginGroup();
    manager.addCommand (command ("inside"));
    EXPECT_FALSE (manager.canRedo());
    manager.endGroup();
}

TEST_F (UndoManagerTest, UndoDuringAnOpenGroupUndoesOnlyItsNewestCommand)
{
    RecordedValue value (manager);
    value.change (5.0); // an earlier finished step

    manager.beginGroup();
    manager.addCommand (command ("a"));
    manager.addCommand (command ("b", [this] (VNQUndoManager& m) {
        // Restoring code opens a gesture of its own; it must become the redo step.
        m.beginGroup();
        m.addCommand (command ("redo-b"));
        m.endGroup();
    }));
    expectCounts (2, 0);

    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "b" }));
    EXPECT_EQ (value.value, 5.0);
    expectCounts (2, 1); // "a" still open, the earlier step untouched
    EXPECT_EQ (undoName(), "a");
    EXPECT_EQ (redoName(), "redo-b");

    // The group is still open: more commands join it, and its end closes one step.
    manager.addCommand (command ("c"));
    EXPECT_FALSE (manager.canRedo());
    manager.endGroup();
    expectCounts (2, 0);

    log.clear();
    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "c", "a" }));
    manager.undo();
    EXPECT_EQ (value.value, 0.0);
}

TEST_F (UndoManagerTest, UndoingTheLastCommandOfAnOpenGroupLeavesItOpenAndEmpty)
{
    manager.beginGroup();
    manager.addCommand (command ("a"));
    manager.undo();
    expectCounts (0, 0);

    manager.addCommand (command ("b"));
    expectCounts (1, 0); // joined the still-open group
    manager.endGroup();
    expectCounts (1, 0);
    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "a", "b" }));
}

TEST_F (UndoManagerTest, UndoDuringAnEmptyOpenGroupFormsARedoStepAndKeepsTheGroupOpen)
{
    RecordedValue value (manager);
    value.change (3.0);

    manager.beginGroup();
    manager.beginGroup(); // nested: the depth must come back as it was
    manager.undo();
    EXPECT_EQ (value.value, 0.0);
    expectCounts (0, 1);

    manager.addCommand (command ("a"));
    manager.endGroup();
    expectCounts (1, 0); // still open: the inner end did not close it
    manager.endGroup();
    expectCounts (1, 0);
    EXPECT_EQ (undoName(), "a");
}

TEST_F (UndoManagerTest, NamesComeFromTheCommandThatWouldRunFirst)
{
    struct RedoNamed : LoggingCommand
    {
        using LoggingCommand::LoggingCommand;
        void getRedoName (std::string& out) const override { out = "again " + name; }
    };

    manager.addCommand (command ("older"));
    manager.beginGroup();
    manager.addCommand (command ("first"));
    manager.addCommand (std::make_unique<RedoNamed> (log, "last", [this] (VNQUndoManager& m) {
        m.addCommand (std::make_unique<RedoNamed> (log, "opposite"));
    }));
    EXPECT_EQ (undoName(), "last"); // the open group wins over the finished steps
    manager.endGroup();
    EXPECT_EQ (undoName(), "last");

    manager.undo();
    EXPECT_EQ (undoName(), "older");
    EXPECT_EQ (redoName(), "again opposite"); // redo names go through getRedoName

    // An empty open group does not hide the finished step's name.
    manager.beginGroup();
    EXPECT_EQ (undoName(), "older");
    manager.endGroup();
}

TEST_F (UndoManagerTest, UnbalancedEndsDropCommandsUntilBeginsRestoreTheBalance)
{
    manager.endGroup();
    manager.endGroup(); // two levels below balance

    ::testing::internal::CaptureStderr();
    manager.addCommand (command ("dropped"));
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "....Dropping command\n");
    EXPECT_EQ (log, (Strings { "added dropped", "delete dropped" }));
    expectCounts (0, 0);

    manager.beginGroup(); // still one below
    ::testing::internal::CaptureStderr();
    manager.addCommand (command ("dropped too"));
    EXPECT_EQ (::testing::internal::GetCapturedStderr(), "....Dropping command\n");

    manager.beginGroup(); // balanced
    manager.addCommand (command ("kept"));
    expectCounts (1, 0);
    EXPECT_EQ (undoName(), "kept");
}

TEST_F (UndoManagerTest, ClearsDeleteTheirStackNewestCommandFirstAndKeepTheOpenGroup)
{
    manager.beginGroup();
    manager.addCommand (command ("u1"));
    manager.addCommand (command ("u2"));
    manager.endGroup();
    manager.addCommand (command ("r", [this] (VNQUndoManager& m) { m.addCommand (command ("r-opposite")); }));
    manager.undo();
    manager.beginGroup();
    manager.beginGroup();
    manager.endGroup(); // a group stays open, empty
    expectCounts (1, 1);

    log.clear();
    manager.clearRedoStack();
    EXPECT_EQ (entries ("delete"), (Strings { "r-opposite" }));
    expectCounts (1, 0);

    manager.addCommand (command ("pending"));
    log.clear();
    manager.clearAll();
    EXPECT_EQ (entries ("delete"), (Strings { "u2", "u1" }));
    expectCounts (1, 0); // the open group survives every clear
    manager.clearUndoStack();
    expectCounts (1, 0);

    manager.endGroup();
    manager.undo();
    EXPECT_EQ (entries ("perform"), (Strings { "pending" }));
}

TEST_F (UndoManagerTest, DestructionDeletesEveryCommand)
{
    {
        VNQUndoManager local;
        local.addCommand (command ("undo"));
        local.beginGroup();
        local.addCommand (command ("open"));
        local.addCommand (command ("to-redo", [this] (VNQUndoManager& m) { m.addCommand (command ("redo")); }));
        local.undo();
        log.clear();
    }
    auto deleted = entries ("delete");
    std::sort (deleted.begin(), deleted.end());
    EXPECT_EQ (deleted, (Strings { "open", "redo", "undo" }));
}

TEST_F (UndoManagerTest, FailingCommandLeavesTheManagerUsable)
{
    manager.addCommand (command ("safe"));
    manager.beginGroup();
    manager.addCommand (command ("first"));
    manager.addCommand (command ("throws", [this] (VNQUndoManager& m) {
        m.addCommand (command ("recorded before failing"));
        throw std::runtime_error ("restore failed");
    }));
    manager.endGroup();

    EXPECT_THROW (manager.undo(), std::runtime_error);
    expectCounts (1, 1); // what was recorded before the failure is the redo step
    EXPECT_EQ (redoName(), "recorded before failing");

    // Not stuck in an undo: a new command is an undo step and drops the redo history.
    manager.addCommand (command ("next"));
    expectCounts (2, 0);

    // The same during an open group: the group comes back.
    manager.beginGroup();
    manager.addCommand (command ("throws again", [] (VNQUndoManager&) { throw std::runtime_error ("again"); }));
    EXPECT_THROW (manager.undo(), std::runtime_error);
    manager.addCommand (command ("after"));
    expectCounts (3, 0);
    manager.endGroup();
    EXPECT_EQ (undoName(), "after");

    // And during a redo.
    manager.addCommand (command ("redo throws", [this] (VNQUndoManager& m) {
        m.addCommand (command ("redo bomb", [] (VNQUndoManager&) { throw std::logic_error ("redo failed"); }));
    }));
    manager.undo();
    ASSERT_TRUE (manager.canRedo());
    EXPECT_THROW (manager.redo(), std::logic_error);
    manager.addCommand (command ("last"));
    EXPECT_EQ (undoName(), "last");
    EXPECT_FALSE (manager.canRedo());
}

TEST (VNQCommandBase, DefaultsAndDirectObject)
{
    int target = 0, other = 0;
    VNQCommand command (&target);

    std::string name = "previous";
    command.getName (name);
    EXPECT_EQ (name, "");
    name = "previous";
    command.getRedoName (name);
    EXPECT_EQ (name, "");

    command.replaceDirectObject (&other, &target); // not its object: unchanged
    EXPECT_EQ (command.getDirectObject(), &target);
    command.replaceDirectObject (&target, &other);
    EXPECT_EQ (command.getDirectObject(), &other);

    ::testing::internal::CaptureStderr();
    VNQCommand (nullptr).dump();
    const std::string dumped = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ (dumped.rfind ("Base VNQCommand with Direct Object ", 0), 0u) << dumped;
    EXPECT_EQ (dumped.back(), '\n');

    struct Named : VNQCommand
    {
        void getName (std::string& out) const override { out = "Set Drive"; }
    } named;
    named.getRedoName (name);
    EXPECT_EQ (name, "Set Drive"); // redo name falls back to the name
}
