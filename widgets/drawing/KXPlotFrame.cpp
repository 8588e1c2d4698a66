/*
 * Converts between data and pixel coordinates for a plot, and uses that mapping to draw the frame,
 * the axes and the traces on a borrowed target. The mapping works on the inner rectangle, which is
 * derived from the pixel ranges and the margin and is refreshed by updatePixelArea() or draw(),
 * not by the setters. A caller that changes the layout therefore needs one of these before it
 * draws or samples a trace. The drawing helpers also share the target's current colour: the axis
 * code returns it to the frame colour after each grid line or label, and later ticks rely on that.
 */
#include "widgets/drawing/KXPlotFrame.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdio>

namespace
{
/** Whether a walk from start multiplying (log) or adding (linear) step ever ends. */
bool walkEnds (double start, double step, bool logarithmic)
{
    // A NaN or infinite start or step would never bring the walk to its end in a regular way.
    if (! std::isfinite (start) || ! std::isfinite (step))
        return false;
    // Multiplying by 1 stays on the same value, and a start of 0 stays 0 under any factor.
    return logarithmic ? (step > 1.0 && start > 0.0) : step > 0.0;
}

double nextValue (double v, double step, bool logarithmic) { return logarithmic ? v * step : v + step; }
} // namespace

KXPlotFrame::KXPlotFrame() { updatePixelArea(); }
KXPlotFrame::~KXPlotFrame() = default;

void KXPlotFrame::setRangeY (double min, double max)
{
    mYMin = min;
    mYMax = max;
    // Overwrites an earlier setLogGridStartY(), so a different grid start has to be set after the
    // range.
    mLogGridStartY = min;
}

void KXPlotFrame::setPixelRangeX (double left, double right)
{
    mPixelLeft = left;
    mPixelRight = right;
    mAspect = (mPixelBottom - mPixelTop) / (mPixelRight - mPixelLeft);
}

void KXPlotFrame::setPixelRangeY (double top, double bottom)
{
    mPixelTop = top;
    mPixelBottom = bottom;
    mAspect = (mPixelBottom - mPixelTop) / (mPixelRight - mPixelLeft);
}

void KXPlotFrame::setReferenceLineY (double y)
{
    mReferenceY = y;
    mShowReference = 1;
}

void KXPlotFrame::updatePixelArea()
{
    // The margin is a fraction taken off both sides: 0.1 of a 1000 pixel width leaves 100 to 900.
    const double mx = mUseMargins ? (mPixelRight - mPixelLeft) * mMargin : 0.0;
    const double my = mUseMargins ? (mPixelBottom - mPixelTop) * mMargin : 0.0;
    mInnerLeft = mPixelLeft + mx;
    mInnerRight = mPixelRight - mx;
    mInnerTop = mPixelTop + my;
    mInnerBottom = mPixelBottom - my;
}

//==============================================================================
double KXPlotFrame::xToPixel (double x) const
{
    const double w = mInnerRight - mInnerLeft;
    if (mXScaleMode == 0)
        return mInnerLeft + w * (x - mXMin) / (mXMax - mXMin);
    // Modes 1 and 2 share this mapping. With a range of 20 to 20000, x = 200 lies at log(10) /
    // log(1000), a third of the width. Values outside the range are not limited here.
    return mInnerLeft + w * std::log (x / mXMin) / std::log (mXMax / mXMin);
}

double KXPlotFrame::yToPixel (double y) const
{
    const double h = mInnerBottom - mInnerTop;
    if (mLogY == 0)
        return mInnerBottom - h * (y - mYMin) / (mYMax - mYMin);
    // Pixels grow downwards, so the offset is subtracted from the bottom. With a positive range, y
    // = 0 maps to plus infinity, which clampTraceY() later limits, and a negative y gives NaN,
    // which the trace code skips.
    return mInnerBottom - h * std::log (y / mYMin) / std::log (mYMax / mYMin);
}

double KXPlotFrame::pixelToX (double p) const
{
    const double f = (p - mInnerLeft) / (mInnerRight - mInnerLeft);
    if (mXScaleMode == 0)
        return mXMin + (mXMax - mXMin) * f;
    // Inverse of the logarithmic case in xToPixel(): a third of the way across 20 to 20000 gives
    // 200 again.
    return mXMin * std::exp (std::log (mXMax / mXMin) * f);
}

double KXPlotFrame::pixelToY (double p) const
{
    const double f = (mInnerBottom - p) / (mInnerBottom - mInnerTop);
    if (mLogY == 0)
        return mYMin + (mYMax - mYMin) * f;
    return mYMin * std::exp (std::log (mYMax / mYMin) * f);
}

