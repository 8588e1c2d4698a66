#pragma once

#include "widgets/controls/KXParameterControlWidget.h"

#include <cstdint>

/** The static description a widget table points a knob strip at; a field is used only when its
    bit of presenceFlags is set. */
struct KXKnobStripStyle
{
    int32_t imageIndex;    // bit 0; -1 = no image
    int32_t arcStyle;      // bit 1; 0..9
    int32_t arcRed, arcGreen, arcBlue, arcAlpha; // bit 2; each 0..255
    float ringWidth;       // bit 3; fraction of the width
    float ringGap;         // bit 4; fraction of the width, negative: measured from the edge
    int32_t labelPosition; // bit 5; 0 none, 1 below, 2 above
    int32_t taper;         // bit 6
    uint32_t presenceFlags;
};

/**
    The rotary knob: a frame of a film-strip image, or without one a ring with the value text
    inside, optionally with an arc on a 270-degree track showing the value (or a meter level),
    and the control's name above or below.

    Inside a ring the value text stays clear of the ring at every size: when the widest of the
    current text and the texts at the two ends of the range would reach the ring, all of them
    are drawn narrower (down to 80 %), and smaller if that is not enough, never larger than a
    quarter of the knob's height.

    Arc styles: 0 and 1 no ring; 2 from the start of the track; 3 bipolar from twelve o'clock;
    4 symmetric from the top; 5 the meter level from the start; 6 from the end of the track;
    7 the meter level from the end; 8 symmetric closing towards the top; 9 a 12-degree pointer.

    A film strip that cannot be loaded leaves the knob in its text-only look.
*/
class KXKnobStripWidget : public KXParameterControlWidget
{
public:
    /** style may be null: then the medium knob strip (entry 7) is used. */
    explicit KXKnobStripWidget (const KXKnobStripStyle* style = nullptr);

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;
    juce::Rectangle<int> getTextEntryBounds (int slot) override;
    void updateSecondaryValue() override;

    void applyStyle (const KXKnobStripStyle* style);

    /** Entry of the film-strip table, clamped to -1..14 (-1: the text-only look). */
    void setImageIndex (int index);
    void setArcStyle (int style);
    void setRingWidth (float factor);
    void setFilmStripMode (bool on);

    int getImageIndex() const { return mImageIndex; }
    int getArcStyle() const { return mArcStyle; }
    juce::Colour getArcColour() const { return mArcColour; }
    int getLabelPosition() const { return mLabelPosition; }
    bool isFilmStripMode() const { return mFilmStripMode; }
    int getFrameCount() const { return mFrameCount; }
    float getSecondaryPosition() const { return mSecondaryPosition; }

    /** Ring radii and knob centre as the last layout placed them. */
    float getInnerRadius() const { return mInnerRadius; }
    float getOuterRadius() const { return mOuterRadius; }
    juce::Point<float> getKnobCentre() const { return { mKnobCentreX, mKnobCentreY }; }
    juce::Rectangle<int> getValueTextBounds() const { return mValueTextBounds; }

    /** The arc's start and end angles in degrees (0 at twelve o'clock, clockwise) for a style
        and positions; false for the styles without a ring. */
    static bool getArcAngles (int style, float position, float secondary, float& from, float& to);

private:
    /** Where the knob goes: ring radii, knob rectangle, label top and knob centre. */
    struct Layout
    {
        float x = 0, y = 0, knobWidth = 0, knobHeight = 0;
        float labelTop = 0, labelHeight = 0;
    };
    Layout computeLayout();
    void drawRing (juce::Graphics&, float alpha);
    void drawValueTextInsideRing (juce::Graphics&, const juce::Font&);
    /** font (of horizontal scale 1), narrowed and then made smaller as far as needed for each of
        texts, centred on the knob's centre, to lie within radius of it. */
    juce::Font fitInsideRing (const juce::Font& font, const juce::StringArray& texts, float radius) const;

    int mImageIndex = -1;
    float mRingWidth = 0.1f;
    float mRingGap = 0.01f;
    float mInnerRadius = 0.0f, mOuterRadius = 0.0f;
    float mSecondaryPosition = 0.0f;
    int mArcStyle = 3;
    juce::Colour mArcColour { 0xff00ff00 };
    juce::Image mImage, mShadowImage;
    int mFrameCount = 0;
    int mLabelPosition = 1;
    int mImageOffsetY = 0;
    bool mRowMajor = false;
    int mColumns = 0, mRows = 0;
    int mFrameHeight = 0, mFrameWidth = 0;
    bool mFilmStripMode = false;
    bool mKeepMargin = true;
    float mMarginScale = 1.0f;
    juce::Rectangle<int> mValueTextBounds;
    float mKnobCentreX = 0.0f, mKnobCentreY = 0.0f;
};
