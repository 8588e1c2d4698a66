/*
 * Checks how a plot frame maps values to pixels, walks its grid, places labels and draws traces.
 * The frame draws into a RecordingDrawingTarget, which stores lines, texts and call names instead
 * of painting, so the tests can compare exact coordinates. Settings stay on the frame between
 * draws, whereas a new or reset target starts with empty records. The frame is given the target by
 * pointer, so the target has to outlive the draw call.
 */
#include "tests/widgets/drawing/RecordingDrawingTarget.h"
#include "widgets/drawing/KXPlotFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

using namespace KXTest;

namespace
{
// The three colours must differ, because the recorded lines and texts are sorted by colour alone.
const KXDrawColour kGrid { 0.0, 0.0, 1.0, 1.0 };
const KXDrawColour kLabel { 0.0, 1.0, 0.0, 1.0 };
const KXDrawColour kFrame { 1.0, 1.0, 1.0, 1.0 };

/** A frame whose grid lines, labels and frame strokes can be told apart by colour. */
KXPlotFrame colouredFrame()
{
    KXPlotFrame f;
    f.setGridColour (kGrid);
    f.setLabelColour (kLabel);
    f.setFrameColour (kFrame);
    return f;
}

/** The snapped pixel columns of the vertical lines drawn in colour c. */
std::vector<double> verticalLines (const RecordingDrawingTarget& t, const KXDrawColour& c)
{
    std::vector<double> xs;
    for (const auto& l : t.linesIn (c))
        if (l.x1 == l.x2)
            xs.push_back (std::trunc (l.x1) + 0.5);
    std::sort (xs.begin(), xs.end());
    return xs;
}

// The horizontal alignment tells the axes apart: in these tests labels of the x axis have 1 and
// those of the y axis 2. Texts in another colour, such as free labels, are left out.
std::vector<std::string> labelsIn (const RecordingDrawingTarget& t, int hAlign)
{
    std::vector<std::string> out;
    for (const auto& text : t.texts)
        if (text.hAlign == hAlign && text.colour == kLabel)
            out.push_back (text.text);
    return out;
}
} // namespace

TEST (PlotFrame, DefaultBoxAndMappingsInBothModes)
{
    KXPlotFrame f;
    // The default margins are 100 pixels on the left and 66.67 at the top, which leaves an inner
    // box 900 - 100 = 800 pixels wide. The column buffer has one entry for each of these columns.
    EXPECT_DOUBLE_EQ (f.getInnerLeft(), 100.0);
    EXPECT_NEAR (f.getInnerTop(), 66.6667, 1e-3);
    EXPECT_DOUBLE_EQ (f.getInnerRight(), 900.0);
    EXPECT_NEAR (f.getInnerBottom(), 600.0, 1e-9);
    EXPECT_EQ (f.getPixelWidth(), 800);
    EXPECT_EQ (f.allocateColumnBuffer().size(), 800u);

    // Mode 0 is linear and mode 1 logarithmic. The ends of the range and the round trips must hold
    // in both.
    for (unsigned mode : { 0u, 1u })
    {
        f.setRangeX (20.0, 20000.0);
        f.setRangeY (0.01, 10.0);
        f.setLogX (mode);
        f.setLogY (mode);
        // Pixel y grows downwards, so the smallest value sits at the bottom edge, which has the
        // larger pixel coordinate.
        EXPECT_NEAR (f.yToPixel (0.01), f.getInnerBottom(), 1e-9);
        EXPECT_NEAR (f.yToPixel (10.0), f.getInnerTop(), 1e-9);
        for (double x : { 20.0, 63.0, 1000.0, 20000.0 })
            EXPECT_NEAR (f.pixelToX (f.xToPixel (x)), x, 1e-9 * x);
        for (double y : { 0.01, 0.5, 10.0 })
            EXPECT_NEAR (f.pixelToY (f.yToPixel (y)), y, 1e-9);
    }

    f.setLogX (1);
    // The square root of 20 * 20000 is about 632.5. On a logarithmic axis it falls halfway between
    // 100 and 900.
    EXPECT_NEAR (f.xToPixel (std::sqrt (20.0 * 20000.0)), 500.0, 1e-9); // the geometric middle
    f.setUseMargins (false);
    f.updatePixelArea();
    EXPECT_EQ (f.getInnerLeft(), 0.0);
    f.setPixelRangeX (10.0, 20.0);
    // The aspect is the height over the width, 666.67 / 10 = 66.67.
    EXPECT_NEAR (f.getAspect(), (2000.0 / 3.0) / 10.0, 1e-9);
}

