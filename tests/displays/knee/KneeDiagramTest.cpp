/*
 * Checks the knee diagrams in both directions: the trace they draw against a compressor curve, and
 * the parameter values that mouse drags write back. Product supplies the reference curve, and
 * BoundKnee a widget whose slots are bound and set so that its handles can be dragged. Traces are
 * captured in a recording target and converted through the widget's own plot frame, so expected
 * values follow its size and range. The tests that build widgets run their bodies inside
 * onMessageThread.
 */
#include "displays/knee/KXGateKneeDiagramWidget.h"
#include "displays/knee/KXKneeDiagramWidget.h"
#include "displays/knee/YVKneeDiagramWidget.h"
#include "dsp/product/SorvikSoundStudiosDIParameterSet.h"
#include "dsp/product/SorvikSoundStudiosDIParameterValues.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "support/GuiTestHelpers.h"
#include "tests/displays/DisplayTestSupport.h"
#include "tests/widgets/drawing/RecordingDrawingTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace KXTest;
using namespace KX;

namespace
{
/** The parameter values of one stereo instance of the product, with its compressor on. */
struct Product
{
    // Declared before values, so that it is destroyed after the parameter values it created.
    SorvikSoundStudiosDIParameterSet set;
    std::unique_ptr<SorvikSoundStudiosDIParameterValues> values;

    // Sets both codes before asking for the values, takes ownership of the returned object and
    // writes the compressor amount. The coefficients are built last, after the amount is in place.
    explicit Product (double comp)
    {
        set.setPluginFamilyCode (KXFourCC ("KXQ "));
        set.setPluginCode (KXFourCC ("ZKD2"));
        values.reset (static_cast<SorvikSoundStudiosDIParameterValues*> (set.createParameterValues()));
        values->setParameterValue (kSorvikSoundStudiosDIComp, comp, nullptr);
        values->buildCurrentCoefficients();
    }

    /** The product's curve (dB in, dB out through getCurveData) as a level function. */
    double curve (double x)
    {
        // x must be above zero to have a finite logarithm; 0.1 becomes -20 dB here.
        const float in = (float) (20.0 * std::log10 (x));
        float out = 0.0f;
        EXPECT_TRUE (values->getCurveData (1, 1, &in, &out));
        return std::pow (10.0, out / 20.0);
    }
};

constexpr int kGainId = 0x6761696e;      // 'gain'
constexpr int kThresholdId = 0x74687273; // 'thrs'
constexpr int kRatioId = 0x72617469;     // 'rati'
constexpr int kKneeId = 0x6b6e6565;      // 'knee'

/** A soft-knee diagram with its gain, threshold, ratio and knee slots bound. */
struct BoundKnee
{
    RecordingController controller;
    KXKneeDiagramWidget knee { nullptr };

    // Slot 5 gets 3.0, which selects the soft curve; slot 1 is bound but keeps its default.
    // Clearing the log at the end leaves only the entries of later gestures to compare.
    BoundKnee()
    {
        knee.bindParameter (1, kGainId);
        knee.bindParameter (2, kThresholdId);
        knee.bindParameter (3, kRatioId);
        knee.bindParameter (4, kKneeId);
        knee.setParameterController (&controller);
        knee.setSize (300, 240);
        knee.setParameterValue (3.0, 5, false);
        knee.setParameterValue (-20.0, 2, false);
        knee.setParameterValue (4.0, 3, false);
        knee.setParameterValue (0.5, 4, false);
        controller.log.clear();
    }

    // Plays one whole gesture: press, one move with the left button held, then release at the
    // target with no button down.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        knee.mouseDown (mouseAt (knee, from));
        knee.mouseDrag (mouseAt (knee, to, juce::ModifierKeys::leftButtonModifier, from, true));
        knee.mouseUp (mouseAt (knee, to, {}, from, true));
    }
};

std::vector<RecordingDrawingTarget::Line> traceOf (KXKneePlotBase& w)
{
    RecordingDrawingTarget t;
    w.drawPlot (t);
    return t.pathLines();
}

// Limits a trace height to between 3 pixels above the inner top and 1.5 pixels below the inner
// bottom: an inner area from 10 to 190 gives 7 to 191.5. Expected values need this limit too, or
// the parts of a curve that leave the plot would not match.
double clampTrace (const KXPlotFrame& f, double y) { return std::clamp (y, f.getInnerTop() - 3.0, f.getInnerBottom() - 1.0 - 0.5 + 3.0); }
} // namespace

