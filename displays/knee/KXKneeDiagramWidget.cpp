/*
 * Turns slot values into a curve block, and the block into a plotted curve with draggable handles.
 * A write to setParameterValueAt is clamped, stored in mValues, converted into mBlock, and then
 * moves the handles and drops the cached picture. Mouse drags take the same route: they convert
 * pixels back into a slot value and write it there, so clamping happens in one place. The handles
 * are placed through mPlot's pixel mapping, so resized must set that up before updateHandles runs.
 * The operating point bypasses the cache and follows the meter records.
 */
#include "displays/knee/KXKneeDiagramWidget.h"

#include "core/model/QRAAuxEntryState.h"
#include "widgets/drawing/KXGraphicsDrawingTarget.h"

#include <cmath>

namespace
{
/** A pixel coordinate that is safe to hold as an int: non-finite values leave the widget. */
int pixel (double v)
{
    // NaN fails both comparisons in jlimit and would come out unchanged, and converting NaN to int
    // is undefined. Infinities are caught by the limits below.
    if (std::isnan (v))
        return -10000;
    return (int) juce::jlimit (-1.0e6, 1.0e6, v);
}

KXDrawColour toDrawColour (juce::Colour c) { return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() }; }
} // namespace

KXKneeDiagramWidget::KXKneeDiagramWidget (const int* rgba) : mGridColour (0.15f, 0.15f, 0.2f, 1.0f)
{
    mNumParameterSlots = 6;
    if (rgba != nullptr)
        mTraceColour = { rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, rgba[3] / 255.0 };

    mBlock.type = 2;
    mBlock.ratio = 2.0;
    mBlock.knee = 0.0;
    mBlock.gain = 1.0;
    setThreshold (1.0);
}

KXKneeDiagramWidget::~KXKneeDiagramWidget() = default;

//==============================================================================
void KXKneeDiagramWidget::setThreshold (double t)
{
    // The gate uses its threshold as it is. Compressor curves keep the requested value in
    // threshold, and recompute limits T to 1.
    if (mBlock.type == 1)
    {
        mBlock.T = t;
        mBlock.thresholdDb = 20.0 * std::log10 (t);
        return;
    }
    mBlock.threshold = t;
    mBlock.thresholdDb = 20.0 * std::log10 (t);
    recompute();
}

// Derives T, A, makeup and floor from the user-set fields, so it must run after a change to
// threshold, ratio, knee, gain, autoMakeup or type. Types other than 0 and 2 are left untouched.
void KXKneeDiagramWidget::recompute()
{
    auto& b = mBlock;
    if (b.type == 0)
    {
        b.T = std::min (b.threshold, 1.0);
        b.A = (b.ratio - 1.0) * b.T;
        double m = 1.0;
        // With ratio 2 and T 0.5, A is 0.5 and m is 0.707 / 2 x 2.239 = 0.79. At ratio 1, A is 0
        // and the base infinite, but the exponent is then 0 and the power 1, so m stays finite.
        if (b.autoMakeup != 0)
            m = std::pow (1.0 / b.A, 1.0 / b.ratio - 1.0) / b.ratio * std::pow (10.0, 0.35);
        b.makeup = b.gain / m;
    }
    else if (b.type == 2)
    {
        b.floor = 0.0;
        b.T = std::min (b.threshold, 1.0);
        b.makeup = b.gain;
        if (b.autoMakeup != 0)
        {
            // p is the gain a plain ratio leaves at input level 1. With T 0.1, ratio 2 and knee 0,
            // p is 0.316, so makeup becomes 3.16 x gain, which lifts a full-level input back by 10
            // dB. A knee above 0 makes the divisor larger and the makeup smaller.
            const double p = std::pow (1.0 / b.T, 1.0 / b.ratio - 1.0);
            b.makeup = b.gain / (((b.knee + 1.0) - b.knee * p) * p);
        }
    }
}

void KXKneeDiagramWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (validSlot (slot))
    {
        const auto s = (size_t) slot;
        // NaN is replaced by the minimum because jlimit would pass it on into the block and the
        // handle positions.
        value = std::isnan (value) ? mMinimum[s] : juce::jlimit (mMinimum[s], mMaximum[s], value);
        mValues[s] = value;
        // For a gate, slots 0, 1 and 4 store their values without recomputing the curve.
        const bool compressor = mBlock.type == 0 || mBlock.type == 2;

        switch (slot)
        {
            case 0:
                if (compressor)
                {
                    mBlock.autoMakeup = value != 0.0 ? 1u : 0u;
                    recompute();
                }
                break;
            case 1:
                if (compressor)
                {
                    mBlock.gain = std::pow (10.0, value / 20.0);
                    recompute();
                }
                break;
            case 2: setThreshold (std::pow (10.0, value / 20.0)); break;
            case 3:
                mBlock.ratio = value;
                if (compressor)
                    recompute();
                break;
            case 4:
                mBlock.knee = value;
                if (mBlock.type == 2)
                    recompute();
                break;
            case 5:
                // The value is truncated, so 2.9 still selects the hard knee. A gate leaves its
                // type here too, since either result is a compressor curve.
                mBlock.type = (int) value == 3 ? 2u : 0u;
                recompute();
                break;
            default: break;
        }

        // Runs after the block is updated, because the handle positions are read from the new
        // curve.
        updateHandles();
        dropCachedRendering();
        repaint();
    }
    // The base class gets the clamped value for a valid slot; any other slot number passes through
    // unchanged.
    KXWidget::setParameterValueAt (slot, value, notify);
}

void KXKneeDiagramWidget::setParameterDefault (double value, int slot)
{
    if (validSlot (slot))
        mDefaults[slot] = value;
}

void KXKneeDiagramWidget::setParameterMin (double value, int slot)
{
    if (validSlot (slot))
        mMinimum[slot] = value;
}

void KXKneeDiagramWidget::setParameterMax (double value, int slot)
{
    if (validSlot (slot))
        mMaximum[slot] = value;
}

double KXKneeDiagramWidget::getParameterDefault (int slot) const { return validSlot (slot) ? mDefaults[slot] : 0.0; }
double KXKneeDiagramWidget::getParameterMin (int slot) const { return validSlot (slot) ? mMinimum[slot] : 0.0; }
// An unknown slot reports the range 0 to 1.
double KXKneeDiagramWidget::getParameterMax (int slot) const { return validSlot (slot) ? mMaximum[slot] : 1.0; }
double KXKneeDiagramWidget::getCurrentValue (int slot) { return validSlot (slot) ? mValues[slot] : 0.0; }

//==============================================================================
void KXKneeDiagramWidget::resized()
{
    const juce::Font font ((float) getDefaultFontHeight() * mFontScale * 1.1f);
    const int labelWidth = (int) std::ceil (font.getStringWidthFloat ("+24+"));
    const int labelHeight = (int) std::ceil (font.getHeight() * 1.2f);

    const auto b = getLocalBounds();
    const int x0 = b.getX() + labelWidth, y0 = b.getY() + labelHeight;
    // Labels take a column on the left and a row above and below; the 2 pixels at the right and
    // bottom leave room for the box, which is 2 pixels larger than the plot on each side.
    const int w0 = (b.getRight() - 2) - x0, h0 = (b.getBottom() - 2 - labelHeight) - y0;

    configurePlot ({ x0, y0, w0, h0 }, mShowGrid);
    mPlot.setShowTicksX (mShowGrid);
    mPlot.setShowTicksY (mShowGrid);
    mPlot.setGridColour (toDrawColour (mGridColour));
    mPlot.setBackgroundColour (toDrawColour (mFrameColour));
    mPlot.setShowLowestYLabel (false);
    // Needed before updateHandles, which asks the plot for pixel positions.
    mPlot.updatePixelArea();

    dropCachedRendering();
    updateHandles();
}

