#pragma once

#include "widgets/base/KXWidget.h"

#include <array>
#include <cstdint>
#include <vector>

/**
    A small LCD character module: a grid of character cells, each 5 x 8 rectangular dots lit
    or unlit, with a built-in font for the digits, the minus sign and the decimal point (every
    other byte shows an unlit cell).

    The widget has no text setter: its owner writes the bytes of the rows (getText) and
    repaints. The dot size follows the width; rows are stacked from the top.
*/
class KXDotMatrixFontDrawerWidget : public KXWidget
{
public:
    KXDotMatrixFontDrawerWidget (int columns, int rows);
    ~KXDotMatrixFontDrawerWidget() override;

    /** New rows and columns are zero bytes; extra ones are dropped. */
    void resize (int columns, int rows);

    int getColumns() const { return mColumns; }
    int getRows() const { return mRows; }

    /** The characters shown, one byte vector per row. */
    std::vector<std::vector<uint8_t>>& getText() { return mText; }

    juce::Colour getLitColour() const { return mLitColour; }
    juce::Colour getUnlitColour() const { return mUnlitColour; }

    /** The dot width for a component width: the cells and their gaps fill it exactly. */
    float getDotWidth (float componentWidth) const;

    /** The glyph index of a byte: '0'..'9' 0..9, '-' 10, '.' 11, anything else 12 (blank). */
    static int glyphIndexOf (uint8_t character);

    /** Eight dot rows of a glyph, top first; bit 16 is the leftmost dot, bit 1 the rightmost. */
    using Glyph = std::array<uint8_t, 8>;
    static const std::array<Glyph, 13> kFont;

    void paint (juce::Graphics&) override;

private:
    int mColumns = 0;
    int mRows = 0;
    std::vector<std::vector<uint8_t>> mText;
    float mDotHeightFactor = 9.0f / 7.0f;
    float mDotGap = 5.0f / 42.0f;
    float mRowGap = 5.0f / 7.0f;
    float mCharGap = 47.0f / 42.0f;
    juce::Colour mLitColour;
    juce::Colour mUnlitColour;
};
