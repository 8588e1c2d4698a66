/*
 * Exercises the shell's view component with a fake plug-in and a recording editor object in place
 * of a real host. Creating the view makes the plug-in build its UI, and size requests travel from
 * that UI through the view to RecordingGUI, whose log the tests compare. Views are created and
 * destroyed inside onMessageThread, while changes that the view notices by itself are awaited with
 * waitOnMessageThread. The hidden window test also maps and unmaps a real X11 window over a
 * connection of its own.
 */
#include "core/menu/KXNativePopupMenu.h"
#include "core/support/KXPreferences.h"
#include "shell/view/KXPlugInUIParameterHandler.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/shell/view/ViewTestSupport.h"
#include "widgets/theme/KXLookAndFeel.h"

#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

using namespace KXTest;

namespace
{
struct View
{
    // Declared before plugIn, whose constructor takes it by reference.
    std::vector<std::string> pluginLog;
    ViewPlugIn plugIn;
    RecordingGUI gui { &plugIn };
    // Declared last so that it is destroyed first: the view's UI was made by plugIn and the view
    // calls into gui, so both have to outlive it.
    std::unique_ptr<KXShell_ViewComponent> view;

    View (int width, int height) : plugIn (pluginLog, width, height)
    {
        view.reset (createShellViewComponent (&gui));
    }
};
} // namespace

TEST (ViewComponent, AsksTheHostForThePanelUnderTheHeaderHeightFirst)
{
    onMessageThread ([] {
        View v (600, 300);
        ASSERT_EQ (v.plugIn.uisMade, 1);
        EXPECT_EQ (v.view->getHeaderHeight(), 80);
        EXPECT_EQ (v.view->getWidth(), 600);
        // The panel's 300 plus the header's 80.
        EXPECT_EQ (v.view->getHeight(), 380);
        ASSERT_FALSE (v.gui.log.empty());
        // Only the last request is compared, so earlier ones during construction do not matter.
        // The height includes the header, the width is the panel's own.
        EXPECT_EQ (v.gui.log.back(), "size h380 w600");
        EXPECT_EQ (v.view->getHolder().getBounds(), juce::Rectangle<int> (0, 80, 600, 300));
        EXPECT_EQ (v.view->getPlugInUI(), v.plugIn.last);
        EXPECT_TRUE (v.plugIn.last->isBuilt());
        EXPECT_EQ (v.plugIn.last->getSampleRate(), 48000.0);
        EXPECT_EQ (v.plugIn.last->getParameterController(), v.view->getParameterController());
        EXPECT_EQ (v.view->getHeader().getParameterController(), v.view->getParameterController());
    });
}

TEST (ViewComponent, TheSameRectangleAgainLaysNothingOut)
{
    onMessageThread ([] {
        View v (600, 300);
        // Construction has already logged a size request. Without clearing it, the emptiness check
        // below would fail.
        v.gui.log.clear();
        // An unchanged rectangle still counts as success, although no request reaches the editor
        // object.
        EXPECT_TRUE (v.view->setPlugInUIBounds ({ 0, 0, 600, 300 }));
        EXPECT_TRUE (v.gui.log.empty());

        v.plugIn.last->resizeTo (927, 501);
        ASSERT_FALSE (v.gui.log.empty());
        // The UI asked for 501 in height and the view added the header: 501 + 80 = 581.
        EXPECT_EQ (v.gui.log.back(), "size h581 w927");
        EXPECT_EQ (v.view->getWidth(), 927);
        EXPECT_EQ (v.view->getHeight(), 581);
    });
}

TEST (ViewComponent, ContentInsetWidensTheViewAndShiftsTheHolder)
{
    onMessageThread ([] {
        View v (600, 300);
        v.view->setContentInset (20);
        // The inset is added to the width only: 600 + 20 = 620, while the height stays 300 + 80.
        EXPECT_EQ (v.gui.log.back(), "size h380 w620");
        EXPECT_EQ (v.view->getWidth(), 620);
        EXPECT_EQ (v.view->getHolder().getBounds(), juce::Rectangle<int> (20, 80, 600, 300));
    });
}

TEST (ViewComponent, ANarrowPanelIsCentredInAWiderHolder)
{
    onMessageThread ([] {
        View v (201, 100);
        v.view->getHolder().setSize (400, 100);
        // The spare width is 400 - 201 = 199, and half of it rounds down to 99. The odd panel
        // width is what makes the rounding visible.
        EXPECT_EQ (v.view->getHolder().getViewport().getBounds(), juce::Rectangle<int> (99, 0, 201, 100));
    });
}

