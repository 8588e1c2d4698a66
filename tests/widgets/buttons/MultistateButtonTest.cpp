/*
 * Checks the button that steps through a number of states, from press through drag to release. The
 * Button fixture binds it to a RecordingController, and the controller's calls and the button's
 * own handlers write into the same log, so one comparison covers both what happened and in which
 * order. A press is first offered to the controller; if it is not taken, the button opens a touch
 * and shows the new state. The release then sends the resulting state and closes the touch, and
 * the mouse-up handler comes last.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
struct Button
{
    // Declared before the button and so destroyed after it, because a button may still close a
    // gesture through its controller while it is being destroyed.
    RecordingController controller;
    KXTrackedMultistateButtonWidget button;
    std::vector<std::string>& log = controller.log;

    Button()
    {
        button.setSize (40, 20);
        button.bindParameter (0, kDriveId);
        button.setParameterController (&controller);
        // Lets presses through to the button; a test that wants the controller to take them turns
        // this on.
        controller.takesMouseDown = false;
        // The handlers capture this, so a Button has to stay where it was constructed.
        button.setValueChangedHandler ([this] (KXTrackedMultistateButtonWidget*, double v) { log.push_back ("changed " + juce::String (v, 1).toStdString()); });
        button.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool pressed) { log.push_back (pressed ? "up pressed" : "up"); });
        // Drops whatever the set-up above may have logged, so a test starts with an empty list.
        log.clear();
    }

    // Presses at (5, 5), inside the 40 x 20 button. A drag is sent only when the release point is
    // another one, as a real mouse would have to move there.
    void click (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier, juce::Point<int> releaseAt = { 5, 5 })
    {
        button.mouseDown (mouseAt (button, { 5, 5 }, mods));
        if (releaseAt != juce::Point<int> (5, 5))
            button.mouseDrag (mouseAt (button, releaseAt, mods, { 5, 5 }, true));
        button.mouseUp (mouseAt (button, releaseAt, mods, { 5, 5 }, true));
    }
};
} // namespace

TEST (MultistateButton, ClickTable)
{
    onMessageThread ([] {
        struct Case
        {
            // The state the button is in before the press.
            int states, from;
            int modifiers;
            bool momentary, actionOnly, releaseOutside;
            // What it shows between press and release, and where it ends up.
            int shownWhileHeld, after;
            std::vector<std::string> log;
        };
        const int shift = juce::ModifierKeys::shiftModifier, alt = juce::ModifierKeys::altModifier;
        // A plain click steps forward and wraps: with 3 states, 2 goes to 0. Shift or alt steps
        // back: 0 goes to 2. A momentary button goes from 1 to 0 while held, then returns to 1 and
        // sends that. An action-only button stays at 0 and sends no value, but still opens and
        // closes its touch and calls the mouse-up handler.
        const Case cases[] = {
            { 3, 2, 0, false, false, false, 0, 0, { "mouse driv", "touch driv", "changed 0.0", "release driv", "up pressed" } },
            { 3, 0, shift, false, false, false, 2, 2, { "mouse driv", "touch driv", "changed 2.0", "release driv", "up pressed" } },
            { 3, 0, alt, false, false, false, 2, 2, { "mouse driv", "touch driv", "changed 2.0", "release driv", "up pressed" } },
            // Released outside: the old state again, and it is still sent.
            { 2, 0, 0, false, false, true, 1, 0, { "mouse driv", "touch driv", "changed 0.0", "release driv", "up" } },
            { 2, 1, 0, true, false, false, 0, 1, { "mouse driv", "touch driv", "changed 1.0", "release driv", "up pressed" } },
            { 2, 0, 0, false, true, false, 0, 0, { "mouse driv", "touch driv", "release driv", "up pressed" } },
        };
        for (const auto& c : cases)
        {
            Button b;
            b.button.setNumStates (c.states);
            b.button.setParameterValue (c.from, 0, false);
            b.button.setMomentary (c.momentary);
            b.button.setActionOnly (c.actionOnly);
            // Setting up the case must not count towards the expected log.
            b.log.clear();
            const auto mods = withButton (c.modifiers);
            b.button.mouseDown (mouseAt (b.button, { 5, 5 }, mods));
            EXPECT_EQ (b.button.getState(), c.shownWhileHeld);
            EXPECT_TRUE (b.button.isPressed());
            // x = 60 is beyond the button's width of 40.
            const juce::Point<int> at = c.releaseOutside ? juce::Point<int> (60, 5) : juce::Point<int> (5, 5);
            b.button.mouseDrag (mouseAt (b.button, at, mods, { 5, 5 }, true));
            b.button.mouseUp (mouseAt (b.button, at, mods, { 5, 5 }, true));
            EXPECT_EQ (b.button.getState(), c.after);
            EXPECT_DOUBLE_EQ (b.button.getParameterValue (0), c.after);
            EXPECT_EQ (b.log, c.log) << c.states << " " << c.from;
        }
    });
}

TEST (MultistateButton, DragOutAndBackShowsOldThenNewState)
{
    onMessageThread ([] {
        Button b;
        b.button.setNumStates (2);
        b.button.mouseDown (mouseAt (b.button, { 5, 5 }));
        // Left of the button, so the state from before the press shows again, although the mouse
        // is still held.
        b.button.mouseDrag (mouseAt (b.button, { -3, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }, true));
        EXPECT_EQ (b.button.getState(), 0);
        EXPECT_FALSE (b.button.isPressed());
        // The last pixel still inside the 40 x 20 button.
        b.button.mouseDrag (mouseAt (b.button, { 39, 19 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }, true));
        EXPECT_EQ (b.button.getState(), 1);
        EXPECT_TRUE (b.button.isPressed());
        b.button.mouseUp (mouseAt (b.button, { 39, 19 }, {}));
        // Leaving and coming back is part of the same gesture, so it neither closes the touch nor
        // opens another.
        EXPECT_EQ (countOf (b.log, "touch driv"), 1);
        EXPECT_EQ (countOf (b.log, "release driv"), 1);
    });
}

TEST (MultistateButton, ValuesFromOutsideWrapAndDoNotNotify)
{
    onMessageThread ([] {
        Button b;
        // With the three states the button starts with, -1 wraps to 2 and 3 to 0, and 2.9 is cut
        // to 2. 1.0e300 is far too large for an int, yet must still end up as a valid state.
        for (auto [value, state] : { std::pair { -1.0, 2 }, { 3.0, 0 }, { 2.9, 2 }, { -3.0, 0 }, { 1.0e300, 1 } })
        {
            b.button.setParameterValue (value, 0, false);
            EXPECT_EQ (b.button.getState(), state) << value;
        }
        // Not a number: the state stays at the 1 left by the last round of the loop.
        b.button.setParameterValue (std::nan (""), 0, false);
        EXPECT_EQ (b.button.getState(), 1);
        EXPECT_TRUE (b.log.empty());
        EXPECT_EQ (b.button.computeIdealWidth (20), 1);

        b.button.setActionOnly (true); // forces state 0
        EXPECT_EQ (b.button.getState(), 0);

        b.button.setNumStates (0); // values and clicks are ignored
        b.button.setParameterValue (1.0, 0, true);
        b.click();
        // Even the controller is not asked about the press when there are no states, or "mouse
        // driv" would stand first.
        EXPECT_EQ (b.log, (std::vector<std::string> { "up" })); // the mouse-up handler runs on every release
    });
}

TEST (MultistateButton, HandlersInterceptorAndDisabledRelease)
{
    onMessageThread ([] {
        Button refused;
        refused.button.setNumStates (2);
        // A handler that returns false refuses the press after the touch has been opened. The
        // touch is still closed on release, but no value is sent and the release is reported as
        // not pressed.
        refused.button.setMouseDownHandler ([] (KXTrackedMultistateButtonWidget*) { return false; });
        refused.click();
        EXPECT_EQ (refused.log, (std::vector<std::string> { "mouse driv", "touch driv", "release driv", "up" }));

        Button intercepted;
        // The interceptor runs after the controller was asked but before the touch opens, so
        // returning true leaves no gesture to close.
        intercepted.button.setMouseDownInterceptor ([] (KXTrackedMultistateButtonWidget*, const juce::MouseEvent&) { return true; });
        intercepted.click();
        EXPECT_EQ (intercepted.log, (std::vector<std::string> { "mouse driv", "up" }));

        Button controllerTakes;
        // The log is the same as for the interceptor: a press taken by the controller opens no
        // touch either.
        controllerTakes.controller.takesMouseDown = true;
        controllerTakes.click();
        EXPECT_EQ (controllerTakes.log, (std::vector<std::string> { "mouse driv", "up" }));

        // Disabled between press and release: nothing is committed, but the gesture closes.
        Button disabled;
        disabled.button.mouseDown (mouseAt (disabled.button, { 5, 5 }));
        // The release of a disabled button skips the mouse-up handler as well, so "up" is absent
        // from the log.
        disabled.button.setEnabled (false);
        disabled.button.mouseUp (mouseAt (disabled.button, { 5, 5 }, {}));
        EXPECT_EQ (disabled.log, (std::vector<std::string> { "mouse driv", "touch driv", "release driv" }));
        EXPECT_FALSE (disabled.button.isPressed());

        // Deleted while held: the gesture closes too.
        RecordingController outlives;
        auto held = std::make_unique<KXTrackedMultistateButtonWidget>();
        held->bindParameter (0, kDriveId);
        held->setParameterController (&outlives);
        outlives.takesMouseDown = false;
        held->mouseDown (mouseAt (*held, { 0, 0 }));
        // No mouseUp comes, so the destructor is what has to release the touch.
        held.reset();
        EXPECT_EQ (countOf (outlives.log, "release driv"), 1);
    });
}

TEST (MultistateButton, APressTakenByTheControllerDoesNotCommitThePreviousOne)
{
    onMessageThread ([] {
        Button b;
        b.button.setNumStates (3);
        // An ordinary click from 0 to 1; it leaves behind the press data that the next release
        // must not use.
        b.click();
        EXPECT_EQ (b.button.getState(), 1);
        b.controller.takesMouseDown = true;
        b.log.clear();
        b.click();
        EXPECT_EQ (b.log, (std::vector<std::string> { "mouse driv", "up" }));
        // Had the second release committed the first press once more, the log would hold a
        // "changed" entry as well.
        EXPECT_EQ (b.button.getState(), 1);
    });
}
