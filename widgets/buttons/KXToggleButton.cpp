/*
 * Draws a round lamp under an overlay picture and lets it follow either its own state or one
 * particular parameter value. In the plain mode the base class handles values and releases. In
 * value mode setParameterValueAt compares the incoming value with mOnValue to set the lamp, and
 * mouseUp translates the lamp's state back into mOnValue or 0.
 */
#include "widgets/buttons/KXToggleButton.h"

#include "widgets/images/KXResourceImages.h"

KXToggleButton::KXToggleButton (const KXToggleButtonStyle* style)
{
    if (style != nullptr)
    {
        // Limits each 32-bit component to a byte, so 300 becomes 255 instead of wrapping to 44.
        const auto byte = [] (uint32_t v) { return (juce::uint8) juce::jmin<uint32_t> (v, 255); };
        mLampColour = juce::Colour (byte (style->red), byte (style->green), byte (style->blue), byte (style->alpha));
        mOnValue = style->onValue;
        mValueMode = style->valueMode;
    }
    mOverlay = loadResourceImage ("pushbutton.png");
    mOverlayWidth = mOverlay.getWidth();
    mOverlayHeight = mOverlay.getHeight();
    setNumStates (2);
    setBufferedToImage (false);
}

void KXToggleButton::setParameterValueAt (int slot, double value, bool notify)
{
    if (! mValueMode)
    {
        KXTrackedMultistateButtonWidget::setParameterValueAt (slot, value, notify);
        return;
    }
    // Shows whether the value is this button's, then passes the value on as it is.
    KXTrackedMultistateButtonWidget::setParameterValueAt (slot, value == (double) mOnValue ? 1.0 : 0.0, false);
    // Goes past the direct base, which would send the state 0 or 1 and only on a change. With an
    // on value of 3, both 3 and 2 are passed on unchanged, and only 3 lights the lamp.
    KXWidget::setParameterValueAt (slot, value, notify);
}

void KXToggleButton::mouseUp (const juce::MouseEvent& e)
{
    if (! mValueMode)
    {
        KXTrackedMultistateButtonWidget::mouseUp (e);
        return;
    }
    // mouseDown has already advanced the state, so it tells what the click means: lit sends the on
    // value, unlit sends 0.
    if (isEnabled() && isPressAccepted())
        setParameterValueAt (0, getState() != 0 ? (double) mOnValue : 0.0, true);
    // Closed after the value is sent, and also for a disabled button; the count is 0 when the
    // press was taken before a gesture began.
    if (getWidgetTouchCount() != 0)
        endParameterGesture (0);
    cancelPress();
    repaint();
}

void KXToggleButton::paint (juce::Graphics& g)
{
    const int s = juce::jmin (getWidth(), getHeight());
    const float d = 0.7f * (float) s;
    const float alpha = isEnabled() ? 1.0f : 0.45f;

    g.setColour (getState() == 1 ? mLampColour : mLampColour.withBrightness (0.1f));
    // Has to follow setColour, which would set the opacity back to the colour's own alpha.
    g.setOpacity (alpha);
    g.fillEllipse (((float) s - d) / 2.0f, ((float) s - d) / 2.0f, d, d);

    // The image takes its opacity from the current colour: alpha 255, or 114 when disabled.
    g.setColour (juce::Colours::black.withAlpha ((juce::uint8) (int) (alpha * 255.0f)));
    if (mOverlay.isValid())
        g.drawImage (mOverlay, 0, 0, s, s, 0, 0, mOverlayWidth, mOverlayHeight);

    const auto caption = getName();
    if (caption.isNotEmpty())
    {
        // Text scales from a side of 55: at 110 the unit is 2, so a single character gets size 36
        // and longer captions 26.
        const float unit = (float) s / 55.0f;
        g.setFont (juce::Font (unit * (caption.length() == 1 ? 18.0f : 13.0f), getDefaultFontStyle()));
        const auto ink = getState() == 1 ? juce::Colours::black : juce::Colours::white;
        g.setColour (ink.withAlpha ((juce::uint8) (int) (alpha * 208.0f)));
        g.drawFittedText (caption, 0, 0, s, s, juce::Justification::centred, 2, 1.0f);
    }

    if (mCustomPainter)
    {
        const int side = (int) (0.9f * d);
        mCustomPainter (g, getLocalBounds().withSizeKeepingCentre (side, side), (unsigned) getState());
    }

    drawIndicatorOutline (g);
}
