#pragma once

#include "widgets/menus/KXPopupMenuWidget.h"

/** A two-state square of two panes: the left one lit in state 0, both in state 1. */
class KX2PaneButton : public KXPopupMenuWidget
{
public:
    KX2PaneButton();
    void paint (juce::Graphics&) override;
};
