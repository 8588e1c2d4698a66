#pragma once

#include <juce_graphics/juce_graphics.h>

/** The colours every picture is drawn from: the editor theme's table (header grey, panel slate,
    deep navy, white), so the artwork and the vector-drawn widgets match. Shades are derived from
    these, never invented per picture. */
namespace KXArtworkPalette
{
inline const juce::Colour kHeaderGrey { 0xFF484848 }; // theme colour 0
inline const juce::Colour kSlate { 0xFF263947 };      // theme colours 2 to 4
inline const juce::Colour kWhite { 0xFFFFFFFF };      // theme colours 6 and 7
inline const juce::Colour kNavy { 0xFF081927 };       // theme colour 8

/** The header's bypass lamp; the one warm accent of the editor. */
inline const juce::Colour kLampYellow { 0xFFFFD93E };
} // namespace KXArtworkPalette
