/*
 * Tests a process-wide cache of pre-rendered character images, reached through handles that hold a
 * font, a scale and a colour or tinted mode. These settings form a key, and handles with equal
 * keys get the same set of images. The tests compare the images with JUCE's own font metrics,
 * check where drawn text lands and follow how long entries live. Because all tests share the
 * singleton, the fixture requires no users before a test and an empty cache after it, so handles
 * must be gone by TearDown.
 */
#include "widgets/images/KXImageCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
juce::Font testFont()
{
    return juce::Font ("DejaVu Sans", 14.0f, juce::Font::plain);
}

/** The columns [first, last] that hold any ink, or (-1, -1). */
std::pair<int, int> inkColumns (const juce::Image& image)
{
    int first = -1, last = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
            {
                if (first < 0)
                    first = x;
                // Moves on with each inked column, so it ends at the rightmost one. Both values
                // stay -1 on a blank image.
                last = x;
                break;
            }

    return { first, last };
}

class ImageCacheTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so a handle left over from elsewhere
    // is reported before it can distort the counts.
    void SetUp() override { ASSERT_EQ (KXImageCache::getInstance().getUserCount(), 0u); }
    void TearDown() override
    {
        EXPECT_EQ (KXImageCache::getInstance().getUserCount(), 0u);
        EXPECT_EQ (KXImageCache::getInstance().getNumEntries(), 0u);
    }
};
} // namespace

TEST_F (ImageCacheTest, CharacterCodes)
{
    // The position in this string is the code: '0' to '9' are 0 to 9, ':' is 10, '.' is 12 and '|'
    // is 14.
    const juce::String order = "0123456789:;.-|";
    for (int code = 0; code < KXImageCache::kNumCharacters; ++code)
    {
        EXPECT_EQ (KXImageCache::getCharacterCode (order[code]), code);
        EXPECT_EQ (KXImageCache::getCharacter (code), order[code]);
    }

    // Characters outside the set give one past the last valid code. 0x2212 is the Unicode minus
    // sign, which does not count as the ASCII '-'.
    for (auto other : { (juce::juce_wchar) ' ', (juce::juce_wchar) '+', (juce::juce_wchar) 'a', (juce::juce_wchar) ',', (juce::juce_wchar) 0x2212 })
        EXPECT_EQ (KXImageCache::getCharacterCode (other), KXImageCache::kNumCharacters);
}

TEST_F (ImageCacheTest, DigitImagesAreAsWideAsTheScaledFontDrawsThem)
{
    for (const float scale : { 1.0f, 2.0f, 1.5f })
    {
        KXImageCache::KXScaledImage digits (testFont(), scale);
        ASSERT_TRUE (digits.isRendered());
        const auto scaled = testFont().withHeight (14.0f * scale);

        for (int code = 0; code < KXImageCache::kNumCharacters; ++code)
        {
            const auto& image = (*digits.getImages())[(size_t) code];
            const auto text = juce::String::charToString (KXImageCache::getCharacter (code));
            EXPECT_EQ (image.getWidth(), scaled.getStringWidth (text)) << text;
            EXPECT_EQ (image.getHeight(), (int) std::ceil (scaled.getHeight()) + 1);
            EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
        }

        // Text widths are in logical units; anything outside the fifteen counts as "0".
        int sum = 0;
        // Each character is measured alone, because the text is a row of separate images and no
        // kerning applies between them.
        for (auto c : juce::String ("-12.5"))
            sum += scaled.getStringWidth (juce::String::charToString (c));
        // The sum is in scaled pixels and the result is truncated: 67 pixels at scale 1.5 would
        // give 44.
        EXPECT_EQ (digits.getTextWidth ("-12.5"), (int) ((float) sum / scale));
        EXPECT_EQ (digits.getTextWidth ("1 2"), digits.getTextWidth ("102"));
        EXPECT_EQ (digits.getTextWidth ("1x2"), digits.getTextWidth ("102"));
        EXPECT_EQ (digits.getAscent(), (int) std::ceil (testFont().getAscent()));
        EXPECT_EQ (digits.getHeight(), 14);
    }
}

TEST_F (ImageCacheTest, DrawTextPlacesByJustificationAndReturnsTheRightEnd)
{
    KXImageCache::KXScaledImage digits (testFont(), 2.0f);
    digits.setColour (juce::Colours::white);
    const int width = digits.getTextWidth ("-12.5");

    juce::Image canvas (juce::Image::ARGB, 200, 40, true);
    {
        // The inner scope ends the context, so the drawing is complete before inkColumns reads the
        // canvas.
        juce::Graphics g (canvas);
        EXPECT_NEAR (digits.drawText (g, "-12.5", 100, 30, juce::Justification::right, 0), 100, 1);
    }
    const auto [first, last] = inkColumns (canvas);
    EXPECT_LE (last, 100);
    EXPECT_GE (first, 100 - width - 1);

    juce::Image centred (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (centred);
        // The last argument widens the block that is centred, and the text starts at the block's
        // left edge. With w = 18 the block is 28 wide and starts at 86, so the text ends at 104.
        const int end = digits.drawText (g, "88", 100, 30, juce::Justification::centred, 10);
        const int w = digits.getTextWidth ("88");
        EXPECT_NEAR (end, 100 - (10 + w) / 2 + w, 1);
    }

    // A blank leaves a gap as wide as "0" and draws nothing.
    juce::Image gap (juce::Image::ARGB, 200, 40, true);
    {
        juce::Graphics g (gap);
        // This canvas already holds ink from above, which does no harm because just the returned
        // right end of "101" is compared.
        juce::Graphics g2 (canvas);
        EXPECT_EQ (digits.drawText (g, "1 1", 10, 30, juce::Justification::left, 0),
                   digits.drawText (g2, "101", 10, 30, juce::Justification::left, 0));
    }
    const int zeroStart = 10 + digits.getTextWidth ("1");
    const int zeroEnd = 10 + digits.getTextWidth ("10");
    // One column is left out on each side, so that rounding at the edges of the two "1" images
    // cannot fail the test.
    for (int x = zeroStart + 1; x < zeroEnd - 1; ++x)
        for (int y = 0; y < 40; ++y)
            ASSERT_EQ (gap.getPixelAt (x, y).getAlpha(), 0) << x << "," << y;
}

