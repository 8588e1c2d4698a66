#pragma once

#include "displays/meters/KXMeterMapping.h"
#include "widgets/drawing/KXMeterScales.h"

#include <juce_graphics/juce_graphics.h>

/**
    Draws the labels of a meter scale along a strip, at the positions where a KXMeterRenderer
    of the same length and range ends its bars. Horizontal strips (w >= h) place labels from the
    0 dB end leftwards, dropping any that would crowd the one to their right; vertical strips
    place them upwards from the bottom.
*/
class KXMeterScaleRenderer
{
public:
    /** useWholeLength: false (what the calibration strip passes) maps the scale over the whole
        strip. */
    KXMeterScaleRenderer (const juce::Rectangle<int>& area, bool useWholeLength);

    void setArea (const juce::Rectangle<int>& area);
    const juce::Rectangle<int>& getArea() const { return mArea; }
    bool isVertical() const { return mVertical; }

    void setScale (const KXMeterScale* scale) { mScale = scale; }
    const KXMeterScale* getScale() const { return mScale; }
    void setRange (const KXMeterRange& range) { mMapping.setRange (range); }
    const KXMeterMapping& getMapping() const { return mMapping; }
    void setTextColour (juce::Colour c) { mTextColour = c; }
    void setReferenceLevel (float level) { mRefLevel = level; }

    /** Draws the labels; styleFlags are the juce::Font style of the text. */
    void paint (juce::Graphics& g, int styleFlags);

    /** Where each drawn label went: its text and left x (horizontal) or baseline y (vertical). */
    struct Placed
    {
        juce::String text;
        int position;
    };
    const std::vector<Placed>& getPlacedLabels() const { return mPlaced; }

private:
    void paintHorizontal (juce::Graphics&, int styleFlags);
    void paintVertical (juce::Graphics&, int styleFlags);
    float markLevel (const KXMeterMark& mark) const;

    KXMeterMapping mMapping;
    juce::Rectangle<int> mArea;
    bool mVertical = false;
    bool mUseWholeLength = false;
    float mRefLevel = 1.0f;
    juce::Colour mTextColour { 0x80000000 };
    const KXMeterScale* mScale = &KXMeterScales::getDefaultScale();
    std::vector<Placed> mPlaced;
};
