// The header-bar widgets and preset menus a widget-table UI can place (type codes 40 to 45).
// They run in the shell's test program, whose home and documents folders are temporary: the
// preset menus create and list the user presets folder.
#include "core/menu/KXNativePopupMenu.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/StdFileStream.h"
#include "core/presets/library/KXPresetPaths.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/header/KXHeaderBarCompareButton.h"
#include "widgets/header/KXPresetCommandPopupMenuWidget.h"
#include "widgets/header/KXPresetCycleButtonWidget.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

using namespace KXTest;
namespace fs = std::filesystem;

namespace
{
using KXTest::displayPrepared;

constexpr uint32_t kGain = 0x6761696E; // 'gain'

/** A controller that keeps one setting ('gain') and implements the preset operations. */
struct PresetController : RecordingController
{
    double gain = 0.0;
    bool captures = true;

    KXGenericPreset* captureCurrentPreset() override
    {
        log.push_back ("capture");
        if (! captures)
            return nullptr;
        auto* p = new KXGenericPreset();
        p->setValue (kGain, gain);
        return p;
    }
    void restorePreset (KXGenericPreset* p) override
    {
        log.push_back ("restore");
        if (p != nullptr)
            gain = p->getValue (kGain);
    }
    void loadPreset (KXGenericPreset* p, bool apply) override
    {
        log.push_back (apply ? "load apply" : "load");
        if (p != nullptr && apply)
            gain = p->getValue (kGain);
    }
    void restoreFactoryDefault() override { log.push_back ("factory"); }
};

std::string userFolder() { return getUserPresetsFolder ({}); }

void writePreset (const std::string& path, double gain)
{
    KXGenericPreset p;
    p.setValue (kGain, gain);
    StdFileStream stream (path, StdFileStream::Mode::write);
    ASSERT_TRUE (writeGenericPreset (p, stream) && stream.close());
}

double gainInFile (const std::string& path)
{
    KXGenericPreset p;
    StdFileStream stream (path, StdFileStream::Mode::read);
    EXPECT_TRUE (readGenericPreset (p, stream));
    return p.getValue (kGain);
}

/** Two user presets "Alpha" (gain 1) and "Beta" (gain 2) in a fresh user folder. */
struct Presets
{
    Presets()
    {
        fs::remove_all (userFolder());
        fs::create_directories (userFolder());
        writePreset (userFolder() + "/Alpha.kxpreset", 1.0);
        writePreset (userFolder() + "/Beta.kxpreset", 2.0);
    }
    ~Presets() { fs::remove_all (userFolder()); }
};

/** Every item of a menu and its submenus as "id text" lines, submenus indented. */
void listItems (const KXNativePopupMenu& menu, std::vector<std::string>& out, const std::string& indent = {})
{
    for (const auto& item : menu.getItems())
    {
        if (item.separator)
            continue;
        out.push_back (indent + std::to_string (item.id) + " " + item.text.toStdString() + (item.ticked ? " *" : "") + (item.enabled ? "" : " off"));
        if (item.subMenu != nullptr)
            listItems (*item.subMenu, out, indent + "  ");
    }
}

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
        for (auto* w : std::initializer_list<KXWidget*> { &menu, &compare, &commands })
        {
            editor.addAndMakeVisible (w);
            w->setParameterController (&controller);
        }
        menu.setBounds (0, 0, 200, 22);
        compare.setBounds (200, 0, 80, 22);
        commands.setBounds (280, 0, 22, 22);
        menu.setCompareButton (&compare);
        compare.setPresetMenu (&menu);
        commands.setPresetMenu (&menu);
    }

    /** Opens a widget's menu and picks the item `id` (0 dismisses); returns what it listed. */
    std::vector<std::string> choose (KXWidget& w, int32_t id)
    {
        std::vector<std::string> items;
        KXNativePopupMenu::ScopedChooser chooser ([&] (const KXNativePopupMenu& m, int32_t) {
            listItems (m, items);
            return id;
        });
        w.mouseDown (mouseAt (w, { 5, 5 }));
        return items;
    }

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
    for (const auto& c : { Case { -1, 5, 1, 0 }, Case { -1, 5, 0, 0 }, Case { 2, 5, 1, 3 }, Case { 2, 5, 0, 1 }, Case { 4, 5, 1, 0 },
                           Case { 0, 5, 0, 4 }, Case { 0, 1, 1, 0 } })
        EXPECT_EQ (KXPresetCycleButtonWidget::nextIndex (c.sel, c.count, c.direction), c.next) << c.sel << " " << c.direction;

    onMessageThread ([] {
        Presets presets;
        Bar bar;
        KXPresetCycleButtonWidget previous, next;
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
        ASSERT_GE (items.size(), 4u);
        EXPECT_EQ (items[0], std::to_string (KXPresetPopupMenuWidget::kCurrentItem) + " Manual Setting *");
        EXPECT_EQ (items[1], std::to_string (KXPresetPopupMenuWidget::kFactoryDefaultItem) + " Set to Factory Default");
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
        items = bar.choose (bar.menu, 0);
        EXPECT_EQ (items[0], std::to_string (KXPresetPopupMenuWidget::kCurrentItem) + " Beta *");

        bar.choose (bar.menu, (int32_t) KXPresetPopupMenuWidget::kFactoryDefaultItem);
        EXPECT_EQ (bar.menu.getText(), "Factory Default");
        EXPECT_EQ (bar.menu.getSelectedIndex(), -2);
        EXPECT_EQ (countOf (bar.controller.log, "factory"), 1);
    });
}