int KXPlotFrame::getPixelWidth() const
{
    const double w = mInnerRight - mInnerLeft;
    // Written as a negation so that a NaN width also counts as empty.
    if (! (w > 0.0))
        return 0;
    // The limit is applied before the cast, because converting a double too large for int is
    // undefined.
    return (int) std::min (w, 1.0e6);
}

std::vector<double> KXPlotFrame::allocateColumnBuffer() const
{
    return std::vector<double> ((size_t) getPixelWidth(), 0.0);
}

int KXPlotFrame::addLabel (KXPlotLabel&& label)
{
    mLabels.push_back (std::move (label));
    // The new label's index is one less than this result.
    return (int) mLabels.size();
}

std::string KXPlotFrame::formatLabel (LabelFormatter formatter, double value)
{
    char buffer[100] = {};
    if (formatter != nullptr)
        formatter (value, buffer);
    else
        std::snprintf (buffer, sizeof (buffer), "%g", value);
    // Ends the text even if the formatter filled all 100 characters without a terminator.
    buffer[sizeof (buffer) - 1] = 0;
    return buffer;
}

//==============================================================================
void KXPlotFrame::gridLineY (double p)
{
    mTarget->setColour (mGridColour);
    mTarget->drawLine (mInnerLeft, p - 1.0, mInnerRight - 2.0, p - 1.0, true);
    mTarget->setColour (mFrameColour);
}

void KXPlotFrame::gridLineX (double p)
{
    mTarget->setColour (mGridColour);
    mTarget->drawLine (p, mInnerBottom - 1.0, p, mInnerTop + 1.0, true);
    mTarget->setColour (mFrameColour);
}

void KXPlotFrame::drawYAxis (double tickLength, double minorLength)
{
    const bool logarithmic = mLogY != 0;
    // Only a logarithmic axis uses the separate grid start; a linear one begins at the range
    // minimum.
    const double first = logarithmic ? mLogGridStartY : mYMin;
    if (mGridStepY == 0.0 || ! (first < mYMax) || ! walkEnds (first, mGridStepY, logarithmic))
        return;

    const bool minorWalks = mMinorStepY != 0.0 && walkEnds (first, mMinorStepY, logarithmic);
    auto inside = [this] (double p) { return mInnerTop + 1.0 < p && p < mInnerBottom; };

    int count = 0;
    // The maximum itself is excluded: 0 to 1 with a step of 0.25 visits 0, 0.25, 0.5 and 0.75. The
    // count limit also stops a step too small to change v.
    for (double v = first; v < mYMax && count < kMaxGridValues; v = nextValue (v, mGridStepY, logarithmic), ++count)
    {
        const double p = yToPixel (v);
        if (inside (p))
        {
            if (mShowGridY)
                gridLineY (p);
            if (mShowTicksY)
                mTarget->drawLine (mInnerLeft, p - 1.0, mInnerLeft + tickLength, p - 1.0, true);
        }

        // Labels are drawn outside the inside() test, so the value on the bottom edge gets its
        // text although it has no grid line or tick.
        mTarget->setColour (mLabelColour);
        mTarget->drawText (formatLabel (mYFormatter, v * mYLabelScale).c_str(), mInnerLeft - 3.0, p, 2, 1);
        mTarget->setColour (mFrameColour);

        if (! minorWalks)
            continue;
        // Minor values fill the gap up to the next major one. On a logarithmic axis with steps 10
        // and 2, the major value 1 is followed by 2, 4 and 8.
        const double end = nextValue (v, mGridStepY, logarithmic);
        int minor = 0;
        for (double w = nextValue (v, mMinorStepY, logarithmic); w < end && minor < kMaxGridValues;
             w = nextValue (w, mMinorStepY, logarithmic), ++minor)
        {
            const double pm = yToPixel (w);
            if (! inside (pm))
                continue;
            if (mShowGridY)
                gridLineY (pm);
            if (mShowTicksY)
                mTarget->drawLine (mInnerLeft, pm - 1.0, mInnerLeft + minorLength, pm - 1.0, true);
        }
    }
}

