#pragma once

#include "widgets/base/KXWidget.h"

/**
    A plain grey header bar with its component name as caption, for widget-table UIs that draw
    a header bar of their own. The header-bar buttons and preset menus share its drawing.
*/
class KXHeaderBarWidget : public KXWidget
{
public:
    void paint (juce::Graphics&) override;

    /** The caption's width at the last paint (its font). */
    float getTextWidth() const { return mTextWidth; }

    /** The bar colour rgb (192, 192, 192). */
    static juce::Colour getBarColour() { return juce::Colour (192, 192, 192); }

    /** The shaded bar over the local bounds of a widget in base colour c, with the outline c
        at 0.85 of its brightness. */
    static void drawBarBackground (KXWidget& widget, juce::Graphics& g, juce::Colour c, bool pressed);

    /** The caption font: height / 20 x 15, plain or italic. */
    static juce::Font getCaptionFont (int height, bool italic);

    /** A button's caption, shrunk to fit: faint black when disabled, else white when lit, else
        black. */
    static void drawButtonCaption (KXWidget& widget, juce::Graphics& g, const juce::String& text, bool lit, bool italic);

protected:
    /** The bar's caption, cut with an ellipsis when too long; stores its width. */
    void drawBarCaption (juce::Graphics& g, const juce::String& text, bool lit, bool italic);

private:
    float mTextWidth = 0.0f;
};
