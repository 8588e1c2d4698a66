#pragma once

#include "widgets/header/KXHeaderBarButtonWidget.h"

class KXPresetPopupMenuWidget;

/** A momentary arrow button that steps a linked preset menu to the next (direction 1) or the
    previous (0) preset, wrapping round; unlinked (as the factory makes it) it does nothing. */
class KXPresetCycleButtonWidget : public KXHeaderBarButtonWidget
{
public:
    KXPresetCycleButtonWidget();

    void paint (juce::Graphics&) override;
    void clicked() override;

    /** Not owned; null unlinks. */
    void setPresetMenu (KXPresetPopupMenuWidget* menu) { mPresetMenu = menu; }
    void setDirection (int direction) { mDirection = direction; }
    int getDirection() const { return mDirection; }

    /** The index a step leads to from sel among count presets (sel < 0: the first). */
    static int nextIndex (int sel, int count, int direction);

private:
    KXPresetPopupMenuWidget* mPresetMenu = nullptr;
    int32_t mDirection = 1;
};
