/*
 * Draws one of four icons in a square, picked by whether the button is on and whether its colour
 * is bright, with the indicator outline on top. The choice is made anew at each paint.
 */
#include "widgets/buttons/KXListenToggleButton.h"

#include "widgets/images/KXResourceImages.h"

KXListenToggleButton::KXListenToggleButton()
{
    mDarkOff = loadResourceImage ("SpeakerButtonIconOff.png");
    mDarkOn = loadResourceImage ("SpeakerButtonIconOn.png");
    mLightOff = loadResourceImage ("SpeakerButtonIconLightOff.png");
    mLightOn = loadResourceImage ("SpeakerButtonIconLightOn.png");
    // One size serves all four bitmaps when drawing, so they must be equally large.
    mImageWidth = mDarkOff.getWidth();
    mImageHeight = mDarkOff.getHeight();
    setNumStates (2);
}

// Brightness here is the strongest of red, green and blue, so pure blue counts as bright too.
bool KXListenToggleButton::usesDarkIcons() const { return getColour().getBrightness() > 0.5f; }

const juce::Image& KXListenToggleButton::getCurrentIcon() const
{
    const bool on = getState() != 0;
    if (usesDarkIcons())
        return on ? mDarkOn : mDarkOff;
    return on ? mLightOn : mLightOff;
}

void KXListenToggleButton::paint (juce::Graphics& g)
{
    const int s = juce::jmin (getWidth(), getHeight());
    const auto& icon = getCurrentIcon();
    g.setColour (juce::Colours::black);
    if (icon.isValid())
        g.drawImage (icon, 0, 0, s, s, 0, 0, mImageWidth, mImageHeight);
    drawIndicatorOutline (g);
}
