/*
 * Drives a meter widget with mouse, wheel, menu and meter-source input and reads back its levels,
 * range, threshold and pixels. The bound slots decide the behaviour: slot 0 adds a draggable
 * threshold thumb, slot 1 a range menu on right click, and with neither a click clears the held
 * peaks. Levels go from a record through updateFromParameter into the widget and reach the
 * renderer when it is painted, so the tests keep that order. ThumbMeter is the setup shared by the
 * thumb and wheel tests.
 */
#include "displays/meters/KXMeterWidget.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"
#include "tests/widgets/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
constexpr int kMeterThresholdId = 0x74687273; // 'thrs'
constexpr int kRangeId = 0x72616e67;     // 'rang'

/** A horizontal meter with its threshold slot bound, so it carries a thumb. */
struct ThumbMeter
{
    RecordingController controller;
    KXMeterWidget meter { nullptr, false };

    ThumbMeter()
    {
        meter.bindParameter (0, kMeterThresholdId);
        meter.setParameterController (&controller);
        // These are the bounds of the meter itself. The thumb makes the component larger, and
        // mouse positions count from the corner of that larger component.
        meter.setWidgetBounds (40, 50, 200, 93);
        controller.log.clear();
    }

    // Grips the thumb on its centre line, 5 pixels below its top, so x is where the centre should
    // go. x may lie far outside the widget, as the threshold stops at its limits.
    double drag (int x)
    {
        const auto thumb = meter.getThumbBounds();
        const juce::Point<int> grip (thumb.getCentreX(), thumb.getY() + 5);
        meter.mouseDown (mouseAt (meter, grip));
        meter.mouseDrag (mouseAt (meter, { x, grip.y }, juce::ModifierKeys::leftButtonModifier, grip, true));
        meter.mouseUp (mouseAt (meter, { x, grip.y }, {}, grip, true));
        return meter.getThresholdDb();
    }
};
} // namespace

