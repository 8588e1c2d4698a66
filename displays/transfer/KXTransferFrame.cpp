/*
 * Sets up and draws the plot frame behind a transfer curve, and supplies the menu items, pixel
 * conversions and parameter sending that go with it. A gain range index from 1 to 5 is the common
 * key: it is the menu id, selects a row of axis values, and applyGainRange writes that row into
 * the axes. configureTransferFrame then passes the axes on to the frame, so a new range has to be
 * applied before the frame is configured.
 */
#include "displays/transfer/KXTransferFrame.h"

#include "displays/common/KXPlotLabels.h"
#include "widgets/base/KXWidget.h"
#include "widgets/drawing/KXGraphicsDrawingTarget.h"

#include <cmath>

namespace
{
struct GainRangeRow
{
    double gridStepY, minorStepY, gridOriginY, halfRange;
};

const GainRangeRow& rowOf (int index)
{
    // Steps and origin are gain factors, as the axis is logarithmic: 10^0.3 is 6 dB and 10^-1.2 is
    // -24 dB. In each row the origin lies a whole number of grid steps below unity, so a grid line
    // falls on 0 dB. halfRange is an exponent: 0.65 means 13 dB, a little more than the 12 dB in
    // the menu text.
    static const GainRangeRow rows[] = {
        { std::pow (10.0, 0.05), std::pow (10.0, 0.025), std::pow (10.0, -1.2), 0.175 },
        { std::pow (10.0, 0.15), std::pow (10.0, 0.05), std::pow (10.0, -1.2), 0.325 },
        { std::pow (10.0, 0.3), std::pow (10.0, 0.05), std::pow (10.0, -1.2), 0.65 },
        { std::pow (10.0, 0.6), std::sqrt (2.0), std::pow (10.0, -1.2), 1.25 },
        { std::pow (10.0, 0.6), std::sqrt (2.0), std::pow (10.0, -1.8), 1.85 },
    };
    // Unchecked: the index must be 1 to 5, which applyGainRange makes sure of.
    return rows[index - 1];
}

// The literals are split because a hex escape takes in every hex digit that follows it, including
// the first digit of the number.
const char* const kRangeTexts[] = { "\xc2\xb1" "3 dB", "\xc2\xb1" "6 dB", "\xc2\xb1" "12 dB", "\xc2\xb1" "24 dB", "\xc2\xb1" "36 dB" };
} // namespace

void applyGainRange (KXTransferAxes& axes, int rangeIndex)
{
    if (rangeIndex < 1 || rangeIndex > 5)
    {
        // An unknown index collapses the range to unity gain and leaves the grid steps as they
        // were.
        axes.gainMin = axes.gainMax = 1.0;
        return;
    }
    const auto& row = rowOf (rangeIndex);
    axes.gridStepY = row.gridStepY;
    axes.minorStepY = row.minorStepY;
    axes.gridOriginY = row.gridOriginY;
    axes.gainMin = std::pow (10.0, -row.halfRange);
    axes.gainMax = std::pow (10.0, row.halfRange);
}

void configureTransferFrame (KXPlotFrame& frame, const juce::Rectangle<int>& plot, const KXTransferAxes& axes,
                             const KXTransferFrameColours& colours)
{
    frame.setPixelRangeX (plot.getX(), plot.getRight());
    frame.setPixelRangeY (plot.getY(), plot.getBottom());
    frame.setXLabelScale (axes.sampleRate);
    frame.setShowGridX (true);
    frame.setShowGridY (true);
    frame.setShowTicksX (true);
    frame.setShowTicksY (true);
    frame.setXLabelFormatter (formatFrequencyLabel);
    frame.setYLabelFormatter (formatDecibelLabel);
    frame.setReferenceLineY (1.0);
    frame.setGridColour (colours.grid);
    frame.setBackgroundColour (colours.background);
    frame.setFrameColour ({ 1.0, 1.0, 1.0, 1.0 });
    frame.setLabelColour (colours.label);
    frame.setFrameLineWidth (0.5);
    frame.setTraceLineWidth (2.5);
    // Frequencies are stored as fractions of the sample rate, which must not be zero: 441 Hz at
    // 44100 becomes 0.01. The label scale set above is that same rate.
    frame.setRangeX (axes.minFrequency / axes.sampleRate, axes.maxFrequency / axes.sampleRate);
    frame.setLogX (2);
    frame.setGridStepX (10.0);
    frame.setMinorStepX (1.0);
    frame.setRangeY (axes.gainMin, axes.gainMax);
    frame.setLogY (1);
    frame.setLogGridStartY (axes.gridOriginY);
    frame.setGridStepY (axes.gridStepY);
    frame.setMinorStepY (axes.minorStepY);
    frame.setUseMargins (false);
    frame.setShowBox (false);
    frame.updatePixelArea();
}