TEST (PlotFrame, DecadeGridOfALogarithmicXAxis)
{
    auto f = colouredFrame();
    f.setRangeX (20.0, 20000.0);
    // Mode 2 gives a logarithmic axis as well.
    f.setLogX (2);
    f.setGridStepX (10.0);
    f.setMinorStepX (1.0);
    RecordingDrawingTarget t;
    f.setDrawingTarget (&t);
    f.draw();

    // The grid starts at xMin and multiplies by the step of 10. The upper end, 20000, gets no
    // label.
    EXPECT_EQ (labelsIn (t, 1), (std::vector<std::string> { "20", "200", "2000" }));
    // The line of 20 sits on the box edge and is left out; the minor lines follow each decade.
    std::vector<double> expected = { 40, 60, 80, 100, 120, 140, 160, 180, 200 };
    // The minor spacing is the minor step times the start of the decade: 20 from 20 on, 200 from
    // 200 and 2000 from 2000.
    for (double v = 400; v < 2000; v += 200)
        expected.push_back (v);
    expected.push_back (2000);
    for (double v = 4000; v < 20000; v += 2000)
        expected.push_back (v);
    std::vector<double> columns;
    // Rounded to column centres exactly as verticalLines does, so the two lists can be compared
    // for equality.
    for (double v : expected)
        columns.push_back (std::trunc (f.xToPixel (v)) + 0.5);
    std::sort (columns.begin(), columns.end());
    EXPECT_EQ (verticalLines (t, kGrid), columns);

    // Ticks: a major tick is max (2, 1 % of the width) long, a minor one max (1, 0.5 %), both
    // from one pixel above the box's bottom.
    int major = 0, minor = 0;
    for (const auto& l : t.linesIn (kFrame))
    {
        // The lengths match a full width of 1000: 1 % is 10 and 0.5 % is 5, and starting one pixel
        // up leaves 9 and 4.
        major += l.y1 - l.y2 == 9.0;
        minor += l.y1 - l.y2 == 4.0;
    }
    // Major ticks stand at 200 and 2000. Each of the three decades has eight minor ones, at 2 to 9
    // times its start, which makes 24.
    EXPECT_EQ (major, 2);
    EXPECT_EQ (minor, 24);
}

TEST (PlotFrame, YLabelsAndTheLogarithmicGridStart)
{
    auto f = colouredFrame();
    f.setGridStepY (0.5);
    RecordingDrawingTarget t;
    f.setDrawingTarget (&t);
    f.draw();
    // The value at the upper end of the axis, 1, is not labelled.
    EXPECT_EQ (labelsIn (t, 2), (std::vector<std::string> { "0", "0.5" }));
    EXPECT_EQ (t.texts.front().vAlign, 1);
    // Y labels end 3 pixels to the left of the inner box.
    EXPECT_DOUBLE_EQ (t.texts.front().x, f.getInnerLeft() - 3.0);

    f.setLogY (1);
    f.setRangeY (1.0, 1000.0);
    f.setGridStepY (10.0);
    RecordingDrawingTarget withoutStart;
    f.setDrawingTarget (&withoutStart);
    f.draw();
    EXPECT_EQ (labelsIn (withoutStart, 2), (std::vector<std::string> { "1", "10", "100" }));

    // The walk now begins at 10 instead of the lower end of the range, so the label 1 disappears.
    // This setting still applies to the formatted labels further down.
    f.setLogGridStartY (10.0);
    RecordingDrawingTarget withStart;
    f.setDrawingTarget (&withStart);
    f.draw();
    EXPECT_EQ (labelsIn (withStart, 2), (std::vector<std::string> { "10", "100" }));

    // The formatter writes into a buffer supplied by the caller, and snprintf keeps the text
    // within 100 characters including the terminating zero.
    f.setYLabelFormatter ([] (double v, char* buffer) { std::snprintf (buffer, 100, "<%g>", v); });
    RecordingDrawingTarget formatted;
    f.setDrawingTarget (&formatted);
    f.draw();
    EXPECT_EQ (labelsIn (formatted, 2), (std::vector<std::string> { "<10>", "<100>" }));
}

