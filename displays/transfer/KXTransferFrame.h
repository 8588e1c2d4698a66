#pragma once

#include "core/menu/KXNativePopupMenu.h"
#include "widgets/drawing/KXPlotFrame.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>

/**
    What the transfer-function and crossover displays share: the frequency and gain axes of their
    plot, the gain-range table of their menus, the analyser logo and the menu texts.

    x values of the plot are normalised frequencies (Hz / sample rate) on a logarithmic axis
    with decade subdivisions, labelled in Hz; y values are linear gains on a logarithmic axis,
    labelled in dB without sign.
*/
struct KXTransferAxes
{
    double minFrequency = 10.0, maxFrequency = 22050.0;
    double sampleRate = 44100.0;
    double gainMin = 0.0, gainMax = 0.0;  ///< set by applyGainRange
    double gridStepY = 4.0;
    double minorStepY = 1.4142135623730951;
    double gridOriginY = 0.0;
};

/** The gain range of a menu index 1..5 (±3, ±6, ±12, ±24, ±36 dB): grid steps, first grid line
    and a range half a decibel wider than the label. Any other index keeps the steps and the first
    grid line and makes the range 1.0 .. 1.0. */
void applyGainRange (KXTransferAxes& axes, int rangeIndex);

/** The colours a display gives its frame. */
struct KXTransferFrameColours
{
    KXDrawColour grid, background, label;
};

/** Sets up frame for the plot rectangle and the axes (grid and ticks on, margins and box off,
    0 dB reference line, white frame lines 0.5 wide, traces 2.5 wide) and recomputes its pixel
    area. */
void configureTransferFrame (KXPlotFrame& frame, const juce::Rectangle<int>& plot, const KXTransferAxes& axes,
                             const KXTransferFrameColours& colours);

/** A frame coordinate as a pixel an int can hold: NaN goes off the widget (-10000), anything
    else is limited to +-1e6. */
int toPixel (double v);

/** A slot value as an int (range indices, flag words, kinds): NaN gives 0, anything else is
    limited to the int range before the cast. */
int toSlotInt (double v);

/** The juce colour of a drawing-target colour, and back. */
KXDrawColour toDrawColour (juce::Colour c);

namespace KXTransferMenus
{
/** Items 1..5: the gain ranges, the current one ticked. */
void addGainRangeItems (KXNativePopupMenu& menu, int rangeIndex);

/** Items 6 and 7: the analyser's instantaneous and average traces. */
void addAnalyserTraceItems (KXNativePopupMenu& menu, bool instantaneous, bool average);

/** The analyser menu's rule for items 6 and 7: flip the chosen trace, or with Alt held show it
    alone. */
void applyAnalyserTraceChoice (int id, bool alt, bool& instantaneous, bool& average);

/** The trace flags word: bit 0 instantaneous, 1 average, 2 left, 3 right. */
inline double traceFlags (bool instantaneous, bool average, bool left, bool right)
{
    return (double) ((instantaneous ? 1 : 0) | (average ? 2 : 0) | (left ? 4 : 0) | (right ? 8 : 0));
}
} // namespace KXTransferMenus

/** The analyser logo: the glow picture at full opacity while the analyser is on, else the plain
    one at half opacity, stretched into area. Missing pictures draw nothing. */
void drawAnalyserLogo (juce::Graphics& g, const juce::Rectangle<int>& area, bool analyzerOn, const juce::Image& plain,
                       const juce::Image& glow);

/** Draws the frame's grid and labels through a drawing target on g, with the labels in
    labelColour; fillUnderStroke fills the area below each stroked trace. */
void drawTransferFrame (juce::Graphics& g, KXPlotFrame& frame, juce::Colour labelColour, bool fillUnderStroke);

/** Resource names of the two logo pictures. */
constexpr const char* kAnalyserLogoPlain = "OberluxLogoNoGlow.png";
constexpr const char* kAnalyserLogoGlow = "OberluxLogoGlow.png";

class KXWidget;

/** A user edit of one slot made in one step (a menu choice, a click): the value is sent with
    notification inside its own parameter gesture. */
void sendInGesture (KXWidget& widget, int slot, double value);
