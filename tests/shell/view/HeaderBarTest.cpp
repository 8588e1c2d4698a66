// The header bar over a real instance of the product and its panel, with the preset library in
// a private home.

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/presets/KXGenericPresetManager.h"
#include "core/support/KXCodes.h"
#include "core/support/KXPreferences.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/panels/KXCallOutBox.h"
#include "shell/panels/KXConfirmDialog.h"
#include "shell/panels/KXStringRequestDialog.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "shell/panels/KXPresetSelector.h"
#include "shell/view/KXPopupCommandMenu.h"
#include "shell/view/KXShellPlugInViewHeader.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "shell/view/KXSnapshotBlendParameterProxy.h"
#include "support/DisplayPreparation.h"
#include "widgets/blend/KXBlenderPane.h"
#include "support/GuiTestHelpers.h"
#include "tests/shell/panels/ScopedForeground.h"
#include "tests/core/presets/library/PresetLibraryFixture.h"
#include "tests/widgets/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

using Rect = juce::Rectangle<int>;

/** A controller that hands every value to the instance, as a host adapter does. */
/** The open dialog of a type inside a call-out box on the desktop; null when none is open. */
template <typename Dialog>
Dialog* findOpenDialog()
{
    // Looks through the top-level windows on the desktop, where the call-out boxes are, and
    // returns the first whose content has the wanted type. Called with `juce::Component` it
    // matches a box with any content, which is how the teardown asks whether some box is still
    // open. It has to run on the message thread.
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<KXCallOutBox*> (desktop.getComponent (i)))
            if (auto* dialog = dynamic_cast<Dialog*> (box->getContent()))
                return dialog;
    return nullptr;
}

// Builds the chain that the tests work on: a plug-in instance from its type group, its UI, a
// controller that passes edits to the instance, and a header. The header is left unattached, so a
// test can write preset files first and then call `attach()`.
class HeaderBar : public PresetHomeFixture
{
protected:
    void SetUp() override
    {
        // Runs first because it makes the private home. The library and the preferences must not
        // be reached before that, or the test would work on the real ones.
        PresetHomeFixture::SetUp();
        ASSERT_TRUE (displayPrepared);
        onMessageThread ([this] {
            // The product's UI is registered before `createPlugInUI` is asked for one, since the
            // result has to be of exactly this type for the cast below to succeed.
            registerSorvikSoundStudiosDIUI();
            group.reset (createPlugInTypeGroup (&environment));
            plugIn = group->getPlugInType (0)->createPlugInInstance();
            ui.reset (dynamic_cast<SorvikSoundStudiosDIUI*> (plugIn->createPlugInUI (0)));
            // A failure here leaves the lambda at once, so the lines after it do not use a null
            // UI. Google Test then skips the test body, because a fatal failure was recorded
            // during the setup.
            ASSERT_NE (ui, nullptr);
            ASSERT_TRUE (ui->buildUI());
            // The controller needs the instance before the UI is given the controller. From then
            // on an edit made in the UI arrives at the instance, and the tests can read it back
            // there.
            controller.plugIn = plugIn;
            ui->setParameterController (&controller);
            header = std::make_unique<KXShellPlugInViewHeader>();
            header->setSize (800, KXShellPlugInViewHeader::kHeight);
        });
    }

    void TearDown() override
    {
        onMessageThread ([this] {
            // Taken down from the outside in: the header refers to the UI, the UI to the instance,
            // and the instance came from the group. The instance is a raw pointer that is given
            // back through `release()`, so this step must come before the group goes.
            header.reset();
            ui.reset();
            plugIn->release();
            group.reset();
            // A static setting shared by all widgets of the process. It is put back to on so that
            // a test that changed it does not affect the next one.
            KXWidget::setParameterIndicatorsEnabled (true);
        });
        // The dismissed boxes go on the message loop.
        waitOnMessageThread ([] { return findOpenDialog<juce::Component>() == nullptr; });
        PresetHomeFixture::TearDown();
    }

    // Connects the header to the UI, and the tests that need files in the library write them
    // before this call. The pointer is not handed over: the fixture keeps the UI and must delete
    // the header first.
    void attach() { header->setPlugInUI (ui.get(), nullptr, -1); }

    /** Menu lines as "text", "text (off)" or "--". */
    std::vector<std::string> menuLines()
    {
        // Has to be alive before the press, because it records the menu in place of a real one
        // that would wait for a user. It works for as long as it is in scope.
        ScriptedMenus menus;
        auto& menu = header->getCommandMenu();
        menu.mouseDown (mouseAt (menu, { 2, 2 }));
        std::vector<std::string> lines;
        if (menus.shown.empty())
            return lines;
        for (const auto& item : juce::StringArray::fromTokens (juce::String (menus.shown[0]), " ", "").strings)
            lines.push_back (item.toStdString());
        return lines;
    }

    // Lists folders and files below the user root as relative paths, so one comparison shows both.
    // "Default" and "Default/Bright.kxpreset" are two entries, and an emptied folder still shows
    // as one.
    std::vector<std::string> userPresets() { return listTree (mUserRoot); }

    // Declared before the group, which is created with its address, so that it is destroyed after
    // it.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group;
    IQRAPlugIn* plugIn = nullptr;
    std::unique_ptr<SorvikSoundStudiosDIUI> ui;
    ApplyingController controller;
    std::unique_ptr<KXShellPlugInViewHeader> header;
};
} // namespace

// Runs the same checks at two heights. The rows grow with the header, while the controls keep
// their sizes and are centred again, so most positions come from the height by a formula and not
// from scaling.
TEST_F (HeaderBar, LayoutAt100And150Percent)
{
    onMessageThread ([this] {
        attach();
        struct Case
        {
            int height;
            Rect logo;
            int topY, pillsY, menuY;
            Rect readoutRow; // y and height of the readout
        };
        // With a row height of height / 2 - 8 the logo is 32 or 52 pixels square. The top controls
        // are centred in the upper half: (80 - 20) / 2 gives 30 for the full height, but (40 - 20)
        // / 2 = 10 for the half. The lower row starts at 42, so the pills are at 42 + (32 - 20) /
        // 2 = 48 and the menu at 42 + (32 - 16) / 2 = 50.
        for (const auto& c : { Case { 80, { 12, 6, 32, 32 }, 10, 48, 50, { 0, 42, 0, 32 } }, Case { 120, { 12, 6, 52, 52 }, 20, 78, 80, { 0, 62, 0, 52 } } })
        {
            header->setSize (900, c.height);
            EXPECT_EQ (header->getLogo().getBounds(), c.logo) << c.height;
            // The top row, left to right after the logo, with their gaps.
            const int x0 = 12 + c.logo.getWidth();
            EXPECT_EQ (header->getSnapshotSelector().getBounds(), Rect (x0 + 8, c.topY, 50, 20));
            EXPECT_EQ (header->getCopyButton().getBounds(), Rect (x0 + 66, c.topY, 35, 20));
            EXPECT_EQ (header->getBlendButton().getBounds(), Rect (x0 + 109, c.topY, 70, 20));
            EXPECT_EQ (header->getUndoButton().getBounds(), Rect (x0 + 187, c.topY, 20, 20));
            EXPECT_EQ (header->getRedoButton().getBounds(), Rect (x0 + 211, c.topY, 20, 20));
            EXPECT_EQ (header->getHelpButton().getBounds(), Rect (x0 + 239, c.topY, 20, 20));
            EXPECT_TRUE (header->getHelpButton().isVisible());
            // The product offers magnifications and oversampling, but no display modes.
            EXPECT_FALSE (header->getDisplayModeButton().isVisible());
            EXPECT_EQ (header->getZoomMenu().getBounds(), Rect (x0 + 267, c.topY, 40, 20));
            EXPECT_EQ (header->getOversamplingMenu().getBounds(), Rect (x0 + 307, c.topY, 70, 20));
            EXPECT_FALSE (header->getGearButton().isVisible());
            // Bypass at the right end, Compare 8 pixels to its left.
            const auto bypass = header->getBypassButton().getBounds(), compare = header->getCompareButton().getBounds();
            EXPECT_EQ (bypass.getRight(), 900 - 12);
            EXPECT_EQ (bypass.getHeight(), 18);
            EXPECT_EQ (compare.getRight(), bypass.getX() - 8);
            // Bottom row.
            const int rowH = c.height / 2 - 8;
            // The menu button is centred in a square cell as wide as the row is high: 12 + (32 -
            // 16) / 2 = 20 at height 80.
            EXPECT_EQ (header->getCommandMenu().getBounds(), Rect (12 + (rowH - 16) / 2, c.menuY, 16, 16));
            // At height 80 Previous covers x from 53 to 78 and Next starts at 77. The two overlap
            // by one pixel and so share a border.
            EXPECT_EQ (header->getPreviousButton().getBounds(), Rect (12 + rowH + 8 + 1, c.pillsY, 25, 20));
            EXPECT_EQ (header->getNextButton().getBounds(), Rect (12 + rowH + 8 + 25, c.pillsY, 25, 20));
            const auto readout = header->getPresetReadout().getBounds();
            EXPECT_EQ (readout.getY(), c.readoutRow.getY());
            EXPECT_EQ (readout.getHeight(), c.readoutRow.getHeight());
            // The readout takes what is left of the row: from 12 + 32 + 8 + 50 + 8 = 110 to the
            // right margin at 888 when the header is 80 high and 900 wide.
            EXPECT_EQ (readout.getX(), 12 + rowH + 8 + 50 + 8);
            EXPECT_EQ (readout.getRight(), 900 - 12);
        }
        header->setSize (900, 80);
        // The fixed part is 473 at height 80, and the two text buttons add their own best widths.
        // These are asked for at the same height of 18 that the layout uses.
        EXPECT_EQ (header->getMinimumWidth(), 473 + header->getBypassButton().getBestWidthForHeight (18) + header->getCompareButton().getBestWidthForHeight (18));

        // Too narrow: cells shrink, fixed-size controls keep their size; the readout shrinks to 0.
        header->setSize (60, 80);
        EXPECT_EQ (header->getUndoButton().getWidth(), 20);
        EXPECT_EQ (header->getPreviousButton().getBounds().getWidth(), 25);
        EXPECT_EQ (header->getPresetReadout().getWidth(), 0);
        EXPECT_EQ (header->getBypassButton().getWidth(), 0);
    });
}

