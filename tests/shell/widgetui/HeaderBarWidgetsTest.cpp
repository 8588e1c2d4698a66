// The header-bar widgets and preset menus a widget-table UI can place (type codes 40 to 45).
// They run in the shell's test program, whose home and documents folders are temporary: the
// preset menus create and list the user presets folder.
#include "core/menu/KXNativePopupMenu.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/StdFileStream.h"
#include "core/presets/library/KXPresetPaths.h"
#include "support/DisplayPreparation.h"
#include "support/Eventually.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/header/KXHeaderBarCompareButton.h"
#include "widgets/header/KXPresetCommandPopupMenuWidget.h"
#include "widgets/header/KXPresetCycleButtonWidget.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

using namespace KXTest;
namespace fs = std::filesystem;

namespace
{
using KXTest::displayPrepared;

// The presets and the stub controller below share this one key, so a gain read back after a save,
// load or compare shows which state arrived.
constexpr uint32_t kGain = 0x6761696E; // 'gain'

/** A controller that keeps one setting ('gain') and implements the preset operations. */
struct PresetController : RecordingController
{
    // Starts at 0, which neither "Alpha" (1) nor "Beta" (2) holds, so reading 1 or 2 proves that a
    // preset was applied.
    double gain = 0.0;
    // While false, captureCurrentPreset() still logs the call but hands back null, which lets a
    // test check that a save without a capture leaves the file alone.
    bool captures = true;

    KXGenericPreset* captureCurrentPreset() override
    {
        log.push_back ("capture");
        if (! captures)
            return nullptr;
        // The raw pointer goes to the caller; this class neither keeps nor deletes it.
        auto* p = new KXGenericPreset();
        p->setValue (kGain, gain);
        return p;
    }
    void restorePreset (KXGenericPreset* p) override
    {
        // Logged before the null check, so a null preset still shows up as a restore while gain
        // stays as it was.
        log.push_back ("restore");
        if (p != nullptr)
            gain = p->getValue (kGain);
    }
    void loadPreset (KXGenericPreset* p, bool apply) override
    {
        // With apply false the preset is announced but gain does not move; the two log texts keep
        // the cases apart.
        log.push_back (apply ? "load apply" : "load");
        if (p != nullptr && apply)
            gain = p->getValue (kGain);
    }
    void restoreFactoryDefault() override { log.push_back ("factory"); }
};

// Asks the same path function the library code offers, so fixtures and expected paths follow the
// folder wherever it is placed.
std::string userFolder() { return getUserPresetsFolder ({}); }

void writePreset (const std::string& path, double gain)
{
    KXGenericPreset p;
    p.setValue (kGain, gain);
    StdFileStream stream (path, StdFileStream::Mode::write);
    // The write counts only once close() has succeeded too. ASSERT_TRUE needs a void function and
    // leaves just this helper on failure: the calling fixture carries on with the failure
    // recorded.
    ASSERT_TRUE (writeGenericPreset (p, stream) && stream.close());
}

double gainInFile (const std::string& path)
{
    KXGenericPreset p;
    StdFileStream stream (path, StdFileStream::Mode::read);
    // EXPECT rather than ASSERT, because the function returns a value. After a failed read it
    // still returns whatever the preset holds for gain, so a second mismatch may follow in the
    // caller.
    EXPECT_TRUE (readGenericPreset (p, stream));
    return p.getValue (kGain);
}

/** Two user presets "Alpha" (gain 1) and "Beta" (gain 2) in a fresh user folder. */
struct Presets
{
    Presets()
    {
        // Clears what an earlier test may have left, since a stray preset would shift the indices
        // that the tests compare.
        fs::remove_all (userFolder());
        fs::create_directories (userFolder());
        writePreset (userFolder() + "/Alpha.kxpreset", 1.0);
        writePreset (userFolder() + "/Beta.kxpreset", 2.0);
    }
    // The tests declare this object before their Bar, so it is destroyed after it and the files
    // outlast the widgets that list them.
    ~Presets() { fs::remove_all (userFolder()); }
};

/** Every item of a menu and its submenus as "id text" lines, submenus indented. */
void listItems (const KXNativePopupMenu& menu, std::vector<std::string>& out, const std::string& indent = {})
{
    for (const auto& item : menu.getItems())
    {
        // Separators are left out, so positions such as items[2] in the tests count only real menu
        // lines.
        if (item.separator)
            continue;
        // A ticked item with id 3 becomes "3 Alpha *", a disabled one "3 Alpha off". The lines of
        // a submenu follow directly after their parent's line.
        out.push_back (indent + std::to_string (item.id) + " " + item.text.toStdString() + (item.ticked ? " *" : "") + (item.enabled ? "" : " off"));
        if (item.subMenu != nullptr)
            listItems (*item.subMenu, out, indent + "  ");
    }
}

/** A folder name a shell would run commands from (inside double quotes too). */
const std::string kShellSyntaxName = "$(touch marker) `touch marker2`";

/** The user presets "Alpha", "Beta" and, in a sub-folder named with shell syntax, "Gamma". */
struct PresetsInAHostileFolder : Presets
{
    PresetsInAHostileFolder()
    {
        // The base constructor has already emptied and rebuilt the user folder, so the sub-folder
        // has to be made here, after it. The base destructor removes it along with the rest.
        fs::create_directories (folder());
        writePreset ((folder() / "Gamma.kxpreset").string(), 3.0);
    }
    // Static, so a test can still ask for the path after the fixture object is gone, as
    // RevealRunsNoShell does.
    static fs::path folder() { return fs::path (userFolder()) / kShellSyntaxName; }
};

// A header bar wired up by hand. Members are destroyed in reverse order, so the widgets go first,
// while the editor that parents them and the controller they point to still exist; keep those two
// declared ahead of the widgets.
struct Bar
{
    PresetController controller;
    juce::Component editor;
    KXPresetPopupMenuWidget menu;
    KXHeaderBarCompareButton compare;
    KXPresetCommandPopupMenuWidget commands;

