#include "core/support/KXVersion.h"
#include "shell/panels/KXPluginCheckForUpdateService.h"
#include "shell/panels/KXPluginLogoView.h"
#include "shell/panels/KXPluginLogoView_About.h"
#include "shell/panels/KXPluginLogoView_Links.h"
#include "shell/panels/KXPluginLogoView_Prefs.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/shell/view/ViewTestSupport.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/colour/KXColorPicker.h"
#include "widgets/colour/KXColorSwatchWidget.h"
#include "widgets/images/KXResourceImages.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"

#include <gtest/gtest.h>

#include <future>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

/** A panel with a preference list; records what it is told, with the entry's value then. */
class PrefsUI : public FixedSizeUI
{
public:
    using FixedSizeUI::FixedSizeUI;

    // Hands out the list itself, not a copy, so an edit made through this pointer is what
    // applyStoredUIValue later reads.
    void* getStoredUIValues() override { return &list; }
    void applyStoredUIValue (const void* entry, bool flag) override
    {
        // The entry arrives untyped and the cast checks nothing, so the caller must pass a
        // KXStoredUIEntry. The value is read at the moment of the call: switching "glow" on with
        // the flag set records "glow=1 now", while a call made before the edit would record
        // "glow=0 now".
        auto* e = static_cast<const KXStoredUIEntry*> (entry);
        applied.push_back (e->name.toStdString() + "=" + std::to_string (e->value) + (flag ? " now" : ""));
    }
    void resetPreferences() override { applied.push_back ("reset"); }

    // One entry for each kind of control the Preferences test looks up, in the order it asks for
    // them: 0 is the checkbox, 1 the menu, 2 the colour swatch. The last number is the starting
    // value, so the swatch is expected to open on 0xFF102030.
    KXStoredUIValueList list {
        { "Display", { { "glow", "Glow", 0, 1, {}, KXStoredUIEntry::kSwitch, 0 },
                       { "meter", "Meter", 0, 1, { { "Peak", 0 }, { "RMS", 1 } }, KXStoredUIEntry::kChoice, 0 },
                       { "tint", "Tint", 0, 1, {}, KXStoredUIEntry::kColour, 0xFF102030 } } },
    };
    std::vector<std::string> applied;
};

/** An instance with a name and links, whose panels are PrefsUI when asked. */
class AboutPlugIn : public ViewPlugIn
{
public:
    // The size goes to the base and is also kept here, because createPlugInUI needs it again to
    // build a PrefsUI.
    AboutPlugIn (std::vector<std::string>& log, int width, int height, bool prefs) : ViewPlugIn (log, width, height), mPrefs (prefs), mW (width), mH (height) {}
    IKXPlugInUI* createPlugInUI (int32_t kind) override
    {
        if (! mPrefs)
            return ViewPlugIn::createPlugInUI (kind);
        // This path does not reach the base method, so it updates uisMade and last itself. The
        // tests find the live UI through last.
        ++uisMade;
        auto* ui = new PrefsUI (this, &environment, mW, mH);
        last = ui;
        return ui;
    }
    std::string getName (int32_t) override { return "WQ Tarvel DI"; }
    std::vector<QRAPlugInLink> getLinks() override { return { { "https://a.example/manual", "Manual", 6 }, { "https://a.example/help", "Help", 0 } }; }

private:
    bool mPrefs;
    int mW, mH;
};

struct LogoRig
{
    // Members are built in this order and destroyed in reverse. The log comes first because plugIn
    // receives a reference to it, gui takes plugIn's address, and view goes last, so it is gone
    // before the objects beneath it.
    std::vector<std::string> pluginLog;
    AboutPlugIn plugIn;
    RecordingGUI gui { &plugIn };
    std::unique_ptr<KXShell_ViewComponent> view;

    LogoRig (int width, int height, bool prefs = false) : plugIn (pluginLog, width, height, prefs) { view.reset (createShellViewComponent (&gui)); }

    KXShellPlugInViewHeader& header() { return view->getHeader(); }
    // Calls the mouse handler directly instead of posting an event, so the panel has opened or
    // closed by the time this returns and no dispatch loop is needed.
    void clickLogo() { header().getLogo().mouseDown (mouseAt (header().getLogo(), { 2, 2 })); }
};

