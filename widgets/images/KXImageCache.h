#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>
#include <string>
#include <unordered_map>

/** Process-wide images of the characters numeric readouts draw: "0" to "9", ":", ";", ".", "-"
    and "|".

    For one font, scale, colour and tint setting the fifteen characters are rendered once and
    shared by every KXScaledImage with the same settings; readouts that change on every tick
    then draw their text as image blits. The images live while any handle lives: when the last
    handle goes, the whole cache is emptied.

    Message thread only; nothing here is locked.
*/
class KXImageCache
{
public:
    /** Number of characters with an image; any other character has this code. */
    static constexpr int kNumCharacters = 15;

    using CharacterImages = std::array<juce::Image, kNumCharacters>;

    /** The code of a character: 0 to 9 for the digits, 10 ":", 11 ";", 12 ".", 13 "-", 14 "|",
        kNumCharacters for anything else (not drawn; as wide as "0"). */
    static int getCharacterCode (juce::juce_wchar character) noexcept;

    /** The characters in code order. */
    static juce::juce_wchar getCharacter (int code) noexcept;

    /** The cache of the process. */
    static KXImageCache& getInstance();

    /** Number of settings that have images, and number of live handles. */
    size_t getNumEntries() const noexcept { return mEntries.size(); }
    unsigned int getUserCount() const noexcept { return mUserCount; }

    /** A widget's handle on the character images of its font, scale, colour and tint setting. */
    class KXScaledImage
    {
    public:
        /** Ink opaque black, not tinted; a scale of 0 means 1; renders at once. */
        KXScaledImage (const juce::Font& font, float scale);
        ~KXScaledImage();

        /** When the font or the scale differs: stores both, renders, true. Else false. */
        bool setFontAndScale (const juce::Font& font, float scale);

        /** A scale of 0 means 1; false when unchanged, else setFontAndScale (font, scale). */
        bool setScale (float scale);

        /** When different: stores the ink colour and renders. */
        void setColour (juce::Colour colour);

        /** When different: tinted images are single-channel masks drawn with the current brush. */
        void setTinted (bool tinted);

        /** Ceiling of the unscaled font's ascent and height. */
        int getAscent() const;
        int getHeight() const;

        /** The width of text in logical units, truncated. */
        int getTextWidth (const juce::String& text) const;

        /** Draws text with its baseline at y, placed by the horizontal flags of justification
            (centred, right, else left at x), and returns the x of its right end. */
        int drawText (juce::Graphics& g, const juce::String& text, int x, int y,
                      juce::Justification justification, int extraWidth) const;

        const juce::Font& getFont() const noexcept { return mFont; }
        float getScale() const noexcept { return mScale; }
        bool isRendered() const noexcept { return mRendered; }
        bool isTinted() const noexcept { return mTinted; }

        /** The shared images of the current settings (owned by the cache). */
        const CharacterImages* getImages() const noexcept { return mImages; }

        /** The cache key of the current settings. */
        std::string getKey() const;

    private:
        void render();
        int getImageWidth (int code) const;
        int getTotalWidth (const juce::String& text) const;

        juce::Font mFont;
        CharacterImages* mImages = nullptr;
        juce::Colour mColour { 0xFF000000 };
        bool mRendered = false;
        bool mTinted = false;
        float mScale = 1.0f;
        float mInverseScale = 1.0f;

        JUCE_DECLARE_NON_COPYABLE (KXScaledImage)
    };

private:
    KXImageCache() = default;

    std::unordered_map<std::string, CharacterImages> mEntries;
    unsigned int mUserCount = 0;

    JUCE_DECLARE_NON_COPYABLE (KXImageCache)
};