    Bar()
    {
        editor.setSize (400, 22);
        // The list type is spelled out because the three pointers have different types and could
        // not be deduced to one.
        for (auto* w : std::initializer_list<KXWidget*> { &menu, &compare, &commands })
        {
            editor.addAndMakeVisible (w);
            w->setParameterController (&controller);
        }
        menu.setBounds (0, 0, 200, 22);
        compare.setBounds (200, 0, 80, 22);
        commands.setBounds (280, 0, 22, 22);
        // The preset menu and the Compare button are linked in both directions; the command menu
        // is given the preset menu and works on its selection.
        menu.setCompareButton (&compare);
        compare.setPresetMenu (&menu);
        commands.setPresetMenu (&menu);
    }

    /** Opens a widget's menu and picks the item `id` (0 dismisses); returns what it listed. */
    std::vector<std::string> choose (KXWidget& w, int32_t id)
    {
        std::vector<std::string> items;
        // While this object is in scope the callback takes the place of the native popup: it
        // receives the menu that was opened and its return value is the picked id. The tests rely
        // on this being over when mouseDown() returns, as items is handed back right after it. If
        // no menu opens, the list stays empty.
        KXNativePopupMenu::ScopedChooser chooser ([&] (const KXNativePopupMenu& m, int32_t) {
            listItems (m, items);
            return id;
        });
        w.mouseDown (mouseAt (w, { 5, 5 }));
        return items;
    }

    // Gives the library index of the first preset with this name, or -1. Menu ids are one higher,
    // so index 1 is picked with id 2, and a missing name would give id 0, which dismisses the
    // menu. The tests open a menu or call rescan() first so that the list is filled.
    int indexOf (const std::string& name)
    {
        auto& library = menu.getPresetManager();
        for (uint32_t i = 0; i < library.getNumPresets(); ++i)
            if (library.getPresetAt (i)->getName() == name)
                return (int) i;
        return -1;
    }
};
} // namespace

