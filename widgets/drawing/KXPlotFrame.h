#pragma once

#include "widgets/drawing/KXDrawingTarget.h"

#include <functional>
#include <string>
#include <vector>

/** One free text label of a plot frame. */
struct KXPlotLabel
{
    std::string text;
    double x = 0.0, y = 0.0;
    double reserved = 0.0;
    double size = 10.0; ///< font height: pixels, or y data units with placement 1
    int hAlign = 0, vAlign = 0;
    int reservedInt = 0;
    int placement = 0; ///< 0: x, y and size are pixels; 1: x and y are data coordinates
    KXDrawColour colour;
    std::string typeface; ///< empty: keep the target's typeface
    int style = 0;        ///< juce::Font style flags
};

/**
    Maps data coordinates (linear or logarithmic on each axis) to pixels inside a margin-inset
    box, and draws the box, grid, ticks, axis labels, free labels and data traces through a
    KXDrawingTarget.

    The frame never owns its target: a display hands it the target of the current paint with
    setDrawingTarget and draws; the pointer is stale after that paint.

    Grid walks only run when they can end: a linear axis needs a step above 0, a logarithmic
    one a step above 1 and a first value above 0 (otherwise that grid or those minor ticks are
    left out), and no walk draws more than kMaxGridValues values.
*/
class KXPlotFrame
{
public:
    /** A curve: (data x, context) -> data y. */
    using Function = std::function<double (double, void*)>;

    /** Writes the label text of a value into a buffer of at least 100 characters. */
    using LabelFormatter = void (*) (double value, char* buffer);

    KXPlotFrame();
    ~KXPlotFrame();

    //==============================================================================
    void setRangeX (double min, double max) { mXMin = min; mXMax = max; }

    /** Also makes min the first grid value of a logarithmic y axis. */
    void setRangeY (double min, double max);
    void setLogGridStartY (double start) { mLogGridStartY = start; }
    void setPixelRangeX (double left, double right);
    void setPixelRangeY (double top, double bottom);
    void setMargin (double margin) { mMargin = margin; }
    void setGridStepX (double step) { mGridStepX = step; }
    void setGridStepY (double step) { mGridStepY = step; }
    void setMinorStepX (double step) { mMinorStepX = step; }
    void setMinorStepY (double step) { mMinorStepY = step; }

    /** Stores y and switches the reference line on. */
    void setReferenceLineY (double y);

    /** 0 linear, 1 logarithmic, 2 logarithmic with decade subdivisions (minor ticks 2u, 3u...). */
    void setLogX (unsigned mode) { mXScaleMode = mode; }
    void setLogY (unsigned on) { mLogY = on; }
    void setShowGridX (bool show) { mShowGridX = show; }
    void setShowGridY (bool show) { mShowGridY = show; }
    void setShowTicksX (bool show) { mShowTicksX = show; }
    void setShowTicksY (bool show) { mShowTicksY = show; }
    void setXLabelScale (double scale) { mXLabelScale = scale; }
    void setGridColour (const KXDrawColour& c) { mGridColour = c; }
    void setTraceColour (const KXDrawColour& c) { mTraceColour = c; }
    void setFrameColour (const KXDrawColour& c) { mFrameColour = c; }
    void setBackgroundColour (const KXDrawColour& c) { mBackgroundColour = c; }
    void setLabelColour (const KXDrawColour& c) { mLabelColour = c; }
    void setUseMargins (bool use) { mUseMargins = use; }
    void setShowBox (bool show) { mShowBox = show; }
    void setShowLowestYLabel (bool show) { mShowLowestYLabel = show; }
    void setDrawingTarget (KXDrawingTarget* target) { mTarget = target; }
    void setXLabelFormatter (LabelFormatter f) { mXFormatter = f; }
    void setYLabelFormatter (LabelFormatter f) { mYFormatter = f; }
    void setFrameLineWidth (double w) { mFrameLineWidth = w; }
    void setTraceLineWidth (double w) { mTraceLineWidth = w; }

    //==============================================================================
    /** Recomputes the inner rectangle from the pixel ranges and the margin. */
    void updatePixelArea();

