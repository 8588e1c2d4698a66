#pragma once

#include "widgets/buttons/KXTrackedMultistateButtonWidget.h"

/**
    A square two-state button drawn from bitmaps ("KXButton.png", "KXButton_Pressed.png" and the
    lit image of its image set), with its name as a caption. Missing bitmaps draw nothing; the
    caption is still drawn.
*/
class KXGraphicToggleButton : public KXTrackedMultistateButtonWidget
{
public:
    static constexpr int kNumImageSets = 5;

    KXGraphicToggleButton();

    void paint (juce::Graphics&) override;

    /** Lit image 0 pressed, 1 red, 2 blue, 3 green, 4 yellow; an index outside is ignored. */
    void setImageSet (int index);
    void setAbbreviateLabel (bool abbreviate);

    /** The caption drawn at a square size: the text (possibly its first character only) and its
        font height. */
    float getCaption (int size, juce::String& text) const;

    const juce::Image& getImage (int look) const { return mImages[juce::jlimit (0, 3, look)]; }

private:
    int mImageSet = 0;
    juce::Image mImages[4];
    bool mAbbreviateLabel = true;
};
