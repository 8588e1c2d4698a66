#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/aax/KXShell_AAX_GUI.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "support/DisplayPreparation.h"
#include "support/Eventually.h"
#include "support/GuiTestHelpers.h"
#include "support/HeldEditorCall.h"
#include "support/HostWindow.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"
#include "tests/adapters/unit/common/DriveValueEntry.h"
#include "tests/platform/aax/harness/AAXHarnessViewContainer.h"

#include <algorithm>
#include <limits>
#include <thread>

using namespace KXTest;
using KXShellAAXEditor = KXShellEffectFixture;

namespace
{
using KXTest::displayPrepared;
using KXTest::Product::kDriveId;

bool contains (const std::vector<std::string>& lines, const std::string& line)
{
    return std::find (lines.begin(), lines.end(), line) != lines.end();
}

struct GuiDeleter
{
    void operator() (AAX_IEffectGUI* gui) const
    {
        gui->Uninitialize();
        delete gui;
    }
};
using GuiPtr = std::unique_ptr<AAX_IEffectGUI, GuiDeleter>;
} // namespace

TEST_F (KXShellAAXEditor, TheEditorShowsInTheHostsWindowAndTalksThroughTheAAXInterfaces)
{
    ASSERT_TRUE (displayPrepared);
    auto inserted = insert();
    ASSERT_EQ (initResult, AAX_SUCCESS);
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_NE (shell, nullptr);

    AAX_Point size;
    EXPECT_EQ (gui->GetViewSize (&size), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    ASSERT_EQ (gui->GetViewSize (&size), AAX_SUCCESS);
    EXPECT_EQ (size.horz, 618.0f);
    EXPECT_EQ (size.vert, 414.0f);
    EXPECT_EQ (shell->getPlugIn(), inserted->plugIn());
    EXPECT_EQ (shell->getNumInputChannels(), 2);

    // A window-handle container: the view becomes a child window of the host's window.
    HostWindow window;
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window.handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    EXPECT_TRUE (eventually ([&] { return window.childCount() == 1; }));
    // X errors about the host's window and ours are dropped, whoever destroys them first.
    EXPECT_TRUE (KXEmbeddedWindow::isNotedWindow (reinterpret_cast<uintptr_t> (window.handle())));

    // A parameter set from the GUI: touch, the host's set request, release.
    shell->beginEdit (kDriveId);
    shell->performParameterEdit (kDriveId, 6.0);
    shell->endEdit (kDriveId);
    const auto calls = inserted->automation.calls();
    EXPECT_TRUE (contains (calls, "touch driv"));
    EXPECT_TRUE (contains (calls, "release driv"));
    EXPECT_DOUBLE_EQ (inserted->plain ("driv"), 6.0);
    EXPECT_DOUBLE_EQ (shell->refreshParameter (kDriveId), 6.0);

    // Resizing asks the host's container, height first in the record's vertical field.
    EXPECT_TRUE (shell->setViewContainerSize (464, 718));
    EXPECT_EQ (container.calls().back(), "size 464x718");
    container.setSizeResult (AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE (shell->setViewContainerSize (500, 700));

    ASSERT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
    EXPECT_TRUE (eventually ([&] { return window.childCount() == 0; }));
    EXPECT_FALSE (shell->setViewContainerSize (464, 718));
}

TEST_F (KXShellAAXEditor, AHostWindowDestroyedBeforeTheContainerGoesEndsNothing)
{
    ASSERT_TRUE (displayPrepared);
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    auto window = std::make_unique<HostWindow>();
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window->handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    EXPECT_TRUE (eventually ([&] { return window->childCount() == 1; }));

    window.reset(); // the host's window, and ours inside it, are gone
    EXPECT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
    gui.reset();
    EXPECT_TRUE (flushMessageThread());
}

TEST_F (KXShellAAXEditor, TheWindowSizeNotificationIsReadOnlyWhenWhole)
{
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    auto available = [&] {
        int w = 0, h = 0;
        EXPECT_TRUE (runOnMessageThread ([&] { shell->getViewComponent()->getAvailableSize (w, h); }));
        return std::make_pair (w, h);
    };
    const float sizes[2] = { 600.9f, 800.5f }; // vertical, then horizontal
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, sizes, 8), AAX_SUCCESS);
    EXPECT_EQ (available(), std::make_pair (800, 600 - 105 - 80));

    const float larger[2] = { 900.0f, 1000.0f };
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, larger, 4), AAX_SUCCESS);
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, nullptr, 8), AAX_SUCCESS);
    const float broken[2] = { std::numeric_limits<float>::quiet_NaN(), 1000.0f };
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, broken, 8), AAX_SUCCESS);
    EXPECT_EQ (available(), std::make_pair (800, 600 - 105 - 80));
    EXPECT_EQ (gui->NotificationReceived (0x41586970, sizes, 8), AAX_SUCCESS); // another kind: only printed
}

