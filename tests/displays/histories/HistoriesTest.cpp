/*
 * Drives three scrolling history displays by hand and checks which samples they keep, the decibels
 * or pitches they derive, and how they respond to menus, mouse drags and painting. The sampling
 * tests share one path: a clock is installed, a meter record is bound by pointer, its fields are
 * changed in place, and updateFromParameter turns the current fields into one sample. A field
 * therefore has to be set before the update that should see it. Time passes only when the test
 * moves the clock, so sample counts follow from the step and the window length. The bodies run
 * through onMessageThread because they create and operate JUCE components.
 */
#include "displays/histories/KXDetectorGainHistory.h"
#include "displays/histories/KXMeterHistory.h"
#include "displays/histories/KXPitchHistory.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"
#include "tests/widgets/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
/** Feeds a history every 33 ms of the fake clock for a number of seconds. */
template <typename History>
void run (History& h, FakeClock& clock, double seconds)
{
    // The step count is the number of multiples of 0.033 below the duration, zero included: 1.0
    // second gives 31 updates and 5.0 seconds give 152.
    for (double t = 0.0; t < seconds; t += 0.033)
    {
        // The clock moves before the update, so after the loop the newest sample has age 0
        // relative to clock.now. The window checks in the tests count from there.
        clock.now += 0.033;
        h.updateFromParameter();
    }
}

std::vector<double> decibels (const KXMeterHistory& h)
{
    std::vector<double> out;
    for (const auto& s : h.getSamples())
        out.push_back (s.db);
    return out;
}
} // namespace

TEST (MeterHistory, KeepsTheLastThreeSecondsOfSamples)
{
    onMessageThread ([] {
        FakeClock clock;
        KXMeterHistory h (3.0);
        h.setClock (clock.source());
        run (h, clock, 1.0);
        EXPECT_TRUE (h.getSamples().empty()); // no source, no samples

        auto record = recordOf (0.5f);
        h.setMeterSource (3, &record); // any position binds
        run (h, clock, 5.0);
        // The window reaches 0.1 s beyond the nominal 3 seconds. Sample ages are multiples of
        // 0.033: 93 steps make 3.069 s and stay, 94 steps make 3.102 s and go, which leaves ages 0
        // to 93, or 94 samples.
        EXPECT_EQ (h.getSamples().size(), 94);
        EXPECT_GE (h.getSamples().front().time, clock.now - 3.1);
        // One step before the oldest sample already lies outside the window. Together with the
        // check above, this catches trimming that comes too early as well as too late.
        EXPECT_LT (h.getSamples().front().time - 0.033, clock.now - 3.1);

        h.setSize (300, 60);
        h.setOpaqueBackground (true);
        const auto image = paintInto (h, 300, 60);
        EXPECT_EQ (image.getPixelAt (150, 2), juce::Colour (0xFF000000));
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0); // the rounded corner
    });
}

