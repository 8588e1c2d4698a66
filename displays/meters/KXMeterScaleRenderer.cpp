/*
 * Turns the marks of a meter scale into text along a strip. Setting the area picks the
 * orientation, and paint then hands over to the horizontal or the vertical pass. Both passes
 * convert each mark to a level, ask the shared mapping for its pixel offset, skip labels that
 * would crowd the last one drawn and record the rest, so the placed labels describe the latest
 * paint.
 */
#include "displays/meters/KXMeterScaleRenderer.h"

#include <cmath>

KXMeterScaleRenderer::KXMeterScaleRenderer (const juce::Rectangle<int>& area, bool useWholeLength) : mUseWholeLength (useWholeLength)
{
    setArea (area);
}

void KXMeterScaleRenderer::setArea (const juce::Rectangle<int>& area)
{
    mArea = area;
    mVertical = area.getHeight() > area.getWidth();
}

// Levels of an absolute scale are used as they are, others are relative to the reference: 0.5 with
// a reference of 0.8 gives 0.4. Needs a non-null mScale, which paint checks first.
float KXMeterScaleRenderer::markLevel (const KXMeterMark& mark) const
{
    return mScale->absolute != 0 ? mark.level : mark.level * mRefLevel;
}

void KXMeterScaleRenderer::paint (juce::Graphics& g, int styleFlags)
{
    // Cleared before the checks, so a paint that draws nothing also reports no labels.
    mPlaced.clear();
    if (mScale == nullptr || mScale->marks == nullptr || mArea.getWidth() <= 0 || mArea.getHeight() <= 0)
        return;
    if (mVertical)
        paintVertical (g, styleFlags);
    else
        paintHorizontal (g, styleFlags);
}

void KXMeterScaleRenderer::paintHorizontal (juce::Graphics& g, int styleFlags)
{
    const int x = mArea.getX(), y = mArea.getY(), h = mArea.getHeight(), L = mArea.getWidth();
    const juce::Font font ((float) h, styleFlags);
    g.setColour (mTextColour);
    g.setFont (font);

    // Centres the text by its ascent: y = 0, h = 20 and ascent 15 give round(7.5 + 10) - 1 = 17.
    const int baseline = (int) std::round (font.getAscent() * 0.5 + (2.0 * y + h) * 0.5) - 1;
    int lastLeft = 32767;
    for (int i = 0; i < mScale->count; ++i)
    {
        const auto& mark = mScale->marks[i];
        if (mark.label == nullptr || *mark.label == 0)
            continue;
        const juce::String text (mark.label);
        const int centre = x + mMapping.offset (markLevel (mark), L);
        const int half = font.getStringWidth (text) / 2;
        // Ends the loop instead of skipping, so the marks must be listed from the right end to the
        // left.
        if (centre - half < x)
            break;
        if (centre + half <= lastLeft - 2)
        {
            g.drawSingleLineText (text, centre - half, baseline, juce::Justification::left);
            mPlaced.push_back ({ text, centre - half });
            lastLeft = centre - half;
        }
    }
    g.setColour (juce::Colours::transparentBlack);
}

void KXMeterScaleRenderer::paintVertical (juce::Graphics& g, int styleFlags)
{
    const int x = mArea.getX(), y = mArea.getY(), w = mArea.getWidth(), h = mArea.getHeight();
    const float fontHeight = (float) w * 15.0f / 31.0f;
    g.setColour (mTextColour);
    g.setFont (juce::Font (fontHeight, styleFlags));

    const int centreX = (2 * x + w) / 2;
    const int half = (int) (fontHeight * 0.5f);
    int lastBottom = 0;
    for (int i = 0; i < mScale->count; ++i)
    {
        const auto& mark = mScale->marks[i];
        if (mark.label == nullptr || *mark.label == 0)
            continue;
        // Offsets count from the bottom while y grows downwards. The marks run from the top down
        // here: the first label that would pass the bottom edge ends the loop.
        const int yPos = y + h - mMapping.offset (markLevel (mark), h);
        if (yPos + half > y + h)
            break;
        if (yPos - half >= lastBottom + 2)
        {
            const juce::String text (mark.label);
            g.drawSingleLineText (text, centreX, yPos + half, juce::Justification::horizontallyCentred);
            mPlaced.push_back ({ text, yPos + half });
            lastBottom = yPos + half;
        }
    }
    g.setColour (juce::Colours::transparentBlack);
}