// Places the handles from mValues and the current curve. The unrounded positions are kept beside
// the rectangles as starting points for drags. Handle sizes scale with the width: at 300 pixels
// the threshold handle is 18 pixels square and the others 12.
void KXKneeDiagramWidget::updateHandles()
{
    const int W = getWidth(), H = getHeight();
    const int s2 = (int) (0.02 * W), s3 = (int) (0.03 * W);
    const double t = std::pow (10.0, mValues[2] / 20.0);

    mThresholdX = mPlot.xToPixel (t);
    mThresholdHandle = { pixel (mThresholdX) - s3, mBox.getY() + mBox.getHeight() - 1 - 2 * s3, 2 * s3, 2 * s3 };

    mKneePixelsPerUnit = 0.2 * H;
    mKneeHandleShown = mBlock.type == 2 && getParameterIndex (4) != -1;
    if (mKneeHandleShown)
    {
        const double yc = mPlot.yToPixel (curveAt (t));
        // The knee handle floats above the curve at the threshold by an amount proportional to the
        // knee. In a widget 200 pixels high one unit is 40 pixels, so knee 0.5 puts it 20 pixels
        // up.
        mKneeStart = mKneePixelsPerUnit * mValues[4];
        mKneeHandle = { pixel (mThresholdX) - s2, pixel (yc - mKneeStart) - s2, 2 * s2, 2 * s2 };
    }

    mRatioHandleShown = mBlock.type == 2 && getParameterIndex (3) != -1;
    if (mRatioHandleShown)
    {
        // The ratio handle sits on the curve at input level 1 (0 dB), which is where mouseDrag
        // solves for the ratio.
        const double x1 = mPlot.xToPixel (1.0);
        mRatioY = mPlot.yToPixel (curveAt (1.0));
        mRatioHandle = { pixel (x1) - s2, pixel (mRatioY) - s2, 2 * s2, 2 * s2 };
    }

    mGainDragEnabled = getParameterIndex (1) != -1;
}

//==============================================================================
void KXKneeDiagramWidget::drawPlot (KXDrawingTarget& target)
{
    const auto label = getContrastColourMedium();
    mPlot.setLabelColour (toDrawColour (label));
    mPlot.setDrawingTarget (&target);
    mPlot.draw();
    drawUnityLine (target);
    if (curveFunction)
    {
        // One point per pixel of width, or about one per eight: 401 pixels give 50 points.
        const int count = mFullResolution ? mPlotArea.getWidth() : (int) ((mPlotArea.getWidth() - 1) * 0.125);
        mPlot.drawTrace (curveFunction, count, &mBlock);
    }
    // The target belongs to the caller and may be a local, as in drawDiagram, so the plot must not
    // keep the pointer.
    mPlot.setDrawingTarget (nullptr);
}

void KXKneeDiagramWidget::drawDiagram (juce::Graphics& g)
{
    drawSunkenPanel (g, mBox, true, mFrameColour);
    {
        KXGraphicsDrawingTarget target (g);
        drawPlot (target);
    }
    if (! mHandlesEnabled)
        return;

    g.setColour (getContrastColourMedium());
    const auto t = mThresholdHandle.toFloat();
    juce::Path triangle;
    triangle.addTriangle (t.getTopLeft(), t.getTopRight(), { t.getCentreX(), t.getBottom() });
    g.fillPath (triangle);
    if (mKneeHandleShown)
        g.drawEllipse (mKneeHandle.toFloat(), 2.0f);
    if (mRatioHandleShown)
        g.drawEllipse (mRatioHandle.toFloat(), 2.0f);
}

void KXKneeDiagramWidget::updateFromParameter()
{
    if (mBlock.showLevel == 0 || mSourceA == nullptr)
        return;
    // The records are used as squared levels, hence the roots. With aux 0.01, a gain record of
    // 0.25 and makeup 1, input is 0.1 and output 0.05. Without a second source, level2 of the
    // first serves directly as the gain.
    const double in = std::sqrt ((double) mSourceA->aux);
    const double gain = mSourceB != nullptr ? std::sqrt ((double) mSourceB->level) * mBlock.makeup : (double) mSourceA->level2;
    moveOperatingPoint (in, gain * in);
}