TEST (MeterHistory, DecibelsGainAndRange)
{
    onMessageThread ([] {
        FakeClock clock;
        KXMeterHistory h (3.0);
        h.setClock (clock.source());
        auto record = recordOf (0.0f);
        h.setMeterSource (0, &record);
        // The clock stands still in this test, yet each update adds a sample, so the six entries
        // of db match the six updates in order.
        h.updateFromParameter();
        record.level = 0.1f;
        h.updateFromParameter();
        h.setParameterValue (6.0, 0, false);
        h.updateFromParameter(); // gain not included yet
        h.setParameterValue (1.0, 3, false);
        h.updateFromParameter();
        h.setParameterValue (1.0, 1, false); // suppressed
        h.updateFromParameter();
        record.level = std::numeric_limits<float>::quiet_NaN();
        h.updateFromParameter();
        const auto db = decibels (h);
        ASSERT_EQ (db.size(), 6u);
        // A level of zero has no finite logarithm and is stored as 0 dB. The NaN level in the last
        // entry ends the same way.
        EXPECT_EQ (db[0], 0.0);
        EXPECT_NEAR (db[1], -20.0, 1e-5);
        EXPECT_NEAR (db[2], -20.0, 1e-5);
        // The gain in slot 0 counts only while slot 3 is on and slot 1 is off: 20 * log10 (0.1) +
        // 6 = -14. With slot 1 on, the next entry is back at -20.
        EXPECT_NEAR (db[3], -14.0, 1e-5);
        EXPECT_NEAR (db[4], -20.0, 1e-5);
        EXPECT_EQ (db[5], 0.0);

        const double scales[] = { 1.0 / 3.0, 1.0 / 6.0, 1.0 / 12.0, 1.0 / 24.0, 1.0 / 36.0 };
        for (int i = 1; i <= 5; ++i)
        {
            // The half shows that the fraction is cut off and not rounded: 1.5 selects range 1,
            // and 5.5 still selects range 5.
            h.setParameterValue (i + 0.5, 2, false);
            EXPECT_EQ (h.getRangeIndex(), i);
            EXPECT_DOUBLE_EQ (h.getRangeScale(), scales[i - 1]);
        }
        // Values outside 1 to 5 are not moved to the nearest range. Even 0.0 selects range 5, the
        // 36 dB one, and so does NaN.
        for (double bad : { 0.0, 6.0, -1e300, std::nan ("") })
        {
            h.setParameterValue (bad, 2, false);
            EXPECT_EQ (h.getRangeIndex(), 5);
            EXPECT_DOUBLE_EQ (h.getRangeScale(), 1.0 / 36.0);
        }
    });
}

TEST (MeterHistory, TheMenuInOneGesture)
{
    onMessageThread ([] {
        RecordingController controller;
        KXMeterHistory h (3.0);
        h.setSize (100, 40);
        h.bindParameter (0, 0x6f757467); // 'outg'
        h.setParameterController (&controller);
        controller.log.clear();

        ScriptedMenus menus;
        // Each menu that opens takes the next answer: 7 switches the output gain on, 2 picks the 6
        // dB range, and 11 asks to save while no handler is set.
        menus.answers = { 7, 2, 11, 9 };
        h.mouseDown (mouseAt (h, { 5, 5 }, juce::ModifierKeys::rightButtonModifier));
        // The text was captured before the answer took effect, so 24 dB is still ticked and the
        // output gain is not.
        EXPECT_EQ (menus.shown[0],
                   "1:\xc2\xb1" "3 dB [Set gain range of display to \xc2\xb1" "3 dB] 2:\xc2\xb1" "6 dB [Set gain range of display to \xc2\xb1"
                   "6 dB] 3:\xc2\xb1" "12 dB [Set gain range of display to \xc2\xb1" "12 dB] 4:\xc2\xb1"
                   "24 dB tick [Set gain range of display to \xc2\xb1" "24 dB] 5:\xc2\xb1" "36 dB [Set gain range of display to \xc2\xb1"
                   "36 dB] -- 7:Include Output Gain [When enabled the output gain is included as an offset in the display.] -- "
                   "9:Auto Sensitivity tick [When enabled the transient detector automatically scales its sensitivity to the signal "
                   "level.] -- 11:Save Settings as default [Save the default settings for the display. Note that if your DAW has a "
                   "default plugin setting, that will override the defaults set here.]");
        EXPECT_EQ (menus.currentIds[0], 4);
        EXPECT_TRUE (h.includesOutputGain());
        EXPECT_EQ (controller.log, (std::vector<std::string> { "touch outg", "release outg" }));

        h.mouseDown (mouseAt (h, { 5, 5 }));
        EXPECT_EQ (h.getRangeIndex(), 2);
        h.mouseDown (mouseAt (h, { 5, 5 })); // the disabled save item does nothing
        int saved = 0;
        // The count rises only when both the widget and the context pointer match, so a final 1
        // means exactly one call with the right arguments.
        h.setSaveDefaultsHandler ([&] (KXWidget* w, void* context) { saved += w == &h && context == &saved; }, &saved);
        menus.answers = { 11 };
        h.mouseDown (mouseAt (h, { 5, 5 }));
        EXPECT_EQ (saved, 1);
    });
}