/** Answers every post with one fixed body. */
struct FixedAnswer : IKXFormPostTransport
{
    std::string body;
    explicit FixedAnswer (std::string b) : body (std::move (b)) {}
    // Ignores the address, fields, options and callback, and reports success with status 200. The
    // body is copied into each result, so repeated posts get the same answer.
    KXFormPostResult post (const std::string&, const KXFormFields&, const KXFormPostOptions&, const std::function<bool()>&) override
    {
        KXFormPostResult r;
        r.failure = KXFormPostResult::Failure::kNone;
        r.status = 200;
        r.body = body;
        return r;
    }
};

std::vector<juce::String> tabNames (KXPluginLogoView& v)
{
    // Names come back in tab order, so comparing the whole vector checks the order as well as the
    // set of tabs.
    std::vector<juce::String> names;
    for (int i = 0; i < v.getNumTabs(); ++i)
        names.push_back (v.getTabButton (i)->getButtonText());
    return names;
}

std::vector<std::string> labelTexts (juce::Component& c)
{
    std::vector<std::string> texts;
    for (auto* child : c.getChildren())
        if (auto* label = dynamic_cast<KXLabelWidget*> (child))
            texts.push_back (label->getName().toStdString() + (label->getLinkURL().empty() ? "" : " -> " + label->getLinkURL()));
    return texts;
}
} // namespace

TEST (LogoView, OpensOverTheUIFromTheLogoAndClosesByButtonOrSecondClick)
{
    onMessageThread ([] {
        LogoRig v (600, 300);
        v.clickLogo();
        auto* logoView = v.header().getLogoView();
        ASSERT_NE (logoView, nullptr);
        EXPECT_EQ (logoView->getParentComponent(), v.view.get());
        // The panel is 500 wide over a 600 wide UI and as high as the UI's 300. Its top is at 80.
        EXPECT_EQ (logoView->getBounds(), juce::Rectangle<int> (0, 80, 500, 300));
        EXPECT_EQ (tabNames (*logoView), (std::vector<juce::String> { "About" }));
        EXPECT_EQ (logoView->getCurrentTab(), "About");
        EXPECT_NE (dynamic_cast<KXPluginLogoView_About*> (logoView->getContent()), nullptr);
        // The UI moves right of the panel body.
        EXPECT_EQ (v.view->getHolder().getX(), 490);
        EXPECT_EQ (logoView->getCloseButton().getBounds(), juce::Rectangle<int> (500 - 20 - 16, 4, 20, 20));

        logoView->getCloseButton().triggerClick();
        // triggerClick() only posts the click, so the loop has to run before the panel can be seen
        // to close. The clicks on the logo below need no such wait.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (v.header().getLogoView(), nullptr);
        EXPECT_EQ (v.view->getHolder().getX(), 0);

        // Opens again after a close by button, then closes by the logo, so both ways must leave
        // the header without a panel and the UI back at x = 0.
        v.clickLogo();
        ASSERT_NE (v.header().getLogoView(), nullptr);
        v.clickLogo();
        EXPECT_EQ (v.header().getLogoView(), nullptr);
        EXPECT_EQ (v.view->getHolder().getX(), 0);

        // A narrow UI gets a panel as wide as itself.
        LogoRig narrow (300, 200);
        narrow.clickLogo();
        ASSERT_NE (narrow.header().getLogoView(), nullptr);
        EXPECT_EQ (narrow.header().getLogoView()->getWidth(), 300);
    });
}

