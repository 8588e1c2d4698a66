/*
 * Paints a square button in layers: a bitmap, then a custom painter's drawing or else the caption,
 * then the parameter indicator's frame. The constructor loads the bitmaps and setImageSet replaces
 * only the lit one. At each paint the look is chosen afresh from the state, the press and whether
 * the button is enabled.
 */
#include "widgets/buttons/KXGraphicToggleButton.h"

#include "widgets/images/KXResourceImages.h"

namespace
{
const char* const litImages[KXGraphicToggleButton::kNumImageSets] = { "KXButton_Pressed.png", "KXButton_Red.png", "KXButton_Blue.png",
                                                                     "KXButton_Green.png", "KXButton_Yellow.png" };
}

KXGraphicToggleButton::KXGraphicToggleButton()
{
    setNumStates (2);
    // The painted result is cached, so whatever changes the look must call repaint, as the setters
    // below do.
    setBufferedToImage (true);
    mImages[0] = loadResourceImage ("KXButton.png");
    mImages[1] = loadResourceImage ("KXButton_Pressed.png");
    mImages[2] = loadResourceImage (litImages[0]);
    mImages[3] = mImages[1];
}

void KXGraphicToggleButton::setImageSet (int index)
{
    if (index == mImageSet || index < 0 || index >= kNumImageSets)
        return;
    mImageSet = index;
    mImages[2] = loadResourceImage (litImages[index]);
    // Only the lit bitmap changed, and a button in state 0 does not show it.
    if (getState() != 0)
        repaint();
}

void KXGraphicToggleButton::setAbbreviateLabel (bool abbreviate)
{
    if (abbreviate != mAbbreviateLabel)
    {
        mAbbreviateLabel = abbreviate;
        repaint();
    }
}

float KXGraphicToggleButton::getCaption (int size, juce::String& text) const
{
    // Heights are set for a 45 pixel square and scale with it. At size 32 a long caption would be
    // 9.96 high, under the limit of 10, so "Mute" shortens to "M" at about 17; at 33 it is 10.27
    // and stays whole.
    const float unit = (float) size / 45.0f;
    text = getName();
    if (text.length() <= 2)
        return unit * 24.0f;
    if (mAbbreviateLabel && unit * 14.0f < 10.0f)
    {
        text = text.substring (0, 1);
        return unit * 24.0f;
    }
    return unit * 14.0f;
}

void KXGraphicToggleButton::paint (juce::Graphics& g)
{
    const int s = juce::jmin (getWidth(), getHeight());
    const float opacity = isEnabled() ? 1.0f : 0.45f;
    g.setOpacity (opacity);

    const bool pressedAction = isActionOnly() && isPressed();
    // A pressed action button comes first; a disabled button shows the unlit bitmap even when it
    // is on.
    const int look = pressedAction ? 1 : (getState() != 0 && isEnabled() ? 2 : 0);
    if (mImages[look].isValid())
        g.drawImage (mImages[look], 0, 0, s, s, 0, 0, mImages[look].getWidth(), mImages[look].getHeight());

    // Setting a colour replaces the opacity set above, so the ink carries it in its alpha: 208
    // when enabled, 93 when disabled.
    const auto ink = juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) (int) (opacity * 208.0f));
    if (mCustomPainter)
    {
        g.setColour (ink);
        const int w = getWidth(), h = getHeight();
        mCustomPainter (g, { w / 5, h / 5, w - 2 * (w / 5), h - 2 * (h / 5) }, (unsigned) getState());
    }
    else if (getName().isNotEmpty())
    {
        juce::String text;
        const float height = getCaption (s, text);
        g.setColour (ink);
        g.setFont (juce::Font (height, getDefaultFontStyle()));
        g.drawFittedText (text, 0, 0, s, s, juce::Justification::centred, 2, 1.0f);
    }

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.drawRect (getLocalBounds(), 2);
    }
}
