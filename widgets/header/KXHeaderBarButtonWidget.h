#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

/** A two-state button of a widget-table header bar: a grey shaded bar, pressed and with a white
    caption (its component name) in state 1, in the highlight colour while highlighted. */
class KXHeaderBarButtonWidget : public KXTrackedMultistateButtonWidget
{
public:
    KXHeaderBarButtonWidget();

    void paint (juce::Graphics&) override;

    void setHighlighted (bool highlighted);
    bool isHighlighted() const { return mHighlighted; }

    juce::Colour getNormalColour() const { return mNormalColour; }
    juce::Colour getHighlightColour() const { return mHighlightColour; }

protected:
    juce::Colour mNormalColour { 192, 192, 192 };
    juce::Colour mHighlightColour { 138, 194, 241 };
    bool mHighlighted = false;
};