TEST (HeaderBarWidgets, CycleButtonsWrapRound)
{
    struct Case
    {
        int sel, count, direction, next;
    };
    // Direction 1 goes forward and 0 back. Without a selection (-1) both lead to 0. Of five
    // presets, 4 forward wraps to 0 and 0 back wraps to 4; a single preset leads to itself.
    for (const auto& c : { Case { -1, 5, 1, 0 }, Case { -1, 5, 0, 0 }, Case { 2, 5, 1, 3 }, Case { 2, 5, 0, 1 }, Case { 4, 5, 1, 0 },
                           Case { 0, 5, 0, 4 }, Case { 0, 1, 1, 0 } })
        EXPECT_EQ (KXPresetCycleButtonWidget::nextIndex (c.sel, c.count, c.direction), c.next) << c.sel << " " << c.direction;

    // JUCE components belong to the message thread, so the body is run there. An ASSERT inside the
    // lambda leaves only the lambda, not the TEST around it.
    onMessageThread ([] {
        Presets presets;
        Bar bar;
        // Declared after the bar so that they are destroyed before the menu they point to.
        KXPresetCycleButtonWidget previous, next;
        // Only this one is set; the other button has to go forward by default.
        previous.setDirection (0);
        for (auto* b : { &previous, &next })
        {
            bar.editor.addAndMakeVisible (b);
            b->setBounds (300, 0, 22, 22);
            b->setPresetMenu (&bar.menu);
        }
        EXPECT_TRUE (next.isMomentary());
        next.clicked(); // nothing chosen: the library is scanned and the first preset taken
        EXPECT_EQ (bar.menu.getSelectedIndex(), 0);
        EXPECT_EQ (bar.menu.getText(), "Alpha");
        EXPECT_EQ (bar.controller.gain, 1.0);
        // Back from index 0 of two presets wraps to index 1, "Beta"; the forward click after it
        // wraps from 1 to 0 again.
        previous.clicked();
        EXPECT_EQ (bar.menu.getText(), "Beta");
        next.clicked();
        EXPECT_EQ (bar.menu.getText(), "Alpha");
    });
}

TEST (HeaderBarWidgets, PresetMenuListsAndChooses)
{
    onMessageThread ([] {
        Presets presets;
        Bar bar;
        auto items = bar.choose (bar.menu, (int32_t) KXPresetPopupMenuWidget::kCurrentItem);
        // Two fixed lines and two presets make four at least; the list may hold more. It is an
        // ASSERT because the next lines index into it.
        ASSERT_GE (items.size(), 4u);
        EXPECT_EQ (items[0], std::to_string (KXPresetPopupMenuWidget::kCurrentItem) + " Manual Setting *");
        EXPECT_EQ (items[1], std::to_string (KXPresetPopupMenuWidget::kFactoryDefaultItem) + " Set to Factory Default");
        // The id is the library index plus one. The text is searched for inside the lines, since
        // the entry may sit at another position or be indented in a submenu.
        const auto alpha = std::to_string (bar.indexOf ("Alpha") + 1) + " Alpha";
        EXPECT_NE (std::find_if (items.begin(), items.end(), [&] (const std::string& s) { return s.find (alpha) != std::string::npos; }), items.end());
        // Choosing the current line changes nothing.
        EXPECT_EQ (bar.menu.getSelectedIndex(), -1);
        EXPECT_EQ (bar.menu.getText(), "<select preset>");
        EXPECT_FALSE (bar.menu.isMenuOpen());

        bar.choose (bar.menu, bar.indexOf ("Beta") + 1);
        EXPECT_EQ (bar.menu.getText(), "Beta");
        EXPECT_EQ (bar.controller.gain, 2.0);
        ASSERT_NE (bar.menu.getLoadedPreset(), nullptr);
        // Id 0 dismisses the menu, so this reads the list without changing the selection; the
        // current line now carries the preset's name.
        items = bar.choose (bar.menu, 0);
        EXPECT_EQ (items[0], std::to_string (KXPresetPopupMenuWidget::kCurrentItem) + " Beta *");

        bar.choose (bar.menu, (int32_t) KXPresetPopupMenuWidget::kFactoryDefaultItem);
        EXPECT_EQ (bar.menu.getText(), "Factory Default");
        // -2 marks the factory default, distinct from -1 for no selection.
        EXPECT_EQ (bar.menu.getSelectedIndex(), -2);
        EXPECT_EQ (countOf (bar.controller.log, "factory"), 1);
    });
}