TEST (MeterWidget, WithoutSlotsAClickClearsTheHolds)
{
    onMessageThread ([] {
        KXMeterWidget meter (nullptr, false);
        meter.setWidgetBounds (0, 0, 120, 12);
        EXPECT_FALSE (meter.hasThumb());
        EXPECT_EQ (meter.getBounds(), juce::Rectangle<int> (0, 0, 120, 12));
        EXPECT_EQ (meter.getRenderer()->getArea(), juce::Rectangle<int> (1, 1, 118, 10));

        int clicks = 0, altClicks = 0;
        meter.setClickHandler ([&] { ++clicks; });
        meter.setAltClickHandler ([&] { ++altClicks; });

        auto record = recordOf (1.0f);
        meter.setMeterSource (0, &record);
        meter.updateFromParameter();
        EXPECT_EQ (meter.getLevels().overCount, 1); // a level at full scale is an over
        // The paint carries the over into the renderer, so a click has two copies to clear: the
        // widget's levels and the renderer's holds.
        paintInto (meter, 120, 12);
        EXPECT_EQ (meter.getRenderer()->getOverCount(), 1);

        ScriptedMenus menus;
        meter.mouseDown (mouseAt (meter, { 50, 5 }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_TRUE (menus.shown.empty()); // slot 1 unbound: no range menu
        EXPECT_EQ (meter.getLevels().overCount, 0);
        EXPECT_EQ (meter.getLevels().peak, 0.0f);
        EXPECT_EQ (meter.getRenderer()->getOverCount(), 0);
        EXPECT_EQ (meter.getRenderer()->getHold1(), 0.0f);
        EXPECT_EQ (clicks, 1);
        // Alt replaces the plain handler and does not add to it, so clicks stays at 1.
        meter.mouseDown (mouseAt (meter, { 50, 5 }, withButton (juce::ModifierKeys::altModifier)));
        EXPECT_EQ (altClicks, 1);
        EXPECT_EQ (clicks, 1);
    });
}

TEST (MeterWidget, TheThumbDragsBetweenMinus60And0)
{
    onMessageThread ([] {
        ThumbMeter m;
        ASSERT_TRUE (m.meter.hasThumb());
        // s = 93 / 93: the thumb is 86 x 160 and hangs 24 pixels above the meter.
        EXPECT_EQ (m.meter.getBounds(), juce::Rectangle<int> (40 - 43, 50 - 24, 200 + 43, 160));
        EXPECT_EQ (m.meter.getThumbBounds().getWidth(), 86);

        EXPECT_EQ (m.drag (5000), 0.0);
        EXPECT_EQ (m.drag (-5000), -60.0);
        // The 43 pixels of thumb margin plus the 1 pixel border make 44. Level 0 has no finite dB
        // value and has to end at the lower limit.
        EXPECT_EQ (m.drag (44), -60.0); // the meter's first pixel maps to level 0
        EXPECT_EQ (countOf (m.controller.log, "touch thrs"), 3);
        EXPECT_EQ (countOf (m.controller.log, "release thrs"), 3);

        const double mid = m.drag (150);
        EXPECT_GT (mid, -60.0);
        EXPECT_LT (mid, 0.0);
        // The thumb follows the value.
        const float at = m.meter.getRenderer()->levelToPosition ((float) std::pow (10.0, mid / 10.0));
        EXPECT_EQ (m.meter.getThumbBounds().getCentreX(), (int) (at - 43.0f) + 43);
    });
}

TEST (MeterWidget, WheelStepsAndTheirGesture)
{
    onMessageThread ([] {
        ScopedWheelPolicy policy (1);
        ThumbMeter m;
        m.meter.setParameterValue (-30.0, 0, false);
        // A plain step is 0.5 dB and a ctrl step 0.1 dB; the reversed wheel then goes down by 0.5.
        // The three steps share one touch, which stays open until the timer callback.
        juce::MouseWheelDetails wheel {};
        wheel.deltaY = 1.0f;
        m.meter.mouseWheelMove (mouseAt (m.meter, { 60, 40 }, {}), wheel);
        EXPECT_DOUBLE_EQ (m.meter.getThresholdDb(), -29.5);
        m.meter.mouseWheelMove (mouseAt (m.meter, { 60, 40 }, juce::ModifierKeys::ctrlModifier), wheel);
        EXPECT_DOUBLE_EQ (m.meter.getThresholdDb(), -29.4);
        wheel.isReversed = true;
        m.meter.mouseWheelMove (mouseAt (m.meter, { 60, 40 }, {}), wheel);
        EXPECT_DOUBLE_EQ (m.meter.getThresholdDb(), -29.9);
        EXPECT_EQ (countOf (m.controller.log, "touch thrs"), 1);

        m.meter.timerCallback(); // what runs 300 ms after the last step
        EXPECT_EQ (countOf (m.controller.log, "release thrs"), 1);
        EXPECT_EQ (m.meter.getWidgetTouchCount(), 0);

        // 200 steps of 0.5 dB would go 100 dB below -29.9, so the value has to stop at the limit.
        // The timer call then ends this gesture.
        for (int i = 0; i < 200; ++i)
            m.meter.mouseWheelMove (mouseAt (m.meter, { 60, 40 }, {}), wheel);
        EXPECT_EQ (m.meter.getThresholdDb(), -60.0);
        m.meter.timerCallback();
    });
}

TEST (MeterWidget, TheRangeMenuAndRangeIndices)
{
    onMessageThread ([] {
        KXMeterWidget meter (nullptr, false);
        meter.bindParameter (1, kRangeId);
        meter.setWidgetBounds (0, 0, 120, 12);

        ScriptedMenus menus;
        // Item ids start at 1 and range indices at 0, so the answer 3 picks 12 dB, index 2.
        menus.answers = { 3, 3 };
        meter.mouseDown (mouseAt (meter, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
        ASSERT_EQ (menus.shown.size(), 1u);
        EXPECT_EQ (menus.shown[0], "1:54 dB tick [Set the meter display range to 54 dB] 2:24 dB [Set the meter display range to 24 dB] "
                                   "3:12 dB [Set the meter display range to 12 dB] 4:6 dB [Set the meter display range to 6 dB] "
                                   "5:3 dB [Set the meter display range to 3 dB]");
        EXPECT_EQ (menus.currentIds[0], 1);
        EXPECT_EQ (meter.getRangeIndex(), 2);
        EXPECT_TRUE (meter.getRenderer()->getMapping().logRange);
        EXPECT_EQ (meter.getRenderer()->getMapping().rangeTop, KXMeterRanges::get (2).top);

        // Choosing the ticked range again still writes the slot.
        int writes = 0;
        // Added after the first choice, so it counts only the second.
        meter.valueListeners.push_back ([&] (KXWidget*) { ++writes; });
        meter.mouseDown (mouseAt (meter, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
        EXPECT_EQ (menus.currentIds[1], 3);
        EXPECT_EQ (writes, 1);

        // Range values are limited to the table.
        meter.setParameterValue (99.0, 1, false);
        EXPECT_EQ (meter.getRangeIndex(), 4);
        meter.setParameterValue (-3.0, 1, false);
        EXPECT_EQ (meter.getRangeIndex(), 0);
        // Converting NaN or 1e300 to an integer is undefined in C++, so the limit has to be
        // applied before any conversion.
        meter.setParameterValue (std::nan (""), 1, false);
        EXPECT_EQ (meter.getRangeIndex(), 0);
        meter.setParameterValue (1e300, 1, false);
        EXPECT_EQ (meter.getRangeIndex(), 4);
    });
}

TEST (MeterWidget, InvertedMetersAreOrangeAndNeverCountOvers)
{
    onMessageThread ([] {
        KXMeterWidget meter (nullptr, false);
        meter.setWidgetBounds (0, 0, 120, 12);
        meter.setMeterStyle (true, true, juce::Colour (0xFFFF9B00));
        EXPECT_TRUE (meter.getRenderer()->isInvertedMode());

        auto record = recordOf (4.0f);
        meter.setMeterSource (0, &record);
        meter.updateFromParameter();
        EXPECT_EQ (meter.getLevels().overCount, 0);
        // The widget reads this same record at each update, so assigning to it is enough to feed
        // the next level.
        record = recordOf (0.01f);
        meter.updateFromParameter();
        const auto image = paintInto (meter, 120, 12);
        EXPECT_EQ (meter.getRenderer()->getGlow(), 0.0f);
        // The bar grows from the far end, in the orange strip.
        const auto c = image.getPixelAt (110, 6);
        // Wide bounds leave room for shading: the style's orange has red 255, green 155 and blue
        // 0.
        EXPECT_GT (c.getRed(), 150);
        EXPECT_GT (c.getGreen(), 60);
        EXPECT_LT (c.getBlue(), 40);
        EXPECT_EQ (image.getPixelAt (5, 6), juce::Colour (0xFF000000));

        // NaN and infinite levels from the source paint without harm.
        record = recordOf (std::numeric_limits<float>::quiet_NaN());
        meter.updateFromParameter();
        paintInto (meter, 120, 12);
        record = recordOf (std::numeric_limits<float>::infinity());
        meter.updateFromParameter();
        paintInto (meter, 120, 12);
    });
}
