/*
 * Paints a two-state header button with the shared header bar drawing, where state 1 gives the
 * pressed look and lit caption.
 */
#include "widgets/header/KXHeaderBarButtonWidget.h"

#include "widgets/header/KXHeaderBarWidget.h"

KXHeaderBarButtonWidget::KXHeaderBarButtonWidget()
{
    mNumParameterSlots = 1;
    setNumStates (2);
}

void KXHeaderBarButtonWidget::setHighlighted (bool highlighted)
{
    if (highlighted != mHighlighted)
    {
        mHighlighted = highlighted;
        repaint();
    }
}

void KXHeaderBarButtonWidget::paint (juce::Graphics& g)
{
    const bool on = getState() == 1;
    // Highlighting changes only the base colour, independently of the pressed state.
    KXHeaderBarWidget::drawBarBackground (*this, g, mHighlighted ? mHighlightColour : mNormalColour, on);
    KXHeaderBarWidget::drawButtonCaption (*this, g, getName(), on, false);
}
