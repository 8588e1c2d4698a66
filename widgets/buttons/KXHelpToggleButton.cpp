/*
 * Shows one of two bitmaps, picked by the button's state, scaled to a square in the top left
 * corner.
 */
#include "widgets/buttons/KXHelpToggleButton.h"

#include "widgets/images/KXResourceImages.h"

KXHelpToggleButton::KXHelpToggleButton()
{
    mOffImage = loadResourceImage ("HelpButtonOff.png");
    mOnImage = loadResourceImage ("HelpButtonOn.png");
    // The off bitmap's size is used to draw both, so the on bitmap must match it.
    mImageWidth = mOffImage.getWidth();
    mImageHeight = mOffImage.getHeight();
    setNumStates (2);
}

void KXHelpToggleButton::paint (juce::Graphics& g)
{
    const int s = juce::jmin (getWidth(), getHeight());
    const auto& image = getState() != 0 ? mOnImage : mOffImage;
    g.setColour (juce::Colours::black);
    if (image.isValid())
        g.drawImage (image, 0, 0, s, s, 0, 0, mImageWidth, mImageHeight);
}