void KXPlotFrame::drawXAxis (double tickLength, double minorLength)
{
    const bool logarithmic = mXScaleMode != 0;
    if (mGridStepX == 0.0 || ! (mXMin < mXMax) || ! walkEnds (mXMin, mGridStepX, logarithmic))
        return;

    const bool decades = mXScaleMode == 2;
    // In decade mode a non-zero minor step merely switches the subdivisions on; its size is not
    // used.
    const bool minorWalks = mMinorStepX != 0.0 && (decades || walkEnds (mXMin, mMinorStepX, logarithmic));

    int count = 0;
    for (double u = mXMin; u < mXMax && count < kMaxGridValues; u = nextValue (u, mGridStepX, logarithmic), ++count)
    {
        const double p = xToPixel (u);
        if (mInnerLeft + 1.0 < p && p < mInnerRight)
        {
            if (mShowGridX)
                gridLineX (p);
            if (mShowTicksX)
                mTarget->drawLine (p, mInnerBottom - 1.0, p, mInnerBottom - tickLength, true);
        }

        mTarget->setColour (mLabelColour);
        mTarget->drawText (formatLabel (mXFormatter, u * mXLabelScale).c_str(), p, mInnerBottom + 2.0, 1, 0);
        mTarget->setColour (mFrameColour);

        if (! minorWalks)
            continue;
        const double end = nextValue (u, mGridStepX, logarithmic);
        // Decade mode starts at 2u and adds u each time: from u = 100 with a grid step of 10 it
        // visits 200, 300 and so on to 900. The other modes start on the major value itself.
        double w = decades ? 2.0 * u : u;
        for (int minor = 0; w < end && w < mXMax && minor < kMaxGridValues; ++minor)
        {
            const double pm = xToPixel (w);
            if (mShowGridX)
                gridLineX (pm);
            if (mShowTicksX)
                mTarget->drawLine (pm, mInnerBottom - 1.0, pm, mInnerBottom - minorLength, true);
            w = decades ? w + u : nextValue (w, mMinorStepX, logarithmic);
        }
    }
}

void KXPlotFrame::drawFreeLabels()
{
    for (const auto& label : mLabels)
    {
        double px = label.x, py = label.y, height = label.size;
        if (label.placement == 1)
        {
            px = (float) xToPixel (label.x);
            py = (float) yToPixel (label.y);
            // The height is measured from the range minimum, since a size has no position of its
            // own. For y from 0 to 10 over 500 pixels, size 0.5 gives 25 pixels. On a logarithmic
            // axis the size acts as a factor, so it must exceed 1 to give a positive height.
            height = (float) (mLogY != 0 ? yToPixel (mYMin) - yToPixel (mYMin * label.size)
                                         : yToPixel (mYMin) - yToPixel (mYMin + label.size));
        }
        mTarget->setColour (label.colour);
        mTarget->setFont (label.typeface, height, label.style);
        mTarget->drawText (label.text.c_str(), px, py, label.hAlign, label.vAlign);
    }
}

void KXPlotFrame::draw()
{
    if (mTarget == nullptr)
        return;

    const double width = mPixelRight - mPixelLeft;
    // Tick lengths follow the full width, margins included: 1000 pixels give 10 for major and 5
    // for minor ticks.
    const double tickLength = std::max (2.0, width * 0.01);
    const double minorLength = std::max (1.0, width * 0.005);
    updatePixelArea();

    mTarget->beginFrame ({ mPixelTop, mPixelLeft, mPixelBottom, mPixelRight });
    mTarget->setLineWidth (mFrameLineWidth);

    const KXDrawRect inner { mInnerTop, mInnerLeft, mInnerBottom, mInnerRight };
    if (mShowBox)
    {
        // The background goes first, or it would cover the grid and labels.
        mTarget->setColour (mBackgroundColour);
        mTarget->fillRect (inner);
    }
    // Set even without a box, because ticks and the reference line are drawn in this colour.
    mTarget->setColour (mFrameColour);
    if (mShowBox)
        mTarget->strokeRect (inner);

    drawYAxis (tickLength, minorLength);

    if (mShowReference != 0)
    {
        const double p = yToPixel (mReferenceY);
        if (mInnerTop + 1.0 < p && p < mInnerBottom)
            mTarget->drawLine (mInnerLeft, p - 1.0, mInnerRight - 2.0, p - 1.0, true);
    }

    drawXAxis (tickLength, minorLength);
    drawFreeLabels();
}

//==============================================================================
double KXPlotFrame::clampTraceY (double y) const
{
    // Leaves up to 3 pixels of overshoot so that limited segments run outside the clip instead of
    // along the box edge. Infinities become finite, but a NaN passes through, so callers test for
    // it first.
    return std::clamp (y, mInnerTop - 3.0, mInnerBottom - 1.0 - mFrameLineWidth + 3.0);
}