TEST (PitchHistory, PitchesFromCosinesAndTheOneSampleOverTheTop)
{
    onMessageThread ([] {
        FakeClock clock;
        KXPitchHistory h (3.0);
        h.setClock (clock.source());
        h.setSampleRate (48000.0f);
        QRAAuxEntryState record;
        h.setMeterSource (0, &record);

        // The record carries a pitch as the cosine of its phase step per sample, and the display
        // has to invert it: acos (value) * 48000 / (2 * pi). The cosine is close to 1 for low
        // pitches, where float rounding costs some precision, hence the tolerances in Hz.
        auto cosineOf = [] (double hz) { return (float) std::cos (juce::MathConstants<double>::twoPi * hz / 48000.0); };
        record.level = cosineOf (220.0);
        record.level2 = cosineOf (1000.0);
        record.peak = 0.25f;
        clock.now += 0.033;
        h.updateFromParameter();
        ASSERT_EQ (h.getSamples().size(), 1);
        EXPECT_NEAR (h.getSamples().front().pitch1, 220.0, 0.5);
        EXPECT_NEAR (h.getSamples().front().pitch2, 1000.0, 1.0);
        EXPECT_EQ (h.getSamples().front().amp1, 0.25);

        record.level2 = cosineOf (110.0);
        record.level = 2.0f; // no angle: no pitch
        clock.now += 0.033;
        h.updateFromParameter();
        // The pitch above 440 Hz was drawn once and is now the next sample's.
        EXPECT_NEAR (h.getSamples().front().pitch2, 110.0, 0.5);
        // Only the trace that went over the top is rewritten. The first pitch was below 440 Hz, so
        // it keeps its 220 although the next sample has no pitch.
        EXPECT_NEAR (h.getSamples().front().pitch1, 220.0, 0.5);
        EXPECT_EQ (h.getSamples().back().pitch1, 0.0);
        EXPECT_EQ (KXPitchHistory::pitchOf (std::nanf (""), 48000.0f), 0.0);

        run (h, clock, 5.0);
        EXPECT_EQ (h.getSamples().size(), 94);

        h.setSize (200, 100);
        const auto image = paintInto (h, 200, 100);
        // The newest samples reach the right edge: trace 0 (no pitch, strength 0.25) 20 pixels
        // above the bottom at alpha 0.5; trace 1 has strength 0 and stays invisible.
        EXPECT_NEAR (image.getPixelAt (190, 80).getFloatAlpha(), 0.5f, 0.1f);
        EXPECT_EQ (image.getPixelAt (190, 65).getAlpha(), 0);
    });
}

TEST (DetectorGainHistory, SamplesPausesAndTheFloor)
{
    onMessageThread ([] {
        FakeClock clock;
        KXDetectorGainHistory h (20.0);
        h.setClock (clock.source());
        auto record = recordOf (0.0f);
        h.setMeterSource (0, &record);
        h.updateFromParameter();
        ASSERT_EQ (h.getSampleCount(), 1);
        // Silence gives a finite floor here, unlike the 0 dB of the meter history: -220 dB is 20 *
        // log10 (1e-11).
        EXPECT_NEAR (h.getSamples().front().db1, -220.0f, 1e-3f);
        record.level = 1.0f;
        record.peak = 0.5f;
        run (h, clock, 25.0);
        EXPECT_EQ (h.getSampleCount(), h.getSamples().size());
        // The same 0.1 s margin applies to the 20 second window: 20.1 / 0.033 is 609.09, so ages
        // of 0 to 609 steps stay, 610 samples in all.
        EXPECT_EQ (h.getSampleCount(), (int) (20.1 / 0.033) + 1);
        EXPECT_NEAR (h.getSamples().back().db1, 0.0f, 1e-4f);
        EXPECT_NEAR (h.getSamples().back().db2, -6.0206f, 1e-3f);

        // After a pause of a second or more the history starts over.
        clock.now += 1.0;
        h.updateFromParameter();
        EXPECT_EQ (h.getSampleCount(), 1);
        EXPECT_EQ (h.getSamples().size(), 1);

        const double scales[] = { 1.0 / 6.0, 1.0 / 12.0, 1.0 / 24.0, 1.0 / 48.0, 1.0 / 96.0 };
        EXPECT_EQ (h.getRangeIndex(), 4);
        EXPECT_DOUBLE_EQ (h.getRangeScale(), scales[3]);
        // With the maximum at 10, the 9.0 set below lies within the slot's range, so the resulting
        // index 5 is the display's own limit.
        h.setParameterMax (10.0, 4);
        for (int i = 1; i <= 5; ++i)
        {
            h.setParameterValue (i, 4, false);
            EXPECT_DOUBLE_EQ (h.getRangeScale(), scales[i - 1]);
        }
        h.setParameterValue (9.0, 4, false);
        EXPECT_EQ (h.getRangeIndex(), 5);
    });
}

