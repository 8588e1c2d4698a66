/*
 * Converts between grid cells and colours and moves the selected cell by mouse or keys. Hue rises
 * evenly over the columns, while the rows are evenly spaced in brightness raised to mGamma. Picks
 * go through selectAndNotify, which calls the listeners before it returns; setSelectedCell stays
 * silent, so a colour set from outside does not come back as a pick.
 */
#include "widgets/colour/KXHSVSwatchSelector.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

KXHSVSwatchSelector::KXHSVSwatchSelector() { setWantsKeyboardFocus (true); }

float KXHSVSwatchSelector::indexToBrightness (int row) const
{
    const int clamped = std::clamp (row, 0, mRows - 1);
    // Row 0 gives 0.9 and row 9 gives 0.1 here; the root below turns them into brightnesses of
    // about 0.959 and 0.398.
    const float linear = mMinBrightness + (1.0f - (float) clamped / (float) (mRows - 1)) * (mMaxBrightness - mMinBrightness);
    const float brightness = std::pow (linear, 1.0f / mGamma);
    std::printf ("indexToBrightness(%d): %d -> %f\n", row, clamped, (double) brightness);
    return brightness;
}

int KXHSVSwatchSelector::brightnessToIndex (float brightness) const
{
    // Undoes indexToBrightness: brightness 0.5 becomes 0.177, then 9 * (1 - 0.096) = 8.14, so row
    // 8. Anything darker than about 0.398 lands in row 9.
    const float v = std::clamp (std::pow (brightness, mGamma), mMinBrightness, mMaxBrightness);
    const int row = (int) std::round ((float) (mRows - 1) * (1.0f - (v - mMinBrightness) / (mMaxBrightness - mMinBrightness)));
    std::printf ("brightnessToIndex(%f): %f -> %d\n", (double) brightness, (double) v, row);
    return row;
}

juce::Colour KXHSVSwatchSelector::getCellColour (int column, int row) const
{
    const int c = std::clamp (column, 0, mColumns - 1);
    return juce::Colour::fromHSV ((float) c / (float) mColumns, mSaturation, indexToBrightness (row), 1.0f);
}

juce::Point<int> KXHSVSwatchSelector::findCell (juce::Colour colour) const
{
    // Without the upper limit a hue of 0.98 would round from 11.76 to column 12, outside the grid;
    // it goes to column 11.
    const float hue = std::clamp (colour.getHue(), 0.0f, (float) (mColumns - 1) / (float) mColumns);
    const int column = (int) std::round ((float) mColumns * hue);
    return { column, brightnessToIndex (colour.getBrightness()) };
}

void KXHSVSwatchSelector::setSelectedCell (int column, int row)
{
    mSelectedColumn = std::clamp (column, 0, mColumns - 1);
    mSelectedRow = std::clamp (row, 0, mRows - 1);
    repaint();
}

void KXHSVSwatchSelector::selectAndNotify (int column, int row)
{
    if (column == mSelectedColumn && row == mSelectedRow)
        return;
    setSelectedCell (column, row);
    sendSynchronousChangeMessage();
}

void KXHSVSwatchSelector::paint (juce::Graphics& g)
{
    const int cw = getWidth() / mColumns;
    const int ch = getHeight() / mRows;
    for (int c = 0; c < mColumns; ++c)
        for (int r = 0; r < mRows; ++r)
        {
            // At 192 by 160 a cell takes 16 by 16 pixels and is drawn 14 by 14, which leaves a
            // 2-pixel gap.
            const juce::Rectangle<int> cell (1 + c * cw, 1 + r * ch, cw - 2, ch - 2);
            g.setColour (getCellColour (c, r));
            g.fillRect (cell);
            g.setColour (c == mSelectedColumn && r == mSelectedRow ? juce::Colours::white : juce::Colours::black);
            g.drawRect (cell, 1);
        }
}

void KXHSVSwatchSelector::mouseDown (const juce::MouseEvent& e) { mouseDrag (e); }

void KXHSVSwatchSelector::mouseDrag (const juce::MouseEvent& e)
{
    // Inside the bounds the divisions below stay within the grid: x = 100 of 192 gives 1200 / 192,
    // column 6.
    if (getWidth() <= 0 || getHeight() <= 0 || ! getLocalBounds().contains (e.getPosition()))
        return;
    selectAndNotify (mColumns * e.x / getWidth(), mRows * e.y / getHeight());
}

void KXHSVSwatchSelector::mouseUp (const juce::MouseEvent&) { closeBox(); }

void KXHSVSwatchSelector::closeBox()
{
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

bool KXHSVSwatchSelector::keyPressed (const juce::KeyPress& key)
{
    int dc = 0, dr = 0;
    if (key == juce::KeyPress::upKey)
        dr = -1;
    else if (key == juce::KeyPress::downKey)
        dr = 1;
    else if (key == juce::KeyPress::leftKey)
        dc = -1;
    else if (key == juce::KeyPress::rightKey)
        dc = 1;
    else
    {
        if (key == juce::KeyPress::escapeKey || key == juce::KeyPress::returnKey)
            closeBox();
        return false;
    }
    // Adding the count first keeps the remainder from going negative, so left from column 0 wraps
    // to (0 - 1 + 12) % 12 = 11.
    selectAndNotify ((mSelectedColumn + dc + mColumns) % mColumns, (mSelectedRow + dr + mRows) % mRows);
    return true;
}