// Compares the header's menus with what the UI offers, so the lists follow the product and are not
// fixed in the header. It ends with a header that was given no UI, whose preset side must be off.
TEST_F (HeaderBar, MenusOfTheBar)
{
    onMessageThread ([this] {
        attach();
        auto& os = header->getOversamplingMenu();
        // The menu counts exponents, not factors: entry 0 is "None", entry 1 is "2x", and the
        // value of the last entry is the exponent itself. That is why a maximum of n needs n + 1
        // entries.
        const int max = ui->getMaxOversamplingExponent();
        ASSERT_GT (max, 0);
        ASSERT_EQ (os.getItems().size(), (size_t) max + 1);
        EXPECT_EQ (os.getItems()[0].name, "None");
        EXPECT_EQ (os.getItems()[1].name, "2x");
        EXPECT_DOUBLE_EQ (os.getItems()[(size_t) max].value, max);
        EXPECT_EQ (os.getItemDisplayText (1), "O/S: 2x");
        // One line per magnification the UI offers (40 % to 200 % in steps of 10), each its
        // number and "%".
        const auto zoom = header->getZoomMenu().getItems();
        const auto choices = ui->getMagnificationChoices();
        // From 40 to 200 in steps of 10 there are (200 - 40) / 10 + 1 = 17 entries. Entry 6, for
        // example, must read "100%" with the value 100. The sizes are compared fatally because the
        // loop indexes both lists.
        ASSERT_EQ (zoom.size(), 17u);
        ASSERT_EQ (choices.size(), zoom.size());
        for (size_t i = 0; i < zoom.size(); ++i)
        {
            EXPECT_EQ (zoom[i].name, std::to_string (40 + 10 * (int) i) + "%") << i;
            EXPECT_DOUBLE_EQ (zoom[i].value, 40.0 + 10.0 * (double) i) << i;
            EXPECT_EQ (choices[i], 40 + 10 * (int) i) << i;
        }

        // Detached: the preset side is off and the name is empty.
        KXShellPlugInViewHeader detached;
        EXPECT_FALSE (detached.getBypassButton().isEnabled());
        EXPECT_FALSE (detached.getCommandMenu().isEnabled());
        EXPECT_EQ (detached.getCurrentPresetName(), "");
    });
}

// Fixes the texts and the order of the command menu and then the conditions under which commands
// are off. The numbers used below are positions in this list, separators included.
TEST_F (HeaderBar, CommandMenuTextsAndStates)
{
    onMessageThread ([this] {
        attach();
        // The three bytes are the UTF-8 form of the one-character ellipsis that ends the titles of
        // commands which ask something first.
        const std::string dots = "\xe2\x80\xa6";
        auto lines = menuLines();
        // The recorded menu reads "id:text tick [help]"; only the texts and separators matter here.
        const auto texts = [&] {
            // Reads the names from the commands themselves. A separator is a command named "-" and
            // takes up a position in the list, which moves the positions of all commands after it.
            std::vector<std::string> out;
            for (const auto& item : header->getCommandMenu().getCommands())
                out.push_back (item.name.toStdString());
            return out;
        }();
        EXPECT_EQ (texts, (std::vector<std::string> { "Save Parameters", "Save Parameters As" + dots, "-", "Rename Current Preset" + dots,
                                                      "Delete Current Preset" + dots, "-", "Create New Category" + dots,
                                                      "Delete Current Category" + dots, "-", "Copy Parameters", "Paste Parameters", "-",
                                                      "Factory Default", "-", "Reveal In Finder" }));
        EXPECT_FALSE (lines.empty());

        // Without a current preset: the name, and the commands that need one are off.
        EXPECT_EQ (header->getCurrentPresetName(), "Factory Default");
        EXPECT_EQ (header->getPresetReadout().getName(), "Factory Default");
        auto& commands = header->getCommandMenu().getCommands();
        // Asks a command's own callback whether it is on. The callback may be missing, and such a
        // command counts as enabled. The index starts at 0, unlike the menu results used in the
        // next test.
        const auto enabled = [&] (int i) {
            auto c = commands[(size_t) i];
            return c.isEnabled ? c.isEnabled (&header->getCommandMenu(), &c, 1) : true;
        };
        EXPECT_FALSE (enabled (0)); // nothing to save: the settings are the defaults
        // Rename, delete the preset, delete the category and reveal, in that order. All four need
        // a current preset, and here there is none.
        for (int i : { 3, 4, 7, 14 })
            EXPECT_FALSE (enabled (i)) << i;
        // Paste needs something on the clipboard. The clipboard is the whole process's, so an
        // earlier test (or an earlier repetition of this one) may have filled it.
        KXShellPlugInViewHeader::clearClipboardPreset();
        EXPECT_FALSE (enabled (10));
        header->copyParameters();
        EXPECT_TRUE (enabled (10));
        // Two locations stand for no preset file but read differently. The default one shows as
        // "Factory Default", while this one, which is also what deleting a preset leaves behind,
        // shows as "[No Preset]".
        ui->setCurrentPresetLocation ({ 0, 0, 0, 1 });
        EXPECT_EQ (header->getCurrentPresetName(), "[No Preset]");
    });
}

