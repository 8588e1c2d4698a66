/*
 * Checks the crossover display from its filters up to its mouse handling. The filter test designs
 * bands directly and evaluates them at frequencies given as a fraction of the 44100 Hz rate. The
 * widget tests run on the message thread, set parameter slots, paint or send mouse events, and
 * read the result back through getters. With three bands, slots 0 and 1 hold the crossover
 * frequencies, slot 2 the trace flags and slot 3 the gain range. The gesture tests share
 * BoundXover, whose controller logs touches and releases.
 */
#include "displays/xover/KXXoverTransferFunctionWidget.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"
#include "tests/widgets/menus/MenuTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
// Kind 0 is the lowest band and is split at highEdge, kind 2 is the highest and is split at
// lowEdge, and kind 1 lies between both edges.
KXXoverFilter filterOf (uint32_t kind, double lowEdge, double highEdge)
{
    KXXoverBand band;
    band.kind = kind;
    band.lowEdge = lowEdge;
    band.highEdge = highEdge;
    band.sampleRate = 44100.0;
    KXXoverFilter filter;
    designXoverFilter (band, filter);
    return filter;
}

const int32_t kBandColours[] = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255 };
// In slot order: BoundXover binds entry n to slot n, and the controller's log spells the id as its
// four characters.
constexpr uint32_t kIds[] = { 0x78303031, 0x78303032, 0x78666c67, 0x78726e67 }; // 'x001' 'x002' 'xflg' 'xrng'
} // namespace

TEST (XoverFilter, LinkwitzRileyBandsAreHalfGainAtTheirSplitAndSumToAnAllPass)
{
    for (double split : { 100.0, 500.0, 1000.0, 4000.0, 12000.0 })
    {
        const auto low = filterOf (0, 0.0, split), high = filterOf (2, split, 22050.0);
        // The sum below reads exactly two sections through a raw pointer, so the count is settled
        // first.
        ASSERT_EQ (low.sections.size(), 2u);
        ASSERT_EQ (high.sections.size(), 2u);
        // Each side is two cascaded sections, each about 0.707 at the split, and 0.707 x 0.707 =
        // 0.5.
        EXPECT_NEAR (filterMagnitude (split / 44100.0, low), 0.5, 1e-4) << split;
        EXPECT_NEAR (filterMagnitude (split / 44100.0, high), 0.5, 1e-4) << split;

        // Low and high band together pass every frequency at unity gain (phase aside).
        for (double f : { 20.0, split * 0.5, split, split * 2.0, 20000.0 })
        {
            // The complex responses are added, not their magnitudes, because the phases decide the
            // sum. For the 12000 Hz split, split * 2 lies past half the rate; the response there
            // mirrors the one at 44100 - 24000 = 20100 Hz.
            const auto sum = evaluateBiquadCascade (f / 44100.0, low.sections.data(), 2)
                             + evaluateBiquadCascade (f / 44100.0, high.sections.data(), 2);
            EXPECT_NEAR (std::abs (sum), 1.0, 1e-3) << split << " " << f;
        }
    }

    // A middle band is half gain at both of its edges, and passes between them.
    const auto mid = filterOf (1, 500.0, 4000.0);
    ASSERT_EQ (mid.sections.size(), 4u);
    EXPECT_NEAR (filterMagnitude (500.0 / 44100.0, mid), 0.5, 0.01);
    EXPECT_NEAR (filterMagnitude (4000.0 / 44100.0, mid), 0.5, 0.01);
    // 1414 Hz is the geometric middle of 500 and 4000 Hz. Each slope still leaves only about 0.985
    // there, 0.97 together, hence the wide tolerance.
    EXPECT_NEAR (filterMagnitude (1414.0 / 44100.0, mid), 1.0, 0.03);

    // A low edge below 20 Hz is no edge; a high edge above 0.475 x the rate is designed there.
    const auto open = filterOf (1, 10.0, 30000.0);
    EXPECT_NEAR (filterMagnitude (15.0 / 44100.0, open), 1.0, 1e-3);
    // The 30000 Hz edge has moved to 0.475 x 44100 = 20947.5 Hz, so the half gain point is found
    // there.
    EXPECT_NEAR (filterMagnitude (0.475, open), 0.5, 1e-3);
    for (const auto& s : open.sections)
        EXPECT_TRUE (std::isfinite (s.mB0) && std::isfinite (s.mA1) && std::isfinite (s.mA2));
}

