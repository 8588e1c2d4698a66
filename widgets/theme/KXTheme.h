#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

/**
    The editor's process-wide theme: a table of nine colours and the theme's plain, bold and
    italic fonts. Built on first use from any thread; the table never changes afterwards.
*/
class KXTheme
{
public:
    /** The theme, built on first use. */
    static KXTheme& getInstance();

    /** Entry index of the colour table; transparent black for an index outside it. */
    const juce::Colour& getColour (int index) const;

    int getNumColours() const { return static_cast<int> (mColours.size()); }

    const juce::Font& getPlainFont() const { return mPlainFont; }
    const juce::Font& getBoldFont() const { return mBoldFont; }
    const juce::Font& getItalicFont() const { return mItalicFont; }

    /** The theme colour used for call-out box bodies and the A/B blend pane (0 at start; the
        blend pane sets 1 while it exists). Message thread. */
    static int currentColourIndex;

    /** Theme typeface of the design; KXFonts maps it to an installed one. */
    static constexpr const char* kTypefaceName = "Century Gothic";

private:
    KXTheme();

    std::vector<juce::Colour> mColours;
    juce::Font mPlainFont;
    juce::Font mBoldFont;
    juce::Font mItalicFont;
};
