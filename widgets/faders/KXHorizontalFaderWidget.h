#pragma once

#include "widgets/controls/KXParameterControlWidget.h"

/**
    The horizontal bar fader: a glass bar, or in bar style a flat bar (bipolar from the centre
    with the linear taper), filled up to the position.

    Slot 0 is the value. Slots 1 and 2 carry the highlight flags A and B (non-zero: set), which
    colour the bar blue or yellow while highlights are shown; Ctrl+Alt-click toggles A and
    Ctrl-click toggles B, sending the new flag through the slot, without touching the value.
*/
class KXHorizontalFaderWidget : public KXParameterControlWidget
{
public:
    KXHorizontalFaderWidget();
    ~KXHorizontalFaderWidget() override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void setParameterValueAt (int slot, double value, bool notify) override;
    juce::Rectangle<int> getTextEntryBounds (int slot) override;

    /** On change: store and repaint. */
    void setShowHighlight (bool show);
    void setBarStyle (bool barStyle);

    bool isHighlightShown() const { return mShowHighlight; }
    bool isBarStyle() const { return mBarStyle; }
    bool isHighlightA() const { return mHighlightA; }
    bool isHighlightB() const { return mHighlightB; }

    /** The bar's colour now: theme colour 7, or a highlight's colour. */
    juce::Colour getBarColour() const;

private:
    double mFineDragFactor = 0.001;
    double mNormalDragFactor = 0.004;
    bool mHighlightA = false;
    bool mHighlightB = false;
    bool mShowHighlight = true;
    bool mBarStyle = false;
};
