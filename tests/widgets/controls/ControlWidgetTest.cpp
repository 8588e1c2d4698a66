/*
 * Tests the common behaviour of parameter controls: converting between value and position,
 * dragging, modifier clicks, the wheel, typed text and the readout bubble. A small fixture puts a
 * control in an editor and connects it to a recording controller, whose log shows when a gesture
 * opens and closes. Mouse input is made up as events, and the outcome is read from the control's
 * position or value. The last test also waits for things that happen later on the message thread,
 * so it keeps its objects outside the lambdas.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/controls/KXParameterControlWidget.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
/** A control that drags with the common rule. */
class DragControl : public KXParameterControlWidget
{
public:
    // Presses, releases, double clicks and the wheel are inherited, so with this one line the
    // tests run the base class's own handling throughout.
    void mouseDrag (const juce::MouseEvent& e) override { dragToPosition (e); }
};

/** A 0..1 control in a 400 x 400 editor, bound to 'driv'. */
struct Control
{
    // The controller and the editor come before the control so that they are destroyed after it: a
    // control deleted during a gesture still sends its release to the controller.
    RecordingController controller;
    juce::Component editor;
    DragControl widget;

    Control()
    {
        editor.setSize (400, 400);
        editor.addAndMakeVisible (widget);
        widget.setBounds (100, 100, 50, 50);
        widget.bindParameter (0, kDriveId);
        widget.setParameterController (&controller);
        widget.setParameterValue (0.0, 0, false);
        // Lets presses start a drag. The log is cleared afterwards, so the counts below start at
        // zero.
        controller.takesMouseDown = false;
        controller.log.clear();
    }

    void press (juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier) { widget.mouseDown (mouseAt (widget, { 10, 10 }, mods)); }
    // The coordinates are an absolute position in the control, not a step, and may lie far outside
    // its 50 by 50 pixels. The press point stays (10, 10), the same as in press(), so the distance
    // dragged is x - 10 and 10 - y.
    void dragTo (int x, int y, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        widget.mouseDrag (mouseAt (widget, { x, y }, mods, { 10, 10 }, true));
    }
    void release (juce::ModifierKeys mods = {}) { widget.mouseUp (mouseAt (widget, { 10, 10 }, mods)); }
    long touches() const { return countOf (controller.log, "touch driv"); }
    long releases() const { return countOf (controller.log, "release driv"); }
};
} // namespace

TEST (ParameterControl, TapersRoundTripAndNeverGiveNaN)
{
    onMessageThread ([] {
        struct Case
        {
            int taper;
            double min, max, k;
        };
        // Taper 1 gets a range starting at 20 because it is logarithmic and cannot pass through 0.
        const Case cases[] = { { 0, -10.0, 10.0, 1.0 }, { 1, 20.0, 20000.0, 1.0 }, { 2, 0.0, 100.0, 1000.0 },
                               { 3, 0.0, 100.0, 1.0 },  { 4, 0.0, 1.0, 3.0 } };
        for (const auto& c : cases)
        {
            DragControl w;
            // The maximum goes first: the control starts with a maximum of 1, so setting a minimum
            // of 20 before it would leave the range upside down for a moment.
            w.setParameterMax (c.max, 0);
            w.setParameterMin (c.min, 0);
            w.setTaper (c.taper);
            w.setTaperShape (c.k);
            // A position turned into a value and back must return to itself, which ties the two
            // functions together for each taper. The checks below pin the ends to the minimum and
            // maximum, which a matching pair of wrong formulas could miss.
            for (double p : { 0.0, 0.25, 0.5, 1.0 })
                EXPECT_NEAR (w.valueToPosition (w.positionToValue (p)), p, 1e-6) << c.taper << " " << p;
            EXPECT_NEAR (w.positionToValue (0.0), c.min, 1e-4) << c.taper;
            EXPECT_NEAR (w.positionToValue (1.0), c.max, 1e-2) << c.taper;
        }

        DragControl power; // faders: taper 4 with k = 3
        power.setTaper (4);
        power.setTaperShape (3.0);
        // The value is the position to the power 1 / k: 0.5 gives about 0.794.
        EXPECT_NEAR (power.positionToValue (0.5), std::pow (0.5, 1.0 / 3.0), 1e-9);

        DragControl bad; // a logarithm through 0 and an empty range
        bad.setParameterMin (0.0, 0);
        bad.setTaper (1);
        // Where the logarithm has no answer, the position falls back to 0 rather than to NaN or
        // infinity.
        EXPECT_DOUBLE_EQ (bad.valueToPosition (0.5), 0.0);
        EXPECT_FALSE (std::isnan (bad.positionToValue (0.5)));
        bad.setTaper (0);
        // The range is now 0..0, so an unguarded division by its width would give NaN.
        bad.setParameterMax (0.0, 0);
        EXPECT_DOUBLE_EQ (bad.valueToPosition (0.0), 0.0);
        EXPECT_GE (bad.getValueIncrement(), 0.0);
    });
}