TEST (XoverDisplay, ThreeBandsStartAtFiveHundredAndFourThousandHertz)
{
    onMessageThread ([] {
        KXXoverTransferFunctionWidget w (3, kBandColours);
        // Three bands have two crossovers, plus one slot for the trace flags and one for the
        // range.
        EXPECT_EQ (w.getNumParameters(), 4);
        const double edges[][2] = { { 0.0, 500.0 }, { 500.0, 4000.0 }, { 4000.0, 22050.0 } };
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ (w.getBand (i).kind, (uint32_t) i);
            EXPECT_EQ (w.getBand (i).lowEdge, edges[i][0]);
            EXPECT_EQ (w.getBand (i).highEdge, edges[i][1]);
        }
        // The range index is the slot's value plus one, so the default of 4 stands for a value of
        // 3.
        EXPECT_EQ (w.getRangeIndex(), 4);
        EXPECT_TRUE (w.getTraceFlag (0) && w.getTraceFlag (1) && w.getTraceFlag (2) && ! w.getTraceFlag (3));

        w.setSize (500, 200);
        // A crossover moves both neighbouring edges and its marker; values keep to the range.
        w.setParameterValueAt (1, 8000.0, false);
        EXPECT_EQ (w.getBand (1).highEdge, 8000.0);
        EXPECT_EQ (w.getBand (2).lowEdge, 8000.0);
        EXPECT_EQ (w.getChangedCrossover(), 1);
        EXPECT_NEAR (w.getMarkerX (1), w.getFrame().xToPixel (8000.0 / 44100.0), 1e-9);
        // The limit is the slot's own 20 to 20000 Hz, not its neighbour: crossover 1 stands at
        // 8000 Hz here and does not hold crossover 0 back.
        w.setParameterValueAt (0, 1.0e6, false);
        EXPECT_EQ (w.getCurrentValue (0), 20000.0);
        w.setParameterValueAt (0, std::nan (""), false);
        EXPECT_EQ (w.getCurrentValue (0), 20.0);

        // Host rates change nothing: the bank works at 44100 Hz.
        w.setSampleRate (96000.0f);
        EXPECT_EQ (w.getAxes().sampleRate, 44100.0);

        // Range slot and trace flags.
        w.setParameterValueAt (3, 0.0, false);
        EXPECT_EQ (w.getRangeIndex(), 1);
        // 10^0.175 is 3.5 dB as a gain, so the axis reaches half a decibel past the 3 dB range.
        EXPECT_NEAR (w.getAxes().gainMax, std::pow (10.0, 0.175), 1e-12);
        w.setParameterValueAt (2, 8.0, false);
        // The flags are the bits of the slot's value: 8 sets bit 3 alone, while the default of
        // bits 0 to 2 is 7.
        EXPECT_TRUE (! w.getTraceFlag (0) && ! w.getTraceFlag (1) && ! w.getTraceFlag (2) && w.getTraceFlag (3));

        // Out of range slots: the base's neutral answers.
        EXPECT_EQ (w.getCurrentValue (4), 0.0);
        EXPECT_EQ (w.getParameterMax (4), 1.0);

        // The band count is limited to 32.
        KXXoverTransferFunctionWidget many (0xFF, nullptr);
        EXPECT_EQ (many.getBandCount(), 32);
        EXPECT_EQ (many.getNumParameters(), 33);
    });
}

