#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

/** A speaker icon: dark icons on light parents, light icons on dark ones. */
class KXListenToggleButton : public KXTrackedMultistateButtonWidget
{
public:
    KXListenToggleButton();
    void paint (juce::Graphics&) override;

    /** Whether the parent's colour asks for the dark icons (brightness above one half). */
    bool usesDarkIcons() const;

    /** The icon paint draws now. */
    const juce::Image& getCurrentIcon() const;

private:
    juce::Image mDarkOff, mDarkOn, mLightOff, mLightOn;
    int mImageWidth = 0, mImageHeight = 0;
};