TEST (KneeDiagram, DrawsTheProductsRealCurve)
{
    onMessageThread ([] {
        Product product (20.0);
        ASSERT_EQ (product.values->getCompressorCurve().mEnabled, 1u);

        KXKneeDiagramWidget knee (nullptr);
        knee.setSize (240, 200);
        knee.curveFunction = [&product] (double x, void*) { return product.curve (x); };

        const auto& plot = knee.getPlot();
        const auto trace = traceOf (knee);
        ASSERT_EQ ((int) trace.size(), knee.getPlotArea().getWidth()); // one point per pixel column
        // Each line's end point is turned back into a level, run through the product and mapped to
        // a pixel row again; the trace lies 1 pixel above that row. The loop stops short of the
        // last line.
        for (size_t i = 0; i + 1 < trace.size(); ++i)
        {
            const double expected = clampTrace (plot, plot.yToPixel (product.curve (plot.pixelToX (trace[i].x2))) - 1.0);
            EXPECT_NEAR (trace[i].y2, expected, 1e-9) << i;
        }
        // Somewhere the compressor bends the curve away from the unity line.
        bool bent = false;
        // The unity line gets the same shift and limits as the trace, so the difference measures
        // the curve alone.
        for (const auto& l : trace)
            bent |= std::abs (l.y2 - clampTrace (plot, plot.yToPixel (plot.pixelToX (l.x2)) - 1.0)) > 2.0;
        EXPECT_TRUE (bent);

        // Painting goes through the cached rendering.
        const auto image = paintInto (knee, 240, 200);
        EXPECT_TRUE (knee.isCacheValid());
        EXPECT_EQ (image.getPixelAt (knee.getPlotArea().getCentreX(), knee.getPlotArea().getY() + 5).getAlpha(), 255);
    });
}

TEST (KneeDiagram, ItsOwnEvaluatorMatchesTheProductsCurve)
{
    Product product (30.0);
    const auto c = product.values->getCompressorCurve();
    // Filled by hand from the product's compressor curve, so both sides work on the same settings
    // and only the evaluators differ.
    KXKneeCurveBlock block;
    block.type = c.mType;
    block.T = c.mThreshold;
    block.makeup = c.mGain;
    block.ratio = c.mRatio;
    block.knee = c.mKneeShape;
    block.floor = c.mFloor;
    // Covers 33 levels; 2.5 is exact in binary, so the loop reaches 0 dB itself. The tolerance is
    // 0.001 dB, as the product's side passes through float.
    for (double db = -80.0; db <= 0.0; db += 2.5)
    {
        const double x = std::pow (10.0, db / 20.0);
        EXPECT_NEAR (20.0 * std::log10 (evaluateKneeCurve (x, &block)), 20.0 * std::log10 (product.curve (x)), 1e-3) << db;
    }
    EXPECT_EQ (evaluateKneeCurve (0.5, nullptr), 0.0);
}

TEST (KneeDiagram, DraggingTheHandlesEditsTheCurve)
{
    onMessageThread ([] {
        BoundKnee k;
        const auto& plot = k.knee.getPlot();
        ASSERT_TRUE (k.knee.isKneeHandleShown());
        ASSERT_TRUE (k.knee.isRatioHandleShown());
        const auto before = traceOf (k.knee);

        // Threshold: 30 pixels to the right.
        const auto t = k.knee.getThresholdHandle().getCentre();
        // -20 dB is level 0.1, so this is the exact position of the threshold. The expected value
        // starts here and not at the handle's centre, which is a whole pixel: the drag must shift
        // the value by the mouse distance, not jump to the mouse.
        const double thresholdX = plot.xToPixel (0.1);
        k.drag (t, t + juce::Point<int> (30, 0));
        EXPECT_NEAR (k.knee.getCurrentValue (2), 20.0 * std::log10 (plot.pixelToX (thresholdX + 30.0)), 1e-9);
        EXPECT_NEAR (k.knee.getBlock().thresholdDb, k.knee.getCurrentValue (2), 1e-9);
        EXPECT_EQ (k.controller.log, (std::vector<std::string> { "touch thrs", "release thrs" }));
        EXPECT_EQ (k.knee.getDragMode(), -1);
        const auto after = traceOf (k.knee);
        ASSERT_EQ (after.size(), before.size());
        bool changed = false;
        for (size_t i = 0; i < after.size(); ++i)
            changed |= after[i].y2 != before[i].y2;
        EXPECT_TRUE (changed);

        // Knee: 20 pixels up at 0.2 x height pixels per unit.
        const auto kn = k.knee.getKneeHandle().getCentre();
        k.drag (kn, kn + juce::Point<int> (0, -20));
        EXPECT_NEAR (k.knee.getCurrentValue (4), 0.5 + 20.0 / 48.0, 1e-9);

        // Ratio: no movement gives the ratio back; far up has no solution (1); far down gives
        // a negative ratio (1000).
        const auto r = k.knee.getRatioHandle().getCentre();
        k.knee.mouseDown (mouseAt (k.knee, r));
        k.knee.mouseDrag (mouseAt (k.knee, r, juce::ModifierKeys::leftButtonModifier, r, true));
        EXPECT_NEAR (k.knee.getCurrentValue (3), 4.0, 1e-6);
        k.knee.mouseDrag (mouseAt (k.knee, r + juce::Point<int> (0, -10000), juce::ModifierKeys::leftButtonModifier, r, true));
        EXPECT_EQ (k.knee.getCurrentValue (3), 1.0);
        k.knee.mouseDrag (mouseAt (k.knee, r + juce::Point<int> (0, 150), juce::ModifierKeys::leftButtonModifier, r, true));
        EXPECT_EQ (k.knee.getCurrentValue (3), 1000.0);
        k.knee.mouseUp (mouseAt (k.knee, r, {}));

        // Anywhere else: the output gain, from the level ratio at mid-height.
        const juce::Point<int> free (20, 120);
        k.drag (free, free + juce::Point<int> (0, -24));
        const double mid = 240 / 2.0;
        EXPECT_NEAR (k.knee.getCurrentValue (1), 20.0 * std::log10 (plot.pixelToY (mid - 24.0) / plot.pixelToY (mid)), 1e-9);
        EXPECT_EQ (countOf (k.controller.log, "touch gain"), 1);
        EXPECT_EQ (countOf (k.controller.log, "release gain"), 1);
    });
}

