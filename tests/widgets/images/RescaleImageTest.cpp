#include "tests/widgets/images/ImageTestSupport.h"

#include "widgets/images/KXRescaleImage.h"

#include <gtest/gtest.h>

#include <limits>

using namespace KXTest;

namespace
{
juce::Image filled (juce::Image::PixelFormat format, int width, int height, juce::Colour colour)
{
    juce::Image image (format, width, height, false);
    image.clear (image.getBounds(), colour);
    return image;
}

/** Largest byte difference between any pixel of `image` and `colour`, over the columns
    [fromX, toX). */
int worstDistance (const juce::Image& image, juce::Colour colour, int fromX, int toX)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    int worst = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = fromX; x < toX; ++x)
            worst = std::max (worst, byteDistance (data.getPixelColour (x, y).getARGB(), colour.getARGB()));

    return worst;
}
} // namespace

TEST (RescaleImage, HalvingASingleColourKeepsTheColour)
{
    const auto colour = juce::Colour (0xFF3366CCu);
    const auto result = rescaleImage (filled (juce::Image::ARGB, 4, 4, colour), 0.5f, 0.5f);
    ASSERT_EQ (result.getBounds(), juce::Rectangle<int> (2, 2));
    EXPECT_EQ (result.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (worstDistance (result, colour, 0, 2), 0);
}

TEST (RescaleImage, ReductionAveragesTheCoveredArea)
{
    // 4 x 2 grey levels; halving averages each 2 x 2 block, and premultiplied alpha with it.
    juce::Image source (juce::Image::ARGB, 4, 2, true);
    const uint8_t levels[2][4] = { { 0, 100, 200, 255 }, { 40, 60, 10, 30 } };
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            source.setPixelAt (x, y, juce::Colour::greyLevel (levels[y][x] / 255.0f));
    source.setPixelAt (3, 1, juce::Colours::transparentBlack);

    const auto result = rescaleImage (source, 0.5f, 0.5f);
    ASSERT_EQ (result.getBounds(), juce::Rectangle<int> (2, 1));
    EXPECT_LE (byteDistance (rawPixel (result, 0, 0), 0xFF323232), 1); // (0 + 100 + 40 + 60) / 4 = 50
    // (200 + 255 + 10 + 0) / 4 = 116 (0x74), alpha (3 x 255 + 0) / 4 = 191 (0xBF)
    EXPECT_LE (byteDistance (rawPixel (result, 1, 0), 0xBF747474), 1);

    // A 3 x 3 picture into 1 x 1 at 1/2 covers its top-left 2 x 2.
    juce::Image three (juce::Image::ARGB, 3, 3, false);
    three.clear (three.getBounds(), juce::Colours::white);
    three.clear ({ 0, 0, 2, 2 }, juce::Colour (0xFF204060u));
    EXPECT_LE (byteDistance (rawPixel (rescaleImage (three, 0.5f, 0.5f), 0, 0), 0xFF204060), 1);
}

TEST (RescaleImage, OddRatiosStayInsideTheSource)
{
    // Column 0 differs from the rest: a reduction that read past the right end of a row would
    // pull the next row's first pixel, or the pixels beyond the source, into the last column.
    const auto body = juce::Colour (0xFF80C040u);
    const auto edge = juce::Colour (0xFF0000FFu);
    const auto outside = juce::Colour (0x40FF0000u);

    const struct
    {
        int width, height;
        float sx, sy;
    } cases[] = {
        { 7, 5, 0.3f, 0.7f },    { 13, 11, 0.37f, 0.91f }, { 5, 5, 0.999f, 0.999f },
        { 3, 3, 0.34f, 0.34f },  { 101, 7, 0.13f, 0.29f }, { 10, 10, 0.1f, 0.1f },
        { 9, 17, 0.77f, 0.123f }, { 1000, 3, 0.0011f, 0.5f },
    };

    for (auto format : { juce::Image::ARGB, juce::Image::RGB, juce::Image::SingleChannel })
    {
        for (const auto& c : cases)
        {
            // The source is a window into a larger picture whose pixels past the window's right
            // and bottom edges are another colour, so any weight given to them would show.
            auto parent = filled (format, c.width + 3, c.height + 3, outside);
            auto source = parent.getClippedImage ({ 0, 0, c.width, c.height });
            source.clear (source.getBounds(), body);
            source.clear ({ 0, 0, 1, c.height }, edge);

            const auto result = rescaleImage (source, c.sx, c.sy);
            ASSERT_TRUE (result.isValid()) << c.width << "x" << c.height;
            EXPECT_EQ (result.getWidth(), (int) ((float) c.width * c.sx));
            EXPECT_EQ (result.getHeight(), (int) ((float) c.height * c.sy));
            EXPECT_EQ (result.getFormat(), format);

            // Only the first destination column covers the source's column 0. 10-bit weights
            // lose a little of the total (more for tiny factors), so allow a few steps.
            const auto expected = format == juce::Image::SingleChannel ? juce::Colours::white : body;
            if (c.sx >= 0.05f)
                EXPECT_LE (worstDistance (result, expected, 1, result.getWidth()), 4)
                    << c.width << "x" << c.height << " at " << c.sx << ", format " << (int) format;
        }
    }
}

TEST (RescaleImage, EnlargingDrawsThroughTheGraphicsContext)
{
    const auto colour = juce::Colour (0xFF102030u);
    const auto result = rescaleImage (filled (juce::Image::ARGB, 4, 4, colour), 2.0f, 2.0f);
    ASSERT_EQ (result.getBounds(), juce::Rectangle<int> (8, 8));
    EXPECT_LE (worstDistance (result, colour, 0, 8), 4);

    // One factor at or above 1 is no reduction: a stretched drawing of the new size.
    const auto wide = rescaleImage (filled (juce::Image::RGB, 10, 10, colour), 1.0f, 0.5f);
    ASSERT_EQ (wide.getBounds(), juce::Rectangle<int> (10, 5));
    EXPECT_EQ (wide.getFormat(), juce::Image::RGB);
}

TEST (RescaleImage, NoImageForNoSourceOrNoSize)
{
    const auto source = filled (juce::Image::ARGB, 3, 3, juce::Colours::red);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    const std::pair<float, float> refused[] = {
        { 0.3f, 0.5f }, // 3 x 0.3 truncates to 0
        { 0.5f, 0.0f }, { -0.5f, 0.5f }, { nan, 0.5f }, { 2.0f, inf }, { 1.0e9f, 1.0e9f },
    };
    for (const auto& [sx, sy] : refused)
        EXPECT_TRUE (rescaleImage (source, sx, sy).isNull()) << sx << ", " << sy;

    EXPECT_TRUE (rescaleImage (juce::Image(), 0.5f, 0.5f).isNull());
}