// A menu choice whose perform is missing (the separators) or declines goes to the application
// command manager under the command's id; one whose perform takes it does not; results outside
// the menu run nothing.
TEST_F (HeaderBar, CommandsWithoutAPerformGoToTheCommandManager)
{
    // Records the ids that reach it through the command manager. There is no next target, so a
    // command it does not list goes no further.
    struct Target : juce::ApplicationCommandTarget
    {
        std::vector<juce::CommandID> invoked;
        juce::ApplicationCommandTarget* getNextCommandTarget() override { return nullptr; }
        // The manager offers a command only to a target that lists it. Both ids the test expects
        // must therefore be named here: 1 for the separators and 0x77 for the declining command.
        void getAllCommands (juce::Array<juce::CommandID>& commands) override { commands.addArray ({ 1, 0x77 }); }
        void getCommandInfo (juce::CommandID id, juce::ApplicationCommandInfo& info) override { info.setInfo ("test", "test", "test", 0); info.commandID = id; }
        bool perform (const InvocationInfo& info) override
        {
            invoked.push_back (info.commandID);
            return true;
        }
    };

    onMessageThread ([this] {
        attach();
        Target target;
        auto& manager = getCommandManager();
        manager.setFirstCommandTarget (&target);
        // Takes the target out of the manager when the lambda ends, also when a fatal check ends
        // it early. It is declared after `target` and so runs before the target is destroyed. The
        // manager would otherwise keep a pointer to a dead local.
        const struct Unregister
        {
            ~Unregister() { getCommandManager().setFirstCommandTarget (nullptr); }
        } unregister;

        auto& menu = header->getCommandMenu();
        ASSERT_EQ (menu.getCommands()[2].name, "-");
        // Results count from 1, as menu results do in JUCE, where 0 means that nothing was chosen.
        // Result 3 is therefore the command at index 2.
        menu.runCommand (3); // a separator: no perform, command id 1
        EXPECT_EQ (target.invoked, std::vector<juce::CommandID> { 1 });

        menu.runCommand (10); // Copy Parameters: its perform takes it
        // The filled clipboard shows that the command's own action ran. The list of invoked ids
        // must stay at one entry, since an action that takes the command ends its way.
        EXPECT_NE (KXShellPlugInViewHeader::getClipboardPreset(), nullptr);
        KXShellPlugInViewHeader::clearClipboardPreset();
        EXPECT_EQ (target.invoked.size(), 1u);

        KXPopupCommandMenu declining;
        // The one action here returns false, which means declined. It has to have the same effect
        // as no action at all: the id goes on to the manager.
        declining.setCommands ({ { 0x77, "Declines", {}, [] (KXPopupCommandMenu*, KXPopupCommand*, int) { return false; }, {}, {}, {}, {} } });
        declining.runCommand (1);
        EXPECT_EQ (target.invoked, (std::vector<juce::CommandID> { 1, 0x77 }));

        // With 15 commands the valid results are 1 to 15. The list tries 0, a negative number, the
        // first one past the end and one far beyond it.
        for (int outside : { 0, -1, (int) menu.getCommands().size() + 1, 99 })
            menu.runCommand (outside);
        EXPECT_EQ (target.invoked.size(), 2u);
    });
}

// Steps through three presets in both directions. The readout is compared along with the header's
// name because it is a component of its own and must be updated on each step.
TEST_F (HeaderBar, StepPresetWrapsBothWays)
{
    // Written before the header is attached, so that its library finds the files when it is first
    // read.
    for (const char* name : { "Alpha", "Bravo", "Charlie" })
        writePreset (mUserRoot / "Mine" / (std::string (name) + ".kxpreset"), makePreset (name, 0));
    onMessageThread ([this] {
        attach();
        auto* library = header->getPresetManager();
        ASSERT_NE (library, nullptr);
        ASSERT_EQ (library->getNumPresets(), 3u);
        struct Step
        {
            int direction;
            const char* name;
        };
        // From no preset (flat index -1): next is the first, previous the last.
        header->stepPreset (1);
        EXPECT_EQ (header->getCurrentPresetName(), "Alpha");
        // Starting at "Alpha", the third step forward wraps from the last preset to the first, and
        // the first step back wraps from the first to the last.
        for (auto s : { Step { 1, "Bravo" }, { 1, "Charlie" }, { 1, "Alpha" }, { -1, "Charlie" }, { -1, "Bravo" } })
        {
            header->stepPreset (s.direction);
            EXPECT_EQ (header->getCurrentPresetName(), s.name) << s.direction;
            EXPECT_EQ (header->getPresetReadout().getName(), s.name);
        }
        // Clears the location, so the step back starts from index -1 again. It has to land on the
        // last preset and not on an index below 0.
        ui->setCurrentPresetLocation ({});
        header->stepPreset (-1);
        EXPECT_EQ (header->getCurrentPresetName(), "Charlie");
    });
}

TEST_F (HeaderBar, EmptyLibraryStepsToFactoryDefault)
{
    onMessageThread ([this] {
        attach();
        // With no preset to step to, the location must stay the default one. Wrapping over a count
        // of 0 has no valid index, so this case needs its own way out.
        header->stepPreset (1);
        EXPECT_EQ (ui->getCurrentPresetLocation(), KXPresetLocation {});
        EXPECT_EQ (header->getCurrentPresetName(), "Factory Default");
    });
}

// Takes one preset through saving, renaming, a cancelled deletion and a confirmed one. Each stage
// is a lambda of its own, because the message loop has to run in between for a dialog to appear or
// go away.
TEST_F (HeaderBar, ScriptedSaveRenameAndDeleteOfAUserPreset)
{
    onMessageThread ([this] { attach(); header->saveParametersAs(); });
    // "Save Preset As" with no user category makes "Default" first.
    onMessageThread ([this] {
        auto* dialog = findOpenDialog<KXStringRequestDialog>();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTextField().getText(), "Untitled Preset");
        // The library names folders indented by level: the new "Default" under the user root.
        const auto& items = dialog->getChoiceMenu().getItems();
        ASSERT_EQ (items.size(), 2u);
        EXPECT_EQ (items[0].name, "\t\tDefault");
        EXPECT_EQ (items[1].name, "\tUser Presets");
        // State 0 is the first entry, the new "Default" folder, so pressing Return without
        // touching the menu saves there.
        EXPECT_EQ (dialog->getChoiceMenu().getState(), 0);
        dialog->getTextField().setText ("Bright");
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), dialog);
    });
    // Waits on the message loop for the dialog to go. The next stage looks for a dialog of the
    // same type and could otherwise find this one.
    waitOnMessageThread ([] { return findOpenDialog<KXStringRequestDialog>() == nullptr; });
    EXPECT_EQ (userPresets(), (std::vector<std::string> { "Default", "Default/Bright.kxpreset" }));
    uint64_t id = 0;
    onMessageThread ([&] {
        const auto loc = ui->getCurrentPresetLocation();
        EXPECT_EQ (loc.mValid, 1u);
        // The location keeps the 64-bit id in two halves. The cast has to come before the shift,
        // because shifting a 32-bit value by 32 is undefined. The same id must be in the saved
        // file, which ties the location to that file.
        id = (uint64_t) loc.mIdHigh << 32 | loc.mIdLow;
        EXPECT_EQ (readPreset (mUserRoot / "Default" / "Bright.kxpreset").getUniqueId(), id);
        EXPECT_EQ (header->getPresetReadout().getName(), "Bright");
        header->renamePreset();
    });
    onMessageThread ([this] {
        auto* dialog = findOpenDialog<KXStringRequestDialog>();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getTextField().getText(), "Bright");
        dialog->getTextField().setText ("Brighter");
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), dialog);
    });
    waitOnMessageThread ([] { return findOpenDialog<KXStringRequestDialog>() == nullptr; });
    // The old file name must be gone and the new one there, in the same folder. Together with the
    // unchanged id checked below, this shows that the preset was renamed and not saved a second
    // time.
    EXPECT_EQ (userPresets(), (std::vector<std::string> { "Default", "Default/Brighter.kxpreset" }));
    onMessageThread ([&] {
        EXPECT_EQ (header->getPresetReadout().getName(), "Brighter");
        EXPECT_EQ (ui->getCurrentPresetLocation(), KXPresetLocation::fromUniqueId (id));

        // A typed name that is not one path component writes nothing.
        header->savePresetAs ("../evil", 0x20000);
        header->savePresetAs ("a/b", 0x20000);
        EXPECT_EQ (ui->getCurrentPresetLocation(), KXPresetLocation::fromUniqueId (id));
        header->deletePreset();
    });
    // Cancel first: nothing happens.
    onMessageThread ([this] {
        auto* dialog = findOpenDialog<KXConfirmDialog>();
        ASSERT_NE (dialog, nullptr);
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), dialog);
    });
    waitOnMessageThread ([] { return findOpenDialog<KXConfirmDialog>() == nullptr; });
    // The two entries are the folder and its preset. The dialog is gone but the file is still
    // there, so Escape closed it without deleting.
    EXPECT_EQ (userPresets().size(), 2u);
    onMessageThread ([this] { header->deletePreset(); });
    onMessageThread ([this] {
        auto* dialog = findOpenDialog<KXConfirmDialog>();
        ASSERT_NE (dialog, nullptr);
        dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), dialog);
    });
    waitOnMessageThread ([] { return findOpenDialog<KXConfirmDialog>() == nullptr; });
    // Only the preset is deleted. Its folder stays, though it is now empty.
    EXPECT_EQ (userPresets(), (std::vector<std::string> { "Default" }));
    // This is the desktop trash of Linux systems: the file itself goes under `files`, and a
    // matching `.trashinfo` entry that describes where it came from goes under `info`. Both are
    // needed for a file manager to restore it.
    const auto trash = mHome / ".local" / "share" / "Trash";
    EXPECT_TRUE (fs::exists (trash / "files" / "Brighter.kxpreset"));
    EXPECT_TRUE (fs::exists (trash / "info" / "Brighter.kxpreset.trashinfo"));
    onMessageThread ([this] {
        EXPECT_EQ (ui->getCurrentPresetLocation(), (KXPresetLocation { 0, 0, 0, 1 }));
        EXPECT_EQ (header->getPresetReadout().getName(), "[No Preset]");
    });
}

