/*
 * Paints a square as wide as the widget's shorter side: the dim ground first, the lit part over it
 * and the edges last.
 */
#include "widgets/menus/KX2PaneButton.h"

#include "widgets/menus/KXPaneDrawing.h"

KX2PaneButton::KX2PaneButton() { setNumStates (2); }

void KX2PaneButton::paint (juce::Graphics& g)
{
    using namespace KXPaneDrawing;
    const int s = juce::jmin (getWidth(), getHeight());
    const auto c = paneColour (*this);
    fill (g, c, kDim, 0, 0, s, s);
    fill (g, c, kLit, 0, 0, getState() == 0 ? s / 2 : s, s);
    outline (g, c, kEdge, 0, 0, s / 2, s);
    outline (g, c, kEdge, 0, 0, s, s);
}
