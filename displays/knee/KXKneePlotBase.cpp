/*
 * Draws a diagram in two layers: the subclass's static picture, reused from a cache between
 * paints, and a ring for the current levels on top. Meter updates therefore repaint two small
 * squares without redrawing the curve. The ring is positioned through mPlot, so configurePlot and
 * updatePixelArea have to come before moveOperatingPoint.
 */
#include "displays/knee/KXKneePlotBase.h"

#include "displays/common/KXCachedLook.h"
#include "displays/common/KXPlotLabels.h"

#include <cmath>

KXKneePlotBase::KXKneePlotBase() { setBufferedToImage (false); }
KXKneePlotBase::~KXKneePlotBase() = default;

void KXKneePlotBase::formatDecibelLabel (double value, char* buffer) { ::formatDecibelLabel (value, buffer); }

// The records are not owned and must outlive their use here; other slots are ignored.
void KXKneePlotBase::setMeterSource (int slot, const QRAAuxEntryState* source)
{
    if (slot == 0)
        mSourceA = source;
    else if (slot == 1)
        mSourceB = source;
}

void KXKneePlotBase::configurePlot (const juce::Rectangle<int>& area, bool grid)
{
    mPlotArea = area;
    // The box surrounds the plot by 2 pixels and never gets a negative size, even when the widget
    // is too small for its labels.
    mBox = { area.getX() - 2, area.getY() - 2, juce::jmax (area.getWidth() + 4, 0), juce::jmax (area.getHeight() + 4, 0) };

    mPlot.clearLabels();
    mPlot.setPixelRangeX (area.getX() + 1, area.getX() + area.getWidth());
    mPlot.setPixelRangeY (area.getY() + 1, area.getY() + area.getHeight());
    mPlot.setXLabelScale (1.0);
    mPlot.setShowGridX (grid);
    mPlot.setShowGridY (grid);
    mPlot.setXLabelFormatter (formatDecibelLabel);
    mPlot.setYLabelFormatter (formatDecibelLabel);
    mPlot.setFrameColour ({ 1.0, 1.0, 1.0, 1.0 });
    const auto label = getContrastColourMedium();
    mPlot.setLabelColour ({ label.getFloatRed(), label.getFloatGreen(), label.getFloatBlue(), label.getFloatAlpha() });
    mPlot.setTraceColour (mTraceColour);
    mPlot.setFrameLineWidth (0.5);
    mPlot.setTraceLineWidth (2.5);
    mPlot.setRangeX (kRangeMin, kRangeMax);
    mPlot.setRangeY (kRangeMin, kRangeMax);
    mPlot.setLogX (1);
    mPlot.setLogY (1);
    mPlot.setGridStepX (10.0);
    mPlot.setGridStepY (10.0);
    // Grid lines are a factor of 10 (20 dB) apart, and minor steps a factor of 1.78 (5 dB).
    mPlot.setMinorStepX (std::pow (10.0, 0.25));
    mPlot.setMinorStepY (std::pow (10.0, 0.25));
    mPlot.setUseMargins (false);
    mPlot.setShowBox (false);
}

void KXKneePlotBase::drawUnityLine (KXDrawingTarget& target) const
{
    target.setColour (0x3F / 255.0, 0x3F / 255.0, 0x3F / 255.0, 1.0);
    target.setLineWidth (1.0);
    // Both axes have the same range and scale, so the diagonal marks output equal to input.
    target.drawLine (mPlotArea.getX() + 1, mPlotArea.getBottom() - 1, mPlotArea.getRight() - 1, mPlotArea.getY() + 1, false);
}

void KXKneePlotBase::moveOperatingPoint (double input, double output)
{
    // The old square is repainted before mDotRect changes, or the previous ring would stay on
    // screen.
    repaint (mDotRect);
    const double x = mPlot.xToPixel (input), y = mPlot.yToPixel (output);
    // A level of 0 (or a bad one) has no place on the logarithmic plot: the point leaves it.
    const bool placed = std::isfinite (x) && std::isfinite (y) && std::abs (x) < 1.0e6 && std::abs (y) < 1.0e6;
    // Position -10 puts the whole square at negative coordinates, where paint skips it. The size
    // limit above also keeps the int conversions valid.
    mDotX = placed ? (float) x : -10.0f;
    mDotY = placed ? (float) y : -10.0f;
    // The ring reaches 4.5 pixels from its centre, so 16 pixels cover it with room for rounding.
    mDotRect = { (int) mDotX - 8, (int) mDotY - 8, 16, 16 };
    repaint (mDotRect);
}

void KXKneePlotBase::paint (juce::Graphics& g)
{
    // While the cache renders, only the static look may be drawn; the ring would otherwise be
    // frozen into it.
    if (isCacheRendering())
    {
        drawDiagram (g);
        return;
    }

    const float s = getPhysicalPixelScale (g);
    const auto c = getColour();
    if (c != mCachedColour)
    {
        mCachedColour = c;
        dropCachedRendering();
    }
    // Draws directly when no cached picture could be used.
    if (! drawCachedLook (*this, g, s))
        drawDiagram (g);

    if (mDotRect.intersects (mPlotArea))
    {
        juce::Graphics::ScopedSaveState state (g);
        g.reduceClipRegion (mPlotArea);
        g.setColour (juce::Colour (0xFFFF0000));
        g.drawEllipse (mDotX - 3.0f, mDotY - 3.0f, 6.0f, 6.0f, 3.0f);
    }
}