TEST (ParameterControl, DragFineDragAndCtrlMidDragDoNotJump)
{
    onMessageThread ([] {
        Control c;
        c.press();
        // Up is negative y in JUCE, yet dragging up raises the value: 125 of the 250 pixels for a
        // full range give 0.5.
        c.dragTo (10, 10 - 125); // up 125 = half
        EXPECT_NEAR (c.widget.getPosition(), 0.5, 1e-6);
        c.dragTo (10 + 125, 10 - 125); // right and up both count: 250 px = full range
        EXPECT_NEAR (c.widget.getPosition(), 1.0, 1e-6);
        c.release();
        // Two drag steps still make a single gesture, opened and closed once.
        EXPECT_EQ (c.touches(), 1);
        EXPECT_EQ (c.releases(), 1);

        Control fine;
        // With Ctrl held, a full range takes 1000 pixels instead of 250, so 500 give 0.5. The
        // press still starts a drag because the fixture's controller does not take it.
        fine.press (withButton (juce::ModifierKeys::ctrlModifier));
        fine.dragTo (10 + 500, 10, withButton (juce::ModifierKeys::ctrlModifier));
        EXPECT_NEAR (fine.widget.getPosition(), 0.5, 1e-6);
        fine.dragTo (10 + 1000, 10, withButton (juce::ModifierKeys::ctrlModifier));
        EXPECT_NEAR (fine.widget.getPosition(), 1.0, 1e-6);
        fine.release();

        Control mid;
        mid.press();
        mid.dragTo (10 + 50, 10); // 0.2
        // The mouse has not moved. Measuring all 50 pixels at the fine scale would drop the value
        // to 0.05, so the drag has to go on from the value reached when the modifier changes.
        mid.dragTo (10 + 50, 10, withButton (juce::ModifierKeys::ctrlModifier)); // Ctrl pressed: no jump
        EXPECT_NEAR (mid.widget.getPosition(), 0.2, 1e-6);
        mid.dragTo (10 + 150, 10, withButton (juce::ModifierKeys::ctrlModifier)); // 100 px fine = 0.1
        EXPECT_NEAR (mid.widget.getPosition(), 0.3, 1e-6);
        mid.release();
    });
}