TEST (ViewComponent, AvailableSizeKeepsRoomForTheHostAndTheHeader)
{
    onMessageThread ([] {
        View v (600, 300);
        auto* ui = v.plugIn.last;
        int w = 0, h = 0;

        v.view->setAvailableSize (1000, 800);
        v.view->getAvailableSize (w, h);
        EXPECT_EQ (w, 1000);
        // 185 is held back from the height: 800 - 615. The header accounts for 80 of it, the rest
        // is room for the host. The width passes through unreduced.
        EXPECT_EQ (h, 615);
        EXPECT_EQ (ui->availableSizeNotices, 1); // from 32767 x 32767 it shrank

        v.view->setAvailableSize (1200, 900); // grows: the UI is not told
        EXPECT_EQ (ui->availableSizeNotices, 1);
        // One shrinking dimension is enough for a notice: the height stays at 900 - 185 = 715
        // while the width drops from 1200 to 1100.
        v.view->setAvailableSize (1100, 900); // narrower
        EXPECT_EQ (ui->availableSizeNotices, 2);

        // A window lower than the reserved room gives no usable height, never a wrapped one.
        v.view->setAvailableSize (1100, 100);
        v.view->getAvailableSize (w, h);
        EXPECT_EQ (h, 0);
        // The usable height fell from 715 to 0, which counts as shrinking.
        EXPECT_EQ (ui->availableSizeNotices, 3);
        // 150 is still below the reserved 185, so the usable height stays 0 and the width is the
        // same. The comparison is made on the usable size, not on the window size, hence no
        // notice.
        v.view->setAvailableSize (1100, 150);
        EXPECT_EQ (ui->availableSizeNotices, 3);
    });
}

TEST (ViewComponent, TheControllerRoutesEveryRequestThroughTheEditorObject)
{
    onMessageThread ([] {
        View v (600, 300);
        auto* controller = v.view->getParameterController();
        v.gui.log.clear();
        controller->touchParameter (kDrive);
        // Changes only the controller's own edit depth, which isEditing reports. It leaves no
        // entry in the editor's log.
        controller->adjustEditDepth (true);
        EXPECT_TRUE (controller->isEditing());
        controller->notifyParameterChanged (kDrive, 0.5, nullptr);
        controller->adjustEditDepth (false);
        EXPECT_FALSE (controller->isEditing());
        // 0.25 is the fixed answer of RecordingGUI::refreshParameter, not the 0.5 just sent, so
        // the value must have been read back through the editor object.
        EXPECT_EQ (controller->getParameterValue (kDrive), 0.25);
        controller->releaseParameter (kDrive);
        controller->updateLatency (64);
        EXPECT_EQ (controller->captureCurrentPreset(), nullptr);

        // The order is part of the check: the edit lies between begin and end, and the read shows
        // up as a refresh. The latency entry carries no number because the editor's updateLatency
        // takes no argument.
        const std::vector<std::string> expected { "begin driv", "edit driv 0.50", "refresh driv", "end driv", "latency" };
        EXPECT_EQ (v.gui.log, expected);
    });
}

TEST (ViewComponent, HelpSwitchReachesTheTooltips)
{
    onMessageThread ([] {
        View v (600, 300);
        v.gui.log.clear();
        v.plugIn.last->setHelpEnabled (true);
        v.plugIn.last->setHelpEnabled (false);
        const std::vector<std::string> expected { "tips on", "tips off" };
        EXPECT_EQ (v.gui.log, expected);
    });
}

TEST (ViewComponent, AnInstanceSwapBuildsANewUIAtTheNextTick)
{
    std::vector<std::string> log;
    ViewPlugIn first (log, 600, 300), second (log, 500, 200);
    RecordingGUI gui (&first);
    std::unique_ptr<KXShell_ViewComponent> view;
    onMessageThread ([&] { view.reset (createShellViewComponent (&gui)); });

    // Nothing tells the view about the swap. It has to notice by itself that getPlugIn now returns
    // another instance.
    onMessageThread ([&] { gui.plugIn = &second; });
    EXPECT_TRUE (waitOnMessageThread ([&] { return second.uisMade == 1 && view->getPlugInUI() == second.last; }));
    onMessageThread ([&] {
        // Only addresses are compared. The object behind first.last is gone by now and must not be
        // dereferenced.
        EXPECT_EQ (first.closed, first.last); // the old UI was deleted
        EXPECT_EQ (view->getHeight(), 280);
        // The wait above does not look at ticks, so this separately expects that the new UI has
        // already been idled.
        EXPECT_GT (second.last->ticks, 0);
        // Reset here so that the view dies on the message thread and while gui and both plug-ins
        // still exist. Its UI must be closed along with it, which the next line checks.
        view.reset();
        EXPECT_EQ (second.closed, second.last);
    });
}