TEST_F (HeaderBar, SaveAsUsesTheChosenFoldersCodeNotItsMenuPosition)
{
    // Folders listed on disk as "Zeta" then "Alpha"; the menu sorts them by name.
    writePreset (mUserRoot / "Zeta" / "One.kxpreset", makePreset ("One", 0));
    writePreset (mUserRoot / "Alpha" / "Two.kxpreset", makePreset ("Two", 0));
    onMessageThread ([this] {
        attach();
        // The items are sorted by name, with the user root after its folders. "Zeta" is therefore
        // at position 1 here although it was written first, so a position taken for a code would
        // point to another folder.
        const auto items = header->getUserCategoryItems();
        ASSERT_EQ (items.size(), 3u);
        EXPECT_EQ (items[0].name, "\t\tAlpha");
        EXPECT_EQ (items[1].name, "\t\tZeta");
        EXPECT_EQ (items[2].name, "\tUser Presets");
        // Save into "Zeta" by its code.
        header->savePresetAs ("Three", (uint32_t) items[1].value);
    });
    EXPECT_TRUE (fs::exists (mUserRoot / "Zeta" / "Three.kxpreset"));
}

TEST_F (HeaderBar, UndoRedoAndBypassReachTheInstance)
{
    onMessageThread ([this] {
        attach();
        const int drive = plugIn->findParameterIndex (KXFourCC ("driv"));
        const double before = plugIn->getParameterValue (drive);
        // The begin and end calls make the edit one gesture, which becomes one step for undo. Undo
        // below has to bring back the value from before the gesture.
        plugIn->beginParameterGesture (drive);
        ui->setParameterFromUIById (KXFourCC ("driv"), before + 3.0);
        plugIn->endParameterGesture (drive);
        // The header is told of the change by hand, as nothing in this fixture does it. Without
        // this call it would not look again at whether undo is possible or the preset is modified.
        header->parameterChanged (drive, before + 3.0);
        ASSERT_TRUE (plugIn->canUndo());
        EXPECT_TRUE (header->getUndoButton().isEnabled());
        EXPECT_TRUE (header->isModified());
        EXPECT_TRUE (header->getPresetReadout().isModified());

        auto& undo = header->getUndoButton();
        undo.mouseDown (mouseAt (undo, { 5, 5 }));
        undo.mouseUp (mouseAt (undo, { 5, 5 }, {}));
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), before);
        EXPECT_TRUE (header->getRedoButton().isEnabled());
        auto& redo = header->getRedoButton();
        redo.mouseDown (mouseAt (redo, { 5, 5 }));
        redo.mouseUp (mouseAt (redo, { 5, 5 }, {}));
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), before + 3.0);

        // Loading the defaults gives up the edit, so the header must show the preset as unmodified
        // again.
        header->restoreFactoryDefault();
        EXPECT_EQ (header->getPresetReadout().getName(), "Factory Default");
        EXPECT_FALSE (header->isModified());

        EXPECT_TRUE (header->getBypassButton().isEnabled());
        // JUCE delivers a triggered click through the message loop. The effect can therefore not
        // be checked in this lambda, and the wait comes after it.
        header->getBypassButton().triggerClick();
    });
    EXPECT_TRUE (waitOnMessageThread ([this] { return ui->isBypassed(); }));
    onMessageThread ([this] {
        EXPECT_TRUE (header->getBypassButton().getToggleState());
        // The bypass parameter coming back only re-reads the button.
        header->parameterChanged (plugIn->getBypassParameterIndex(), 1.0);
        EXPECT_TRUE (header->getBypassButton().getToggleState());
        EXPECT_FALSE (header->getPresetReadout().isModified());
    });
}

TEST_F (HeaderBar, DeleteCategoryTakesOnlyAUserFolderAndClearsTheLocationOnSuccess)
{
    // The three presets get different fixed ids, so that the test can choose each one by its
    // location without depending on the order of the library.
    writePreset (mFactoryRoot / "Shipped" / "Factory One.kxpreset", makePreset ("Factory One", 0x8000000000000011ull));
    writePreset (mUserRoot / "Keep" / "Kept.kxpreset", makePreset ("Kept", 0x8000000000000022ull));
    writePreset (mUserRoot / "Drop" / "Dropped.kxpreset", makePreset ("Dropped", 0x8000000000000033ull));
    // Presses Return in the open confirm dialog and waits until it has gone. The dialog has to be
    // there in both uses below, so the question is asked for the factory category too and the
    // refusal comes after the answer.
    const auto confirm = [] {
        onMessageThread ([] {
            auto* dialog = findOpenDialog<KXConfirmDialog>();
            ASSERT_NE (dialog, nullptr);
            dialog->keyPressed (juce::KeyPress (juce::KeyPress::returnKey), dialog);
        });
        waitOnMessageThread ([] { return findOpenDialog<KXConfirmDialog>() == nullptr; });
    };

    // A factory preset's category is refused: nothing moves, the location stays.
    onMessageThread ([this] {
        attach();
        header->selectPreset (KXPresetLocation::fromUniqueId (0x8000000000000011ull));
        EXPECT_EQ (header->getCurrentPresetName(), "Factory One");
        header->deleteCategory();
    });
    confirm();
    EXPECT_TRUE (fs::exists (mFactoryRoot / "Shipped" / "Factory One.kxpreset"));
    onMessageThread ([this] { EXPECT_EQ (ui->getCurrentPresetLocation(), KXPresetLocation::fromUniqueId (0x8000000000000011ull)); });

    // The user folder of the current preset goes to the trash, and only it.
    onMessageThread ([this] {
        // Choosing the preset decides what is deleted: `deleteCategory` takes no argument and
        // works on the folder of the current preset.
        header->selectPreset (KXPresetLocation::fromUniqueId (0x8000000000000033ull));
        EXPECT_EQ (header->getCurrentPresetName(), "Dropped");
        header->deleteCategory();
    });
    confirm();
    EXPECT_EQ (userPresets(), (std::vector<std::string> { "Keep", "Keep/Kept.kxpreset" }));
    // The folder goes to the trash as a whole with its preset inside. "Keep" is still listed in
    // the user root, so no neighbouring folder was touched.
    EXPECT_TRUE (fs::exists (mHome / ".local" / "share" / "Trash" / "files" / "Drop" / "Dropped.kxpreset"));
    onMessageThread ([this] {
        EXPECT_EQ (ui->getCurrentPresetLocation(), (KXPresetLocation { 0, 0, 0, 1 }));
        EXPECT_EQ (header->getPresetReadout().getName(), "[No Preset]");
    });
}