TEST (PlotFrame, GridWalksThatWouldNeverEndAreLeftOut)
{
    struct Case
    {
        const char* name;
        unsigned logY;
        double min, gridStep, minorStep;
        // The number of y labels expected. 0 means that the whole grid is skipped.
        size_t labels;
    };
    // A bad minor step must cost only the minor lines: the labels 1, 10 and 100 remain, as do 0,
    // 0.25, 0.5 and 0.75. A step of 1e-12 does advance, but would need about 1e12 values, so the
    // walk stops at kMaxGridValues.
    const Case cases[] = {
        { "log step 1", 1, 1.0, 1.0, 0.0, 0 },
        { "log step below 1", 1, 1.0, 0.5, 0.0, 0 },
        { "log from 0", 1, 0.0, 10.0, 0.0, 0 },
        { "log from below 0", 1, -1.0, 10.0, 0.0, 0 },
        { "linear negative step", 0, 0.0, -0.1, 0.0, 0 },
        { "linear NaN step", 0, 0.0, std::numeric_limits<double>::quiet_NaN(), 0.0, 0 },
        { "log minor step 1", 1, 1.0, 10.0, 1.0, 3 },
        { "linear minor step negative", 0, 0.0, 0.25, -1.0, 4 },
        { "linear step too small", 0, 0.0, 1e-12, 0.0, (size_t) KXPlotFrame::kMaxGridValues },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto f = colouredFrame();
        f.setLogY (c.logY);
        // The upper end is 1000 for logarithmic cases and 1000 * 0.001 = 1 for linear ones.
        f.setRangeY (c.min, 1000.0 * (c.logY ? 1.0 : 0.001));
        f.setGridStepY (c.gridStep);
        f.setMinorStepY (c.minorStep);
        RecordingDrawingTarget t;
        f.setDrawingTarget (&t);
        f.draw(); // returns
        EXPECT_EQ (labelsIn (t, 2).size(), c.labels);
    }

    // Logarithmic x: a step of 1 or an xMin of 0 draws no x grid.
    for (double xMin : { 0.0, 20.0 })
    {
        auto f = colouredFrame();
        f.setRangeX (xMin, 20000.0);
        f.setLogX (1);
        // Each round has a single fault: xMin 0 comes with a valid step of 10, and the step of 1
        // with a valid xMin of 20.
        f.setGridStepX (xMin == 0.0 ? 10.0 : 1.0);
        RecordingDrawingTarget t;
        f.setDrawingTarget (&t);
        f.draw();
        EXPECT_TRUE (labelsIn (t, 1).empty());
    }
}