TEST (KneeDiagram, CurveModesRangesAndTheGate)
{
    onMessageThread ([] {
        KXKneeDiagramWidget knee (nullptr);
        EXPECT_EQ (knee.getBlock().type, 2u);
        EXPECT_EQ (knee.getBlock().ratio, 2.0);
        // 2.9 is not rounded up to 3 and gives type 0. The closing 3.0 shows that the switch works
        // in both directions.
        for (const auto& [value, type] : std::vector<std::pair<double, uint32_t>> { { 3.0, 2u }, { 0.0, 0u }, { 1.0, 0u }, { 2.9, 0u }, { 3.0, 2u } })
        {
            knee.setParameterValue (value, 5, false);
            EXPECT_EQ (knee.getBlock().type, type) << value;
        }
        // Values are limited to each slot's range; NaN takes the minimum.
        knee.setParameterValue (5000.0, 3, false);
        EXPECT_EQ (knee.getCurrentValue (3), 1000.0);
        knee.setParameterValue (std::nan (""), 1, false);
        EXPECT_EQ (knee.getCurrentValue (1), -24.0);
        EXPECT_EQ (knee.getParameterMax (2), 0.0);
        knee.setParameterMax (12.0, 2);
        EXPECT_EQ (knee.getParameterMax (2), 12.0);
        EXPECT_EQ (knee.getParameterMax (6), 1.0);

        // Without bound slots, or on the hard knee, only the threshold handle shows.
        knee.setSize (200, 160);
        // The curve is still soft here, but the knee slot is unbound. The handle needs both
        // conditions, so after binding the hard knee still hides it.
        EXPECT_FALSE (knee.isKneeHandleShown());
        knee.bindParameter (4, kKneeId);
        knee.setParameterValue (0.0, 5, false);
        EXPECT_FALSE (knee.isKneeHandleShown());
        knee.setParameterValue (3.0, 5, false);
        EXPECT_TRUE (knee.isKneeHandleShown());

        // Auto makeup on the hard knee (gain -24 dB from above): gain / ((1/A)^(1/ratio - 1) / ratio x 10^0.35).
        knee.setParameterValue (0.0, 5, false);
        knee.setParameterValue (-20.0, 2, false);
        knee.setParameterValue (4.0, 3, false);
        knee.setParameterValue (1.0, 0, false);
        // With the threshold at -20 dB, A is 0.3. The divisor comes to about 0.227 and the gain to
        // 0.0631, so the makeup is about 0.278.
        const double A = 3.0 * 0.1;
        EXPECT_NEAR (knee.getBlock().makeup, std::pow (10.0, -24.0 / 20.0) / (std::pow (1.0 / A, 0.25 - 1.0) / 4.0 * std::pow (10.0, 0.35)), 1e-12);

        KXGateKneeDiagramWidget gate (nullptr);
        EXPECT_EQ (gate.getBlock().type, 1u);
        EXPECT_NEAR (gate.getBlock().T, 1e-5, 1e-20);
        EXPECT_NEAR (gate.getBlock().thresholdDb, -100.0, 1e-9);
        // At half the threshold the gate scales the level by 1.5 x 0.5 = 0.75, so 5e-6 comes out
        // as 3.75e-6.
        EXPECT_NEAR (gate.curveAt (0.5e-5), (2.0 - 0.5) * 0.5 * 0.5e-5, 1e-18);
        gate.setParameterValue (6.0, 1, false); // the gate keeps its gain
        EXPECT_EQ (gate.getBlock().gain, 1.0);
        gate.setParameterValue (0.0, 5, false);
        EXPECT_EQ (gate.getBlock().type, 0u);
    });
}

