/*
 * Draws a strip of cells lit up to the current state, unless the pane record supplied a painter,
 * which then draws the whole button. setPane swaps painter, items and direction together.
 */
#include "widgets/menus/KXPaneSelectorButton.h"

#include "widgets/menus/KXPaneDrawing.h"

KXPaneSelectorButton::KXPaneSelectorButton() { setNumStates (2); }

void KXPaneSelectorButton::setPane (const KXPaneRecord* record)
{
    const bool vertical = record != nullptr && record->vertical;
    if (record != nullptr)
    {
        mPainter = record->painter;
        setMenuItems (record->items);
    }
    else
    {
        mPainter = nullptr;
        setMenuItemList (nullptr, 0);
    }
    if (vertical != mVertical)
    {
        mVertical = vertical;
        repaint();
    }
}

void KXPaneSelectorButton::paint (juce::Graphics& g)
{
    if (mPainter)
    {
        mPainter (*this, g);
        return;
    }
    const int n = getNumStates();
    if (n <= 0)
        return;
    using namespace KXPaneDrawing;
    const int s = juce::jmin (getWidth(), getHeight());
    // Cells divide the shorter side, not the length: a 60 x 24 button with 3 states gives s = 24
    // and cells 8 pixels long, and state 1 lights the first two.
    const int cell = s / n;
    const auto c = paneColour (*this);
    for (int i = 0; i < n; ++i)
    {
        const float a = i <= getState() ? kLit : kDim;
        const int x = mVertical ? 0 : i * cell, y = mVertical ? i * cell : 0;
        const int w = mVertical ? s : cell, h = mVertical ? cell : s;
        fill (g, c, a, x, y, w, h);
        outline (g, c, a, x, y, w, h);
    }
}
