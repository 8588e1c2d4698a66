/*
 * Draws a bevel from translucent one-pixel lines, three along each edge. The dark lines come after
 * the light ones and blend over them where they cross.
 */
#include "widgets/decor/KXBevelWidget.h"

void KXBevelWidget::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const float lightAlpha = 0.1f, darkAlpha = 0.4f;
    const auto light = [&] (float alpha) { g.setColour (juce::Colours::white.withAlpha (alpha)); };
    const auto dark = [&] (float alpha) { g.setColour (juce::Colours::black.withAlpha (alpha)); };
    // The end coordinate is exclusive, and a negative length becomes 0 on very small widgets.
    const auto hline = [&] (int y, int x0, int x1) { g.fillRect (x0, y, juce::jmax (0, x1 - x0), 1); };
    const auto vline = [&] (int x, int y0, int y1) { g.fillRect (x, y0, 1, juce::jmax (0, y1 - y0)); };

    light (lightAlpha * lightAlpha);
    hline (0, 0, w);
    light (lightAlpha);
    hline (1, 0, w);
    light (lightAlpha * lightAlpha);
    hline (2, 0, w);

    // From the inside out the alphas are 0.064, 0.16 and 0.4, so the shade deepens towards the
    // edge. The staggered starts slant the corner.
    dark (darkAlpha * darkAlpha * darkAlpha);
    hline (h - 3, 2, w);
    dark (darkAlpha * darkAlpha);
    hline (h - 2, 1, w);
    dark (darkAlpha);
    hline (h - 1, 0, w);

    light (lightAlpha * lightAlpha);
    vline (0, 0, h);
    light (lightAlpha);
    vline (1, 1, h - 1);
    light (lightAlpha * lightAlpha);
    vline (2, 2, h - 2);

    dark (darkAlpha * darkAlpha * darkAlpha);
    vline (w - 3, 2, h);
    dark (darkAlpha * darkAlpha);
    vline (w - 2, 1, h);
    dark (darkAlpha);
    vline (w - 1, 0, h);
}