TEST (ParameterControl, ModifierClicksDoubleClickAndValueSetting)
{
    onMessageThread ([] {
        Control c;
        // A minimum of -1 and a default of 0.25 differ from each other and from the current 0.5,
        // so the value shows which reset took place.
        c.widget.setParameterMin (-1.0, 0);
        c.widget.setParameterDefault (0.25, 0);
        c.widget.setParameterValue (0.5, 0, false);
        c.controller.log.clear();

        // Alt alone sets the default; Alt with Ctrl, further down, sets the minimum.
        c.press (withButton (juce::ModifierKeys::altModifier));
        EXPECT_DOUBLE_EQ (c.widget.getCurrentValue (0), 0.25);
        // Ctrl makes the click go to the controller first; when it takes it (host menu) the
        // control does nothing more.
        c.controller.takesMouseDown = true;
        c.press (withButton (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier));
        EXPECT_EQ (c.controller.log.back(), "mouse driv");
        EXPECT_DOUBLE_EQ (c.widget.getCurrentValue (0), 0.25);
        c.controller.takesMouseDown = false;
        c.press (withButton (juce::ModifierKeys::altModifier | juce::ModifierKeys::ctrlModifier));
        EXPECT_DOUBLE_EQ (c.widget.getCurrentValue (0), -1.0);

        // Moves the value off the default, so that the double click has something to reset.
        c.widget.setParameterValue (0.75, 0, false);
        c.controller.log.clear();
        c.widget.mouseDoubleClick (mouseAt (c.widget, { 10, 10 }));
        EXPECT_DOUBLE_EQ (c.widget.getCurrentValue (0), 0.25);
        EXPECT_EQ (c.controller.log, (std::vector<std::string> { "touch driv", "release driv" }));

        // Outside the range: clamped; the same snapped value again sends nothing; NaN is refused.
        c.widget.setParameterValue (7.0, 0, true);
        EXPECT_DOUBLE_EQ (c.widget.getCurrentValue (0), 1.0);
        c.controller.log.clear();
        c.widget.setParameterValue (1.0, 0, true);
        // NaN compares false with both limits, so clamping alone would let it through.
        c.widget.setParameterValue (std::nan (""), 0, true);
        EXPECT_TRUE (c.controller.log.empty());
        EXPECT_DOUBLE_EQ (c.widget.getCurrentValue (0), 1.0);

        DragControl range; // the default increment 5 is cut to a tenth of a range 0..4
        range.setParameterMax (4.0, 0);
        // The smaller of 5 and 4 / 10 wins, so one step cannot jump across the whole range.
        EXPECT_DOUBLE_EQ (range.getValueIncrement(), 0.4);
    });
}

TEST (ParameterControl, TextDecimalsAndTypedValues)
{
    onMessageThread ([] {
        Control c;
        c.widget.setParameterMax (100.0, 0);
        c.widget.setParameterValue (12.5, 0, false);
        // The resolution sets the number of decimals: two for 0.01, one for 0.5 and none for 1.0,
        // where 12.5 is rounded up to 13.
        for (auto [resolution, text] : { std::pair { 0.01, "12.50" }, { 0.5, "12.5" }, { 1.0, "13" } })
        {
            c.widget.setDisplayResolution (resolution, 0);
            EXPECT_EQ (c.widget.getValueText (0), juce::String (text)) << resolution;
        }
        c.widget.setDisplayResolution (0.01, 0);

        juce::TextEditor editor;
        // Enters the text as a user would and returns the value the control holds afterwards. The
        // calls build on each other: refused text leaves the value of the call before.
        const auto type = [&] (const char* text) {
            editor.setText (text, false);
            c.widget.setValueFromText (editor, 0);
            return c.widget.getCurrentValue (0);
        };
        EXPECT_NEAR (type ("40"), 40.0, 1e-4);
        // The range is 0..100 and half of it is 50, so entries up to 150 are pulled back to 100
        // and 151 is too far out.
        EXPECT_NEAR (type ("140"), 100.0, 1e-4); // inside half a range: clamped
        EXPECT_NEAR (type ("151"), 100.0, 1e-4); // further out: ignored
        EXPECT_NEAR (type ("nonsense"), 100.0, 1e-4);
        EXPECT_NEAR (type ("inf"), 100.0, 1e-4);
        // A comma is accepted as the decimal separator.
        EXPECT_NEAR (type ("2,5"), 2.5, 1e-4);
    });
}