void KXPlotFrame::drawTrace (const Function& f, int count, void* context)
{
    assert (f);
    if (mTarget == nullptr || ! f)
        return;

    const int n = count > 0 ? count : getPixelWidth();
    if (n <= 0)
        return;

    const double dx = (mInnerRight - mInnerLeft) / n;
    // Needs the matching popClip() at the end; there must be no return in between.
    mTarget->pushClipRect ({ mInnerTop, mInnerLeft + 1.0, mInnerBottom - mFrameLineWidth, mInnerRight - mFrameLineWidth });
    mTarget->setColour (mTraceColour);
    mTarget->setLineWidth (mTraceLineWidth);
    mTarget->beginPath();

    const bool fill = mTarget->getFillUnderStroke();
    // With fill on, the outline is led to the level of data value 1 at both ends.
    const double unity = yToPixel (1.0) - 1.0;
    auto valueAt = [&] (double column) { return yToPixel (f (pixelToX (column), context)) - 1.0; };

    double previous = valueAt (mInnerLeft);
    double previousColumn = mInnerLeft;
    // This edge lies left of the clip, so the closing line itself stays out of sight.
    if (fill && ! std::isnan (previous))
        mTarget->drawLine (mInnerLeft - 4.0, unity, mInnerLeft - 4.0, clampTraceY (previous), false);

    auto joinTo = [&] (double column, double value) {
        if (! std::isnan (previous) && ! std::isnan (value))
            mTarget->drawLine (previousColumn, clampTraceY (previous), column, clampTraceY (value), false);
        // Stored even when it is NaN, so the segments on both sides of a gap are left out and the
        // curve resumes with the next valid pair.
        previous = value;
        previousColumn = column;
    };

    double column = mInnerLeft;
    for (int k = 1; k < n; ++k)
    {
        column += dx;
        joinTo (column, valueAt (column));
    }
    // The last segment reaches the right edge but samples one pixel before it. With n = 4 across
    // 100 to 500, f is sampled at 100, 200, 300, 400 and 499, which is n + 1 calls.
    joinTo (mInnerRight, valueAt (mInnerRight - 1.0));

    if (fill && ! std::isnan (previous))
        mTarget->drawLine (mInnerRight, clampTraceY (previous), mInnerRight + 1.0, unity, false);

    mTarget->strokePath();
    mTarget->setLineWidth (1.0);
    mTarget->popClip();
}

void KXPlotFrame::drawValueTrace (int count, const double* values, bool dataSpacing)
{
    if (mTarget == nullptr || values == nullptr || count <= 0)
        return;

    const int n = count;
    // Accepts i up to n, one past the last value, for the end of the flat step. With dataSpacing,
    // four values over 0 to 100 sit at 0, 25, 50 and 75; on a logarithmic axis their pixel
    // distances differ.
    auto columnAt = [&] (int i) {
        if (dataSpacing)
            return xToPixel (mXMin + i * (mXMax - mXMin) / n);
        return mInnerLeft + i * (mInnerRight - mInnerLeft) / n;
    };

    mTarget->pushClipRect ({ mInnerTop, mInnerLeft, mInnerBottom - 1.0 - mFrameLineWidth, mInnerRight - 1.0 - mFrameLineWidth });
    mTarget->setColour (mTraceColour);
    mTarget->setLineWidth (mTraceLineWidth);
    mTarget->beginPath();

    // A huge input yields the lower limit of clampTraceY().
    const double bottomClamp = clampTraceY (1.0e300);
    for (int i = 0; i + 1 < n; ++i)
    {
        const double a = yToPixel (values[i]) - 1.0, b = yToPixel (values[i + 1]) - 1.0;
        if (std::isnan (a) || std::isnan (b))
            continue;
        const double ca = clampTraceY (a), cb = clampTraceY (b);
        // Skips segments that rest entirely on the lower limit; one with an end above it is still
        // drawn.
        if (ca == cb && ca >= bottomClamp)
            continue;
        mTarget->drawLine (columnAt (i), ca, columnAt (i + 1), cb, false);
    }

    // Gives the last value a width of its own; with a count of 1 this is the whole trace.
    const double last = yToPixel (values[n - 1]) - 1.0;
    if (! std::isnan (last))
        mTarget->drawLine (columnAt (n - 1), clampTraceY (last), columnAt (n), clampTraceY (last), false);

    mTarget->strokePath();
    mTarget->setLineWidth (1.0);
    mTarget->popClip();
}

void KXPlotFrame::sampleFunction (const Function& f, int count, bool toPixels, double* out, void* context)
{
    assert (f);
    if (! f || out == nullptr)
        return;

    // The out array must hold n values; for count 0, allocateColumnBuffer() has that size while
    // the inner rectangle is unchanged.
    const int n = count > 0 ? count : getPixelWidth();
    const double dx = (mInnerRight - mInnerLeft) / (n > 0 ? n : 1);
    double column = mInnerLeft;
    for (int i = 0; i < n; ++i, column += dx)
    {
        const double y = f (pixelToX (column), context);
        // Results are neither limited nor checked for NaN, unlike in drawTrace().
        out[i] = toPixels ? yToPixel (y) - 1.0 : y;
    }
}
