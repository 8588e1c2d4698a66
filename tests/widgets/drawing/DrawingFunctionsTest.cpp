/*
 * Checks free drawing functions by their results: the shortened text, or the pixels left in a
 * small transparent image. draw renders one call into such an image, and inkBounds reduces it to
 * the rectangle of clearly visible pixels when only size and position matter. Most pixel checks
 * use thresholds rather than exact colours, because antialiasing blends the edges.
 */
#include "support/GuiTestHelpers.h"
#include "widgets/drawing/KXDrawingFunctions.h"

#include <gtest/gtest.h>

namespace
{
juce::Image draw (int w, int h, const std::function<void (juce::Graphics&)>& paint)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    // White is the starting colour for functions that take no colour of their own.
    g.setColour (juce::Colours::white);
    paint (g);
    return image;
}

/** The bounds of every pixel with some alpha. */
juce::Rectangle<int> inkBounds (const juce::Image& image, int minAlpha = 128)
{
    // Pixels below minAlpha, about half opacity by default, are ignored so that faint antialiased
    // edges do not widen the result. It stays empty if no pixel qualifies.
    juce::Rectangle<int> r;
    bool any = false;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() >= minAlpha)
            {
                const juce::Rectangle<int> p (x, y, 1, 1);
                r = any ? r.getUnion (p) : p;
                any = true;
            }
    return r;
}
} // namespace

TEST (DrawingFunctions, FitTextToWidthDropsVowelsFromTheEndThenCuts)
{
    KXTest::onMessageThread ([] {
        const juce::Font font (14.0f);
        // Each entry is the text expected when the limit is exactly its own width. The i and a of
        // "Gain" go first, then the space, then the two u's from right to left; the leading
        // capital O stays.
        const char* steps[] = { "Output Gan", "Output Gn", "OutputGn", "OutptGn", "OtptGn" };
        for (const char* expected : steps)
        {
            juce::String text ("Output Gain");
            EXPECT_TRUE (fitTextToWidth (text, font.getStringWidthFloat (expected), font, false));
            EXPECT_EQ (text, juce::String (expected));
        }

        // With the droppable vowels gone, characters are cut from the end, so "OtptGn" loses its
        // n.
        juce::String cut ("Output Gain");
        EXPECT_TRUE (fitTextToWidth (cut, font.getStringWidthFloat ("OtptG"), font, false));
        EXPECT_EQ (cut, "OtptG");

        // The capital A is not dropped as a vowel; the text is simply cut from the end.
        juce::String capitals ("AB12CD");
        EXPECT_TRUE (fitTextToWidth (capitals, font.getStringWidthFloat ("AB12"), font, false));
        EXPECT_EQ (capitals, "AB12");

        const juce::String ellipsis (juce::CharPointer_UTF8 ("\xe2\x80\xa6"));
        juce::String withEllipsis ("AB12CD");
        EXPECT_TRUE (fitTextToWidth (withEllipsis, font.getStringWidthFloat ("AB12"), font, true));
        EXPECT_TRUE (withEllipsis.endsWith (ellipsis));
        // The ellipsis counts towards the limit, so more of the text has to go to make room for
        // it. The 0.01 allows for rounding.
        EXPECT_LE (font.getStringWidthFloat (withEllipsis), font.getStringWidthFloat ("AB12") + 0.01f);

        juce::String fits ("Gain");
        // False reports that the text already fits and was left unchanged.
        EXPECT_FALSE (fitTextToWidth (fits, 1000.0f, font, true));
        EXPECT_EQ (fits, "Gain");

        juce::String nothing ("XYZ");
        // A limit narrower than any of the characters empties the text, and that still counts as a
        // change.
        EXPECT_TRUE (fitTextToWidth (nothing, 0.5f, font, false));
        EXPECT_EQ (nothing, "");
    });
}