TEST (LogoView, AboutShowsNameVersionLinksAndRevealsTheBundle)
{
    onMessageThread ([] {
        std::vector<std::vector<std::string>> launched;
        // Records each command instead of running it, so no browser or file manager starts. It
        // returns true to report a successful launch.
        KXPluginLogoView::setLauncher ([&] (const std::vector<std::string>& args) { launched.push_back (args); return true; });
        LogoRig v (600, 400);
        v.clickLogo();
        auto* about = dynamic_cast<KXPluginLogoView_About*> (v.header().getLogoView()->getContent());
        ASSERT_NE (about, nullptr);
        // The viewport is 8 narrower than the 500 wide panel.
        EXPECT_EQ (about->getViewport().getWidth(), 492);
        // Links must follow the name and version in the order getLinks() returns them, with the
        // build date last.
        EXPECT_EQ (labelTexts (about->getContent()),
                   (std::vector<std::string> { "WQ Tarvel DI", "v." + getFrameworkVersionString(), "Manual -> https://a.example/manual",
                                               "Help -> https://a.example/help", "Built: " + KXPluginLogoView_About::getBuildDate().toStdString() }));
        // Links open through xdg-open; so does the bundle's folder.
        for (auto* child : about->getContent().getChildren())
        {
            if (auto* label = dynamic_cast<KXLabelWidget*> (child); label != nullptr && label->getName() == "Help")
                label->mouseDown (mouseAt (*label, { 1, 1 }));
            if (auto* button = dynamic_cast<juce::Button*> (child))
            {
                EXPECT_EQ (button->getButtonText(), "Reveal Plug In File...");
                // The click is posted, while the label's mouseDown above acts at once. So the link
                // is launched[0] and the folder launched[1], whichever child comes first in the
                // loop.
                button->triggerClick();
            }
        }
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        // Exactly two: one link and the button. "Manual" is not clicked, so a third entry would
        // mean something launched by itself.
        ASSERT_EQ (launched.size(), 2u);
        EXPECT_EQ (launched[0], (std::vector<std::string> { "xdg-open", "https://a.example/help" }));
        // (A test program has no bundle: its own file stands for it, and xdg-open gets its folder.)
        const auto bundle = getBundleFolder();
        EXPECT_EQ (launched[1], (std::vector<std::string> { "xdg-open", (bundle.isDirectory() ? bundle : bundle.getParentDirectory()).getFullPathName().toStdString() }));

        // A resized editor rebuilds the shown tab at its new height.
        auto* before = v.header().getLogoView()->getContent();
        v.plugIn.last->resizeTo (600, 500);
        auto* after = v.header().getLogoView()->getContent();
        EXPECT_NE (after, nullptr);
        // The content is 28 less than the panel's height, so growing the UI from 400 to 500 must
        // give 472.
        EXPECT_EQ (after->getHeight(), 500 - 28);
        EXPECT_EQ (v.header().getLogoView()->getHeight(), 500);
        juce::ignoreUnused (before);
        // The recorder writes into launched, a local of this block, so it must be taken off before
        // the block ends.
        KXPluginLogoView::setLauncher (nullptr);
    });
}

TEST (LogoView, UpdateCheckAddsItsTabsAndMarksTheLogo)
{
    // The configuration has to be in place before the rig is built, so that the check uses the
    // fixed answer.
    KXUpdateCheckConfig c;
    c.transport = std::make_shared<FixedAnswer> (
        R"({"updateAvailable": true, "updateVersion": "4.1", "updateURL": "https://a.example/get?v=4.1", "updateReleaseNotesURL": "https://a.example/notes",
            "currentReleaseNotesURL": "https://a.example/cur", "tipsAndTricksURL": "https://a.example/tips", "thanksURL": "https://a.example/thanks"})");
    onMessageThread ([&] { KXPluginCheckForUpdateService::setConfig (c); });
    std::unique_ptr<LogoRig> v;
    onMessageThread ([&] { v = std::make_unique<LogoRig> (600, 300); });
    // The wait stands between two onMessageThread calls so that the message thread is free to
    // deliver the answer. It gives up after 10 seconds. It relies on the update service existing
    // once the rig is up.
    ASSERT_TRUE (waitOnMessageThread ([&] { return KXPluginCheckForUpdateService::getExisting()->wasAnswerDelivered(); }, std::chrono::seconds (10)));
    onMessageThread ([&] {
        EXPECT_EQ (v->header().getLogo().getCornerDotColour(), juce::Colour (0xffff0000));
        v->clickLogo();
        auto* logoView = v->header().getLogoView();
        ASSERT_NE (logoView, nullptr);
        // Each tab after About has its own address in the answer; leaving out "tipsAndTricksURL",
        // for example, would take away what the Tips tab links to.
        EXPECT_EQ (tabNames (*logoView), (std::vector<juce::String> { "About", "Update", "Thanks", "Current Release Notes", "Tips" }));

        logoView->getTabButton (1)->triggerClick();
        // Needed because the tab button's click is posted. showTab() in the loop below is tested
        // without a wait.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (logoView->getCurrentTab(), "Update");
        ASSERT_NE (dynamic_cast<KXPluginLogoView_Update*> (logoView->getContent()), nullptr);
        EXPECT_EQ (labelTexts (*logoView->getContent()),
                   (std::vector<std::string> { "Download Update Installer for v.4.1 -> https://a.example/get?v=4.1",
                                               "Open Release Notes in Browser -> https://a.example/notes" }));
        // Only the first pair spells out its type, which is enough for the compiler to deduce the
        // list; the others convert to it. Tabs are chosen by name, so the order here need not
        // match the tab order.
        for (const auto& [tab, line] : { std::pair<const char*, const char*> { "Tips", "Open Tips and Tricks in Browser... -> https://a.example/tips" },
                                         { "Thanks", "Open Special Thanks in Browser... -> https://a.example/thanks" },
                                         { "Current Release Notes", "Open Current Release Notes in Browser... -> https://a.example/cur" } })
        {
            logoView->showTab (tab);
            EXPECT_EQ (labelTexts (*logoView->getContent()), (std::vector<std::string> { line }));
        }
        // The view goes first, on the message thread, while the service still exists. Then the
        // service is deleted and the configuration is read from the environment again, so later
        // tests do not get this canned answer.
        v.reset();
        delete KXPluginCheckForUpdateService::getExisting();
        KXPluginCheckForUpdateService::setConfig (KXUpdateCheckConfig::fromEnvironment());
    });
}

