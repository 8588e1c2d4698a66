#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/**
    A grid of 12 hues by 10 brightness steps (brightest at the top), picked by mouse or arrow
    keys; sends a change message whenever the selected cell changes.
*/
class KXHSVSwatchSelector : public juce::Component, public juce::ChangeBroadcaster
{
public:
    KXHSVSwatchSelector();

    /** The colour of cell (column, row), both clamped into the grid. */
    juce::Colour getCellColour (int column, int row) const;

    /** Brightness of a row (row 0 the brightest), the row clamped into the grid. */
    float indexToBrightness (int row) const;

    /** The nearest row for a brightness. */
    int brightnessToIndex (float brightness) const;

    /** The cell nearest colour. */
    juce::Point<int> findCell (juce::Colour colour) const;

    /** Selects a cell without a change message. */
    void setSelectedCell (int column, int row);
    int getSelectedColumn() const { return mSelectedColumn; }
    int getSelectedRow() const { return mSelectedRow; }
    juce::Colour getSelectedColour() const { return getCellColour (mSelectedColumn, mSelectedRow); }

    int getNumColumns() const { return mColumns; }
    int getNumRows() const { return mRows; }

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    bool keyPressed (const juce::KeyPress&) override;

private:
    void selectAndNotify (int column, int row);
    void closeBox();

    int mColumns = 12;
    int mRows = 10;
    float mMinBrightness = 0.1f;
    float mMaxBrightness = 0.9f;
    float mSaturation = 0.7f;
    float mGamma = 2.5f;
    int mSelectedColumn = 0;
    int mSelectedRow = 0;
};
