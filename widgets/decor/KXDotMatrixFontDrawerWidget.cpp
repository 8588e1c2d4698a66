/*
 * Draws a grid of dot-matrix characters from bytes that the owner edits in place. resize sets the
 * shape of the text grid, and paint turns each byte into a glyph index, looks up its eight row
 * patterns in the font table and fills one rectangle per dot, lit or unlit. The owner may change
 * bytes but must keep the row and column counts, because paint indexes by the stored counts.
 */
#include "widgets/decor/KXDotMatrixFontDrawerWidget.h"

// The order must match glyphIndexOf. Only the low five bits of a row count: 0x0E is 01110 and
// lights the three middle dots.
const std::array<KXDotMatrixFontDrawerWidget::Glyph, 13> KXDotMatrixFontDrawerWidget::kFont { {
    { 0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E, 0x00 }, // 0
    { 0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E, 0x00 }, // 1
    { 0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F, 0x00 }, // 2
    { 0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E, 0x00 }, // 3
    { 0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02, 0x00 }, // 4
    { 0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E, 0x00 }, // 5
    { 0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E, 0x00 }, // 6
    { 0x1F, 0x01, 0x02, 0x04, 0x10, 0x10, 0x10, 0x00 }, // 7: the stem stands in the leftmost column
    { 0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E, 0x00 }, // 8
    { 0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C, 0x00 }, // 9
    { 0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00, 0x00 }, // -
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x0C, 0x0C, 0x00 }, // .
    { 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00 }, // anything else
} };

KXDotMatrixFontDrawerWidget::KXDotMatrixFontDrawerWidget (int columns, int rows)
    : mLitColour (juce::Colour::fromString ("ff959a00")),
      mUnlitColour (juce::Colour::fromString ("ff404B00"))
{
    resize (columns, rows);
}

KXDotMatrixFontDrawerWidget::~KXDotMatrixFontDrawerWidget() = default;

void KXDotMatrixFontDrawerWidget::resize (int columns, int rows)
{
    // Negative counts become 0, which paint treats as nothing to draw.
    columns = juce::jmax (0, columns);
    rows = juce::jmax (0, rows);
    if (rows != mRows)
    {
        // New rows take the old column count, so all rows are equally long before the column step
        // resizes each of them.
        mText.resize ((size_t) rows, std::vector<uint8_t> ((size_t) mColumns, 0));
        mRows = rows;
    }
    if (columns != mColumns)
    {
        for (auto& row : mText)
            row.resize ((size_t) columns, 0);
        mColumns = columns;
    }
}

int KXDotMatrixFontDrawerWidget::glyphIndexOf (uint8_t character)
{
    if (character >= '0' && character <= '9')
        return character - '0';
    if (character == '-')
        return 10;
    if (character == '.')
        return 11;
    return 12;
}

// Works in units of one dot width. Two columns take 1.119 + 2 * 5.476 = 12.071 units, so a width
// of 120.71 gives dots 10 wide. Needs at least one column.
float KXDotMatrixFontDrawerWidget::getDotWidth (float componentWidth) const
{
    const float cellWidth = 5.0f + 4.0f * mDotGap;
    return componentWidth / ((float) (mColumns - 1) * mCharGap + (float) mColumns * cellWidth);
}

void KXDotMatrixFontDrawerWidget::paint (juce::Graphics& g)
{
    if (mRows == 0 || mColumns == 0)
        return;

    const float s = getDotWidth ((float) getWidth());
    const float h = s * mDotHeightFactor;
    const float cellWidth = 5.0f + 4.0f * mDotGap;
    const float px = (mCharGap + cellWidth) * s;
    const float py = mDotGap * s + h;
    // Row pitch: eight dot heights, the seven gaps between them and the gap to the next row.
    const float ry = 7.0f * mDotGap * s + 8.0f * h + mRowGap * s;

    for (int r = 0; r < mRows; ++r)
        for (int c = 0; c < mColumns; ++c)
        {
            const auto& glyph = kFont[(size_t) glyphIndexOf (mText[(size_t) r][(size_t) c])];
            for (int k = 0; k < 8; ++k)
                for (int j = 0; j < 5; ++j)
                {
                    // j = 0 tests bit 16, the leftmost dot, and j = 4 tests bit 1.
                    g.setColour ((glyph[(size_t) k] & (16 >> j)) != 0 ? mLitColour : mUnlitColour);
                    g.fillRect ((float) c * px + (float) j * s, (float) r * ry + (float) k * py, s, h);
                }
        }
}