// A host that hides its window (as GTK hosts do when the user closes the plug-in window) stops
// the view's tick and the UI's deliveries: none happens while hidden, whatever another thread
// changes. Shown again, the view delivers what changed at once, then ticks, and the tick goes on.
TEST (ViewComponent, AHiddenHostWindowStopsTheTickAndTheDeliveriesUntilItIsShown)
{
    ASSERT_TRUE (displayPrepared);
    // A connection separate from the toolkit's own, so the test acts on the window as a foreign
    // host process would.
    Display* display = XOpenDisplay (nullptr);
    ASSERT_NE (display, nullptr);
    const ::Window host = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 600, 380, 0, 0, 0);
    XMapWindow (display, host);
    // XSync returns only after the server has processed the requests, so the window is already
    // mapped when the view is attached to it.
    XSync (display, False);

    std::unique_ptr<View> v;
    std::vector<bool> windowHidden; // what the view told its editor
    onMessageThread ([&] {
        v = std::make_unique<View> (600, 300);
        // Installed before the host window is set, so no change of state can go unrecorded. The
        // callback refers to windowHidden, so the view has to be gone before that vector is.
        v->view->onHostWindowHiddenChanged = [&] (bool hidden) { windowHidden.push_back (hidden); };
        v->view->setHostWindow (host);
    });
    auto* ui = v->plugIn.last;
    ASSERT_NE (ui, nullptr);
    // Proves that the tick runs at all. Without this, the later finding that no tick happens while
    // hidden would say nothing.
    EXPECT_TRUE (waitOnMessageThread ([&] { return ui->ticks > 0; }));

    XUnmapWindow (display, host);
    XSync (display, False);
    // The unmap reaches the view asynchronously, so the state is awaited instead of being checked
    // right after XSync.
    EXPECT_TRUE (waitOnMessageThread ([&] { return v->view->isHostWindowHidden(); }));
    int ticksWhenHidden = 0;
    onMessageThread ([&] {
        EXPECT_FALSE (v->view->isTicking());
        EXPECT_TRUE (ui->getParameterHandler()->isPaused());
        EXPECT_EQ (windowHidden, std::vector<bool> { true });
        ticksWhenHidden = ui->ticks;
        // Throws away whatever was delivered before the window was hidden, so that later batches
        // can only stem from the change made below.
        ui->takeBatches();
    });
    // Values may arrive from a thread other than the message thread. The join makes sure the
    // change has been handed over before the waiting time starts.
    std::thread automation ([&] { ui->getParameterHandler()->parameterChanged (1, 0.75, false); });
    automation.join();
    // Three ticks' time: no tick, no delivery.
    std::this_thread::sleep_for (std::chrono::milliseconds (100));
    onMessageThread ([&] {
        EXPECT_EQ (ui->ticks, ticksWhenHidden);
        EXPECT_TRUE (ui->takeBatches().empty());
        // The change is kept while paused, not dropped: one entry waits for the window to come
        // back.
        EXPECT_EQ (ui->getParameterHandler()->getNumPending(), 1u);
    });

    // Set while deliveries are paused, so the hook is in place before the first batch. It checks
    // the order on showing: editor told first, then the values, then the tick.
    ui->onBatch = [&] {
        EXPECT_EQ (ui->ticks, ticksWhenHidden) << "the values come before the tick";
        EXPECT_EQ (windowHidden, (std::vector<bool> { true, false })) << "the editor's window is back before the values";
    };
    XMapWindow (display, host);
    XSync (display, False);
    EXPECT_TRUE (waitOnMessageThread ([&] { return ! v->view->isHostWindowHidden(); }));
    onMessageThread ([&] {
        // Removed before ticks go on. A later batch would otherwise meet a higher tick count and
        // fail the order check.
        ui->onBatch = nullptr;
        // Exactly one batch holding one pair, parameter index 1 with 0.75.
        EXPECT_EQ (ui->takeBatches(), (std::vector<std::vector<std::pair<int, double>>> { { { 1, 0.75 } } }));
        EXPECT_GE (ui->ticks, ticksWhenHidden + 1);
        EXPECT_TRUE (v->view->isTicking());
        EXPECT_FALSE (ui->getParameterHandler()->isPaused());
    });
    // Showing the window accounts for one tick. A count beyond that needs the regular tick to be
    // running again.
    EXPECT_TRUE (waitOnMessageThread ([&] { return ui->ticks > ticksWhenHidden + 1; }));

    // A close while hidden ends the hidden state without telling the editor the window is back.
    XUnmapWindow (display, host);
    XSync (display, False);
    EXPECT_TRUE (waitOnMessageThread ([&] { return v->view->isHostWindowHidden(); }));
    onMessageThread ([&] {
        v->view->setHostWindow (0);
        EXPECT_FALSE (v->view->isHostWindowHidden());
        // The last true comes from the second unmap. Detaching adds no false after it.
        EXPECT_EQ (windowHidden, (std::vector<bool> { true, false, true }));
    });

    // The view goes first, on the message thread, and only then the X window and the connection it
    // was tested with.
    onMessageThread ([&] { v.reset(); });
    XDestroyWindow (display, host);
    XCloseDisplay (display);
}