TEST (KneeDiagram, TheOperatingPoint)
{
    onMessageThread ([] {
        KXKneeDiagramWidget knee (nullptr);
        knee.setSize (240, 200);
        knee.updateFromParameter();
        // Without a meter source the point is parked outside the widget.
        EXPECT_EQ (knee.getOperatingPoint(), juce::Point<float> (-10.0f, -10.0f));

        QRAAuxEntryState a, b;
        // An aux of 0.25 puts the point at level 0.5 on the x axis, and level2 scales that 0.5 to
        // 0.4 on the y axis.
        a.aux = 0.25f;
        a.level2 = 0.8f;
        knee.setMeterSource (0, &a);
        knee.updateFromParameter();
        const auto& plot = knee.getPlot();
        EXPECT_FLOAT_EQ (knee.getOperatingPoint().x, (float) plot.xToPixel (0.5));
        EXPECT_FLOAT_EQ (knee.getOperatingPoint().y, (float) plot.yToPixel ((double) a.level2 * 0.5));
        const auto image = paintInto (knee, 240, 200);
        const auto dot = knee.getOperatingPoint().toInt();
        EXPECT_EQ (image.getPixelAt (dot.x + 3, dot.y), juce::Colour (0xFFFF0000));

        // The second source takes over the y position: its level leads to 0.25 times the block's
        // makeup, and level2 of the first record no longer counts.
        b.level = 0.25f;
        knee.setMeterSource (1, &b);
        knee.updateFromParameter();
        EXPECT_FLOAT_EQ (knee.getOperatingPoint().y, (float) plot.yToPixel (0.5 * knee.getBlock().makeup * 0.5));

        a.aux = 0.0f; // no place on a logarithmic plot
        knee.updateFromParameter();
        EXPECT_EQ (knee.getOperatingPoint(), juce::Point<float> (-10.0f, -10.0f));
        a.aux = std::numeric_limits<float>::quiet_NaN();
        knee.updateFromParameter();
        EXPECT_EQ (knee.getOperatingPoint(), juce::Point<float> (-10.0f, -10.0f));
    });
}

TEST (KneeDiagram, ThePlainVariant)
{
    onMessageThread ([] {
        YVKneeDiagramWidget plain;
        plain.setSize (200, 180);
        EXPECT_EQ (plain.getPlotArea(), juce::Rectangle<int> (18, 15, 200 - 2 - 18, 180 - 2 - 15 - 15));

        RecordingDrawingTarget t;
        plain.drawPlot (t);
        EXPECT_TRUE (t.pathLines().empty()); // no curve given
        std::vector<std::string> yLabels;
        // Alignment 2 tells the y labels from the other texts.
        for (const auto& text : t.texts)
            if (text.hAlign == 2)
                yLabels.push_back (text.text);
        EXPECT_EQ (yLabels, (std::vector<std::string> { "70", "60", "50", "40", "30", "20", "10", "0" }));

        // This curve maps dB to dB, unlike curveFunction, which maps levels. Halving the dB is a
        // square root on levels: -20 dB becomes -10 dB, so 0.1 becomes about 0.316.
        plain.setCurve ([] (double db) { return db / 2.0; });
        RecordingDrawingTarget curve;
        plain.drawPlot (curve);
        ASSERT_FALSE (curve.pathLines().empty());
        const auto& plot = plain.getPlot();
        const auto l = curve.pathLines()[10];
        EXPECT_NEAR (l.y2, plot.yToPixel (std::sqrt (plot.pixelToX (l.x2))) - 1.0, 1e-9);

        QRAAuxEntryState a;
        a.aux = 0.5f;
        a.level = 0.5f;
        plain.setMeterSource (0, &a);
        plain.updateFromParameter();
        EXPECT_FLOAT_EQ (plain.getOperatingPoint().y, (float) plot.yToPixel (0.25));
        paintInto (plain, 200, 180);

        char buffer[100];
        KXKneePlotBase::formatDecibelLabel (1.0, buffer);
        EXPECT_STREQ (buffer, "0");
        // 20 x log10 (1e-4) is -80, and the label drops the sign.
        KXKneePlotBase::formatDecibelLabel (1e-4, buffer);
        EXPECT_STREQ (buffer, "80");
        // Level 0 has no finite logarithm, so its label falls back to "0".
        KXKneePlotBase::formatDecibelLabel (0.0, buffer);
        EXPECT_STREQ (buffer, "0");
    });
}
