/*
 * Shows a menu's current item as flat text, with an optional pill behind it, the widget's name in
 * front and a drop-down arrow. The mouse handlers keep the hover flag, from which isArrowShown and
 * getCurrentTextColour derive what paint draws. computeIdealWidth repeats paint's font, arrow and
 * pill measures, so a change to the spacing in one of them has to be made in the other too.
 */
#include "widgets/menus/KXFlatPopupMenuWidget.h"

#include "widgets/drawing/KXDrawingFunctions.h"

KXFlatPopupMenuWidget::KXFlatPopupMenuWidget (const juce::String& name)
{
    setName (name);
    setClickCycles (false);
    setUseTextColour (false);
    // The painted result is kept as an image, so a change of look shows only after repaint(); the
    // hover handlers and setPillBackground call it for that reason.
    setBufferedToImage (true);
}

void KXFlatPopupMenuWidget::mouseEnter (const juce::MouseEvent& e)
{
    KXPopupMenuWidget::mouseEnter (e);
    mHover = true;
    repaint();
}

void KXFlatPopupMenuWidget::mouseExit (const juce::MouseEvent& e)
{
    KXPopupMenuWidget::mouseExit (e);
    mHover = false;
    repaint();
}

void KXFlatPopupMenuWidget::setPillBackground (bool pill)
{
    if (pill == mPillBackground)
        return;
    mPillBackground = pill;
    repaint();
}

bool KXFlatPopupMenuWidget::isArrowShown() const
{
    // Hovering shows the arrow only when there are at least two states to choose from; a disabled
    // widget hides it even when it is set to show always.
    return isEnabled() && ((mHover && getNumStates() >= 2) || mAlwaysShowArrow);
}

juce::Colour KXFlatPopupMenuWidget::getCurrentTextColour() const
{
    if (hasTextColour())
        return getTextColour();
    return (mHover && getNumStates() >= 2) || mAlwaysShowArrow ? getContrastColour() : getContrastColourMedium();
}

float KXFlatPopupMenuWidget::getNameWidth (const juce::Font& font) const
{
    // Zero for an inline name, which then gets no separate column in paint.
    return isNameInline() || getName().isEmpty() ? 0.0f : font.getStringWidthFloat (getName());
}

void KXFlatPopupMenuWidget::sizeToFit (int height)
{
    if (mItems.empty())
        return;
    // Picks the longest item by name length, not by drawn width, so that just one text has to be
    // measured.
    size_t longest = 0;
    for (size_t i = 1; i < mItems.size(); ++i)
        if (mItems[i].name.size() > mItems[longest].name.size())
            longest = i;
    const juce::Font font ((float) height, juce::Font::plain);
    const float textWidth = font.getStringWidthFloat (getItemDisplayText (static_cast<int> (longest))) + getNameWidth (font);
    // Three quarters of the height are added to the text: 15 pixels at a height of 20.
    setSize (height * 3 / 4 + (int) textWidth, height);
}

int KXFlatPopupMenuWidget::computeIdealWidth (int height)
{
    // Height 0 selects the font that paint uses at the widget's current height.
    const juce::Font font (height == 0 ? 0.7f * (float) getHeight() : (float) height, juce::Font::plain);
    float width = 0.0f;
    for (int i = 0; i < static_cast<int> (mItems.size()); ++i)
        width = juce::jmax (width, font.getStringWidthFloat (getItemDisplayText (i)));
    width += getNameWidth (font);
    // Room for the arrow is counted even while it is hidden, so hovering does not call for a wider
    // widget.
    if (isEnabled())
        width += font.getHeight() * 1.1f;
    // paint uses 8 of these pixels as the inset to the left of the text.
    if (mPillBackground)
        width += 16.0f;
    return (int) width;
}

void KXFlatPopupMenuWidget::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    const auto text = getItemDisplayText (getState());
    const juce::Font font (0.7f * (float) getHeight(), juce::Font::plain);
    const auto justification = getTextJustification();
    const bool left = justification.testFlags (juce::Justification::left);
    const bool right = justification.testFlags (juce::Justification::right);
    const bool showArrow = isArrowShown();
    const float arrowSize = font.getHeight() * 1.1f;
    // Limited to the widget's width, so the areas left for the pill and the text cannot become
    // negative.
    const int nameWidth = juce::jmin ((int) getNameWidth (font), bounds.getWidth());

    if (mPillBackground)
    {
        const bool enabled = isEnabled();
        g.setOpacity (enabled ? 1.0f : 0.45f);
        auto body = getState() != 0 && enabled ? mOnColour : mOffColour;
        auto edge = body.overlaidWith (juce::Colours::white.withAlpha (0.2f));
        if (! enabled)
        {
            body = body.withAlpha (0.45f);
            edge = edge.withAlpha (0.45f);
        }
        drawFlatPill (g, 0, bounds.withTrimmedLeft (nameWidth), edge, body, juce::Colours::transparentBlack, {}, 1, 1.0f, 0.0f, true);
        g.setOpacity (1.0f);
    }

    g.setColour (getCurrentTextColour());
    g.setFont (font);
    // r shrinks from step to step, by the name, the pill's inset and the arrow's room; the item
    // text gets what is left.
    auto r = bounds;
    if (nameWidth > 0)
    {
        g.drawFittedText (getName(), r.getX(), r.getY(), nameWidth, r.getHeight(), justification, 1, 1.0f);
        r.removeFromLeft (nameWidth);
    }
    if (mPillBackground)
        r.removeFromLeft (juce::jmin (8, r.getWidth()));
    if (showArrow && right)
        r.removeFromRight (juce::jmin ((int) arrowSize, r.getWidth()));
    // Taking half an arrow off the right moves centred text left by a quarter of the arrow, the
    // same shift that the arrow's own position gets below.
    if (mAlwaysShowArrow && ! left && ! right)
        r.removeFromRight (juce::jmin ((int) (arrowSize / 2.0f), r.getWidth()));

    g.drawFittedText (text, r, justification, 1, 1.0f);
    const int textWidth = (int) font.getStringWidthFloat (text);

    if (showArrow)
    {
        // The arrow follows left-aligned text directly, sits at the widget's edge for
        // right-aligned text, and otherwise starts 2 pixels before the end of the centred text.
        float x;
        if (left)
            x = (float) (r.getX() + textWidth);
        else if (right)
            x = (float) bounds.getRight() - arrowSize;
        else
            x = (float) (textWidth / 2 - 2 + bounds.getX() + bounds.getWidth() / 2) - (mAlwaysShowArrow ? arrowSize / 4.0f : 0.0f);
        const float y = (float) bounds.getY() + (float) bounds.getHeight() / 2.0f - arrowSize / 2.0f;
        drawDropDownArrow (g, { x, y, arrowSize, arrowSize });
    }
}
