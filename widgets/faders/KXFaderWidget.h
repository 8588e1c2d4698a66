#pragma once

#include "widgets/controls/KXParameterControlWidget.h"
#include "widgets/images/KXImageCache.h"

/**
    The vertical fader: a recessed slot with a scale of whole-number ticks and labels, and a cap
    that only moves when it is grabbed. The cap is the picture "faderknob.png" (its size sets the
    cap's proportions, the grip lying 42 picture pixels inside its top and bottom), or, with the
    large cap, a drawn cap at the right edge two thirds of the width wide.

    Position = ((v - min) / (max - min))^3. The slot and its scale are rendered once per size,
    pixel scale, colour and range into an image shared through JUCE's image cache; the cap is
    drawn on top every paint. A fader too short for its cap has no travel: it then shows no scale
    and a drag leaves its value alone. Without the cap picture it keeps the picture's design
    proportions and draws no normal cap.
*/
class KXFaderWidget : public KXParameterControlWidget
{
public:
    KXFaderWidget();
    ~KXFaderWidget() override;

    void mouseDrag (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    juce::Rectangle<int> getTextEntryBounds (int slot) override;

    /** Only a press on the cap drags, double-clicks or Alt-clicks. */
    bool isInteractive (const juce::MouseEvent&) override;

    /** Stores the flag only; the next layout (a resize) uses it. */
    void setLargeKnob (bool large) { mLargeCap = large; }
    bool hasLargeKnob() const { return mLargeCap; }

    /** Geometry of the last layout, in local pixels; the cap rectangle follows the position. */
    juce::Rectangle<int> getCapRectangle();
    juce::Rectangle<int> getSlotArea() const { return mSlotArea; }
    int getTravel() const { return mTravel; }
    int getSlotTop() const { return mSlotTop; }
    float getSlotCentreX() const { return mSlotCentreX; }

    /** One tick of the scale: its value, its y in local pixels and whether it is labelled. */
    struct Tick
    {
        int value;
        float y;
        bool labelled;
    };

    /** The ticks the scale shows for the current range and layout; labelHeight is the label
        font's height (the spacing rule keeps labels lh / 2 + 2 apart). */
    std::vector<Tick> computeTicks (int labelHeight, float scale) const;

private:
    void layOut();
    void placeCap();
    void render (float scale);
    void drawSlot (juce::Graphics&, float scale);
    void drawLargeCap (juce::Graphics&);
    juce::Font makeScaleFont() const;
    juce::String getSlotCacheKey (float scale) const;

    juce::Image mCapImage;
    juce::Image mRenderedCap, mRenderedSlot;
    juce::String mSlotKey;
    juce::Rectangle<int> mCapRect;
    float mCapX = 0.0f, mCapY = 0.0f;
    float mCapWidth = 0.0f, mCapHeight = 0.0f;
    juce::Rectangle<int> mSlotArea;
    KXImageCache::KXScaledImage mCharacters;
    float mCapScale = 1.0f;
    float mSlotCentreX = 0.0f;
    int mEndMargin = 0;
    int mSlotTop = 0, mCapHalfHeight = 0, mTravel = 0;
    float mNormalCapFraction = 0.5f, mLargeCapFraction = 0.67f;
    bool mNeedsLayout = true;
    bool mLargeCap = false;
    float mRenderedScale = 0.0f;
    juce::Colour mLastColour;
    juce::Colour mSlotColour { 0x80101010 };
};
