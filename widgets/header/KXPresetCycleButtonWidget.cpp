/*
 * Steps the linked preset menu by one, working out the target index with the static nextIndex and
 * letting the menu's selectPresetIndex do the loading. The button keeps no position of its own, so
 * each click starts from whatever the menu has selected.
 */
#include "widgets/header/KXPresetCycleButtonWidget.h"

#include "widgets/header/KXHeaderBarWidget.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"

KXPresetCycleButtonWidget::KXPresetCycleButtonWidget()
{
    setMomentary (true);
}

int KXPresetCycleButtonWidget::nextIndex (int sel, int count, int direction)
{
    // Both "none" (-1) and "factory default" (-2) lead to the first preset, even when stepping
    // backwards.
    if (sel < 0)
        return 0;
    int i = direction == 1 ? sel + 1 : sel - 1;
    // With 5 presets, 4 forward gives 5 and wraps to 0; 0 backward gives -1 and wraps to 4.
    if (i == count)
        i = 0;
    else if (i < 0)
        i = count - 1;
    return i;
}

void KXPresetCycleButtonWidget::clicked()
{
    if (mPresetMenu == nullptr)
        return;
    auto& library = mPresetMenu->getPresetManager();
    const int sel = mPresetMenu->getSelectedIndex();
    if (sel < 0 && library.getNumPresets() == 0)
        library.rescan();
    // If the library is still empty, the index is 0, which the menu rejects as out of range.
    mPresetMenu->selectPresetIndex (nextIndex (sel, (int) library.getNumPresets(), mDirection), true);
}

void KXPresetCycleButtonWidget::paint (juce::Graphics& g)
{
    KXHeaderBarWidget::drawBarBackground (*this, g, mHighlighted ? mHighlightColour : mNormalColour, getState() != 0);

    const float u = (float) getHeight() / 22.0f;
    const float cx = (float) getWidth() / 2.0f, cy = (float) (getHeight() / 2);
    juce::Path arrow;
    if (mDirection == 1)
        arrow.addTriangle (cx + 4 * u, cy, cx - 4 * u, cy + 4 * u, cx - 4 * u, cy - 4 * u);
    else
        arrow.addTriangle (cx - 4 * u, cy, cx + 4 * u, cy + 4 * u, cx + 4 * u, cy - 4 * u);
    g.setColour (juce::Colours::black);
    g.fillPath (arrow);
}
