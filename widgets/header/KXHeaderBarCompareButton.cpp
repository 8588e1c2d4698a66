/*
 * Paints a compare button and passes its state on to the linked preset menu.
 */
#include "widgets/header/KXHeaderBarCompareButton.h"

#include "widgets/header/KXHeaderBarWidget.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"

void KXHeaderBarCompareButton::paint (juce::Graphics& g)
{
    const bool enabled = isEnabled();
    // Follows the enabled state at each paint, replacing what setHighlighted() stored.
    mHighlighted = enabled;
    const bool on = enabled && getState() == 1;
    KXHeaderBarWidget::drawBarBackground (*this, g, enabled ? mHighlightColour : mNormalColour, on);
    KXHeaderBarWidget::drawButtonCaption (*this, g, getName(), on, false);
}

void KXHeaderBarCompareButton::clicked()
{
    if (mPresetMenu == nullptr)
        return;
    const bool showPreset = getState() != 0;
    // Skips the swap when the menu is already in the wanted state.
    if (mPresetMenu->isCompareActive() != showPreset)
        mPresetMenu->swapForCompare (showPreset);
}
