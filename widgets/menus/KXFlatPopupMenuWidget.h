#pragma once

#include "widgets/menus/KXPopupMenuWidget.h"

/**
    The popup selector of the header and the panels: its text sits on the parent's colour, in
    the parent's contrasting colours, and every click opens the menu. A drop-down arrow shows
    while the pointer is over a selector with a choice (or always, when asked); a pill body can
    be drawn behind the text.
*/
class KXFlatPopupMenuWidget : public KXPopupMenuWidget
{
public:
    explicit KXFlatPopupMenuWidget (const juce::String& name = {});

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Resizes to height and the width of the longest item's text. Nothing without items. */
    void sizeToFit (int height) override;

    /** The widest item text at a font of height (0: 0.7 x the component height), with room for
        the arrow and the pill. */
    int computeIdealWidth (int height) override;

    void setAlwaysShowArrow (bool always) { mAlwaysShowArrow = always; }
    void setPillBackground (bool pill);
    bool isHovering() const { return mHover; }

    /** Whether the arrow is drawn now. */
    bool isArrowShown() const;

    /** The text colour paint uses now. */
    juce::Colour getCurrentTextColour() const;

private:
    float getNameWidth (const juce::Font& font) const;

    juce::Colour mOnColour { 0xffffffff };
    juce::Colour mOffColour { 0xffd3d3d3 };
    bool mHover = false;
    bool mAlwaysShowArrow = false;
    bool mPillBackground = false;
};