namespace
{
/** Clicks a widget as a user does, with the modifiers also seen as the current ones (the
    selector reads Alt from the event, the header from the keyboard state). */
void clickAt (juce::Component& target, juce::Point<int> point, int modifiers = 0)
{
    // The click goes to the child under the point (a selector's options are buttons of their own).
    auto* hit = target.getComponentAt (point);
    // Falls back to the target itself when no child is found at the point, for instance when the
    // point lies outside it. The point is then converted to the coordinates of the component that
    // gets the click.
    auto& c = hit != nullptr ? *hit : target;
    const auto at = c.getLocalPoint (&target, point);
    // The current modifiers are one static value for the whole process. They are saved here and
    // put back after the release, or an Alt click would leave Alt held for all later code.
    const auto old = juce::ModifierKeys::currentModifiers;
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (modifiers);
    // The press carries the mouse button along with the modifiers. The release carries the
    // modifiers alone, because the button is up by then.
    c.mouseDown (mouseAt (c, at, withButton (modifiers)));
    c.mouseUp (mouseAt (c, at, juce::ModifierKeys (modifiers)));
    juce::ModifierKeys::currentModifiers = old;
}

juce::Point<int> optionCentre (juce::Component& selector, int option)
{
    // For a selector with two equal options: the centres are at 1/4 and 3/4 of the width. At the
    // header's width of 50 that gives x = 12 and x = 37.
    return { selector.getWidth() * (2 * option + 1) / 4, selector.getHeight() / 2 };
}
} // namespace

// Walks through the two registers with three different Drive values, so that at each step the
// value tells which register was recalled and what it held. The steps build on each other, so
// their order matters.
TEST_F (HeaderBar, SnapshotClicksRecallStoreAndCycle)
{
    onMessageThread ([this] {
        attach();
        const int drive = plugIn->findParameterIndex (KXFourCC ("driv"));
        const double lo = plugIn->getParameterMin (drive), hi = plugIn->getParameterMax (drive);
        // Taken at 25, 50 and 75 percent of the range, so the three values are different and valid
        // whatever the limits of the parameter are.
        const double v1 = lo + (hi - lo) * 0.25, v2 = lo + (hi - lo) * 0.5, v3 = lo + (hi - lo) * 0.75;
        auto& selector = header->getSnapshotSelector();
        const auto a = optionCentre (selector, 0), b = optionCentre (selector, 1);
        // The active register follows every edit.
        auto setDrive = [&] (double v) {
            // Sets the value on the instance and then tells the header, as a host would. The edit
            // also goes into the active register.
            plugIn->setParameterValue (drive, v, true);
            header->parameterChanged (drive, v);
        };
        auto driveValue = [&] { return plugIn->getParameterValue (drive); };

        setDrive (v1);
        clickAt (selector, a);
        ASSERT_EQ (plugIn->getActiveSnapshot(), 0);
        // B is still empty at this point. Blend needs both registers, which is why its button is
        // off until B has been filled.
        EXPECT_FALSE (plugIn->isSnapshotPopulated (1));
        EXPECT_EQ (selector.getDisplayedParameterValue (0), 0.0);
        EXPECT_FALSE (header->getBlendButton().isEnabled());
        const double inA = driveValue();

        // An empty B becomes active and takes the current settings.
        clickAt (selector, b);
        EXPECT_EQ (plugIn->getActiveSnapshot(), 1);
        EXPECT_TRUE (plugIn->isSnapshotPopulated (1));
        // Nothing is loaded when an empty register is chosen, so the value stays. The copy button
        // now names B as its source, because the direction follows the active register.
        EXPECT_DOUBLE_EQ (driveValue(), inA);
        EXPECT_EQ (header->getCopyButton().getName(), "B>A");
        EXPECT_EQ (header->getCopyButton().getTooltip(), "Copy parameters from B register to A register");
        EXPECT_TRUE (header->getCopyButton().isEnabled());
        EXPECT_TRUE (header->getBlendButton().isEnabled());
        // Gives B a value of its own. From here on A and B differ, and a recall can be told from a
        // click that does nothing.
        setDrive (v2);

        // A click on the active B cycles to A, which is asserted.
        clickAt (selector, b);
        EXPECT_EQ (plugIn->getActiveSnapshot(), 0);
        EXPECT_DOUBLE_EQ (driveValue(), inA);
        EXPECT_EQ (header->getCopyButton().getName(), "A>B");
        EXPECT_EQ (header->getCopyButton().getTooltip(), "Copy parameters from A register to B register");

        // Alt-click on the active A: no cycle, nothing happens.
        clickAt (selector, a, juce::ModifierKeys::altModifier);
        EXPECT_EQ (plugIn->getActiveSnapshot(), 0);
        EXPECT_DOUBLE_EQ (driveValue(), inA);

        // Alt-click on B: B becomes active and stores the current settings instead of its own.
        clickAt (selector, b, juce::ModifierKeys::altModifier);
        EXPECT_EQ (plugIn->getActiveSnapshot(), 1);
        EXPECT_DOUBLE_EQ (driveValue(), inA);
        // Goes to A and back, which forces a real recall of B. Just reading the value after the
        // Alt click would not show whether B was stored or merely made active.
        clickAt (selector, a);
        clickAt (selector, b);
        EXPECT_DOUBLE_EQ (driveValue(), inA); // not v2 any more

        // Copy: B's settings into A.
        setDrive (v3);
        clickAt (header->getCopyButton(), { 3, 3 });
        clickAt (selector, a);
        EXPECT_EQ (plugIn->getActiveSnapshot(), 0);
        EXPECT_DOUBLE_EQ (driveValue(), v3);
    });
}

// Follows the blend in both directions: from the pane's fader to the parameter, and from the
// parameter to the pane's controls. Before that it checks that the pane does not open while a
// register is empty.
TEST_F (HeaderBar, BlendPaneSetsAbBlAndFollowsIt)
{
    onMessageThread ([this] {
        attach();
        const int blend = plugIn->findParameterIndex (KXFourCC ("abBl"));
        ASSERT_GE (blend, 0);
        auto& selector = header->getSnapshotSelector();
        auto& blendButton = header->getBlendButton();

        // With B empty the press is refused and no pane opens.
        clickAt (selector, optionCentre (selector, 0));
        blendButton.mouseDown (mouseAt (blendButton, { 3, 3 }));
        blendButton.mouseUp (mouseAt (blendButton, { 3, 3 }, {}));
        EXPECT_EQ (header->getBlendPane(), nullptr);
        EXPECT_FALSE (blendButton.isEnabled());
        EXPECT_EQ (plugIn->getActiveSnapshot(), 0);

        clickAt (selector, optionCentre (selector, 1));
        // The index -2 stands for the blend of the two registers, next to 0 and 1 for A and B. It
        // counts as populated here once B has been filled, and it becomes the active state when
        // Blend is pressed.
        ASSERT_TRUE (plugIn->isSnapshotPopulated (-2));
        EXPECT_TRUE (blendButton.isEnabled());
        blendButton.mouseDown (mouseAt (blendButton, { 3, 3 }));
        blendButton.mouseUp (mouseAt (blendButton, { 3, 3 }, {}));
        EXPECT_EQ (plugIn->getActiveSnapshot(), -2);
        auto* pane = dynamic_cast<KXBlenderPane*> (header->getBlendPane());
        ASSERT_NE (pane, nullptr);
        ASSERT_NE (header->getBlendProxy(), nullptr);
        EXPECT_EQ (header->getBlendProxy()->getBlendIndex(), (uint32_t) blend);
        // The blend is the active state: no register to copy from, Blend shows on.
        EXPECT_EQ (header->getCopyButton().getName(), "N/C");
        EXPECT_FALSE (header->getCopyButton().isEnabled());
        EXPECT_EQ (blendButton.getDisplayedParameterValue (0), 1.0);

        // The pane's fader reaches 'abBl' through the UI, in one gesture.
        auto& fader = pane->getFader();
        // Cleared so that the counts below cover this one gesture and nothing that happened while
        // the pane opened.
        controller.log.clear();
        // Presses where the fader's handle stands: its position times its width. The move is then
        // just the 25 pixels of the drag, with no jump at the press.
        const auto start = juce::Point<int> ((int) (fader.getPosition() * (float) fader.getWidth()), 8);
        fader.mouseDown (mouseAt (fader, start));
        fader.mouseDrag (mouseAt (fader, start.translated (-25, 0), juce::ModifierKeys::leftButtonModifier, start, true));
        fader.mouseUp (mouseAt (fader, start.translated (-25, 0), {}, start, true));
        const double moved = fader.getCurrentValue (0);
        EXPECT_NEAR (plugIn->getParameterValue (blend), moved, 1e-6);
        // One touch and one release around all the changes of a drag are what lets a host record
        // them as one edit. More of either would split it.
        EXPECT_EQ (countOf (controller.log, "touch abBl"), 1);
        EXPECT_EQ (countOf (controller.log, "release abBl"), 1);
        EXPECT_TRUE (plugIn->canUndo());

        // Automation of the blend moves both controls.
        plugIn->setParameterValue (blend, 0.8, true);
        header->parameterChanged (blend, 0.8);
        EXPECT_NEAR (pane->getFader().getCurrentValue (0), plugIn->getSnapshotBlend (0), 1e-6);
        EXPECT_NEAR (pane->getReadout().getCurrentValue (0), plugIn->getSnapshotBlend (0), 1e-6);
        EXPECT_NEAR (plugIn->getSnapshotBlend (0), 0.8, 1e-6);

        // The pane takes Escape, but it closes through the message loop. That is why its end is
        // waited for outside this lambda.
        EXPECT_TRUE (pane->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), pane));
    });
    // Escape closes the pane; the header's link to its proxy goes with it.
    EXPECT_TRUE (waitOnMessageThread ([this] { return header->getBlendProxy() == nullptr && header->getBlendPane() == nullptr; }));
}

