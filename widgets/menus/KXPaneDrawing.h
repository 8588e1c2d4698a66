#pragma once

#include "widgets/base/KXWidget.h"

/** Drawing shared by the pane buttons and the pane selector: squares lit in the colour that
    contrasts fully with the parent (black on light parents, white on dark ones). */
namespace KXPaneDrawing
{
inline juce::Colour paneColour (const KXWidget& widget) { return widget.getColour().contrasting (1.0f); }

inline void fill (juce::Graphics& g, juce::Colour c, float alpha, int x, int y, int w, int h)
{
    g.setColour (c.withAlpha (alpha));
    g.fillRect (x, y, w, h);
}

inline void outline (juce::Graphics& g, juce::Colour c, float alpha, int x, int y, int w, int h)
{
    g.setColour (c.withAlpha (alpha));
    g.drawRect (x, y, w, h, 1);
}

constexpr float kDim = 0.15f, kLit = 0.45f, kEdge = 0.6f;
} // namespace KXPaneDrawing
