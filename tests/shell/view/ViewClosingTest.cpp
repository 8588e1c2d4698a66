// Closing an editor closes what its view opened, at once and without applying anything, and
// leaves alone what other editors of the process opened.

#include "core/menu/KXNativePopupMenu.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "shell/editors/KXTooltipWindow.h"
#include "shell/panels/KXCallOutBox.h"
#include "shell/panels/KXPresetSelector.h"
#include "shell/panels/KXStringRequestDialog.h"
#include "shell/product/SorvikSoundStudiosDIUI.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "support/ProductParameters.h"
#include "tests/core/presets/library/PresetLibraryFixture.h"
#include "tests/shell/view/ViewTestSupport.h"
#include "widgets/base/KXPopupTextWidget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;
using KXTest::Product::kDriveId;

/** A product instance and its editor's view on the desktop, as a format's window shows it. The
    editor object only records what reaches the host. */
struct ShownView
{
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group;
    IQRAPlugIn* plugIn = nullptr;
    std::unique_ptr<RecordingGUI> gui;
    std::unique_ptr<KXShell_ViewComponent> view;

    explicit ShownView (int x)
    {
        registerSorvikSoundStudiosDIUI();
        group.reset (createPlugInTypeGroup (&environment));
        plugIn = group->getPlugInType (0)->createPlugInInstance();
        gui = std::make_unique<RecordingGUI> (plugIn);
        view.reset (createShellViewComponent (gui.get()));
        view->setTopLeftPosition (x, 40);
        view->addToDesktop (0);
        view->setVisible (true);
    }

    ~ShownView()
    {
        view.reset();
        gui.reset();
        plugIn->release();
        KXWidget::setParameterIndicatorsEnabled (true);
    }

    KXWidget* drive() const
    {
        auto* ui = dynamic_cast<KXWidgetPluginUI*> (view->getPlugInUI());
        return ui != nullptr ? ui->findWidget (kDriveId) : nullptr;
    }

    double driveValue() const { return plugIn->getParameterValue (plugIn->findParameterIndex (kDriveId)); }

    /** Whether an edit of Drive reached the host. */
    bool driveEdited() const
    {
        return std::any_of (gui->log.begin(), gui->log.end(), [] (const std::string& s) { return s.rfind ("edit driv", 0) == 0; });
    }

    int textEntriesInside() const
    {
        int n = 0;
        for (auto* child : view->getChildren())
            n += dynamic_cast<KXPopupTextWidget*> (child) != nullptr ? 1 : 0;
        return n;
    }
};

std::vector<KXCallOutBox*> boxesOnDesktop()
{
    std::vector<KXCallOutBox*> boxes;
    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* box = dynamic_cast<KXCallOutBox*> (desktop.getComponent (i)))
            boxes.push_back (box);
    return boxes;
}

/** Runs open and answers the box it put on the desktop (null when none). */
KXCallOutBox* boxOpenedBy (const std::function<void()>& open)
{
    const auto before = boxesOnDesktop();
    open();
    for (auto* box : boxesOnDesktop())
        if (std::find (before.begin(), before.end(), box) == before.end())
            return box;
    return nullptr;
}

/** Whether what was opened is still up: for a probe made when it opened. */
using StillOpen = std::function<bool()>;

StillOpen stillOpenBox (KXCallOutBox* box)
{
    juce::Component::SafePointer<KXCallOutBox> weak (box);
    return [weak] { return weak != nullptr && weak->isVisible() && weak->isCurrentlyModal (false); };
}

/** One kind of thing a user opens in an editor: how it is opened in a view (text typed into it
    where it takes text) and the probe of whether it is still up. */
struct OpenedKind
{
    const char* name;
    std::function<StillOpen (ShownView&)> open;
};

const std::vector<OpenedKind>& openedKinds()
{
    static const std::vector<OpenedKind> kinds {
        { "value entry",
          [] (ShownView& v) -> StillOpen {
              auto* drive = v.drive();
              drive->showTextEntry (0);
              if (auto* entry = drive->getOpenTextEntry())
                  entry->insertTextAtCaret ("34");
              return [&v, drive] { return drive->getOpenTextEntry() != nullptr || v.textEntriesInside() > 0; };
          } },
        { "preset browser",
          [] (ShownView& v) {
              // Where the readout is clicked.
              const auto click = v.view->localPointToGlobal (juce::Point<int> (330, 47));
              return stillOpenBox (boxOpenedBy ([&] { v.view->getHeader().showPresetBrowser (click); }));
          } },
        { "save-as dialog",
          [] (ShownView& v) {
              auto* box = boxOpenedBy ([&] { v.view->getHeader().saveParametersAs(); });
              if (box != nullptr)
                  if (auto* dialog = dynamic_cast<KXStringRequestDialog*> (box->getContent()))
                      dialog->getTextField().insertTextAtCaret ("Half typed");
              return stillOpenBox (box);
          } },
        { "tooltip",
          [] (ShownView& v) -> StillOpen {
              auto* window = getSharedTooltipWindow();
              KXTooltipWindow::Tick tick;
              tick.component = v.drive();
              tick.tip = "Set the Drive gain";
              tick.mousePosition = v.drive()->getScreenBounds().getCentre().toFloat();
              tick.helpKeyDown = true; // shows at once whatever the help switch says
              tick.now = juce::Time::getApproximateMillisecondCounter();
              window->tick (tick);
              return [window] { return window->isVisible(); };
          } },
    };
    return kinds;
}

