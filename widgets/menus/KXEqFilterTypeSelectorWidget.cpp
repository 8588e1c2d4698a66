/*
 * Shows the selected filter type as a small response curve in a glossy box. The constructor draws
 * the icons once, by sampling shapeAt along x, and paint only scales the stored picture for the
 * current state, or writes a text when the state has no icon.
 */
#include "widgets/menus/KXEqFilterTypeSelectorWidget.h"

#include <cmath>

namespace
{
/** Gain of each shape over x in 0..1, as a height in 0 (bottom) .. 1 (top). */
float shapeAt (int type, float x)
{
    // Logistic step: 0.5 at t = 0 and nearly 0 or 1 a few units away, so the factor applied to x
    // sets how steep an edge is.
    const auto step = [] (float t) { return 1.0f / (1.0f + std::exp (-t)); };
    switch (type)
    {
        // Peaks at 0.85 in the middle and falls to about 0.3 at both ends.
        case 0: return 0.3f + 0.55f * std::exp (-std::pow ((x - 0.5f) / 0.12f, 2.0f));
        case 1: return 0.3f + 0.45f * (1.0f - step ((x - 0.45f) * 18.0f));
        case 2: return 0.3f + 0.45f * step ((x - 0.55f) * 18.0f);
        case 3: return 0.7f * (1.0f - step ((x - 0.72f) * 22.0f)) + 0.1f;
        case 4: return 0.7f * step ((x - 0.28f) * 22.0f) + 0.1f;
        // A rising step times a falling one leaves a plateau between x = 0.25 and 0.75, about 0.8
        // high at its centre.
        default: return 0.7f * step ((x - 0.25f) * 24.0f) * (1.0f - step ((x - 0.75f) * 24.0f)) + 0.1f;
    }
}
} // namespace

juce::Image KXEqFilterTypeSelectorWidget::drawIcon (int type)
{
    juce::Image icon (juce::Image::ARGB, kIconWidth, kIconHeight, true);
    juce::Graphics g (icon);
    juce::Path curve;
    const float margin = 4.0f, w = (float) kIconWidth - 2.0f * margin, h = (float) kIconHeight - 2.0f * margin;
    for (int i = 0; i <= 64; ++i)
    {
        const float x = (float) i / 64.0f;
        // Pixel rows grow downwards, so the height is inverted: 1 lands on the top margin and 0 on
        // the bottom one.
        const juce::Point<float> p (margin + x * w, margin + (1.0f - shapeAt (type, x)) * h);
        if (i == 0)
            curve.startNewSubPath (p);
        else
            curve.lineTo (p);
    }
    g.setColour (juce::Colour (0xff40ff40));
    g.strokePath (curve, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    return icon;
}

KXEqFilterTypeSelectorWidget::KXEqFilterTypeSelectorWidget()
{
    for (int i = 0; i < kNumIcons; ++i)
        mIcons[static_cast<size_t> (i)] = drawIcon (i);
}

void KXEqFilterTypeSelectorWidget::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (1.0f, 1.0f, (float) juce::jmax (w - 2, 0), (float) juce::jmax (h - 2, 0), 3.0f);
    g.setOpacity (0.7f);
    drawGlossyBox (g);
    g.setOpacity (1.0f);

    // Both margins together: a widget 24 pixels high keeps 10 free and leaves 14 for the icon.
    const float margin = ((float) h / 24.0f) * 5.0f * 2.0f;
    const int state = getState();
    if (state >= 0 && state < kNumIcons)
    {
        const auto& icon = mIcons[static_cast<size_t> (state)];
        // The smaller ratio keeps the icon's proportions. In a widget narrower than the margin it
        // turns negative, and the size check below skips the drawing.
        const float scale = juce::jmin (((float) h - margin) / (float) kIconHeight, ((float) w - margin) / (float) kIconWidth);
        const int width = (int) ((float) kIconWidth * scale), height = (int) ((float) kIconHeight * scale);
        // Only the alpha of this colour matters to drawImage, which draws the icon at that opacity
        // without tinting it.
        g.setColour (juce::Colours::black.withAlpha ((juce::uint8) 0xb0));
        if (icon.isValid() && width > 0 && height > 0)
            g.drawImage (icon, (w - width) / 2, (h - height) / 2, width, height, 0, 0, kIconWidth, kIconHeight);
    }
    else
    {
        g.setColour (juce::Colour ((juce::uint8) 0, (juce::uint8) 255, (juce::uint8) 0, (juce::uint8) 0xb0));
        g.drawText ("RIAA", getLocalBounds(), juce::Justification::centred, true);
    }

    drawIndicatorOutline (g);
}