TEST (XoverDisplay, TheSumWeighsEachBandByItsLevelAndUnboundBandsCountFully)
{
    onMessageThread ([] {
        KXXoverTransferFunctionWidget w (3, kBandColours);
        w.setSize (500, 200);
        auto low = recordOf (0.5f);
        w.setMeterSource (0, &low);
        w.setMeterSource (7, &low); // beyond the bands: ignored
        const auto image = paintOf (w);
        ASSERT_GT ((int) w.getSumColumn().size(), 0);
        for (int x : { 0, 100, (int) w.getSumColumn().size() - 1 })
        {
            // Band 0 has a level of 0.5, the other two have no meter source and weigh 1. At the
            // 500 Hz split, columns of 0.5, 0.5 and nearly 0 would give 0.25 + 0.5 = 0.75.
            const double expected = 0.5 * w.getBandColumn (0)[(size_t) x] + w.getBandColumn (1)[(size_t) x] + w.getBandColumn (2)[(size_t) x];
            EXPECT_NEAR (w.getSumColumn()[(size_t) x], expected, 1e-12) << x;
        }
        // The band columns are the bank's own responses at each column's frequency.
        const int x = 200;
        // Columns count from the frame's inner left edge, so that offset is added before the pixel
        // is turned back into a fraction of the rate.
        const double f = w.getFrame().pixelToX (w.getFrame().getInnerLeft() + x);
        EXPECT_NEAR (w.getBandColumn (1)[(size_t) x], filterMagnitude (f, w.getFilter (1)), 0.02);

        // One band: no curve is computed and the sum is the band's level.
        KXXoverTransferFunctionWidget one (1, kBandColours);
        one.setSize (300, 120);
        auto level = recordOf (0.25f);
        one.setMeterSource (0, &level);
        paintOf (one);
        for (double v : one.getSumColumn())
            EXPECT_EQ (v, 0.25);
        // This looks at the earlier three-band picture: band 0 is drawn in red, and the thresholds
        // leave room for blended edges.
        EXPECT_GT (countPixels (image, [] (juce::Colour c) { return c.getRed() > 200 && c.getGreen() < 60; }), 0);
    });
}

namespace
{
/** A three-band display with its four crossover slots bound to a recording controller. */
struct BoundXover
{
    BoundXover()
    {
        w.setSize (500, 200);
        for (int slot = 0; slot < 4; ++slot)
            w.bindParameter (slot, (int) kIds[slot]);
        w.setParameterController (&controller);
        // Whatever the binding itself logged is dropped, so the tests compare only what their own
        // gestures cause.
        controller.log.clear();
    }

    // Declared before the widget, so it is built first and destroyed last, and the widget's
    // pointer to it stays valid throughout the widget's life.
    RecordingController controller;
    KXXoverTransferFunctionWidget w { 3, kBandColours };
};
} // namespace

TEST (XoverDisplay, AMarkerDragIsOneGesture)
{
    onMessageThread ([] {
        BoundXover bound;
        auto& controller = bound.controller;
        auto& w = bound.w;
        std::vector<double> sent;
        w.valueListeners.push_back ([&] (KXWidget*) { sent.push_back (w.getCurrentValue (0)); });

        const int x = (int) w.getMarkerX (0), y = w.getMarkerGrabY();
        // The press lands 3 pixels beside the marker and must still grab it.
        w.mouseDown (mouseAt (w, { x + 3, y }));
        EXPECT_TRUE (w.isDragActive());
        // The press alone changes no value, so no crossover counts as changed yet.
        EXPECT_EQ (w.getChangedCrossover(), -1);
        w.mouseDrag (mouseAt (w, { x + 40, y }, juce::ModifierKeys::leftButtonModifier, { x + 3, y }, true));
        w.mouseDrag (mouseAt (w, { x + 80, y }, juce::ModifierKeys::leftButtonModifier, { x + 3, y }, true));
        w.mouseDrag (mouseAt (w, { 100000, y }, juce::ModifierKeys::leftButtonModifier, { x + 3, y }, true));
        w.mouseUp (mouseAt (w, { 100000, y }));
        EXPECT_FALSE (w.isDragActive());
        EXPECT_EQ (controller.log, (std::vector<std::string> { "touch x001", "release x001" }));
        // One value for each of the three moves; the press and the release send none.
        ASSERT_EQ (sent.size(), 3u);
        EXPECT_GT (sent[1], sent[0]);
        // A drag stops at 0.45 x 44100 = 19845 Hz, a little below the 20000 Hz the slot itself
        // accepts.
        EXPECT_EQ (sent[2], 0.45 * 44100.0);

        // A press away from every marker drags nothing and opens no gesture.
        controller.log.clear();
        w.mouseDown (mouseAt (w, { 5, 5 }));
        w.mouseDrag (mouseAt (w, { 50, 5 }, juce::ModifierKeys::leftButtonModifier, { 5, 5 }, true));
        w.mouseUp (mouseAt (w, { 50, 5 }));
        EXPECT_TRUE (controller.log.empty());
    });
}

