#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    The one place where the typefaces named by the design are mapped to the fonts installed here.

    The design names typefaces that Linux systems do not carry ("Century Gothic" for the theme,
    "Arial" as the default sans-serif). Every such name resolves to a typeface of the
    fonts-dejavu-core package, so text renders the same on every machine and pixel tests stay
    stable.
*/
struct KXFonts
{
    /** The installed typeface every design sans-serif name resolves to. */
    static constexpr const char* kSansSerif = "DejaVu Sans";

    /** The installed typeface that stands in for a typeface name of the design; an unknown
        name resolves to the sans-serif. */
    static juce::String resolveTypefaceName (const juce::String& designName);

    /** A font of the design typeface designName, resolved. */
    static juce::Font makeFont (const juce::String& designName, float height, int styleFlags);
};