TEST (PlotFrame, ReferenceLineAndFreeLabels)
{
    auto f = colouredFrame();
    f.setLogY (1);
    f.setRangeY (0.001, 10.0);
    f.setReferenceLineY (1.0);

    KXPlotLabel data;
    data.text = "data";
    data.x = 50.0;
    data.y = 1.0;
    // With placement 1 on a logarithmic axis the size is a factor. Going from 0.001 to 0.003
    // covers 0.477 of a decade, and at 533.33 / 4 = 133.33 pixels per decade the text becomes
    // about 63.6 pixels high.
    data.size = 3.0;
    data.placement = 1;
    data.colour = { 1.0, 0.0, 0.0, 1.0 };
    f.addLabel (std::move (data));
    // With placement left at its default, position and size are taken as pixels and must arrive
    // unchanged.
    KXPlotLabel pixels;
    pixels.text = "pixels";
    pixels.x = 5.0;
    pixels.y = 6.0;
    pixels.size = 12.0;
    EXPECT_EQ (f.addLabel (std::move (pixels)), 2);

    RecordingDrawingTarget t;
    f.setDrawingTarget (&t);
    f.draw();

    const double p = f.yToPixel (1.0);
    // No grid step is set, so there are no ticks, and the reference line is the one line in the
    // frame colour. It lies one pixel above the mapped value.
    ASSERT_EQ (t.linesIn (kFrame).size(), 1u);
    EXPECT_DOUBLE_EQ (t.linesIn (kFrame)[0].y1, p - 1.0);

    ASSERT_EQ (t.texts.size(), 2u);
    EXPECT_EQ (t.texts[0].text, "data");
    EXPECT_FLOAT_EQ ((float) t.texts[0].x, (float) f.xToPixel (50.0));
    EXPECT_FLOAT_EQ ((float) t.texts[0].y, (float) p);
    // A factor-3 step above the bottom of the logarithmic axis.
    EXPECT_FLOAT_EQ ((float) t.texts[0].fontHeight, (float) (f.yToPixel (0.001) - f.yToPixel (0.003)));
    EXPECT_EQ (t.texts[0].colour, (KXDrawColour { 1.0, 0.0, 0.0, 1.0 }));
    EXPECT_EQ (t.texts[1].x, 5.0);
    EXPECT_EQ (t.texts[1].fontHeight, 12.0);

    f.clearLabels();
    EXPECT_TRUE (f.getLabels().empty());
}

TEST (PlotFrame, TracesSampleColumnsClampAndSkipNaN)
{
    KXPlotFrame f;
    f.setRangeY (0.0, 1.0);
    RecordingDrawingTarget t;
    f.setDrawingTarget (&t);

    // Count 0: one point per inner pixel column, joined by 800 segments inside one path.
    f.drawTrace ([] (double, void*) { return 0.5; }, 0, nullptr);
    EXPECT_EQ (t.pathLines().size(), 800u);
    // The clip encloses the whole path: it is pushed before the path begins and popped after the
    // stroke.
    EXPECT_EQ (t.calls, (std::vector<std::string> { "pushClip", "beginPath", "strokePath", "popClip" }));
    EXPECT_DOUBLE_EQ (t.pathLines().back().x2, f.getInnerRight());
    EXPECT_DOUBLE_EQ (t.pathLines().front().y1, f.yToPixel (0.5) - 1.0);

    // Values far outside are clamped 3 pixels beyond the box; NaN segments are skipped.
    t = {};
    int calls = 0;
    // Every second call returns NaN, so each segment has one NaN end and none may be drawn.
    f.drawTrace ([&calls] (double, void*) { return ++calls % 2 == 0 ? std::nan ("") : 1e9; }, 10, nullptr);
    EXPECT_TRUE (t.pathLines().empty());
    // Assigning a fresh value empties the records but keeps the object, so the pointer held by the
    // frame stays valid.
    t = {};
    f.drawTrace ([] (double x, void*) { return x < 50.0 ? 1e9 : -1e9; }, 10, nullptr);
    ASSERT_EQ (t.pathLines().size(), 10u);
    EXPECT_DOUBLE_EQ (t.pathLines().front().y1, f.getInnerTop() - 3.0);
    // The lower limit works out as 600 - 1 - 1 + 3 = 601, one pixel below the box.
    EXPECT_DOUBLE_EQ (t.pathLines().back().y2, f.getInnerBottom() - 1.0 - 1.0 + 3.0);

    // The context reaches the function unchanged.
    int context = 7;
    void* seen = nullptr;
    f.drawTrace ([&seen] (double, void* c) { seen = c; return 0.0; }, 2, &context);
    EXPECT_EQ (seen, &context);

    // An empty box samples nothing.
    f.setPixelRangeX (10.0, 10.0);
    f.updatePixelArea();
    t = {};
    f.drawTrace ([] (double, void*) { return 0.5; }, 0, nullptr);
    EXPECT_TRUE (t.lines.empty());
}

