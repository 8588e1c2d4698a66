/*
 * Paints three squares nested in the top-left corner and lights one, two or three thirds of the
 * side for states 0 to 2; with a side of 30 the lit square measures 10, 20 or 30 pixels.
 */
#include "widgets/menus/KX3PaneButton_SML.h"

#include "widgets/menus/KXPaneDrawing.h"

KX3PaneButton_SML::KX3PaneButton_SML() { setNumStates (3); }

juce::MouseCursor KX3PaneButton_SML::getMouseCursor() { return juce::MouseCursor::PointingHandCursor; }

void KX3PaneButton_SML::paint (juce::Graphics& g)
{
    using namespace KXPaneDrawing;
    const int s = juce::jmin (getWidth(), getHeight());
    const auto c = paneColour (*this);
    const int lit = juce::jlimit (0, 2, getState());
    fill (g, c, kDim, 0, 0, s, s);
    const int side = lit == 0 ? s / 3 : (lit == 1 ? 2 * s / 3 : s);
    fill (g, c, kLit, 0, 0, side, side);
    for (int edge : { 2 * s / 3, s / 3, s })
        outline (g, c, kEdge, 0, 0, edge, edge);
}
