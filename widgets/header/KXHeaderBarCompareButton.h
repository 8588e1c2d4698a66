#pragma once

#include "widgets/header/KXHeaderBarButtonWidget.h"

class KXPresetPopupMenuWidget;

/**
    The Compare button of a widget-table header bar: linked to a preset menu, state 1 shows the
    menu's chosen preset and keeps the user's settings, state 0 puts them back. Unlinked (as
    the factory makes it) a click changes only its own state.
*/
class KXHeaderBarCompareButton : public KXHeaderBarButtonWidget
{
public:
    void paint (juce::Graphics&) override;
    void clicked() override;

    /** Not owned; null unlinks. */
    void setPresetMenu (KXPresetPopupMenuWidget* menu) { mPresetMenu = menu; }
    KXPresetPopupMenuWidget* getPresetMenu() const { return mPresetMenu; }

private:
    KXPresetPopupMenuWidget* mPresetMenu = nullptr;
};