int toPixel (double v)
{
    // NaN passes through a clamp, and converting it or an out-of-range double to int is undefined.
    // It goes far off to the side instead, and huge values stop at a million either way.
    if (std::isnan (v))
        return -10000;
    return (int) juce::jlimit (-1.0e6, 1.0e6, v);
}

int toSlotInt (double v)
{
    if (std::isnan (v))
        return 0;
    return (int) juce::jlimit (-2147483648.0, 2147483647.0, v);
}

KXDrawColour toDrawColour (juce::Colour c) { return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() }; }

void KXTransferMenus::addGainRangeItems (KXNativePopupMenu& menu, int rangeIndex)
{
    for (int i = 1; i <= 5; ++i)
    {
        const juce::String text = juce::String::fromUTF8 (kRangeTexts[i - 1]);
        menu.addItem (i, text, true, rangeIndex == i);
        menu.setLastItemHelpText ("Set gain range of display to " + text);
    }
}

void KXTransferMenus::addAnalyserTraceItems (KXNativePopupMenu& menu, bool instantaneous, bool average)
{
    menu.addItem (6, "Show Instantaneous Trace", true, instantaneous);
    menu.setLastItemHelpText ("Analyzer will show instantaneous spectrum when this item is checked");
    menu.addItem (7, "Show Average Trace", true, average);
    menu.setLastItemHelpText ("Analyzer will show averaged spectrum when this item is checked");
}

// A plain choice flips one trace, so both can end up off; with alt the chosen trace is shown
// alone. Any id other than 6 counts as the average trace, so callers must pass only 6 or 7.
void KXTransferMenus::applyAnalyserTraceChoice (int id, bool alt, bool& instantaneous, bool& average)
{
    bool& chosen = id == 6 ? instantaneous : average;
    bool& other = id == 6 ? average : instantaneous;
    if (alt)
    {
        chosen = true;
        other = false;
    }
    else
    {
        chosen = ! chosen;
    }
}

void drawAnalyserLogo (juce::Graphics& g, const juce::Rectangle<int>& area, bool analyzerOn, const juce::Image& plain,
                       const juce::Image& glow)
{
    const auto& image = analyzerOn ? glow : plain;
    if (! image.isValid() || area.isEmpty())
        return;
    // drawImage takes its opacity from the current colour, so the plain logo appears at about half
    // strength.
    g.setColour (analyzerOn ? juce::Colours::white : juce::Colours::white.withAlpha ((juce::uint8) 0x80));
    g.drawImage (image, area.getX(), area.getY(), area.getWidth(), area.getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

void drawTransferFrame (juce::Graphics& g, KXPlotFrame& frame, juce::Colour labelColour, bool fillUnderStroke)
{
    KXGraphicsDrawingTarget target (g);
    target.setFillUnderStroke (fillUnderStroke);
    frame.setLabelColour (toDrawColour (labelColour));
    frame.setDrawingTarget (&target);
    frame.draw();
    // The target lives on this function's stack, so the frame must let go of it before returning.
    frame.setDrawingTarget (nullptr);
}

// Wraps a single change in a complete gesture of its own. Note that setParameterValue takes the
// value before the slot, the reverse of the order here.
void sendInGesture (KXWidget& widget, int slot, double value)
{
    widget.beginParameterGesture (slot);
    widget.setParameterValue (value, slot, true);
    widget.endParameterGesture (slot);
}