TEST (HeaderBarWidgets, CompareSwapsBetweenThePresetAndTheEdits)
{
    onMessageThread ([] {
        Presets presets;
        Bar bar;
        // No menu has been opened yet, so the library is scanned by hand; otherwise indexOf()
        // might not find "Alpha".
        bar.menu.getPresetManager().rescan();
        bar.menu.selectPresetIndex (bar.indexOf ("Alpha"), true);
        bar.controller.gain = 5.0; // the user edits

        // The gain above was written straight into the controller, with no message to the widgets.
        // The menu is therefore painted before the button is expected to be enabled.
        juce::Image image (juce::Image::ARGB, 200, 22, true);
        {
            juce::Graphics g (image);
            bar.menu.paintEntireComponent (g, false); // modified: Compare is offered
        }
        EXPECT_TRUE (bar.compare.isEnabled());

        // The value is set first because clicked() acts on the state the button has by then: 1
        // turns compare on, 0 turns it off.
        bar.compare.setParameterValue (1.0, 0, false);
        bar.compare.clicked();
        EXPECT_TRUE (bar.menu.isCompareActive());
        EXPECT_EQ (bar.controller.gain, 1.0); // the preset
        // Gain 5 exists in no file, so getting it back shows that the edits were kept while the
        // preset was in force.
        bar.compare.setParameterValue (0.0, 0, false);
        bar.compare.clicked();
        EXPECT_FALSE (bar.menu.isCompareActive());
        EXPECT_EQ (bar.controller.gain, 5.0); // the edits again

        // A disabled Compare button is drawn in the plain grey, whatever its state.
        bar.compare.setEnabled (false);
        bar.compare.setParameterValue (1.0, 0, false);
        juce::Image button (juce::Image::ARGB, 80, 22, true);
        {
            // The inner scope ends the drawing context before the pixels are read below.
            juce::Graphics g (button);
            bar.compare.paintEntireComponent (g, false);
        }
        EXPECT_FALSE (bar.compare.isHighlighted());
        // Halfway across the 80-pixel button and three rows down. In a grey, red and blue are
        // nearly equal; a limit of 20 allows for shading but not for a clearly red or blue fill.
        const auto middle = button.getPixelAt (40, 3);
        EXPECT_LT (std::abs ((int) middle.getBlue() - (int) middle.getRed()), 20);
    });
}

TEST (HeaderBarWidgets, CommandMenuSavesOnlyWhatWasCaptured)
{
    onMessageThread ([] {
        Presets presets;
        Bar bar;
        auto items = bar.choose (bar.commands, 0);
        ASSERT_EQ (items.size(), 6u);
        // With no preset selected, the two commands that need one are listed but disabled.
        EXPECT_EQ (items[2], std::to_string (KXPresetCommandPopupMenuWidget::kDeleteItem) + " Delete Current Preset off");
        EXPECT_EQ (items[3], std::to_string (KXPresetCommandPopupMenuWidget::kRevealCurrentItem) + " Reveal Current Preset File off");

        bar.menu.getPresetManager().rescan();
        bar.menu.selectPresetIndex (bar.indexOf ("Alpha"), true);
        const auto alphaPath = userFolder() + "/Alpha.kxpreset";

        // Nothing captured: the file stays as it was.
        bar.controller.captures = false;
        // Differs from the 1.0 in the file, so reading 1.0 afterwards proves that nothing was
        // written.
        bar.controller.gain = 7.0;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveItem);
        EXPECT_EQ (gainInFile (alphaPath), 1.0);

        // The same gain of 7 now reaches the file, so the capture alone made the difference.
        bar.controller.captures = true;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveItem);
        EXPECT_EQ (gainInFile (alphaPath), 7.0);
        EXPECT_EQ (bar.menu.getText(), "Alpha");

        // The file went away behind the library's back: saving writes it again.
        fs::remove (alphaPath);
        bar.controller.gain = 8.0;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveItem);
        EXPECT_EQ (gainInFile (alphaPath), 8.0);
        // A default-constructed iterator is the end, so this says the folder is not empty; with an
        // empty one the loop below would pass without checking anything.
        EXPECT_EQ (fs::directory_iterator (userFolder()) == fs::directory_iterator(), false);
        for (const auto& entry : fs::directory_iterator (userFolder()))
            EXPECT_EQ (entry.path().extension(), ".kxpreset") << entry.path(); // no temporary left
    });
}