TEST (DetectorGainHistory, MenuLengthsAndDraggingTheLines)
{
    onMessageThread ([] {
        FakeClock clock;
        KXDetectorGainHistory h (20.0);
        h.setClock (clock.source());
        h.setSize (300, 200);
        for (int slot : { 0, 1 })
        {
            h.setParameterMin (-144.0, slot);
            h.setParameterMax (24.0, slot);
        }
        h.setParameterValue (-24.0, 0, false);
        auto record = recordOf (0.1f);
        h.setMeterSource (0, &record);
        h.updateFromParameter();

        int writes = 0;
        h.valueListeners.push_back ([&] (KXWidget*) { ++writes; });
        ScriptedMenus menus;
        menus.answers = { 15 };
        h.mouseDown (mouseAt (h, { 250, 190 }));
        ASSERT_EQ (menus.shown.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this tests the
        // beginning of the menu text.
        EXPECT_EQ (menus.shown[0].rfind ("1000:Gain Range: 1:6 dB [", 0), 0u);
        EXPECT_NE (menus.shown[0].find ("14:20 seconds tick [Set length of time displayed]"), std::string::npos);
        EXPECT_NE (menus.shown[0].find ("4:48 dB tick"), std::string::npos);
        EXPECT_EQ (h.getHistoryLength(), 40.0);
        EXPECT_EQ (writes, 0); // the length is no parameter

        // Hovering shows the labels, which pick a line up; a drag upwards stops at 0 dB.
        h.mouseEnter (mouseAt (h, { 20, 20 }));
        paintInto (h, 300, 200);
        const juce::Point<int> line0 (150, (int) h.yOf (-24.0));
        h.mouseMove (mouseAt (h, line0));
        h.mouseDown (mouseAt (h, line0));
        // The count is still one: a press on a line starts a drag, while the earlier press away
        // from the lines opened the menu.
        EXPECT_EQ (menus.shown.size(), 1u);
        h.mouseDrag (mouseAt (h, { 150, line0.y - 20 }, juce::ModifierKeys::leftButtonModifier, line0, true));
        // The 48 dB range spans 198 pixels, or 4.125 pixels per dB, so 20 pixels up add about 4.85
        // dB. The drag is relative to the value at the press, so cutting line0.y to a whole pixel
        // does not disturb the result.
        EXPECT_NEAR (h.getThreshold(), -24.0 + 20.0 / (198.0 / 48.0), 1e-9);
        h.mouseDrag (mouseAt (h, { 150, line0.y - 5000 }, juce::ModifierKeys::leftButtonModifier, line0, true));
        // The slot itself would allow 24 dB, but dragging stops the threshold at 0.
        EXPECT_EQ (h.getThreshold(), 0.0);
        h.mouseUp (mouseAt (h, line0, {}));

        // Line 1 sits at threshold + offset and moves the offset.
        h.setParameterValue (-30.0, 0, false);
        paintInto (h, 300, 200);
        const juce::Point<int> line1 (250, (int) h.yOf (-40.0));
        h.mouseMove (mouseAt (h, line1));
        h.mouseDown (mouseAt (h, line1));
        h.mouseDrag (mouseAt (h, { 250, line1.y + 33 }, juce::ModifierKeys::leftButtonModifier, line1, true));
        // Moving down 33 pixels is 33 / 4.125 = 8 dB, so the offset goes from -10 to -18 while the
        // threshold stays where it was.
        EXPECT_NEAR (h.getOffset(), -10.0 - 33.0 / (198.0 / 48.0), 1e-9);
        EXPECT_EQ (h.getThreshold(), -30.0);
    });
}