class EditorClosing : public PresetHomeFixture
{
protected:
    void SetUp() override
    {
        PresetHomeFixture::SetUp();
        ASSERT_TRUE (displayPrepared);
        acquireSharedTooltipWindow();
        ASSERT_TRUE (waitOnMessageThread ([] { return getSharedTooltipWindow() != nullptr; }));
    }

    void TearDown() override
    {
        releaseSharedTooltipWindow();
        // The closed boxes and entries are deleted on the message loop.
        EXPECT_TRUE (waitOnMessageThread ([] {
            return boxesOnDesktop().empty() && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
        }));
        PresetHomeFixture::TearDown();
    }
};
} // namespace

TEST_F (EditorClosing, EachKindClosesAtOnceAndNothingTypedIsApplied)
{
    for (const auto& kind : openedKinds())
    {
        onMessageThread ([&] {
            ShownView v (100);
            ASSERT_NE (v.drive(), nullptr);
            const double drive = v.driveValue();
            const auto stillOpen = kind.open (v);
            ASSERT_TRUE (stillOpen()) << kind.name;

            v.view->closeOpenedWindows();
            EXPECT_FALSE (stillOpen()) << kind.name;
            EXPECT_FALSE (v.driveEdited()) << kind.name;
            EXPECT_EQ (v.driveValue(), drive) << kind.name;
            EXPECT_EQ (v.textEntriesInside(), 0) << kind.name;
            for (auto* box : boxesOnDesktop())
                EXPECT_FALSE (box->isVisible()) << kind.name;
        });
        EXPECT_TRUE (waitOnMessageThread ([] { return boxesOnDesktop().empty(); })) << kind.name;
    }
}

TEST_F (EditorClosing, TheValueEntryWouldHaveReachedTheHostOnEnter)
{
    // What the close must not do, done by the user: the check above sees an applied value.
    onMessageThread ([] {
        ShownView v (100);
        v.drive()->showTextEntry (0);
        auto* entry = v.drive()->getOpenTextEntry();
        ASSERT_NE (entry, nullptr);
        entry->insertTextAtCaret ("12");
        EXPECT_TRUE (entry->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_TRUE (v.driveEdited());
    });
}

TEST_F (EditorClosing, AnotherEditorKeepsWhatItOpened)
{
    onMessageThread ([] {
        ShownView closing (100), other (760);
        std::vector<StillOpen> others;
        for (const auto& kind : openedKinds())
            if (std::string (kind.name) != "value entry") // one modal entry at a time in a process
                others.push_back (kind.open (other));
        ASSERT_FALSE (others.empty());
        const auto entry = openedKinds().front().open (closing);
        ASSERT_TRUE (entry());
        for (size_t i = 0; i < others.size(); ++i)
            ASSERT_TRUE (others[i]()) << i;

        closing.view->closeOpenedWindows();
        EXPECT_FALSE (entry());
        for (size_t i = 0; i < others.size(); ++i)
            EXPECT_TRUE (others[i]()) << i;

        other.view->closeOpenedWindows();
        for (size_t i = 0; i < others.size(); ++i)
            EXPECT_FALSE (others[i]()) << i;
    });
}

TEST_F (EditorClosing, AMenuOfTheViewReturnsAsDismissed)
{
    onMessageThread ([] {
        ShownView v (100);
        juce::Component elsewhere;
        elsewhere.setBounds (800, 100, 200, 100);
        elsewhere.addToDesktop (0);
        elsewhere.setVisible (true);
        const auto menuShowing = [] {
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c->getName() == "menu" && c->isVisible())
                    return true;
            return false;
        };

        // The view's own menu and a knob's close with it; another window's menu stays.
        struct Case
        {
            juce::Component* owner;
            bool closes;
        };
        for (const auto& c : { Case { v.view.get(), true }, Case { v.drive(), true }, Case { &elsewhere, false } })
        {
            KXNativePopupMenu menu (c.owner);
            menu.addItem (1, "One", true, false);
            menu.addItem (2, "Two", true, true);
            bool shownBefore = false, shownAfter = true;
            // The close comes while the menu's loop runs, as a call that loop dispatches.
            juce::MessageManager::callAsync ([&] {
                shownBefore = menuShowing();
                v.view->closeOpenedWindows();
                shownAfter = menuShowing();
                juce::PopupMenu::dismissAllActiveMenus();
            });
            EXPECT_EQ (menu.show (2), 0);
            EXPECT_TRUE (shownBefore) << c.owner->getName();
            EXPECT_EQ (shownAfter, ! c.closes) << c.owner->getName();
        }
    });
}
