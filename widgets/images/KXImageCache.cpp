/*
 * Renders a readout's characters at the scaled size and draws them shrunk back by the inverse
 * scale, so text stays sharp on dense displays. Each handle builds a key from its settings and
 * points at the shared entry for that key, which the first handle to need it fills. Every setter
 * that changes something renders at once, so a handle's image pointer always matches its settings.
 * Entries left behind by changed settings stay until the last handle is destroyed.
 */
#include "widgets/images/KXImageCache.h"

#include <cmath>

namespace
{
constexpr juce::juce_wchar kCharacters[KXImageCache::kNumCharacters] {
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '.', '-', '|'
};

juce::Font scaledFont (const juce::Font& font, float scale)
{
    return font.withHeight (font.getHeight() * scale);
}
} // namespace

int KXImageCache::getCharacterCode (juce::juce_wchar character) noexcept
{
    if (character >= '0' && character <= '9')
        return (int) (character - '0');

    for (int code = 10; code < kNumCharacters; ++code)
        if (kCharacters[code] == character)
            return code;

    // One past the last valid image index, so callers must check it before indexing.
    return kNumCharacters;
}

juce::juce_wchar KXImageCache::getCharacter (int code) noexcept
{
    return code >= 0 && code < kNumCharacters ? kCharacters[code] : 0;
}

KXImageCache& KXImageCache::getInstance()
{
    static KXImageCache cache;
    return cache;
}

//==============================================================================
KXImageCache::KXScaledImage::KXScaledImage (const juce::Font& font, float scale)
    : mFont (font),
      mScale (scale != 0.0f ? scale : 1.0f),
      mInverseScale ((float) (1.0 / (double) mScale))
{
    ++getInstance().mUserCount;
    render();
}

KXImageCache::KXScaledImage::~KXScaledImage()
{
    auto& cache = getInstance();
    // The old count being 1 means this was the last handle. Clearing any earlier would leave other
    // handles pointing at destroyed images.
    if (cache.mUserCount-- == 1)
        cache.mEntries.clear();
}

bool KXImageCache::KXScaledImage::setFontAndScale (const juce::Font& font, float scale)
{
    // The scale is taken as given here; turning 0 into 1 is left to setScale and the constructor.
    if (font == mFont && scale == mScale)
        return false;

    mFont = font.withHeight (font.getHeight());
    mScale = scale;
    mInverseScale = (float) (1.0 / (double) scale);
    mRendered = false;
    render();
    return true;
}

bool KXImageCache::KXScaledImage::setScale (float scale)
{
    if (scale == 0.0f)
        scale = 1.0f;

    if (scale == mScale)
        return false;

    return setFontAndScale (mFont, scale);
}

void KXImageCache::KXScaledImage::setColour (juce::Colour colour)
{
    if (colour == mColour)
        return;

    mColour = colour;
    mRendered = false;
    render();
}

void KXImageCache::KXScaledImage::setTinted (bool tinted)
{
    if (tinted == mTinted)
        return;

    mTinted = tinted;
    mRendered = false;
    render();
}

int KXImageCache::KXScaledImage::getAscent() const
{
    return (int) std::ceil (mFont.getAscent());
}

int KXImageCache::KXScaledImage::getHeight() const
{
    return (int) std::ceil (mFont.getHeight());
}

// Font and scale enter the key as one scaled font, so height 10 at scale 2 shares its images with
// height 20 at scale 1 when the rest matches.
std::string KXImageCache::KXScaledImage::getKey() const
{
    // Tinted images are masks and plain ones carry the ink, so the two never share an entry.
    auto key = scaledFont (mFont, mScale).toString() + mColour.toString();
    if (mTinted)
        key += "/mask";

    return key.toStdString();
}

void KXImageCache::KXScaledImage::render()
{
    auto& cache = getInstance();
    const auto [entry, inserted] = cache.mEntries.try_emplace (getKey());
    // An unordered_map never moves its elements when it grows, so this pointer stays valid while
    // other handles add entries.
    mImages = &entry->second;

    if (inserted)
    {
        const auto font = scaledFont (mFont, mScale);
        // One spare row is added below the rounded height: 13.2 becomes 14 + 1 = 15.
        const int height = (int) std::ceil (font.getHeight()) + 1;
        const float baseline = std::ceil (font.getAscent());

        for (int code = 0; code < kNumCharacters; ++code)
        {
            const juce::String text = juce::String::charToString (kCharacters[code]);
            // An image needs at least one pixel of width, even for a character that measures 0.
            const int width = juce::jmax (1, font.getStringWidth (text));

            juce::Image image (juce::Image::ARGB, width, height, true);
            {
                // The inner scope ends the drawing context before the image is converted or
                // stored.
                juce::Graphics g (image);
                g.setColour (mColour);
                g.setFont (font);
                g.drawSingleLineText (text, 0, (int) baseline, juce::Justification::left);
            }

            (*mImages)[(size_t) code] = mTinted ? image.convertedToFormat (juce::Image::SingleChannel) : image;
        }
    }

    mRendered = true;
}

int KXImageCache::KXScaledImage::getImageWidth (int code) const
{
    const auto& images = *mImages;
    // Unknown characters borrow the width of "0", keeping measured and drawn text the same length.
    return images[(size_t) (code < kNumCharacters ? code : 0)].getWidth();
}

int KXImageCache::KXScaledImage::getTotalWidth (const juce::String& text) const
{
    int total = 0;
    for (auto character : text)
        total += getImageWidth (getCharacterCode (character));

    return total;
}

int KXImageCache::KXScaledImage::getTextWidth (const juce::String& text) const
{
    // Image widths are in scaled pixels: a total of 45 at scale 2 is 22.5 logical units, returned
    // as 22.
    return (int) ((float) getTotalWidth (text) * mInverseScale);
}

int KXImageCache::KXScaledImage::drawText (juce::Graphics& g, const juce::String& text, int x, int y,
                                           juce::Justification justification, int extraWidth) const
{
    const float width = (float) getTotalWidth (text) * mInverseScale;

    // With x 100, width 40 and extraWidth 10, centring starts at 100 - 25 = 75 and right alignment
    // at 50; left alignment ignores extraWidth.
    if (justification.testFlags (juce::Justification::horizontallyCentred))
        x -= (extraWidth + (int) width) / 2;
    else if (justification.testFlags (juce::Justification::right))
        x -= (int) width + extraWidth;

    const juce::Graphics::ScopedSaveState state (g);
    // The origin moves to the top of the text in logical units first; only then does the scale
    // apply, so pen can advance in whole image pixels.
    g.setOrigin (x, y - (int) mFont.getAscent());
    g.addTransform (juce::AffineTransform::scale (mInverseScale));

    const auto& images = *mImages;
    int pen = 0;
    for (auto character : text)
    {
        const int code = getCharacterCode (character);
        // A character without an image leaves a gap, as the pen still advances.
        if (code < kNumCharacters)
            g.drawImageAt (images[(size_t) code], pen, 0, mTinted);

        pen += getImageWidth (code);
    }

    // Converts back to logical units: pen 90 at scale 2 from x 75 ends at 120.
    return (int) ((float) pen * mInverseScale + (float) x);
}