// Covers the end of the header while its pane is open and a drag is under way. The header's part
// must end at once, although the box itself stays until the message loop gets to it.
TEST_F (HeaderBar, APaneOpenWhenTheHeaderGoesReachesNothing)
{
    onMessageThread ([this] {
        attach();
        // Clicking both options fills both registers, without which there is nothing to blend. The
        // pane is then opened directly, with no press on the button.
        auto& selector = header->getSnapshotSelector();
        for (int option : { 0, 1 })
            clickAt (selector, optionCentre (selector, option));
        header->openBlendPane (header->getBlendButton().getBounds());
        auto* pane = dynamic_cast<KXBlenderPane*> (header->getBlendPane());
        ASSERT_NE (pane, nullptr);
        // A drag still open when the header dies: its edit ends at once, not when the box goes.
        auto& fader = pane->getFader();
        // A press with no release leaves the gesture open. The log is cleared after the press, so
        // the one release counted below can only come from the header being deleted.
        fader.mouseDown (mouseAt (fader, { 5, 8 }));
        controller.log.clear();
        // Deletes the header while the UI and the controller still live, so the release can still
        // be delivered. The teardown later resets an empty pointer, which does nothing.
        header.reset();
        EXPECT_EQ (countOf (controller.log, "release abBl"), 1);
    });
    // The box goes later; its pane's proxy then touches neither header nor UI.
    EXPECT_TRUE (waitOnMessageThread ([] { return KXBlenderPane::getNumOpenPanes() == 0; }));
}

// Compare on means the edits and off means the preset. The test switches between them through the
// button and then checks that choosing a preset ends the comparison.
TEST_F (HeaderBar, CompareSwitchesBetweenPresetAndEditsUntilAPresetIsChosen)
{
    onMessageThread ([this] {
        attach();
        auto& compare = header->getCompareButton();
        EXPECT_FALSE (compare.isEnabled());
        EXPECT_EQ (compare.getTooltip(), "Toggle between preset and current settings");

        const int drive = plugIn->findParameterIndex (KXFourCC ("driv"));
        const double original = plugIn->getParameterValue (drive);
        // Halfway between the present value and the maximum, so it lies in the range and differs
        // from the original as long as that is not the maximum itself.
        const double edited = original + (plugIn->getParameterMax (drive) - original) / 2.0;
        ui->setParameterFromUIById (KXFourCC ("driv"), edited);
        header->parameterChanged (drive, edited);
        EXPECT_TRUE (compare.isEnabled());
        EXPECT_TRUE (compare.getToggleState());

        // Off: the preset's settings, the edits kept; Compare stays enabled.
        compare.setToggleState (false, juce::sendNotification);
        // Index -1 belongs to no parameter. It makes the header look at its state again without
        // naming one, and Compare must stay enabled because the edits are still kept.
        header->parameterChanged (-1, 0.0);
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), original);
        EXPECT_TRUE (compare.isEnabled());
        EXPECT_FALSE (compare.getToggleState());
        // On: the edits again.
        compare.setToggleState (true, juce::sendNotification);
        header->parameterChanged (-1, 0.0);
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), edited);
        EXPECT_TRUE (compare.getToggleState());

        // Back to the preset, then a preset is chosen: Compare is disabled and the edits are
        // forgotten (a later Compare on has nothing to bring back).
        compare.setToggleState (false, juce::sendNotification);
        header->restoreFactoryDefault();
        EXPECT_FALSE (compare.isEnabled());
        // Toggles once as it stands, then again with the button on. The state is set without a
        // notification, so that just the direct call acts. Neither may bring the forgotten edits
        // back.
        header->toggleCompare();
        compare.setToggleState (true, juce::dontSendNotification);
        header->toggleCompare();
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), original);
    });
}

namespace
{
// Reduces rows to their names so that a whole list can be compared at once. Leading tabs are kept,
// so the comparison covers the depth of the folders too.
std::vector<std::string> namesOf (const std::vector<KXPresetSelector::Row>& rows)
{
    std::vector<std::string> names;
    for (const auto& r : rows)
        names.push_back (r.name.toStdString());
    return names;
}

// Looks a row up by name in the list as it stands, because the row numbers change with the folder
// and the filter. It gives -1 when the preset is not shown at the moment.
int rowNamed (KXPresetSelector& browser, const std::string& name)
{
    const auto names = namesOf (browser.getPresetRows());
    const auto found = std::find (names.begin(), names.end(), name);
    return found != names.end() ? (int) (found - names.begin()) : -1;
}

// Sets the text without a notification and then calls the browser's handler directly. The list is
// thus filtered before this function returns, with no wait for the message loop.
void typeFilter (KXPresetSelector& browser, const juce::String& text)
{
    browser.getFilterBox().setText (text, false);
    browser.textEditorTextChanged (browser.getFilterBox());
}
} // namespace

// Adds a small library to the header: three presets in "Mine" and one in "Other", with the Drive
// values 1 to 4. Reading Drive is then enough to tell which preset is loaded. The header comes
// already attached, with audition switched off.
class PresetBrowser : public HeaderBar
{
protected:
    void SetUp() override
    {
        HeaderBar::SetUp(); // makes the private home first
        onMessageThread ([this] {
            drive = plugIn->findParameterIndex (KXFourCC ("driv"));
            const double original = plugIn->getParameterValue (drive);
            // Presets of this plug-in, as its own state with another Drive.
            auto write = [this] (const std::string& folder, const std::string& name, double value) {
                // The value is set on the instance first because the preset is then taken from the
                // instance's state. Each file so differs from the others in Drive alone, apart
                // from its name.
                plugIn->setParameterValue (drive, value, true);
                KXGenericPreset preset;
                ui->getCurrentPreset (preset);
                preset.setName (name);
                preset.setUniqueId (0);
                writePreset (mUserRoot / folder / (name + ".kxpreset"), preset);
            };
            write ("Mine", "Alpha", 1.0);
            // Written in lower case on purpose for the order test: a sort that minds case would
            // put "bravo" after "Delta".
            write ("Mine", "bravo", 2.0);
            write ("Mine", "Charlie", 3.0);
            write ("Other", "Delta", 4.0);
            // Writing the files changed the instance. The original value is put back before the
            // header is attached, so that the tests do not start with the Drive of "Delta".
            plugIn->setParameterValue (drive, original, true);
            attach();
            // The audition switch is kept in the preferences and would carry over from one browser
            // to the next. Off is the starting point that the filter and apply tests count on.
            if (auto* prefs = getApplicationPreferences())
                prefs->setValue ("auto_apply_selected_preset", false);
        });
    }

