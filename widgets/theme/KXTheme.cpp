/*
 * Builds the colour table and three fonts of height 14 once, and hands out references that stay
 * valid while the static theme lives.
 */
#include "widgets/theme/KXTheme.h"

#include "widgets/theme/KXFonts.h"

int KXTheme::currentColourIndex = 0;

KXTheme::KXTheme()
    : mColours { juce::Colour (0xFF484848), juce::Colour (0xFF484848), juce::Colour (0xFF263947),
                 juce::Colour (0xFF263947), juce::Colour (0xFF263947), juce::Colour (0xFF484848),
                 juce::Colour (0xFFFFFFFF), juce::Colour (0xFFFFFFFF), juce::Colour (0xFF081927) },
      mPlainFont (KXFonts::makeFont (kTypefaceName, 14.0f, juce::Font::plain)),
      mBoldFont (KXFonts::makeFont (kTypefaceName, 14.0f, juce::Font::bold)),
      mItalicFont (KXFonts::makeFont (kTypefaceName, 14.0f, juce::Font::italic))
{
}

KXTheme& KXTheme::getInstance()
{
    static KXTheme theme;
    return theme;
}

const juce::Colour& KXTheme::getColour (int index) const
{
    // Static because the method returns a reference.
    static const juce::Colour transparent;
    // The cast turns a negative index into a huge value, so one comparison rejects both ends.
    const auto i = static_cast<unsigned> (index);
    return i < mColours.size() ? mColours[i] : transparent;
}