TEST (HeaderBarWidgets, CompareSwapsBetweenThePresetAndTheEdits)
{
    onMessageThread ([] {
        Presets presets;
        Bar bar;
        bar.menu.getPresetManager().rescan();
        bar.menu.selectPresetIndex (bar.indexOf ("Alpha"), true);
        bar.controller.gain = 5.0; // the user edits

        juce::Image image (juce::Image::ARGB, 200, 22, true);
        {
            juce::Graphics g (image);
            bar.menu.paintEntireComponent (g, false); // modified: Compare is offered
        }
        EXPECT_TRUE (bar.compare.isEnabled());

        bar.compare.setParameterValue (1.0, 0, false);
        bar.compare.clicked();
        EXPECT_TRUE (bar.menu.isCompareActive());
        EXPECT_EQ (bar.controller.gain, 1.0); // the preset
        bar.compare.setParameterValue (0.0, 0, false);
        bar.compare.clicked();
        EXPECT_FALSE (bar.menu.isCompareActive());
        EXPECT_EQ (bar.controller.gain, 5.0); // the edits again

        // A disabled Compare button is drawn in the plain grey, whatever its state.
        bar.compare.setEnabled (false);
        bar.compare.setParameterValue (1.0, 0, false);
        juce::Image button (juce::Image::ARGB, 80, 22, true);
        {
            juce::Graphics g (button);
            bar.compare.paintEntireComponent (g, false);
        }
        EXPECT_FALSE (bar.compare.isHighlighted());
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
        EXPECT_EQ (items[2], std::to_string (KXPresetCommandPopupMenuWidget::kDeleteItem) + " Delete Current Preset off");
        EXPECT_EQ (items[3], std::to_string (KXPresetCommandPopupMenuWidget::kRevealCurrentItem) + " Reveal Current Preset File off");

        bar.menu.getPresetManager().rescan();
        bar.menu.selectPresetIndex (bar.indexOf ("Alpha"), true);
        const auto alphaPath = userFolder() + "/Alpha.kxpreset";

        // Nothing captured: the file stays as it was.
        bar.controller.captures = false;
        bar.controller.gain = 7.0;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveItem);
        EXPECT_EQ (gainInFile (alphaPath), 1.0);

        bar.controller.captures = true;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveItem);
        EXPECT_EQ (gainInFile (alphaPath), 7.0);
        EXPECT_EQ (bar.menu.getText(), "Alpha");

        // The file went away behind the library's back: saving writes it again.
        fs::remove (alphaPath);
        bar.controller.gain = 8.0;
        bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kSaveItem);
        EXPECT_EQ (gainInFile (alphaPath), 8.0);
        EXPECT_EQ (fs::directory_iterator (userFolder()) == fs::directory_iterator(), false);
        for (const auto& entry : fs::directory_iterator (userFolder()))
            EXPECT_EQ (entry.path().extension(), ".kxpreset") << entry.path(); // no temporary left
    });
}

TEST (HeaderBarWidgets, SaveAsCreatesTheFolderAddsTheExtensionAndDeleteTrashes)
{
    EXPECT_EQ (KXPresetCommandPopupMenuWidget::withPresetExtension ("/a/b"), "/a/b.kxpreset");
    EXPECT_EQ (KXPresetCommandPopupMenuWidget::withPresetExtension ("/a/b.kxpreset"), "/a/b.kxpreset");
    EXPECT_EQ (KXPresetCommandPopupMenuWidget::withPresetExtension ("/a/b.kxpreset.txt"), "/a/b.kxpreset.txt.kxpreset");

    onMessageThread ([] {
        Bar bar;
        fs::remove_all (userFolder());
        std::string asked;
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

        auto items = bar.choose (bar.commands, (int32_t) KXPresetCommandPopupMenuWidget::kDeleteItem);
        EXPECT_EQ (items[2], std::to_string (KXPresetCommandPopupMenuWidget::kDeleteItem) + " Delete Current Preset");
        EXPECT_FALSE (fs::exists (gamma));
        EXPECT_EQ (bar.menu.getText(), "<select preset>");
        EXPECT_EQ (bar.menu.getSelectedIndex(), -1);
        fs::remove_all (userFolder());
    });
}