TEST_F (ImageCacheTest, ScaleZeroMeansOne)
{
    KXImageCache::KXScaledImage digits (testFont(), 2.0f);
    // The setters return whether anything changed. Going from 2 to 0 is a change to 1, after which
    // 1 and 0 both leave the scale as it is.
    EXPECT_TRUE (digits.setScale (0.0f));
    EXPECT_EQ (digits.getScale(), 1.0f);
    EXPECT_FALSE (digits.setScale (1.0f));
    EXPECT_FALSE (digits.setScale (0.0f));
    EXPECT_FALSE (digits.setFontAndScale (testFont(), 1.0f));
    EXPECT_TRUE (digits.setFontAndScale (testFont().withHeight (20.0f), 1.0f));
    EXPECT_EQ (digits.getHeight(), 20);
}

TEST_F (ImageCacheTest, HandlesShareImagesUntilTheLastOneGoes)
{
    auto& cache = KXImageCache::getInstance();
    auto first = std::make_unique<KXImageCache::KXScaledImage> (testFont(), 2.0f);
    auto second = std::make_unique<KXImageCache::KXScaledImage> (testFont(), 2.0f);
    EXPECT_EQ (cache.getUserCount(), 2u);
    EXPECT_EQ (cache.getNumEntries(), 1u);
    EXPECT_EQ (first->getImages(), second->getImages());
    // The key is the font at its scaled height (14 x 2 = 28) followed by the colour as ARGB hex,
    // here the default opaque black.
    EXPECT_EQ (first->getKey(), testFont().withHeight (28.0f).toString().toStdString() + "ff000000");

    // Another colour is another entry; the old one stays while any handle lives.
    second->setColour (juce::Colours::red);
    EXPECT_NE (first->getImages(), second->getImages());
    EXPECT_EQ (cache.getNumEntries(), 2u);
    // Masks off alpha: the empty corner of the red "1" must have no red in it.
    EXPECT_EQ ((*second->getImages())[1].getPixelAt (0, 0).getARGB() & 0xFFFFFF, 0u); // ink only where drawn

    first.reset();
    EXPECT_EQ (cache.getUserCount(), 1u);
    // The black images now have no handle showing them, yet they stay, since entries are dropped
    // together when the user count reaches 0.
    EXPECT_EQ (cache.getNumEntries(), 2u);
    EXPECT_TRUE ((*second->getImages())[0].isValid());

    second.reset();
    EXPECT_EQ (cache.getUserCount(), 0u);
    EXPECT_EQ (cache.getNumEntries(), 0u);
}

TEST_F (ImageCacheTest, TintedMasksNeverShareWithInkedImages)
{
    KXImageCache::KXScaledImage inked (testFont(), 1.0f);
    KXImageCache::KXScaledImage masked (testFont(), 1.0f);
    masked.setTinted (true);
    EXPECT_TRUE (masked.isRendered());
    EXPECT_NE (inked.getImages(), masked.getImages());
    EXPECT_NE (inked.getKey(), masked.getKey());
    EXPECT_EQ ((*masked.getImages())[8].getFormat(), juce::Image::SingleChannel);
    EXPECT_EQ ((*inked.getImages())[8].getFormat(), juce::Image::ARGB);

    // A mask takes the current brush: drawn in blue it leaves blue ink.
    juce::Image canvas (juce::Image::ARGB, 40, 30, true);
    {
        juce::Graphics g (canvas);
        g.setColour (juce::Colours::blue);
        masked.drawText (g, "8", 5, 20, juce::Justification::left, 0);
    }
    // Only fully opaque pixels are compared, because the soft edges of the glyph have partial
    // alpha.
    bool blue = false;
    for (int x = 0; x < 40; ++x)
        for (int y = 0; y < 30; ++y)
            if (canvas.getPixelAt (x, y).getAlpha() == 255)
                blue = blue || canvas.getPixelAt (x, y) == juce::Colours::blue;
    EXPECT_TRUE (blue);

    // Switching the inked handle to tinted joins the existing mask entry.
    inked.setTinted (true);
    EXPECT_EQ (inked.getImages(), masked.getImages());
}
