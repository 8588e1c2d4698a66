/*
 * Draws three vertical strips, dark, light and darker, each fading out towards the top and bottom.
 */
#include "widgets/decor/KXDividerWidget.h"

void KXDividerWidget::paint (juce::Graphics& g)
{
    // Integer division: a width of 10 gives strips of 3 and leaves the last column unpainted.
    const int w = getWidth(), h = getHeight(), strip = w / 3;
    const auto fillStrip = [&] (int x, juce::Colour colour) {
        juce::ColourGradient gradient (colour.withAlpha (0.0f), 0.0f, 0.0f, colour.withAlpha (0.0f), 0.0f, (float) h, false);
        gradient.addColour (0.25, colour);
        gradient.addColour (0.75, colour);
        g.setGradientFill (gradient);
        g.fillRect (x, 0, strip, h);
    };
    fillStrip (0, juce::Colours::black.withAlpha (0.07f));
    fillStrip (strip, juce::Colours::white.withAlpha (0.07f));
    fillStrip (2 * strip, juce::Colours::black.withAlpha (0.21f));
}