TEST (HeaderBarWidgets, SaveAsCreatesTheFolderAddsTheExtensionAndDeleteTrashes)
{
    EXPECT_EQ (KXPresetCommandPopupMenuWidget::withPresetExtension ("/a/b"), "/a/b.kxpreset");
    EXPECT_EQ (KXPresetCommandPopupMenuWidget::withPresetExtension ("/a/b.kxpreset"), "/a/b.kxpreset");
    // Only the very end of the name counts: an extension in the middle does not stop another from
    // being added.
    EXPECT_EQ (KXPresetCommandPopupMenuWidget::withPresetExtension ("/a/b.kxpreset.txt"), "/a/b.kxpreset.txt.kxpreset");

    onMessageThread ([] {
        Bar bar;
        // No Presets fixture here: the folder must be missing so that Save As has to create it.
        fs::remove_all (userFolder());
        std::string asked;
        // Takes the place of the file dialog and records its title and suggested path. The answer
        // has no extension, so finding Gamma.kxpreset afterwards shows that it was added.
        bar.commands.setFileAsker ([&] (const juce::String& title, const std::string& start) {
            asked = title.toStdString() + " " + start;
            return userFolder() + "/Gamma";
        });
        bar.controller.gain = 3.0;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveAsItem);
        EXPECT_EQ (asked, "Save Preset As... " + userFolder() + "/Untitled");
        const auto gamma = userFolder() + "/Gamma.kxpreset";
        ASSERT_TRUE (fs::exists (gamma));
        EXPECT_EQ (gainInFile (gamma), 3.0);
        EXPECT_EQ (bar.menu.getText(), "Gamma");
        EXPECT_EQ (bar.menu.getSelectedIndex(), bar.indexOf ("Gamma"));

        // The list is taken before the picked command runs, so the delete line still reads as
        // enabled although the file is gone on return.
        auto items = bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kDeleteItem);
        EXPECT_EQ (items[2], std::to_string (KXPresetCommandPopupMenuWidget::kDeleteItem) + " Delete Current Preset");
        EXPECT_FALSE (fs::exists (gamma));
        EXPECT_EQ (bar.menu.getText(), "<select preset>");
        EXPECT_EQ (bar.menu.getSelectedIndex(), -1);
        // Without the fixture's destructor the folder has to be removed by hand.
        fs::remove_all (userFolder());
    });
}

TEST (HeaderBarWidgets, RevealHandsTheFolderToTheLauncherAsOneArgument)
{
    onMessageThread ([] {
        PresetsInAHostileFolder presets;
        Bar bar;
        std::vector<std::vector<std::string>> started;
        // Records the argument list of each launch instead of starting a program, and reports
        // success.
        bar.commands.setRevealLauncher ([&] (const std::vector<std::string>& arguments) {
            started.push_back (arguments);
            return true;
        });
        bar.menu.getPresetManager().rescan();
        bar.menu.selectPresetIndex (bar.indexOf ("Gamma"), true);
        ASSERT_EQ (bar.menu.getText(), "Gamma");

        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kRevealCurrentItem);
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kRevealUserItem);
        // Exactly two launches, one per command; the lines below index both. Comparing whole
        // vectors also demands that the folder, spaces and all, is a single unquoted argument.
        ASSERT_EQ (started.size(), 2u);
        // xdg-open cannot select a file: the folder that holds it.
        EXPECT_EQ (started[0], (std::vector<std::string> { "xdg-open", PresetsInAHostileFolder::folder().string() }));
        EXPECT_EQ (started[1], (std::vector<std::string> { "xdg-open", userFolder() }));

        // The factory folder is shown only when it is there.
        const auto factory = getFactoryPresetsFolder ({});
        // Whether this folder exists depends on the machine, so both outcomes are accepted: a
        // third launch with that path, or still two.
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kRevealFactoryItem);
        if (fs::exists (factory))
            EXPECT_EQ (started.back(), (std::vector<std::string> { "xdg-open", factory }));
        else
            EXPECT_EQ (started.size(), 2u);

        // A preset removed behind the library's back is not revealed.
        fs::remove (PresetsInAHostileFolder::folder() / "Gamma.kxpreset");
        // The count may be 2 or 3 by now, depending on the factory folder, so it is noted rather
        // than written as a number.
        const auto before = started.size();
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kRevealCurrentItem);
        EXPECT_EQ (started.size(), before);
    });
}

