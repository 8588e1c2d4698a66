#pragma once

#include "widgets/theme/KXTheme.h"

#include <juce_graphics/juce_graphics.h>

/** The colours every picture is drawn from: the editor theme's own table (header grey, panel
    slate, deep navy, white), so the artwork and the vector-drawn widgets match. Shades are
    derived from these, never invented per picture. */
namespace KXArtworkPalette
{
inline const juce::Colour kHeaderGrey = KXTheme::getInstance().getColour (0);
inline const juce::Colour kSlate = KXTheme::getInstance().getColour (2);
inline const juce::Colour kWhite = KXTheme::getInstance().getColour (6);
inline const juce::Colour kNavy = KXTheme::getInstance().getColour (8);

/** The header's bypass lamp; the one warm accent of the editor. */
inline const juce::Colour kLampYellow { 0xFFFFD93E };
} // namespace KXArtworkPalette
