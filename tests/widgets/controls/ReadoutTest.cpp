/*
 * Checks a text readout in both directions, value to text and typed text to value, and then its
 * clicks and wheel. Readout joins a widget with a chosen range and a default of 1 to a controller
 * whose log starts empty. Wheel notches in quick succession share one touch, which is released
 * later by a timer or by deleting the widget. The last test therefore leaves the message thread
 * between its steps, so that the timer can run.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/controls/KXParameterReadoutWidget.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
struct Readout
{
    // Declared before the widget, so it is still alive when the widget's destructor sends a
    // release.
    RecordingController controller;
    KXParameterReadoutWidget widget;

    Readout (double min = -160.0, double max = 2000.0)
    {
        widget.setParameterMax (max, 0);
        widget.setParameterMin (min, 0);
        widget.setParameterDefault (1.0, 0);
        widget.bindParameter (0, kDriveId);
        widget.setParameterController (&controller);
        widget.setSize (80, 28);
        controller.log.clear();
    }

    // Stands for a user finishing an entry for slot 0: the text goes into an editor that is not
    // shown, without a change message, and the widget reads it from there.
    void type (const juce::String& text)
    {
        juce::TextEditor editor;
        editor.setText (text, false);
        widget.setValueFromText (editor, 0);
    }
};
} // namespace

TEST (ParameterReadout, TextFollowsResolutionAndShowsMinusInf)
{
    onMessageThread ([] {
        struct Case
        {
            double resolution, value;
            const char* text;
        };
        // Larger values get fewer decimals, and from the thousands on a k: 123.4 keeps one decimal
        // even at a resolution of 0.01. The value -160 is the minimum and reads as -Inf.
        const Case cases[] = { { 1.0, 12.0, "12" },     { 1.0, 120.0, "120.0" }, { 1.0, 1200.0, "1.20k" },
                               { 0.01, 12.3, "12.30" }, { 0.01, 123.4, "123.4" }, { 0.5, -160.0, "-Inf" } };
        for (const auto& c : cases)
        {
            Readout r;
            r.widget.setDisplayResolution (c.resolution, 0);
            r.widget.setParameterValue (c.value, 0, false);
            EXPECT_EQ (r.widget.getValueText (0), juce::String (c.text)) << c.value;
        }

        Readout scaled;
        scaled.widget.setDisplayScale (100.0, 0);
        scaled.widget.setDisplayOffset (0.5, 0);
        scaled.widget.setParameterValue (0.75, 0, false);
        // The offset is subtracted before scaling: (0.75 - 0.5) x 100 = 25.
        EXPECT_EQ (scaled.widget.getValueText (0), "25.00");
    });
}

TEST (ParameterReadout, TypingMinusInfinitySelectsTheMinimumAndBadTextChangesNothing)
{
    onMessageThread ([] {
        // Case, spaces and a unit do not matter. The last text is a minus followed by the infinity
        // sign in UTF-8, which is why fromUTF8 is used below.
        for (const char* text : { "-inf", "-INF", "- Inf dB", "-\xe2\x88\x9e" })
        {
            Readout r;
            r.widget.setParameterValue (5.0, 0, false);
            r.type (juce::String::fromUTF8 (text));
            EXPECT_DOUBLE_EQ (r.widget.getCurrentValue (0), -160.0) << text;
        }

        // Infinity without a minus is refused like any other bad text. The empty log shows that
        // not even a gesture was opened.
        for (const char* text : { "abc", "", "nan", "inf" })
        {
            Readout r;
            r.widget.setParameterValue (5.0, 0, false);
            r.type (text);
            EXPECT_DOUBLE_EQ (r.widget.getCurrentValue (0), 5.0) << text;
            EXPECT_TRUE (r.controller.log.empty()) << text;
        }

        Readout r;
        r.widget.setDisplayScale (2.0, 0);
        // The comma is read as a decimal point and k as a thousand, so 1500 is shown text; divided
        // by the scale of 2 it gives 750.
        r.type ("1,5k");
        EXPECT_NEAR (r.widget.getCurrentValue (0), 750.0, 1e-4);
        EXPECT_EQ (r.controller.log, (std::vector<std::string> { "touch driv", "release driv" }));

        // 5000 / 2 = 2500 exceeds the maximum of 2000.
        r.type ("5000"); // limited to the maximum
        EXPECT_DOUBLE_EQ (r.widget.getCurrentValue (0), 2000.0);
    });
}

TEST (ParameterReadout, AltClickSetsTheDefaultWithoutAGestureAndTheWheelKeepsOneOpen)
{
    onMessageThread ([] {
        Readout r (0.0, 10.0);
        EXPECT_DOUBLE_EQ (r.widget.getValueIncrement(), 1.0); // cut to a tenth of the range
        r.widget.setParameterValue (4.0, 0, false);
        r.widget.bindParameter (0, -1); // unbound: the controller is not offered the click
        r.widget.mouseDown (mouseAt (r.widget, { 5, 5 }, withButton (juce::ModifierKeys::altModifier)));
        EXPECT_DOUBLE_EQ (r.widget.getCurrentValue (0), 1.0);
        EXPECT_EQ (countOf (r.controller.log, "touch driv"), 0);

        Readout w (0.0, 10.0);
        ScopedWheelPolicy policy (1);
        const juce::MouseWheelDetails up { 0.0f, 1.0f, false, false, false };
        w.widget.mouseWheelMove (mouseAt (w.widget, { 5, 5 }, {}), up);
        w.widget.mouseWheelMove (mouseAt (w.widget, { 5, 5 }, {}), up);
        // Each notch adds 0.1, and with control held 0.01.
        EXPECT_NEAR (w.widget.getCurrentValue (0), 0.2, 1e-12);
        w.widget.mouseWheelMove (mouseAt (w.widget, { 5, 5 }, juce::ModifierKeys::ctrlModifier), up);
        EXPECT_NEAR (w.widget.getCurrentValue (0), 0.21, 1e-12);
        EXPECT_EQ (countOf (w.controller.log, "touch driv"), 1);
        // The gesture is still open after three notches, so a run of wheel moves reaches the host
        // as one change.
        EXPECT_EQ (countOf (w.controller.log, "release driv"), 0);
    });
}

TEST (ParameterReadout, WheelGestureClosesAfterTheTimerOrWhenDeleted)
{
    std::unique_ptr<Readout> r;
    onMessageThread ([&] {
        r = std::make_unique<Readout> (0.0, 10.0);
        ScopedWheelPolicy policy (1);
        r->widget.mouseWheelMove (mouseAt (r->widget, { 5, 5 }, {}), { 0.0f, 1.0f, false, false, false });
    });
    // The wait is on the test's own thread, which leaves the message thread free to run the timer.
    // Three seconds is the upper limit.
    EXPECT_TRUE (waitOnMessageThread ([&] { return countOf (r->controller.log, "release driv") == 1; }, std::chrono::seconds (3)));

    onMessageThread ([&] {
        ScopedWheelPolicy policy (1);
        r->widget.mouseWheelMove (mouseAt (r->widget, { 5, 5 }, {}), { 0.0f, 1.0f, false, false, false });
        // Deleting the Readout also destroys its own controller and log, so the release has to be
        // recorded by a controller outside it.
        RecordingController outlives;
        r->widget.setParameterController (&outlives);
        r.reset(); // deleted mid-gesture: the host must not keep the parameter touched
        EXPECT_EQ (countOf (outlives.log, "release driv"), 1);
    });
}