    /** An edit made in the editor and never saved. */
    void editDrive (double v)
    {
        // Makes the edit through the UI and then tells the header, which otherwise would not count
        // the preset as modified.
        ui->setParameterFromUIById (KXFourCC ("driv"), v);
        header->parameterChanged (drive, v);
    }

    int drive = -1;
};

TEST_F (PresetBrowser, FoldersCategoriesAndTheFilter)
{
    onMessageThread ([this] {
        // Made directly, without a call-out box, so the list logic can be tested with no window
        // and no waiting. The two zeros leave the size to the browser.
        KXPresetSelector browser (*header, 0, 0);
        EXPECT_EQ (browser.getBounds(), juce::Rectangle<int> (0, 0, 628, 400));
        EXPECT_EQ (browser.getCategorySelector().getNumSegments(), 3);
        // Folders are indented by their depth (the rows draw leading tabs as indent).
        EXPECT_EQ (namesOf (browser.getFolderRows()), (std::vector<std::string> { "All", "\tFactory Presets", "\tUser Presets", "\t\tMine", "\t\tOther" }));
        // Sorted without regard to case; no preset is current, so none is selected.
        EXPECT_EQ (namesOf (browser.getPresetRows()), (std::vector<std::string> { "Alpha", "bravo", "Charlie", "Delta" }));
        EXPECT_FALSE (browser.getApplyButton().isEnabled());

        // The filter matches anywhere in the name and ignores case: "AR" is found in "Charlie" and
        // in none of the others.
        typeFilter (browser, "AR");
        EXPECT_EQ (namesOf (browser.getPresetRows()), (std::vector<std::string> { "Charlie" }));
        typeFilter (browser, "");
        EXPECT_EQ (browser.getPresetRows().size(), 4u);

        // A selection the filter hides is dropped and Apply goes off; without audition nothing loads.
        const double before = plugIn->getParameterValue (drive);
        // With audition off, choosing a row only selects it. Apply becomes available, but the
        // instance keeps its value.
        browser.choosePresetRow (rowNamed (browser, "bravo"));
        EXPECT_TRUE (browser.getApplyButton().isEnabled());
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), before);
        typeFilter (browser, "delta");
        EXPECT_EQ (namesOf (browser.getPresetRows()), (std::vector<std::string> { "Delta" }));
        EXPECT_FALSE (browser.getApplyButton().isEnabled());
        typeFilter (browser, "");
        // Clearing the filter shows "bravo" again but must not select it again. Otherwise Apply
        // could load a preset that the user no longer sees as chosen.
        EXPECT_EQ (browser.getPresetList().getNumSelectedRows(), 0);

        // One folder, then the factory category, which has none.
        browser.chooseFolderRow (4);
        EXPECT_EQ (namesOf (browser.getPresetRows()), (std::vector<std::string> { "Delta" }));
        browser.chooseFolderRow (0);
        EXPECT_EQ (browser.getPresetRows().size(), 4u);
        // Segment 1 limits the browser to factory presets. This home has none, so the folder list
        // shrinks to two rows and the preset list is empty. Segment 2 does the same for the user
        // presets.
        browser.getCategorySelector().getSegment (1)->setToggleState (true, juce::sendNotification);
        EXPECT_EQ (namesOf (browser.getFolderRows()), (std::vector<std::string> { "All", "\tFactory Presets" }));
        EXPECT_TRUE (browser.getPresetRows().empty());
        browser.getCategorySelector().getSegment (2)->setToggleState (true, juce::sendNotification);
        EXPECT_EQ (namesOf (browser.getFolderRows()), (std::vector<std::string> { "All", "\tUser Presets", "\t\tMine", "\t\tOther" }));
        EXPECT_EQ (browser.getPresetRows().size(), 4u);
    });
}

TEST_F (PresetBrowser, CancelBringsBackTheOpeningStateWithItsUnsavedEdits)
{
    onMessageThread ([this] {
        header->stepPreset (1); // "Alpha" is the current preset
        ASSERT_EQ (header->getCurrentPresetName(), "Alpha");
        // No preset has the value 7.5, so finding it after the cancel proves that the unsaved edit
        // came back and not merely the preset "Alpha".
        editDrive (7.5);
        ASSERT_TRUE (header->isModified());
        const auto location = header->getCurrentPresetLocation();

        for (int way = 0; way < 2; ++way) // Cancel, Escape
        {
            // On the heap, so that it can be destroyed before the checks. They then see the state
            // that remains after the browser has gone.
            auto browser = std::make_unique<KXPresetSelector> (*header, 0, 0);
            ASSERT_EQ (browser->getPresetList().getSelectedRow(), rowNamed (*browser, "Alpha")) << way;
            browser->getAuditionToggle().setToggleState (true, juce::sendNotification);
            // It opens on the current preset's folder; every folder, then a filter: the
            // browser's own rebuilds load nothing.
            EXPECT_EQ (namesOf (browser->getPresetRows()), (std::vector<std::string> { "Alpha", "bravo", "Charlie" }));
            browser->chooseFolderRow (0);
            // All four names contain an "a", so the filter rebuilds the list but hides nothing.
            // Each rebuild moves the selection about, and with audition on a careless one would
            // load a preset. The 7.5 checked next shows that none did.
            typeFilter (*browser, "a");
            EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), 7.5);
            // With audition on, each choice loads at once and also becomes the header's current
            // preset. Three in a row make sure that cancelling goes back to the opening state and
            // not just one step.
            for (const auto& [name, value] : { std::pair { "bravo", 2.0 }, std::pair { "Charlie", 3.0 }, std::pair { "Delta", 4.0 } })
            {
                browser->choosePresetRow (rowNamed (*browser, name));
                EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), value) << name;
                EXPECT_EQ (header->getCurrentPresetName(), name);
            }
            if (way == 0)
                browser->cancel();
            else
                EXPECT_TRUE (browser->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), browser.get()));
            browser.reset();
            EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), 7.5) << way;
            // The value alone would not do: the location and the modified mark have to come back
            // too, or the header would show the wrong preset or hide the unsaved edit.
            EXPECT_EQ (header->getCurrentPresetLocation(), location) << way;
            EXPECT_TRUE (header->isModified()) << way;
        }
        // The toggle is kept in the preferences for every editor.
        KXPresetSelector again (*header, 0, 0);
        EXPECT_TRUE (again.getAuditionToggle().getToggleState());
    });
}