//==============================================================================
void KXKneeDiagramWidget::mouseDown (const juce::MouseEvent& e)
{
    if (! mHandlesEnabled)
        return;

    // Each handle reacts 5 pixels beyond its edge. Where handles overlap, the order of the tests
    // decides: threshold, knee, ratio, then gain for any other spot.
    auto hit = [&e] (const juce::Rectangle<int>& r) { return r.expanded (5).contains (e.getPosition()); };
    if (hit (mThresholdHandle))
    {
        // The drag mode is also the slot number, which lets the gesture calls and
        // setParameterValueAt use it directly. The unit of mDragStart depends on the mode: a pixel
        // position for 2 and 3, a pixel offset for 4, dB for 1.
        mDragMode = 2;
        mDragStart = mThresholdX;
    }
    else if (mKneeHandleShown && hit (mKneeHandle))
    {
        mDragMode = 4;
        mDragStart = mKneeStart;
    }
    else if (mRatioHandleShown && hit (mRatioHandle))
    {
        mDragMode = 3;
        mDragStart = mRatioY;
    }
    else if (mGainDragEnabled)
    {
        mDragMode = 1;
        mDragStart = mValues[1];
    }
    else
    {
        return;
    }

    mDragging = true;
    beginParameterGesture (mDragMode);
}

void KXKneeDiagramWidget::mouseDrag (const juce::MouseEvent& e)
{
    if (! mHandlesEnabled || ! mDragging)
        return;

    // Distances count from the mouse-down point and mDragStart stays fixed, so rounding or
    // clamping does not accumulate during a drag.
    const double dx = e.getDistanceFromDragStartX(), dy = e.getDistanceFromDragStartY();
    double value = 0.0;
    switch (mDragMode)
    {
        case 2: value = 20.0 * std::log10 (mPlot.pixelToX (mDragStart + dx)); break;
        case 4: value = mKneePixelsPerUnit != 0.0 ? (mDragStart - dy) / mKneePixelsPerUnit : 0.0; break;
        case 3:
        {
            const double v = mPlot.pixelToY (mDragStart + dy);
            const double K = mBlock.knee, M = mBlock.makeup, T = mBlock.T;
            // Solves v = M x ((K + 1) - K x p) x p for p, the expression recompute uses for soft
            // makeup, then takes the ratio from p. With K 0, M 1, T 0.1 and v 0.316 the logarithms
            // divide to 0.5, giving ratio 2.
            const double q = M * (K + 1.0) * (K + 1.0) - 4.0 * K * v;
            double r = 1.0 / (1.0 - std::log ((M * K + M + std::sqrt (q) * std::sqrt (M)) / (2.0 * v)) / std::log (1.0 / T));
            // NaN arises when v is too high for a solution (q negative) and means no compression.
            // A negative result arises when v lies below what an infinite ratio would give, so it
            // becomes the steepest ratio.
            if (std::isnan (r))
                r = 1.0;
            else if (r < 0.0)
                r = 1000.0;
            value = r;
            break;
        }
        case 1:
        {
            // On a logarithmic axis a pixel distance is the same number of dB everywhere, so the
            // middle of the widget can stand in for the clicked point.
            const double mid = getHeight() / 2.0;
            value = 20.0 * std::log10 (mPlot.pixelToY (mid + dy) / mPlot.pixelToY (mid)) + mDragStart;
            break;
        }
        default: return;
    }
    setParameterValueAt (mDragMode, value, true);
}

void KXKneeDiagramWidget::mouseUp (const juce::MouseEvent&)
{
    // Ends only a gesture that mouseDown began, even if the handles were disabled meanwhile, and
    // before the mode is reset, since the mode names the slot.
    if (mDragging)
        endParameterGesture (mDragMode);
    mDragging = false;
    mDragMode = -1;
}