TEST (PlotFrame, FillUnderStrokeBoundsTheTraceByUnity)
{
    KXPlotFrame f;
    f.setRangeY (0.0, 2.0);
    RecordingDrawingTarget t;
    t.setFillUnderStroke (true);
    f.setDrawingTarget (&t);
    f.drawTrace ([] (double, void*) { return 1.5; }, 4, nullptr);
    const auto path = t.pathLines();
    // Four segments for the trace, plus a lead-in and a lead-out that tie it to the value 1.
    ASSERT_EQ (path.size(), 6u);
    EXPECT_DOUBLE_EQ (path.front().x1, f.getInnerLeft() - 4.0);
    // In a range of 0 to 2 the value 1 lies halfway down the box, at 333.33, and the line is drawn
    // one pixel higher.
    EXPECT_DOUBLE_EQ (path.front().y1, f.yToPixel (1.0) - 1.0);
    EXPECT_DOUBLE_EQ (path.back().x2, f.getInnerRight() + 1.0);
    EXPECT_DOUBLE_EQ (path.back().y2, f.yToPixel (1.0) - 1.0);
}

TEST (PlotFrame, ValueTracesAndSampling)
{
    KXPlotFrame f;
    RecordingDrawingTarget t;
    f.setDrawingTarget (&t);

    // All four values lie below the range, so no joining segments are drawn between them.
    const double below[] = { -5.0, -6.0, -7.0, -8.0 };
    f.drawValueTrace (4, below, false);
    ASSERT_EQ (t.pathLines().size(), 1u); // only the final flat step
    // Four values share 800 pixels, 200 for each, so the last one starts at 100 + 600 = 700 and
    // runs to the right edge at 900.
    EXPECT_DOUBLE_EQ (t.pathLines()[0].x1, f.getInnerLeft() + 3 * 200.0);
    EXPECT_DOUBLE_EQ (t.pathLines()[0].x2, f.getInnerRight());

    t = {};
    const double rising[] = { 0.0, 0.5, 1.0 };
    f.setRangeX (10.0, 1000.0);
    f.setLogX (1);
    f.drawValueTrace (3, rising, true);
    ASSERT_EQ (t.pathLines().size(), 3u);
    // The values are spaced evenly in x, not in pixels: the second is at 10 + 330 = 340, which the
    // logarithmic axis puts at about pixel 712.6.
    EXPECT_DOUBLE_EQ (t.pathLines()[1].x1, f.xToPixel (10.0 + 990.0 / 3.0));

    t = {};
    // A count of 0 or a null array must draw nothing.
    f.drawValueTrace (0, rising, false);
    f.drawValueTrace (3, nullptr, false);
    EXPECT_TRUE (t.lines.empty());

    f.setLogX (0);
    f.setRangeX (0.0, 100.0);
    std::vector<double> out (4, -1.0);
    f.sampleFunction ([] (double x, void*) { return x; }, 4, false, out.data(), nullptr);
    // Samples are taken at the start of each quarter of the range, so the upper end, 100, is not
    // among them.
    EXPECT_EQ (out, (std::vector<double> { 0.0, 25.0, 50.0, 75.0 }));
    f.sampleFunction ([] (double, void*) { return 0.0; }, 4, true, out.data(), nullptr);
    // With the flag set the buffer receives pixel rows instead of values: 0 maps to the bottom
    // edge, less one pixel.
    EXPECT_DOUBLE_EQ (out[0], f.getInnerBottom() - 1.0);
}
