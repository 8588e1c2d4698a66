#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

/** A three-state square lit by a quarter, the top half or the whole. */
class KX3PaneButton : public KXTrackedMultistateButtonWidget
{
public:
    KX3PaneButton();
    void paint (juce::Graphics&) override;
};
