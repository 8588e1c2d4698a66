/*
 * Drives a popup selector widget with made-up mouse events and checks the item it ends on, the
 * menus it opens and the order of the messages it sends. A recording controller and the widget's
 * own handlers write to one log, so an expected log is a single sequence in time. Menus are
 * answered from a script of ids, an item's id being its index plus one, and the script has to be
 * filled before the press that opens the menu. Each test body runs on the message thread.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/menus/MenuTestSupport.h"
#include "widgets/menus/KXPopupMenuWidget.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
using Log = std::vector<std::string>;

// The handlers capture this, so an object has to stay where it was built: the tests keep it on the
// stack or behind a unique_ptr. The controller is declared before the widget and so outlives it,
// which matters because the widget is handed a raw pointer to it.
struct Popup
{
    RecordingController controller;
    KXPopupMenuWidget popup;
    Log& log = controller.log;

    explicit Popup (std::vector<std::string> names = { "None", "2x", "4x" })
    {
        popup.setItemNames (names);
        popup.setSize (60, 20);
        popup.bindParameter (0, kDriveId);
        popup.setParameterController (&controller);
        // The controller logs the press as "mouse driv" but leaves it to the widget, which then
        // steps or opens its menu.
        controller.takesMouseDown = false;
        popup.setValueChangedHandler ([this] (KXTrackedMultistateButtonWidget*, double v) { log.push_back ("changed " + juce::String (v, 1).toStdString()); });
        popup.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool pressed) { log.push_back (pressed ? "up pressed" : "up"); });
        // Drops whatever the setup wrote, so a test's log starts with its own first event.
        log.clear();
    }

    // Press and release at one spot with no drag between them. The widget has to outlive the
    // press, because the release is sent to it too.
    void click (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        popup.mouseDown (mouseAt (popup, { 5, 5 }, mods));
        popup.mouseUp (mouseAt (popup, { 5, 5 }, {}));
    }
};

const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST (PopupMenuWidget, LeftClickStepsRightClickOpensTheMenu)
{
    onMessageThread ([] {
        Popup p;
        // Starts from index 1, so one step forward gives 2 and is told apart from a jump to either
        // end of the list.
        p.popup.setParameterValue (1.0, 0, false);
        p.click();
        EXPECT_EQ (p.popup.getState(), 2);
        EXPECT_EQ (p.log, (Log { "mouse driv", "touch driv", "changed 2.0", "release driv", "up pressed" }));

        ScriptedMenus menus;
        p.popup.setParameterValue (1.0, 0, false);
        p.log.clear();
        menus.answers = { 1 };
        p.click (rightButton);
        ASSERT_EQ (menus.shown.size(), 1u);
        // Index 1 is selected, so the tick is on id 2. The answer 1 then means index 0, "None".
        EXPECT_EQ (menus.shown[0], "1:None 2:2x tick 3:4x");
        EXPECT_EQ (menus.currentIds[0], 2); // the ticked item opens under the pointer
        EXPECT_EQ (p.popup.getState(), 0);
        // No gesture of its own: the single change is bracketed by the widget base.
        EXPECT_EQ (p.log, (Log { "mouse driv", "changed 0.0", "up pressed" }));

        // Dismissed: nothing changes, nothing is sent.
        p.log.clear();
        // The one scripted answer was used by the menu before, so this menu closes without a
        // choice.
        p.click (rightButton);
        EXPECT_EQ (p.popup.getState(), 0);
        EXPECT_EQ (p.log, (Log { "mouse driv" }));

        // Without click cycling every click opens the menu.
        p.popup.setClickCycles (false);
        p.log.clear();
        menus.answers = { 3 };
        p.click();
        EXPECT_EQ (p.popup.getState(), 2);
        // Counts the two right-click menus above as well as this one.
        EXPECT_EQ (menus.shown.size(), 3u);
    });
}

// The press steps the selection at once, before it is known whether it will become a long press.
// When the menu opens, that step has to be taken back, and the release must not commit it.
TEST (PopupMenuWidget, LongPressOpensTheMenuOnceAndCommitsNothingOnRelease)
{
    onMessageThread ([] {
        struct Case
        {
            // The answer is a menu id, with 0 for a dismissed menu, while stateAfter is an index:
            // answer 1 ends in state 0.
            int answer, stateAfter;
            Log log;
        };
        const Case cases[] = {
            { 1, 0, { "mouse driv", "touch driv", "changed 0.0", "up pressed", "release driv" } },
            // Choosing what was selected before the press sends nothing: the press's step is undone.
            { 2, 1, { "mouse driv", "touch driv", "up pressed", "release driv" } },
            // Dismissed: the selection from before the press is shown again.
            { 0, 1, { "mouse driv", "touch driv", "release driv" } },
        };
        for (const auto& c : cases)
        {
            Popup p;
            ScriptedMenus menus;
            menus.answers = { c.answer };
            p.popup.setParameterValue (1.0, 0, false);
            p.log.clear();
            p.popup.mouseDown (mouseAt (p.popup, { 5, 5 }));
            // The step from 1 to 2 shows already, but no expected log holds "changed 2.0", as it
            // has not been sent.
            EXPECT_EQ (p.popup.getState(), 2);
            // Held for 400 is too short and 1200 is long enough. The drag at 1300 belongs to the
            // same press and must not open a second menu.
            p.popup.mouseDrag (heldMouseAt (p.popup, { 5, 5 }, 400));
            EXPECT_TRUE (menus.shown.empty());
            p.popup.mouseDrag (heldMouseAt (p.popup, { 5, 5 }, 1200));
            p.popup.mouseDrag (heldMouseAt (p.popup, { 5, 5 }, 1300));
            ASSERT_EQ (menus.shown.size(), 1u) << c.answer;
            // The tick is on the item selected before the press, id 2, although the widget has
            // just shown index 2, which is id 3.
            EXPECT_EQ (menus.shown[0], "1:None 2:2x tick 3:4x");
            EXPECT_TRUE (p.popup.wasMenuShownThisPress());
            p.popup.mouseUp (mouseAt (p.popup, { 5, 5 }, {}));
            EXPECT_EQ (p.popup.getState(), c.stateAfter) << c.answer;
            EXPECT_EQ (p.log, c.log) << c.answer;
            // The touch made by the press is matched by one release on each of the three outcomes,
            // so no gesture stays open.
            EXPECT_EQ (p.popup.getWidgetTouchCount(), 0);
            EXPECT_FALSE (p.popup.isPressed());
        }
    });
}

TEST (PopupMenuWidget, SeparatorsAndHelpTextsKeepIdsAtIndexPlusOne)
{
    onMessageThread ([] {
        Popup p;
        // The separator keeps its place in the list: "High" is index 2 and keeps id 3, although
        // the right-click menu shows no id 2.
        p.popup.setMenuItems ({ { "Low", 5.0, "" }, { "-", 0.0, "" }, { "High", 9.0, "loud" } });
        ScriptedMenus menus;
        menus.answers = { 3 };
        p.click (rightButton);
        EXPECT_EQ (menus.shown[0], "1:Low tick -- 3:High [loud]");
        EXPECT_EQ (p.popup.getState(), 2);
        // The value comes from the item's own entry, 9.0, and not from its index, 2.
        EXPECT_DOUBLE_EQ (p.popup.getSelectedItemValue(), 9.0);

        // The long-press menu shows "-" as an item and attaches no help.
        p.popup.setParameterValue (0.0, 0, false);
        p.popup.mouseDown (mouseAt (p.popup, { 5, 5 }));
        p.popup.mouseDrag (heldMouseAt (p.popup, { 5, 5 }, 1500));
        p.popup.mouseUp (mouseAt (p.popup, { 5, 5 }, {}));
        EXPECT_EQ (menus.shown[1], "1:Low tick 2:- 3:High");
    });
}

TEST (PopupMenuWidget, ChoicesOutsideTheListAndDeathDuringTheMenu)
{
    onMessageThread ([] {
        // The list shrinks while the menu is up: the old id no longer names an item.
        Popup shrinking;
        ScriptedMenus menus;
        // Runs while the menu is up. The list drops from three items to two, so answer 3 means
        // index 2, one past the new end, and is refused.
        menus.whileOpen = [&] { shrinking.popup.setItemNames ({ "A", "B" }); };
        menus.answers = { 3 };
        shrinking.click (rightButton);
        EXPECT_EQ (shrinking.popup.getState(), 0);
        EXPECT_EQ (shrinking.log, (Log { "mouse driv" }));

        // More states than items (a selector whose list was cleared): the menu shows the items.
        Popup cleared;
        // Clearing the list empties the items but leaves the state count at 3, so the two no
        // longer agree.
        cleared.popup.setMenuItemList (nullptr, 0);
        EXPECT_EQ (cleared.popup.getNumStates(), 3);
        EXPECT_TRUE (cleared.popup.getItems().empty());
        cleared.click (rightButton); // an empty list behaves as a button
        // Still the one menu from the shrinking list: this right click opened none and stepped the
        // state from 0 to 1.
        EXPECT_EQ (menus.shown.size(), 1u);
        EXPECT_EQ (cleared.popup.getState(), 1);

        // The owner deletes the widget while its menu is up.
        menus.whileOpen = nullptr;
        auto doomed = std::make_unique<Popup>();
        menus.whileOpen = [&] { doomed.reset(); };
        // A valid choice, so the widget's code has something to act on after the menu returns,
        // when the widget no longer exists.
        menus.answers = { 2 };
        auto& widget = doomed->popup;
        // Sends the press alone, because click() would go on to send a release to the deleted
        // widget.
        widget.mouseDown (mouseAt (widget, { 5, 5 }, rightButton));
        EXPECT_EQ (doomed, nullptr);
    });
}

TEST (PopupMenuWidget, ListSettersNamesAndValues)
{
    onMessageThread ([] {
        KXPopupMenuWidget popup;
        EXPECT_EQ (popup.getNumStates(), 0);
        const char* const terminated[] = { "a", "b", "c", nullptr };
        // A count of -1 reads up to the null pointer, giving three items. A count of 2 stops there
        // without reaching it.
        popup.setMenuItemList (terminated, -1);
        EXPECT_EQ (popup.getNumStates(), 3);
        popup.setMenuItemList (terminated, 2);
        EXPECT_EQ (popup.getNumStates(), 2);
        EXPECT_DOUBLE_EQ (popup.getItems()[1].value, 1.0);

        popup.setParameterValue (1.0, 0, false);
        // The value comes first here, while the entries given to setMenuItems start with the name.
        popup.addItem (10.0, "ten", "help");
        EXPECT_EQ (popup.getNumStates(), 3);
        EXPECT_EQ (popup.getState(), 1); // the state is kept
        EXPECT_STREQ (popup.getItemName (2), "ten");
        for (int bad : { -1, 3, 1000 })
        {
            EXPECT_STREQ (popup.getItemName (bad), "UNKNOWN");
            EXPECT_EQ (popup.getItemDisplayText (bad), "UNKNOWN");
        }

        popup.setName ("O/S: ");
        popup.setItemNames ({ "None", "2x", "4x", "8x" });
        EXPECT_EQ (popup.getItemDisplayText (3), "O/S: 8x");
        popup.setNameInline (false);
        EXPECT_EQ (popup.getItemDisplayText (3), "8x");

        // Nearest value, first of equal distances.
        popup.setMenuItems ({ { "a", 0.0, "" }, { "b", 10.0, "" }, { "c", 20.0, "" } });
        // 15.0 is 5 from both 10 and 20, so the earlier index 1 wins; 16.0 is 6 from one and 4
        // from the other, giving 2. Values beyond either end pick the end item.
        for (auto [value, index] : { std::pair { 15.0, 1 }, { 16.0, 2 }, { 5.0, 0 }, { -100.0, 0 }, { 1.0e9, 2 } })
        {
            popup.selectItemNearestValue (value, false);
            EXPECT_EQ (popup.getState(), index) << value;
        }
        popup.setMenuItems ({});
        EXPECT_EQ (popup.findNearestItem (3.0), -1);
        popup.selectItemNearestValue (3.0, true); // nothing changes
        // The 2 is left over from the last pass of the loop above, where 1.0e9 chose the last
        // item.
        EXPECT_EQ (popup.getState(), 2);
        EXPECT_DOUBLE_EQ (popup.getSelectedItemValue(), 0.0); // state outside the list
    });
}

TEST (PopupMenuWidget, ShortListsIgnoreClicksAndTheWheelGoesToTheParent)
{
    onMessageThread ([] {
        Popup one ({ "Only" });
        ScriptedMenus menus;
        one.click();
        one.click (rightButton);
        // Even "mouse driv" is absent: with a single item the controller is not told of the press.
        EXPECT_TRUE (one.log.empty());
        EXPECT_TRUE (menus.shown.empty());

        struct Parent : juce::Component
        {
            int wheels = 0;
            void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheels; }
        } parent;
        Popup p;
        parent.addAndMakeVisible (p.popup);
        for (int policy : { 1, 2 })
        {
            ScopedWheelPolicy scoped (policy);
            parent.wheels = 0;
            juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
            p.popup.mouseWheelMove (mouseAt (p.popup, { 5, 5 }, {}), wheel);
            EXPECT_EQ (parent.wheels, 1) << policy;
            EXPECT_EQ (p.popup.getState(), 0);
        }
        // A JUCE parent holds a plain pointer to its child, so the two stack objects are parted
        // before either is destroyed.
        parent.removeChildComponent (&p.popup);
    });
}

TEST (PopupMenuWidget, FlatFaceIsPressedExactlyWhileTheMenuIsOpen)
{
    onMessageThread ([] {
        Popup p;
        ScriptedMenus menus;
        std::vector<bool> openWhileShown;
        menus.whileOpen = [&] { openWhileShown.push_back (p.popup.isMenuOpen()); };
        p.click (rightButton);
        p.popup.setGlossy (false);
        p.click (rightButton);
        // The first menu opens from the glossy face and the second from the flat one. isMenuOpen()
        // is false during the first although a menu is up, so it cannot be used to ask whether a
        // menu is showing.
        EXPECT_EQ (openWhileShown, (std::vector<bool> { false, true }));
        EXPECT_FALSE (p.popup.isMenuOpen());

        // The glossy box shows the selected name in green; a disabled popup shows no text.
        p.popup.setGlossy (true);
        p.popup.setSize (80, 24);
        // Strict limits on all three channels leave out greys, white and the dim edge pixels of
        // the text.
        const auto green = [] (juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 60 && c.getBlue() < 60; };
        EXPECT_GT (countPixels (paintOf (p.popup), green), 10);
        p.popup.setEnabled (false);
        EXPECT_EQ (countPixels (paintOf (p.popup), green), 0);
    });
}
