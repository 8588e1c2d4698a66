/*
 * Draws a pill-shaped button that is lit by its state, either as a vector shape with a label,
 * through a custom painter, or as one of two images. Press handling and the state itself come from
 * the base class; this class adds the look and the setters for it. The component is cached as an
 * image, so a setter that changes the look has to call repaint, and the setters here do so only
 * when the change matters.
 */
#include "widgets/buttons/KXPillToggleButton.h"

#include "widgets/drawing/KXDrawingFunctions.h"

#include <cmath>

juce::Colour KXPillToggleButton::getPillColour (int index)
{
    static const juce::uint32 colours[kNumPillColours] = { 0xffffffff, 0xffc00000, 0xff0000ff, 0xff00ff00, 0xffffb000, 0xffc000ff, 0xff00ffff };
    // An index outside the table is clamped: -3 gives the first colour and 9 the last.
    return juce::Colour (colours[juce::jlimit (0, kNumPillColours - 1, index)]);
}

KXPillToggleButton::KXPillToggleButton()
{
    setNumStates (2);
    setBufferedToImage (true);
}

juce::MouseCursor KXPillToggleButton::getMouseCursor()
{
    return mImageMode ? juce::MouseCursor (juce::MouseCursor::PointingHandCursor) : juce::Component::getMouseCursor();
}

int KXPillToggleButton::computeIdealWidth (int height)
{
    // The font is three quarters of the height, so a height of 40 measures the name at 30. The
    // result is rounded up so that a fraction of a pixel is not lost.
    const float h = (float) (height == 0 ? getHeight() : height) * 0.75f;
    return (int) std::ceil (juce::Font (h).getStringWidthFloat (getName()));
}

bool KXPillToggleButton::isLit() const { return getState() != 0 && isEnabled(); }

void KXPillToggleButton::setOnColour (juce::Colour colour)
{
    if (colour == mOnColour)
        return;
    mOnColour = colour;
    // The on colour can show only in a non-zero state, so in state 0 it is just stored.
    if (getState() != 0)
        repaint();
}

void KXPillToggleButton::setOffColour (juce::Colour colour)
{
    if (colour == mOffColour)
        return;
    mOffColour = colour;
    if (getState() == 0)
        repaint();
}

void KXPillToggleButton::setColourIndex (int index)
{
    // Checked here because getPillColour would clamp a bad index to an end colour instead of
    // ignoring it.
    if (index == mColourIndex || index < 0 || index >= kNumPillColours)
        return;
    mColourIndex = index;
    mOnColour = getPillColour (index);
    if (getState() != 0)
        repaint();
}

void KXPillToggleButton::setSquareCorners (int mask)
{
    if (mask != mSquareCorners)
    {
        mSquareCorners = mask;
        repaint();
    }
}

void KXPillToggleButton::setInset (int pixels)
{
    if (pixels != mInset)
    {
        mInset = pixels;
        repaint();
    }
}

void KXPillToggleButton::setFlatStyle (bool flat)
{
    if (flat != mFlatStyle)
    {
        mFlatStyle = flat;
        repaint();
    }
}

void KXPillToggleButton::setPainterBackground (bool on)
{
    if (on != mPainterBackground)
    {
        mPainterBackground = on;
        repaint();
    }
}

// A friend function, so it can set the mode and both images together and repaint once.
void setPillImages (KXPillToggleButton& button, bool imageMode, juce::Image litImage, juce::Image normalImage)
{
    button.mImageMode = imageMode;
    button.mLitImage = std::move (litImage);
    button.mNormalImage = std::move (normalImage);
    button.repaint();
}

void KXPillToggleButton::paint (juce::Graphics& g)
{
    // An action-only button can still be given a non-zero state through setParameterValueAt, as
    // the radio selector does. While held down it is drawn unlit, which makes the press visible.
    const bool pressedAction = isActionOnly() && isPressed();
    const bool lit = ! pressedAction && isLit();

    if (mImageMode)
    {
        // Without a valid lit image the normal one serves both states; if the chosen image is
        // invalid, nothing is drawn.
        const auto& image = lit && mLitImage.isValid() ? mLitImage : mNormalImage;
        if (image.isValid())
            g.drawImage (image, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        // Image mode ends here, so the label, custom painter, cross and indicator below are
        // skipped.
        return;
    }

    const bool enabled = isEnabled();
    const float alpha = enabled ? 1.0f : 0.45f;
    // A negative inset counts as 0, since reducing by it would grow the pill past the component.
    const auto r = getLocalBounds().reduced (juce::jmax (0, mInset));
    const auto body = lit ? mOnColour : mOffColour;
    auto text = body.contrasting (1.0f);
    const auto edge = mFlatStyle ? body.overlaidWith (juce::Colours::white.withAlpha (0.2f))
                                 : body.overlaidWith (juce::Colours::white.withAlpha (0.4f)).brighter (0.2f);
    // Only the text fades when disabled; the body already has the off colour because isLit
    // requires an enabled button.
    if (! enabled)
        text = text.withAlpha (0.45f);

    const auto drawBody = [&] (const juce::String& label) {
        if (mFlatStyle)
            drawFlatPill (g, mSquareCorners, r, edge, body, text, label, 1, 1.0f, 0.0f, true);
        else
            drawEmbossedPill (g, mSquareCorners, r, edge, body, text, label, 1, 1.0f, 0.0f, true);
    };

    if (! mCustomPainter)
    {
        drawBody (getName());
    }
    else if (! mPainterBackground)
    {
        g.setColour (getColour().contrasting (1.0f).withAlpha (alpha));
        mCustomPainter (g, getLocalBounds(), (unsigned) getState());
    }
    else
    {
        drawBody ({});
        // The ink is black with alpha 208, or 93 when disabled (0.45 x 208, truncated). The casts
        // pick the Colour constructor that takes four bytes.
        g.setColour (juce::Colour ((juce::uint8) 0, (juce::uint8) 0, (juce::uint8) 0, (juce::uint8) (int) (alpha * 208.0f)));
        const int w = getWidth(), h = getHeight();
        // The margin is a fifth of each side, rounded down and taken off twice: a width of 52
        // leaves 32 starting at 10.
        mCustomPainter (g, { w / 5, h / 5, w - 2 * (w / 5), h - 2 * (h / 5) }, (unsigned) getState());
    }

    // State 2 needs more than the two states set in the constructor; it is marked with a cross in
    // the colour current at this point.
    if (getState() == 2)
    {
        g.drawLine (0.0f, 0.0f, (float) getWidth(), (float) getHeight());
        g.drawLine (0.0f, (float) getHeight(), (float) getWidth(), 0.0f);
    }

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.drawRect (getLocalBounds(), 2);
    }
}