    double xToPixel (double x) const;
    double yToPixel (double y) const;
    double pixelToX (double p) const;
    double pixelToY (double p) const;

    /** Whole pixels across the inner rectangle (0 when it is empty). */
    int getPixelWidth() const;

    /** A buffer of getPixelWidth() doubles. */
    std::vector<double> allocateColumnBuffer() const;

    /** Moves the label in; returns the new number of labels. */
    int addLabel (KXPlotLabel&& label);
    void clearLabels() { mLabels.clear(); }
    const std::vector<KXPlotLabel>& getLabels() const { return mLabels; }

    /** Box, grid, ticks, axis labels, reference line and free labels. */
    void draw();

    /** The curve f sampled at count pixel columns (0: one per inner pixel column), clipped to
        the box; segments touching a NaN are skipped. f must not be empty. */
    void drawTrace (const Function& f, int count, void* context);

    /** A polyline of count values, one per column (or, with dataSpacing, evenly spaced in data
        x), ending with a flat step; nothing for count <= 0. */
    void drawValueTrace (int count, const double* values, bool dataSpacing);

    /** f at count columns into out (count 0: the inner width), in data y or, with toPixels,
        in pixels. */
    void sampleFunction (const Function& f, int count, bool toPixels, double* out, void* context);

    //==============================================================================
    double getInnerLeft() const { return mInnerLeft; }
    double getInnerRight() const { return mInnerRight; }
    double getInnerTop() const { return mInnerTop; }
    double getInnerBottom() const { return mInnerBottom; }
    double getAspect() const { return mAspect; }
    double getXMin() const { return mXMin; }
    double getXMax() const { return mXMax; }
    double getYMin() const { return mYMin; }
    double getYMax() const { return mYMax; }
    bool isLogY() const { return mLogY != 0; }
    unsigned getXScaleMode() const { return mXScaleMode; }
    const KXDrawColour& getTraceColour() const { return mTraceColour; }
    const KXDrawColour& getLabelColour() const { return mLabelColour; }

    /** The most grid or minor-tick values one walk visits. */
    static constexpr int kMaxGridValues = 4096;

    /** The label text of a value: the formatter's, or printf "%g". */
    static std::string formatLabel (LabelFormatter formatter, double value);

private:
    void gridLineY (double p);
    void gridLineX (double p);
    void drawYAxis (double tickLength, double minorLength);
    void drawXAxis (double tickLength, double minorLength);
    void drawFreeLabels();
    double clampTraceY (double y) const;

    std::vector<KXPlotLabel> mLabels;
    double mXMin = 0.0, mXMax = 100.0;
    double mYMin = 0.0, mYMax = 1.0;
    double mLogGridStartY = 0.0;
    double mPixelLeft = 0.0, mPixelRight = 1000.0;
    double mPixelTop = 0.0, mPixelBottom = 2000.0 / 3.0;
    double mMargin = 0.1;
    double mGridStepX = 0.0, mGridStepY = 0.0;
    double mMinorStepX = 0.0, mMinorStepY = 0.0;
    double mReferenceY = 0.0;
    unsigned mShowReference = 0;
    double mAspect = 2.0 / 3.0;
    unsigned mXScaleMode = 0;
    unsigned mLogY = 0;
    bool mShowGridX = true, mShowGridY = true;
    bool mShowTicksX = true, mShowTicksY = true;
    double mXLabelScale = 1.0, mYLabelScale = 1.0;
    KXDrawColour mGridColour, mTraceColour, mFrameColour;
    KXDrawColour mBackgroundColour { 1.0, 1.0, 1.0, 1.0 };
    KXDrawColour mLabelColour;
    bool mUseMargins = true, mShowBox = true;
    bool mShowLowestYLabel = true;
    KXDrawingTarget* mTarget = nullptr;
    double mInnerTop = 0.0, mInnerLeft = 0.0, mInnerBottom = 0.0, mInnerRight = 0.0;
    LabelFormatter mXFormatter = nullptr, mYFormatter = nullptr;
    double mFrameLineWidth = 1.0, mTraceLineWidth = 1.0;
};