TEST (ParameterControl, ReadoutBubbleStaysInsideTheEditorAndFadesAfterRelease)
{
    onMessageThread ([] {
        Control c;
        c.widget.setBounds (100, 10, 50, 50);
        c.widget.setEphemeralReadout (true, 0);
        c.press();
        auto* bubble = c.widget.getOpenReadout();
        ASSERT_NE (bubble, nullptr);
        EXPECT_EQ (bubble->getParentComponent(), &c.editor);
        // The bubble is centred over the control, 100 + 25 - 30 = 95. Its place above would be 10
        // - 22 - 2 = -14, so it is pushed down to the editor's top edge.
        EXPECT_EQ (bubble->getBounds(), juce::Rectangle<int> (95, 0, 60, 22)); // above would be y = -14
        EXPECT_EQ (bubble->getName(), "0.00");
        c.dragTo (10, 10 - 125);
        EXPECT_EQ (bubble->getName(), "0.50");
        c.release();
        // The control lets go of the bubble at once on release, even though the bubble is still
        // fading. From here it deletes itself, so the pointer taken above must not be used again.
        EXPECT_EQ (c.widget.getOpenReadout(), nullptr);
    });
    // The released bubble removes itself from the editor after its fade; checked through the
    // editor's children in the test above's own editor would outlive it, so here a new one.
}

TEST (ParameterControl, WheelKeepsOneGestureAndADeletedControlClosesItsGesture)
{
    // These live outside the lambdas because the waits below need the message thread free to run
    // its timers. The control is declared last, so it is destroyed before the editor and the
    // controller.
    RecordingController controller;
    juce::Component editor;
    std::unique_ptr<DragControl> w;
    onMessageThread ([&] {
        editor.setSize (400, 400);
        w = std::make_unique<DragControl>();
        editor.addAndMakeVisible (*w);
        w->setBounds (100, 100, 50, 50);
        w->bindParameter (0, kDriveId);
        w->setParameterController (&controller);
        w->setEphemeralReadout (true, 1);
        // Restored when this lambda ends, so the process-wide policy does not leak into other
        // tests.
        ScopedWheelPolicy policy (1);
        const juce::MouseWheelDetails up { 0.0f, 1.0f, false, false, false };
        for (int i = 0; i < 3; ++i)
            w->mouseWheelMove (mouseAt (*w, { 5, 5 }, {}), up);
        // The untouched control stands at 0.5 and each notch adds 0.02, giving 0.56. With Ctrl, a
        // notch adds a tenth of that, giving 0.562.
        EXPECT_NEAR (w->getPosition(), 0.5f + 3 * 0.02f, 1e-6);
        w->mouseWheelMove (mouseAt (*w, { 5, 5 }, juce::ModifierKeys::ctrlModifier), up);
        EXPECT_NEAR (w->getPosition(), 0.5f + 3 * 0.02f + 0.002f, 1e-6);
        // Four notches share one touch, since the gesture stays open between them. A wheel has no
        // release event, so the gesture is closed a while after the last notch, which the wait
        // below looks for.
        EXPECT_EQ (countOf (controller.log, "touch driv"), 1);
        EXPECT_NE (w->getOpenReadout(), nullptr);
    });
    EXPECT_TRUE (waitOnMessageThread ([&] { return countOf (controller.log, "release driv") == 1; }, std::chrono::seconds (3)));
    // The bubble fades over 500 ms and deletes itself.
    EXPECT_TRUE (waitOnMessageThread ([&] { return editor.getNumChildComponents() == 1; }, std::chrono::seconds (3)));

    onMessageThread ([&] {
        w->mouseDown (mouseAt (*w, { 10, 10 }));
        EXPECT_EQ (countOf (controller.log, "touch driv"), 2);
        // The two children are the control and the bubble opened by the press.
        EXPECT_EQ (editor.getNumChildComponents(), 2);
        // The control's destructor must send the release itself, before returning, as no mouse-up
        // will ever reach it. Otherwise the controller would be left with an open gesture.
        w.reset(); // deleted in the middle of the drag
        EXPECT_EQ (countOf (controller.log, "release driv"), 2);
    });
    // The bubble outlives its control by the length of the fade, so it must finish and remove
    // itself without calling back into the deleted control.
    EXPECT_TRUE (waitOnMessageThread ([&] { return editor.getNumChildComponents() == 0; }, std::chrono::seconds (3)));
}
