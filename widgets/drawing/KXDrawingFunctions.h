#pragma once

#include <juce_graphics/juce_graphics.h>

/**
    Drawing functions several widgets share: header-bar icons, the flat menu's chevrons, the
    horizontal fader's bars, pill bodies with their labels, rounded rectangles with per-corner
    rounding, and the label shortening of pills. They draw in the graphics context's current
    colour unless a colour is given, and keep no state.

    Corner masks: bit 1 top-left, 2 top-right, 4 bottom-left, 8 bottom-right; a set bit rounds
    that corner. The pill painters take the opposite, a mask of square corners.
*/

void drawPreviousArrowIcon (juce::Graphics&, juce::Rectangle<int> area);
void drawNextArrowIcon (juce::Graphics&, juce::Rectangle<int> area);
void drawUndoIcon (juce::Graphics&, juce::Rectangle<int> area);
void drawRedoIcon (juce::Graphics&, juce::Rectangle<int> area);

/** Two stacked chevrons, up and down. */
void drawDropDownArrow (juce::Graphics&, juce::Rectangle<float> area);

/** Horizontal fader bars filled to fraction (0..1) of the width in colour. */
void drawGlassFaderBar (juce::Graphics&, juce::Rectangle<int> area, float fraction, juce::Colour colour);
void drawFaderBar (juce::Graphics&, juce::Rectangle<int> area, float fraction, juce::Colour colour);

/** A bar from the centre: 0.5 is a 2-pixel mark. */
void drawBipolarFaderBar (juce::Graphics&, juce::Rectangle<int> area, float fraction, juce::Colour colour);

/** A pill body with a vertical gradient from topColour to bottomColour and its label (lines
    split at line breaks, at least minLines lines high; over-long lines are shortened with
    fitTextToWidth). squareCorners: the corners drawn square. bold: the label's font. */
void drawFlatPill (juce::Graphics&, int squareCorners, juce::Rectangle<int> area, juce::Colour topColour, juce::Colour bottomColour,
                   juce::Colour textColour, juce::String label, int minLines, float horizontalScale, float kerning, bool bold = false);
void drawEmbossedPill (juce::Graphics&, int squareCorners, juce::Rectangle<int> area, juce::Colour topColour, juce::Colour bottomColour,
                       juce::Colour textColour, juce::String label, int minLines, float horizontalScale, float kerning, bool bold = false);

/** The rounded rectangle with only the corners of cornerMask rounded. */
juce::Path roundedRectangleWithCorners (juce::Rectangle<float> area, float cornerSize, int cornerMask);
void fillRoundedRectangleCorners (juce::Graphics&, juce::Rectangle<float> area, float cornerSize, int cornerMask);
void strokeRoundedRectangleCorners (juce::Graphics&, juce::Rectangle<float> area, float cornerSize, float lineThickness, int cornerMask);

/** Shortens text until it fits maxWidth in font: first drops blanks and lower-case vowels from
    the end backwards, then cuts characters from the end (adding "…" with useEllipsis). False
    when the text already fitted. */
bool fitTextToWidth (juce::String& text, float maxWidth, const juce::Font& font, bool useEllipsis);
