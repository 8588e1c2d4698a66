/*
 * Paints a lit square whose width is halved only in state 0 and whose height is full only in state
 * 2, with pane edges on top.
 */
#include "widgets/menus/KX3PaneButton.h"

#include "widgets/menus/KXPaneDrawing.h"

KX3PaneButton::KX3PaneButton() { setNumStates (3); }

void KX3PaneButton::paint (juce::Graphics& g)
{
    using namespace KXPaneDrawing;
    const int s = juce::jmin (getWidth(), getHeight());
    const auto c = paneColour (*this);
    const int state = getState();
    fill (g, c, kLit, 0, 0, state == 0 ? s / 2 : s, state == 2 ? s : s / 2);
    outline (g, c, kEdge, 0, 0, s, s / 2);
    outline (g, c, kEdge, 0, 0, s / 2, s / 2);
    outline (g, c, kEdge, 0, 0, s, s);
}
