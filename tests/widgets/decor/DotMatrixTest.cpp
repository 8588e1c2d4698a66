/*
 * Checks a dot-matrix text display: its glyph table, the mapping from characters to glyphs, the
 * resizing of its text and the painted dots. Text is written straight into the rows that getText
 * returns, paint renders the widget, and readCell turns the pixels of one cell back into a glyph
 * that can be compared with the font. The expected positions are all derived from the dot width
 * that the widget reports.
 */
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "widgets/decor/KXDotMatrixFontDrawerWidget.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

using Widget = KXDotMatrixFontDrawerWidget;

/** Which dots of cell (row 0, column c) are lit, read back from a painting: bit 16 >> j of
    entry k, as in the font. */
Widget::Glyph readCell (const juce::Image& image, const Widget& w, int c)
{
    const float s = w.getDotWidth ((float) image.getWidth());
    const float h = s * 9.0f / 7.0f;
    // The pitch of a cell is five dots, four gaps of 5/42 dot and a cell gap of 47/42 dot,
    // together 6.595 dot widths.
    const float px = (47.0f / 42.0f + 5.0f + 4.0f * 5.0f / 42.0f) * s, py = 5.0f / 42.0f * s + h;
    Widget::Glyph glyph {};
    for (int k = 0; k < 8; ++k)
        for (int j = 0; j < 5; ++j)
        {
            // The column offset leaves out the gaps between dots, yet still hits each dot: for j =
            // 4 it is 4.5 dot widths, and that dot starts at 4 * 47/42 = 4.476.
            const auto colour = image.getPixelAt ((int) ((float) c * px + ((float) j + 0.5f) * s), (int) (((float) k + 0.5f) * py));
            // Column 0 sets bit 16 and column 4 sets bit 1, so a fully lit row reads 0x1F. A pixel
            // that is not lit must match the unlit colour exactly, so a sample that falls into a
            // gap fails.
            if (colour == w.getLitColour())
                glyph[(size_t) k] |= (uint8_t) (16 >> j);
            else
                EXPECT_EQ (colour, w.getUnlitColour()) << "cell " << c << " dot " << k << "," << j;
        }
    return glyph;
}

juce::Image paint (Widget& w)
{
    juce::Image image (juce::Image::ARGB, w.getWidth(), w.getHeight(), true);
    juce::Graphics g (image);
    w.paintEntireComponent (g, false);
    return image;
}
} // namespace

TEST (DotMatrix, FontAndGlyphChoice)
{
    // The stem of the 7 stands in the leftmost dot column.
    EXPECT_EQ (Widget::kFont[7], (Widget::Glyph { 0x1F, 0x01, 0x02, 0x04, 0x10, 0x10, 0x10, 0x00 }));
    EXPECT_EQ (Widget::kFont[0], (Widget::Glyph { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E, 0x00 }));
    EXPECT_EQ (Widget::kFont[11], (Widget::Glyph { 0, 0, 0, 0, 0, 0x0C, 0x0C, 0 }));
    // The eighth dot row is blank in every glyph.
    for (const auto& glyph : Widget::kFont)
        EXPECT_EQ (glyph[7], 0);
    EXPECT_EQ (Widget::glyphIndexOf ('0'), 0);
    EXPECT_EQ (Widget::glyphIndexOf ('9'), 9);
    EXPECT_EQ (Widget::glyphIndexOf ('-'), 10);
    EXPECT_EQ (Widget::glyphIndexOf ('.'), 11);
    // '/' and ':' are the ASCII neighbours of '0' and '9', so they catch a digit range that is one
    // too wide. Anything unknown maps to the blank glyph 12.
    for (int other : { 0, (int) ' ', (int) 'A', (int) '+', (int) ',', (int) '/', (int) ':', 255 })
        EXPECT_EQ (Widget::glyphIndexOf ((uint8_t) other), 12) << other;
}

TEST (DotMatrix, ColoursSizesAndResize)
{
    onMessageThread ([] {
        Widget w (16, 2);
        EXPECT_EQ (w.getLitColour(), juce::Colour (0xFF959A00));
        EXPECT_EQ (w.getUnlitColour(), juce::Colour (0xFF404B00));
        // 16 cells have 15 gaps between them: 15 * 1.119 + 16 * 5.476 = 104.405 dot widths, and
        // 200 / 104.405 = 1.9156.
        EXPECT_NEAR (w.getDotWidth (200.0f), 200.0 / (15 * 1.1190476 + 16 * 5.4761905), 1e-5);
        EXPECT_NEAR (w.getDotWidth (200.0f), 1.9156, 1e-4);

        ASSERT_EQ (w.getText().size(), 2u);
        EXPECT_EQ (w.getText()[1], std::vector<uint8_t> (16, 0));
        w.getText()[0][0] = '5';
        w.resize (4, 3); // columns cut, a new empty row
        ASSERT_EQ (w.getText().size(), 3u);
        EXPECT_EQ (w.getText()[0], (std::vector<uint8_t> { '5', 0, 0, 0 }));
        EXPECT_EQ (w.getText()[2], std::vector<uint8_t> (4, 0));
        w.resize (6, 1);
        ASSERT_EQ (w.getText().size(), 1u);
        // The '5' survives both resizes, and the columns added again come back as zeros.
        EXPECT_EQ (w.getText()[0], (std::vector<uint8_t> { '5', 0, 0, 0, 0, 0 }));
        w.resize (6, 0);
        w.setSize (50, 20);
        const auto empty = paint (w); // no rows: nothing drawn
        EXPECT_EQ (empty.getPixelAt (1, 1).getAlpha(), 0);
    });
}

TEST (DotMatrix, PaintsTheGlyphsOfTheText)
{
    onMessageThread ([] {
        Widget w (16, 2);
        w.setSize (420, 60); // dots about 4 pixels wide
        const char* text = "-1.57";
        // Fills the first five cells of row 0; the remaining bytes stay 0.
        for (int c = 0; c < 5; ++c)
            w.getText()[0][(size_t) c] = (uint8_t) text[c];
        const auto image = paint (w);
        EXPECT_EQ (readCell (image, w, 0), Widget::kFont[10]);
        EXPECT_EQ (readCell (image, w, 1), Widget::kFont[1]);
        EXPECT_EQ (readCell (image, w, 2), Widget::kFont[11]);
        EXPECT_EQ (readCell (image, w, 3), Widget::kFont[5]);
        EXPECT_EQ (readCell (image, w, 4), Widget::kFont[7]);
        EXPECT_EQ (readCell (image, w, 5), Widget::kFont[12]); // a zero byte: all unlit

        // The second row starts one row pitch down: 7 gaps, 8 dot heights and the row gap.
        const float s = w.getDotWidth (420.0f), h = s * 9.0f / 7.0f;
        // This adds up to 11.833 dot widths. With a dot width of 420 / 104.405 = 4.023 the second
        // row starts at about y 47.6.
        const float ry = 7.0f * 5.0f / 42.0f * s + 8.0f * h + 5.0f / 7.0f * s;
        EXPECT_EQ (image.getPixelAt ((int) (s * 0.5f), (int) (ry + h * 0.5f)), w.getUnlitColour());
        // One pixel higher lies the gap between the rows, which is left unpainted.
        EXPECT_EQ (image.getPixelAt ((int) (s * 0.5f), (int) (ry - 1.0f)).getAlpha(), 0);
    });
}
