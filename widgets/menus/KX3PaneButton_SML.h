#pragma once

#include "widgets/menus/KXPopupMenuWidget.h"

/** A three-state selector of nested squares: small, medium, large. */
class KX3PaneButton_SML : public KXPopupMenuWidget
{
public:
    KX3PaneButton_SML();
    juce::MouseCursor getMouseCursor() override;
    void paint (juce::Graphics&) override;
};