TEST (ViewComponent, WithoutAnInstanceTheHolderIsEmpty)
{
    onMessageThread ([] {
        RecordingGUI gui (nullptr);
        std::unique_ptr<KXShell_ViewComponent> view (createShellViewComponent (&gui));
        EXPECT_EQ (view->getPlugInUI(), nullptr);
        // Compared with the holder's own height, so the test does not depend on what size an empty
        // holder takes.
        EXPECT_EQ (view->getHeight(), view->getHeaderHeight() + view->getHolder().getHeight());
        view->reloadPlugInUI();
        EXPECT_EQ (view->getPlugInUI(), nullptr);
    });
}

TEST (ViewComponent, TheLookAndFeelLivesWithTheViews)
{
    onMessageThread ([] {
        // The count is shared by the whole process, so the test compares against its starting
        // value instead of assuming zero.
        const int before = KXLookAndFeel::getSharedUseCount();
        {
            // Two views at once show that each adds a use of its own. The inner scope ends both
            // before the final count.
            View a (100, 100), b (100, 100);
            EXPECT_EQ (KXLookAndFeel::getSharedUseCount(), before + 2);
            auto& lf = juce::LookAndFeel::getDefaultLookAndFeel();
            EXPECT_EQ (lf.findColour (juce::TextButton::buttonColourId), juce::Colour (0xffffffff));
            EXPECT_EQ (lf.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xff3f9afa));
            EXPECT_EQ (lf.findColour (juce::TextEditor::focusedOutlineColourId), juce::Colour (0xff96c3f1));
            EXPECT_NE (dynamic_cast<KXLookAndFeel*> (&lf), nullptr);
            EXPECT_EQ (KXWidget::getDefaultWheelPolicy(), 1);
        }
        EXPECT_EQ (KXLookAndFeel::getSharedUseCount(), before);
    });
}

TEST (ViewComponent, RenderOptionsMenuAndTheirPreferences)
{
    onMessageThread ([] {
        auto& options = KXShell_ViewComponent::getRenderOptions();
        // The options are shared static state. They start from their defaults here and are put
        // back at the end, so other tests do not see these choices.
        options = {};
        KXNativePopupMenu menu (nullptr);
        KXShell_ViewComponent::fillRenderOptionsMenu (menu);
        ASSERT_EQ (menu.getItems().size(), 3u);
        EXPECT_EQ (menu.getItems()[0].text, juce::String ("Use Layer"));
        EXPECT_FALSE (menu.getItems()[1].enabled); // "Use Async" greys out while "Use Layer" is off
        EXPECT_TRUE (menu.getItems()[2].ticked);

        // Choices count from 1 while the item list counts from 0: choice 1 is item 0, "Use Layer",
        // and choice 2 is item 1, "Use Async".
        KXShell_ViewComponent::applyRenderOptionChoice (1);
        KXShell_ViewComponent::applyRenderOptionChoice (2);
        KXShell_ViewComponent::applyRenderOptionChoice (0); // dismissed: nothing changes
        EXPECT_TRUE (getPluginPreferences()->getBoolValue ("useLayer"));
        EXPECT_TRUE (getPluginPreferences()->getBoolValue ("useAsync"));
        // Choice 3 was never applied, so this stays true, in line with the tick seen on the third
        // item above.
        EXPECT_TRUE (getPluginPreferences()->getBoolValue ("useBackingImages"));
        // Emptied first so that the indices below refer to the newly filled items, not to those
        // from the first fill.
        menu.clear();
        KXShell_ViewComponent::fillRenderOptionsMenu (menu);
        EXPECT_TRUE (menu.getItems()[1].enabled);
        EXPECT_TRUE (menu.getItems()[1].ticked);
        options = {};
    });
}

TEST (ViewComponent, OnlyARightClickOnTheViewItselfCountsAndOneAtATime)
{
    onMessageThread ([] {
        View v (600, 300);
        const juce::ModifierKeys left (juce::ModifierKeys::leftButtonModifier);
        // Uses the given component both as the event's receiver and as its origin, so the view can
        // tell its own events from a child's.
        auto make = [&] (juce::Component* c) {
            return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, left, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                     c, c, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 1, false);
        };
        v.view->mouseDown (make (v.plugIn.last)); // a child's event: ignored
        EXPECT_FALSE (v.view->isMenuGuardSet());
        // The press on the view sets the guard and the release clears it again.
        v.view->mouseDown (make (v.view.get()));
        EXPECT_TRUE (v.view->isMenuGuardSet());
        v.view->mouseUp (make (v.view.get()));
        EXPECT_FALSE (v.view->isMenuGuardSet());
    });
}
