/*
 * Draws an input/output curve on a logarithmic grid and moves an operating point over it from
 * meter records. resized() fixes the plot rectangle and grid; drawDiagram() adds the panel and
 * title, then hands a drawing target to drawPlot(). New curves, slot 0 values and sizes drop the
 * cached rendering, which would otherwise still show the old state.
 */
#include "displays/knee/YVKneeDiagramWidget.h"

#include "core/model/QRAAuxEntryState.h"
#include "widgets/drawing/KXGraphicsDrawingTarget.h"

#include <cmath>

YVKneeDiagramWidget::YVKneeDiagramWidget() { mNumParameterSlots = 1; }
YVKneeDiagramWidget::~YVKneeDiagramWidget() = default;

void YVKneeDiagramWidget::setCurve (std::function<double (double)> curve)
{
    mCurve = std::move (curve);
    dropCachedRendering();
    repaint();
}

void YVKneeDiagramWidget::setParameterValueAt (int slot, double value, bool notify)
{
    if (slot == 0)
    {
        mValue = clampParameterValue (slot, value);
        dropCachedRendering();
        repaint();
    }
    // The base class receives the value as passed in, whereas mValue holds the clamped one.
    KXWidget::setParameterValueAt (slot, value, notify);
}

void YVKneeDiagramWidget::resized()
{
    const auto b = getLocalBounds();
    const int x0 = b.getX() + 18, y0 = b.getY() + 15;
    // A 200 x 150 widget at the origin gets a plot at (18, 15), 180 wide and 118 high.
    configurePlot ({ x0, y0, (b.getRight() - 2) - x0, (b.getBottom() - 2 - 15) - y0 }, true);
    mPlot.setGridColour ({ 0.15, 0.15, 0.2, 1.0 });
    mPlot.setBackgroundColour ({ 0.0, 0.0, 0.0, 1.0 });
    // As an amplitude ratio, sqrt(10) is 10 dB, and the start at 10^-3.5 is -70 dB.
    mPlot.setGridStepY (std::sqrt (10.0));
    mPlot.setLogGridStartY (std::pow (10.0, -3.5));
    mPlot.updatePixelArea();
    dropCachedRendering();
}

void YVKneeDiagramWidget::drawPlot (KXDrawingTarget& target)
{
    mPlot.setDrawingTarget (&target);
    mPlot.draw();
    drawUnityLine (target);
    if (mCurve)
    {
        // The plot works in linear amplitude and the curve in dB: x = 0.1 asks the curve for -20
        // dB, and an answer of -30 dB is plotted as 0.0316.
        auto levels = [this] (double x, void*) { return std::pow (10.0, mCurve (20.0 * std::log10 (x)) / 20.0); };
        mPlot.drawTrace (levels, 0, nullptr);
    }
    // The target lives on the caller's stack, so the plot must not keep its address.
    mPlot.setDrawingTarget (nullptr);
}

void YVKneeDiagramWidget::drawDiagram (juce::Graphics& g)
{
    drawSunkenPanel (g, mBox, true, juce::Colours::black);
    g.setColour (getContrastColourMedium());
    g.setFont ((float) getDefaultFontHeight());
    g.drawText (getName(), juce::Rectangle<int> (mPlotArea.getX(), 0, mPlotArea.getWidth(), mPlotArea.getY()),
                juce::Justification::centred);
    KXGraphicsDrawingTarget target (g);
    drawPlot (target);
}

void YVKneeDiagramWidget::updateFromParameter()
{
    if (mSourceA == nullptr)
        return;
    const double in = mSourceA->aux;
    // Without a second record the gain comes from the first one's level; input 0.5 with gain 0.5
    // puts the point at output 0.25.
    const double gain = mSourceB != nullptr ? mSourceB->aux : mSourceA->level;
    moveOperatingPoint (in, gain * in);
}