// Opens the browser in its real box and closes it in six ways, starting each time from the same
// edited preset. Three ways bring back the opening state, the other three keep what was last
// auditioned.
TEST_F (PresetBrowser, OnlyCancelPutsBackTheOpeningPresetEveryOtherCloseKeepsTheAuditionedOne)
{
    // Puts the foreground state in the test's hands for its duration. One of the six ways closes
    // the box by losing the foreground, and the other five must not be disturbed by what the
    // desktop does.
    ScopedForeground foreground (true);
    KXPresetLocation alpha;
    onMessageThread ([this, &alpha] {
        header->stepPreset (1);
        ASSERT_EQ (header->getCurrentPresetName(), "Alpha");
        alpha = header->getCurrentPresetLocation();
        if (auto* prefs = getApplicationPreferences())
            prefs->setValue ("auto_apply_selected_preset", true);
    });

    using Close = std::function<void (KXPresetSelector&, KXCallOutBox&)>;
    const juce::KeyPress escape (juce::KeyPress::escapeKey), ctrlPeriod ('.', juce::ModifierKeys::ctrlModifier, 0);
    // Describes one way of closing and what must remain after it. The action gets the browser and
    // the box, because some ways go through a button or a key and another through a click outside
    // the box.
    struct Way
    {
        const char* name;
        Close close;
        std::string preset; // what remains loaded
        double drive;
        bool modified;
    };
    // "Charlie" with 3.0 and no modification means that the audition was kept. "Alpha" with 7.5
    // and the modified mark means that the opening state came back with its edit. The keys are
    // sent as coming from the filter box, where the typing focus would be.
    const Way ways[] = {
        { "Apply", [] (KXPresetSelector& b, KXCallOutBox&) { b.getApplyButton().triggerClick(); }, "Charlie", 3.0, false },
        { "Cancel", [] (KXPresetSelector& b, KXCallOutBox&) { b.getCancelButton().triggerClick(); }, "Alpha", 7.5, true },
        { "Escape", [escape] (KXPresetSelector& b, KXCallOutBox&) { EXPECT_TRUE (b.keyPressed (escape, &b.getFilterBox())); }, "Alpha", 7.5, true },
        { "Ctrl+.", [ctrlPeriod] (KXPresetSelector& b, KXCallOutBox&) { EXPECT_TRUE (b.keyPressed (ctrlPeriod, &b.getFilterBox())); }, "Alpha", 7.5, true },
        { "click outside", [] (KXPresetSelector&, KXCallOutBox& box) { box.inputAttemptWhenModal(); }, "Charlie", 3.0, false },
        { "foreground lost", [] (KXPresetSelector&, KXCallOutBox&) { inForeground = false; }, "Charlie", 3.0, false },
    };
    for (const auto& way : ways)
    {
        // The box deletes the browser when it closes. This pointer turns null then, so the checks
        // between the stages can tell whether the browser is still there.
        juce::Component::SafePointer<KXPresetSelector> browser;
        onMessageThread ([&] {
            // The opening state: the preset "Alpha" with an edit never saved.
            header->selectPreset (alpha);
            // The edit is made again for each way, since the one before may have left "Charlie"
            // loaded.
            editDrive (7.5);
            auto& readout = header->getPresetReadout();
            readout.mouseDown (mouseAt (readout, { 5, 5 }));
            browser = findOpenDialog<KXPresetSelector>();
            ASSERT_NE (browser, nullptr) << way.name;
            ASSERT_TRUE (browser->getAuditionToggle().getToggleState());
            for (const auto& [name, value] : { std::pair { "bravo", 2.0 }, std::pair { "Charlie", 3.0 } })
            {
                browser->choosePresetRow (rowNamed (*browser, name));
                EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), value) << way.name << " " << name;
            }
        });
        // Checked again outside the lambda, because a fatal failure in there ends the lambda and
        // not the test.
        ASSERT_NE (browser, nullptr);
        // The open box must first have seen the application in the foreground. Losing it is a
        // change, and one that came before this would not count as a loss.
        ASSERT_TRUE (ScopedForeground::awaitForegroundSeen()) << way.name;
        onMessageThread ([&] {
            ASSERT_NE (browser, nullptr) << way.name;
            auto* box = browser->findParentComponentOfClass<KXCallOutBox>();
            ASSERT_NE (box, nullptr);
            way.close (*browser, *box);
        });
        EXPECT_TRUE (waitOnMessageThread ([] { return findOpenDialog<KXPresetSelector>() == nullptr; })) << way.name;
        // Put back for all ways, though just the last one changes it. The next box would otherwise
        // open in the background.
        inForeground = true;
        onMessageThread ([&] {
            EXPECT_EQ (header->getCurrentPresetName().toStdString(), way.preset) << way.name;
            EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), way.drive) << way.name;
            EXPECT_EQ (header->isModified(), way.modified) << way.name;
        });
    }
}

TEST_F (PresetBrowser, BrowseApplyAndUndo)
{
    onMessageThread ([this] {
        // The value before the browser opens, which is what undo has to bring back.
        const double before = plugIn->getParameterValue (drive);
        {
            KXPresetSelector browser (*header, 0, 0);
            browser.choosePresetRow (rowNamed (browser, "Charlie"));
            EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), before);
            // Return applies the selected row even with audition off. The inner block then
            // destroys the browser, so the value checked next does not depend on it being open.
            EXPECT_TRUE (browser.keyPressed (juce::KeyPress (juce::KeyPress::returnKey), &browser));
        }
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), 3.0);
        EXPECT_EQ (header->getCurrentPresetName(), "Charlie");
        ASSERT_TRUE (plugIn->canUndo());
        // One undo is enough to go back, so loading a preset from the browser counts as a single
        // step however many parameters it sets.
        plugIn->undo();
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), before);

        // Reopened, the browser shows the current preset selected.
        header->stepPreset (1);
        KXPresetSelector browser (*header, 0, 0);
        // The row is looked up by the header's current name, so the check holds for whichever
        // preset the step reached.
        EXPECT_EQ (browser.getPresetList().getSelectedRow(), rowNamed (browser, header->getCurrentPresetName().toStdString()));
        EXPECT_TRUE (browser.getApplyButton().isEnabled());
    });
}

// Opens the browser inside a small parent instead of on the desktop. The usual 628 by 400 would
// not fit, so the size has to give way to the parent's.
TEST_F (PresetBrowser, AParentLimitsTheSize)
{
    std::unique_ptr<juce::Component> parent;
    onMessageThread ([this, &parent] {
        parent = std::make_unique<juce::Component>();
        parent->setSize (300, 200);
        auto* browser = KXPresetSelector::showInCallOutBox (*header, { 10, 10, 40, 20 }, parent.get());
        ASSERT_NE (browser, nullptr);
        // 252 of 300 and 168 of 200 are both 84 percent, so the box around the browser still has
        // room inside the parent.
        EXPECT_EQ (browser->getWidth(), 252);
        EXPECT_EQ (browser->getHeight(), 168);
        browser->cancel();
    });
    // Accepts either end: the box has been removed from the parent, or it is still a child but no
    // longer visible. The parent is deleted after this, again on the message thread.
    EXPECT_TRUE (waitOnMessageThread ([&parent] { return parent->getNumChildComponents() == 0 || ! parent->getChildComponent (0)->isVisible(); }));
    onMessageThread ([&parent] { parent.reset(); });
}

TEST_F (PresetBrowser, TheReadoutOpensItAndTheHeaderClosesIt)
{
    // The arrow points at the click, wherever on the readout it falls.
    for (const auto click : { juce::Point<int> (5, 5), juce::Point<int> (-20, 3) })
    {
        onMessageThread ([this, click] {
            auto& readout = header->getPresetReadout();
            // A negative x counts from the right edge, as the width is not known where the clicks
            // are listed: -20 becomes the readout's width minus 20. The two clicks so fall near
            // opposite ends.
            const auto at = click.x < 0 ? click + juce::Point<int> (readout.getWidth(), 0) : click;
            readout.mouseDown (mouseAt (readout, at));
            auto* browser = findOpenDialog<KXPresetSelector>();
            ASSERT_NE (browser, nullptr);
            auto* box = browser->findParentComponentOfClass<KXCallOutBox>();
            ASSERT_NE (box, nullptr);
            // The target is one pixel at the click's place on the screen, not the readout as a
            // whole. The arrow would otherwise point at the same spot for both clicks.
            EXPECT_EQ (box->getTargetArea(), juce::Rectangle<int> (1, 1).withPosition (readout.localPointToGlobal (at)));
            browser->cancel();
        });
        EXPECT_TRUE (waitOnMessageThread ([] { return findOpenDialog<KXPresetSelector>() == nullptr; }));
    }

    onMessageThread ([this] {
        auto& readout = header->getPresetReadout();
        readout.mouseDown (mouseAt (readout, { 5, 5 }));
        auto* browser = findOpenDialog<KXPresetSelector>();
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (namesOf (browser->getPresetRows()).size(), 4u);
        // Deletes the header while the browser is open over it. The browser was made with a
        // reference to the header, so the box has to be dismissed from the header's side. The wait
        // that follows lets the message loop remove it.
        header.reset();
    });
    // The header's end dismisses the box; the browser then reaches no header.
    EXPECT_TRUE (waitOnMessageThread ([] { return findOpenDialog<KXPresetSelector>() == nullptr; }));
}