TEST (LogoView, PreferencesTabEditsTheUIsListBeforeTellingIt)
{
    onMessageThread ([] {
        LogoRig v (600, 300, true);
        // The UI was made while the rig was being built, so last is already set. The cast also
        // proves that the prefs flag reached createPlugInUI.
        auto* ui = dynamic_cast<PrefsUI*> (v.plugIn.last);
        ASSERT_NE (ui, nullptr);
        v.clickLogo();
        auto* logoView = v.header().getLogoView();
        // Preferences comes before About and is the tab shown at first, which is why getContent()
        // is already the preferences page.
        EXPECT_EQ (tabNames (*logoView), (std::vector<juce::String> { "Preferences", "About" }));
        auto* prefs = dynamic_cast<KXPluginLogoView_Prefs*> (logoView->getContent());
        ASSERT_NE (prefs, nullptr);
        auto& tree = prefs->getTree();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50); // the tree makes its rows
        auto* root = tree.getRootItem();
        // One group for the single "Display" section, with its three entries beneath it.
        ASSERT_EQ (root->getNumSubItems(), 1);
        auto* group = root->getSubItem (0);
        EXPECT_EQ (group->getUniqueName(), "Display");
        ASSERT_EQ (group->getNumSubItems(), 3);
        // Gives the control of entry i, or null when the row has not been made or holds something
        // else. Callers cast the result and assert on it, so a wrong kind of control fails there
        // too.
        const auto control = [&] (int i) {
            // The tree wraps the item's own component in a row component.
            auto* row = tree.getItemComponent (group->getSubItem (i));
            auto* comp = row != nullptr ? dynamic_cast<PrefsItem::ItemComp*> (row->getChildComponent (0)) : nullptr;
            return comp != nullptr ? comp->getControl() : nullptr;
        };

        auto* box = dynamic_cast<KXCheckbox*> (control (0));
        ASSERT_NE (box, nullptr);
        box->triggerClick();
        // The checkbox click is posted, so it must be handled before the menu changes for "glow"
        // to be recorded ahead of "meter".
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        auto* menu = dynamic_cast<KXFlatPopupMenuWidget*> (control (1));
        ASSERT_NE (menu, nullptr);
        // Picks the choice whose value is 1, "RMS", and is expected to record "meter=1 now".
        menu->setParameterValue (1.0, 0, true);
        auto* swatch = dynamic_cast<KXColorSwatchWidget*> (control (2));
        ASSERT_NE (swatch, nullptr);
        EXPECT_EQ (swatch->getColour(), juce::Colour (0xFF102030));
        // Pressing the swatch comes first so that the shared picker's next colour goes to this
        // entry.
        swatch->mouseDown (mouseAt (*swatch, { 1, 1 }));
        KXColorPicker::getShared()->colourChanged (juce::Colour (0xFF405060));
        // Each record holds the new value, which shows the list was edited before the UI was told.
        // The colour must print as the unsigned number 4282404960; a signed 32-bit value would
        // come out negative.
        EXPECT_EQ (ui->applied, (std::vector<std::string> { "glow=1 now", "meter=1 now", "tint=" + std::to_string (0xFF405060u) + " now" }));

        prefs->getResetButton().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (ui->applied.back(), "reset");
    });
}