// The real launcher, with an xdg-open of the test's own first on PATH that writes down the
// arguments it got. A shell between the two would have run the folder name's commands in the
// current folder (the scratch folder here) and handed xdg-open a different path.
TEST (HeaderBarWidgets, RevealRunsNoShell)
{
    // The process id keeps test programs running at the same time out of each other's folder.
    const fs::path scratch = fs::temp_directory_path() / ("kx-reveal-" + std::to_string (::getpid()));
    fs::remove_all (scratch);
    fs::create_directories (scratch / "bin");
    const auto argumentsFile = scratch / "arguments";
    {
        // The braces close the stream, so the script is complete on disk before it is made
        // executable and run.
        std::ofstream script (scratch / "bin" / "xdg-open");
        // Writes one argument per line to a side file and renames it when done. The awaited file
        // therefore appears with its full content, and the wait below cannot catch it half
        // written.
        script << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (scratch / "partial").string() << "' && mv '"
               << (scratch / "partial").string() << "' '" << argumentsFile.string() << "'\n";
    }
    // A file made by ofstream is not executable, and a launch through PATH needs that permission.
    fs::permissions (scratch / "bin" / "xdg-open", fs::perms::owner_all);

    // Copied into a string, because the pointer from getenv() may not survive the setenv() below.
    const std::string oldPath = std::getenv ("PATH") != nullptr ? std::getenv ("PATH") : "";
    const auto oldFolder = fs::current_path();
    ::setenv ("PATH", ((scratch / "bin").string() + ":" + oldPath).c_str(), 1);
    fs::current_path (scratch);

    // No launcher is set here, so the default one runs. The fixture may delete the presets folder
    // before the script has run; the script only writes its argument down and does not open the
    // path.
    onMessageThread ([] {
        PresetsInAHostileFolder presets;
        Bar bar;
        bar.menu.getPresetManager().rescan();
        bar.menu.selectPresetIndex (bar.indexOf ("Gamma"), true);
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kRevealCurrentItem);
    });
    // The program runs on its own, so its file is polled for. The result is kept and asserted at
    // the end, since an ASSERT here would skip restoring PATH and the current folder.
    const bool opened = eventually ([&] { return fs::exists (argumentsFile); });

    fs::current_path (oldFolder);
    ::setenv ("PATH", oldPath.c_str(), 1);

    std::string arguments;
    if (std::ifstream written { argumentsFile })
        arguments.assign (std::istreambuf_iterator<char> (written), std::istreambuf_iterator<char>());
    // Looked up before the scratch folder, where the markers would lie, is deleted.
    const bool ranMarker = fs::exists (scratch / "marker"), ranMarker2 = fs::exists (scratch / "marker2");
    fs::remove_all (scratch);

    ASSERT_TRUE (opened);
    // One line means one argument. Split at its spaces, the folder's name alone would have given
    // four.
    EXPECT_EQ (arguments, PresetsInAHostileFolder::folder().string() + "\n");
    // The first marker would come from the $( ) form, the second from the backticks.
    EXPECT_FALSE (ranMarker);
    EXPECT_FALSE (ranMarker2);
}