TEST (DrawingFunctions, CornerMasksRoundOnlyTheirCorners)
{
    for (int mask : { 0, 1, 2, 4, 8, 15 })
    {
        const auto image = draw (40, 40, [mask] (juce::Graphics& g) { fillRoundedRectangleCorners (g, { 0, 0, 40, 40 }, 10.0f, mask); });
        // The order follows the mask bits: 1 is top left, 2 top right, 4 bottom left and 8 bottom
        // right. Mask 4 must therefore clear the pixel at (0, 39) and no other corner.
        const juce::Point<int> corners[] = { { 0, 0 }, { 39, 0 }, { 0, 39 }, { 39, 39 } };
        for (int bit = 0; bit < 4; ++bit)
            EXPECT_EQ (image.getPixelAt (corners[bit].x, corners[bit].y).getAlpha() == 0, (mask & (1 << bit)) != 0) << mask << " " << bit;
    }

    // Pills take a mask of square corners: 0 rounds all four, 15 none.
    const auto pill = [] (int squareCorners) {
        return draw (40, 20, [squareCorners] (juce::Graphics& g) {
            drawFlatPill (g, squareCorners, { 0, 0, 40, 20 }, juce::Colours::red, juce::Colours::red, juce::Colours::white, {}, 1, 1.0f, 0.0f);
        });
    };
    EXPECT_EQ (pill (0).getPixelAt (0, 0).getAlpha(), 0);
    EXPECT_GT (pill (15).getPixelAt (0, 0).getAlpha(), 100);
}

TEST (DrawingFunctions, FaderBarsAndArrowSizes)
{
    // 100 x 18: h' = 16, c = 2; fraction 0 still shows a bar 2c = 4 long, starting at x 2.5.
    const auto empty = draw (100, 18, [] (juce::Graphics& g) { drawFaderBar (g, { 0, 0, 100, 18 }, 0.0f, juce::Colours::red); });
    // The bar covers x 2.5 to 6.5, so x 4 is red and x 12 is already background.
    EXPECT_GT (empty.getPixelAt (4, 9).getRed(), 200);
    EXPECT_LT (empty.getPixelAt (12, 9).getRed(), 50);

    // The bipolar bar at 0.5 is a 2-pixel mark at the centre.
    const auto centre = draw (100, 18, [] (juce::Graphics& g) { drawBipolarFaderBar (g, { 0, 0, 100, 18 }, 0.5f, juce::Colours::red); });
    int redColumns = 0;
    // The outer three columns on both sides are left out of the count. A mark 2 pixels wide may
    // touch three columns when it is not aligned to the pixel grid.
    for (int x = 3; x < 97; ++x)
        redColumns += centre.getPixelAt (x, 9).getRed() > 100;
    EXPECT_GE (redColumns, 2);
    EXPECT_LE (redColumns, 3);
    const auto half = draw (100, 18, [] (juce::Graphics& g) { drawBipolarFaderBar (g, { 0, 0, 100, 18 }, 1.0f, juce::Colours::red); });
    // At 1.0 the bar fills from the centre to the right, so x 80 is red while x 20 is not.
    EXPECT_GT (half.getPixelAt (80, 9).getRed(), 200);
    EXPECT_LT (half.getPixelAt (20, 9).getRed(), 50);

    const auto previous = inkBounds (draw (30, 30, [] (juce::Graphics& g) { drawPreviousArrowIcon (g, { 0, 0, 30, 30 }); }));
    const auto next = inkBounds (draw (30, 30, [] (juce::Graphics& g) { drawNextArrowIcon (g, { 0, 0, 30, 30 }); }));
    for (const auto& r : { previous, next })
    {
        // In a 30-pixel box the arrow is 18 high and 10 wide. Centred vertically it starts at (30
        // - 18) / 2 = 6.
        EXPECT_NEAR (r.getHeight(), 18, 1);
        EXPECT_NEAR (r.getWidth(), 10, 1);
        EXPECT_EQ (r.getY(), 6);
    }
    EXPECT_EQ (next.getX(), 10);
    EXPECT_NEAR (previous.getX(), 11, 1); // the tip is a point: its first pixels are faint

    // The icons and chevrons draw something inside their box.
    for (auto icon : { &drawUndoIcon, &drawRedoIcon })
    {
        const auto r = inkBounds (draw (30, 30, [icon] (juce::Graphics& g) { icon (g, { 0, 0, 30, 30 }); }));
        EXPECT_FALSE (r.isEmpty());
        EXPECT_TRUE (juce::Rectangle<int> (0, 0, 30, 30).contains (r));
    }
    const auto chevrons = inkBounds (draw (30, 30, [] (juce::Graphics& g) { drawDropDownArrow (g, { 0, 0, 30, 30 }); }));
    // The chevrons are centred across the box, at 30 / 2.
    EXPECT_EQ (chevrons.getCentreX(), 15);
}
