#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

/** The help switch: "HelpButtonOff.png" or "HelpButtonOn.png" in a square. */
class KXHelpToggleButton : public KXTrackedMultistateButtonWidget
{
public:
    KXHelpToggleButton();
    void paint (juce::Graphics&) override;

private:
    juce::Image mOffImage, mOnImage;
    int mImageWidth = 0, mImageHeight = 0;
};