TEST (XoverDisplay, MenuChoicesAndTheLogo)
{
    onMessageThread ([] {
        BoundXover bound;
        auto& controller = bound.controller;
        auto& w = bound.w;

        ScriptedMenus menus;
        // One answer for each menu opened, in order: the 6 dB range, the instantaneous trace, the
        // average trace, and 0 for a dismissed menu.
        menus.answers = { 2, 6, 7, 0 };
        const auto right = juce::ModifierKeys::rightButtonModifier;
        w.mouseDown (mouseAt (w, { 5, 5 }, right));
        // The literals are broken after \xb1 because a hex escape takes in every hex digit that
        // follows: "\xb13" would be read as one escape.
        EXPECT_EQ (menus.shown[0],
                   "1:\xc2\xb1" "3 dB [Set gain range of display to \xc2\xb1" "3 dB] 2:\xc2\xb1" "6 dB [Set gain range of display to \xc2\xb1"
                   "6 dB] 3:\xc2\xb1" "12 dB [Set gain range of display to \xc2\xb1" "12 dB] 4:\xc2\xb1"
                   "24 dB tick [Set gain range of display to \xc2\xb1" "24 dB] 5:\xc2\xb1" "36 dB [Set gain range of display to \xc2\xb1"
                   "36 dB] -- 6:Show Instantaneous Trace tick [Analyzer will show instantaneous spectrum when this item is checked] "
                   "7:Show Average Trace tick [Analyzer will show averaged spectrum when this item is checked]");
        EXPECT_EQ (menus.currentIds[0], 4);
        EXPECT_EQ (w.getCurrentValue (3), 1.0);
        EXPECT_EQ (w.getRangeIndex(), 2);

        w.mouseDown (mouseAt (w, { 5, 5 }, right));
        EXPECT_EQ (w.getCurrentValue (2), 6.0); // instantaneous off

        // With Alt held a trace is shown alone.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::altModifier);
        w.mouseDown (mouseAt (w, { 5, 5 }, right));
        // The modifiers are global to the program, so they are put back before the next press and
        // for later tests.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        // The value stays 6 because the average trace was already on without the instantaneous
        // one. A plain toggle of item 7 would have cleared bit 1 and left 4.
        EXPECT_EQ (w.getCurrentValue (2), 6.0);
        EXPECT_TRUE (w.getTraceFlag (1) && ! w.getTraceFlag (0));

        w.mouseDown (mouseAt (w, { 5, 5 }, right)); // dismissed
        // Three choices make three pairs, even the one that left the value at 6; the dismissed
        // menu adds none.
        EXPECT_EQ (controller.log, (std::vector<std::string> { "touch xrng", "release xrng", "touch xflg", "release xflg", "touch xflg",
                                                               "release xflg" }));

        // A click on the logo, without a drag, switches the analyser.
        const auto logo = w.getLogoArea();
        if (! logo.isEmpty())
        {
            w.mouseDown (mouseAt (w, logo.getCentre()));
            w.mouseUp (mouseAt (w, logo.getCentre()));
            EXPECT_TRUE (w.isAnalyzerOn());
        }
    });
}
