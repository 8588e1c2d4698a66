#pragma once

#include "widgets/menus/KXPopupMenuWidget.h"

/**
    The items as a grid of cells (one column), the selected one on a blue rounded rectangle.
    A click or a drag selects the cell under the pointer, clamped into the list; the arrow keys
    and Home move the selection, wrapping once. Never opens a menu.
*/
class KXFlatMenuGridWidget : public KXPopupMenuWidget
{
public:
    KXFlatMenuGridWidget();

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Moves the selection; always answers false, so the key also reaches the parent. */
    bool keyPressed (const juce::KeyPress&) override;

    int getNumColumns() const { return mColumns; }

    /** The item under a point, clamped into the list; -1 for an empty list. */
    int indexAt (juce::Point<float> position) const;

private:
    int getNumRows() const;
    void selectAt (juce::Point<float> position);

    int mColumns = 1;
    bool mPressActive = false;
};