TEST_F (KXShellAAXEditor, EditorAnswersWithoutAViewOrAContainer)
{
    auto inserted = insert (AAX_eStemFormat_Mono);
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    EXPECT_EQ (shell->getNumOutputChannels(), 1);
    inserted->controller.setSampleRate (0.0f);
    EXPECT_EQ (shell->getSampleRate(), 44100.0);
    inserted->controller.setSampleRate (96000.0f);
    EXPECT_EQ (shell->getSampleRate(), 96000.0);
    EXPECT_EQ (KXShell_AAX_GUI::toIdText (kDriveId).text, std::string ("driv"));

    // A container of another kind shows nothing and keeps the editor intact.
    AAXHarnessViewContainer other (AAX_eViewContainer_Type_NSView, reinterpret_cast<void*> (1));
    EXPECT_EQ (gui->SetViewContainer (&other), AAX_SUCCESS);
    bool onDesktop = true;
    EXPECT_TRUE (runOnMessageThread ([&] { onDesktop = shell->getViewComponent()->isOnDesktop(); }));
    EXPECT_FALSE (onDesktop);
    EXPECT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
}

TEST_F (KXShellAAXEditor, TakingTheContainerAwayClosesAValueEntryLeftOpenWithoutApplyingIt)
{
    ASSERT_TRUE (displayPrepared);
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    HostWindow window;
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window.handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    const double before = inserted->plain ("driv");
    const auto callsBefore = inserted->automation.calls().size();
    bool typed = false;
    ASSERT_TRUE (runOnMessageThread ([&] { typed = DriveValueEntry::openAndType (*shell->getViewComponent(), "34"); }));
    ASSERT_TRUE (typed);

    // The editor keeps its view for the next container: nothing of the entry may be left in it.
    ASSERT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
    bool open = true;
    ASSERT_TRUE (runOnMessageThread ([&] { open = DriveValueEntry::isOpen (*shell->getViewComponent()); }));
    EXPECT_FALSE (open);
    EXPECT_DOUBLE_EQ (inserted->plain ("driv"), before);
    EXPECT_EQ (inserted->automation.calls().size(), callsBefore);
}

// A loaded machine: the message thread takes the view's creation up, but has not built it when
// the host's call stops waiting; the host deletes the editor. The creation, let go afterwards,
// must not reach the deleted editor (nor build a view nobody deletes).
TEST_F (KXShellAAXEditor, AViewTheHostStoppedWaitingForIsNeverBuiltForADeletedEditor)
{
    auto inserted = insert();
    const int usesBefore = lookAndFeelUses();
    {
        HeldEditorCall held;
        GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
        EXPECT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
        ASSERT_TRUE (held.isHeld());
        AAX_Point size;
        EXPECT_EQ (gui->GetViewSize (&size), AAX_ERROR_NULL_OBJECT);
        gui.reset();
    }
    EXPECT_TRUE (flushMessageThread());
    EXPECT_EQ (lookAndFeelUses(), usesBefore);
}

// The size of a view the message thread could not read in time is no size (not 0 x 0).
TEST_F (KXShellAAXEditor, ASizeTheMessageThreadCouldNotReadInTimeIsNoSize)
{
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    AAX_Point size;
    {
        HeldEditorCall held;
        EXPECT_EQ (gui->GetViewSize (&size), AAX_ERROR_NULL_OBJECT);
        EXPECT_TRUE (held.isHeld());
    }
    ASSERT_EQ (gui->GetViewSize (&size), AAX_SUCCESS);
    EXPECT_EQ (size.horz, 618.0f);
    EXPECT_EQ (size.vert, 414.0f);
}
