/*
 * Draws the small pieces that the picture functions combine: shadows, screws, grain, lit shapes
 * and printed text. Each function works on the Graphics or values it is handed and keeps nothing
 * between calls. Several leave their last colour, gradient or font set on the Graphics, so a
 * caller has to choose its own before it draws on.
 */
#include "tools/kxartwork/KXArtworkDrawing.h"

#include "widgets/theme/KXFonts.h"
#include "widgets/theme/KXTheme.h"

namespace KXArtworkDrawing
{
juce::Font makeFont (float height, bool bold, float letterSpacing)
{
    auto font = KXFonts::makeFont (KXTheme::kTypefaceName, height, bold ? juce::Font::bold : juce::Font::plain);
    // The spacing is a proportion of the font height: 0.12 at height 50 adds about 6 pixels per
    // letter.
    font.setExtraKerningFactor (letterSpacing);
    return font;
}

void drawShadow (juce::Graphics& g, const juce::Path& shape, float radius, juce::Point<float> offset, float alpha)
{
    // DropShadow works in whole pixels and needs a radius of at least 1. A radius of 2.56 becomes
    // 3 and an offset of 1.28 becomes 1; an offset below half a pixel disappears.
    juce::DropShadow (juce::Colours::black.withAlpha (alpha), juce::jmax (1, juce::roundToInt (radius)),
                      offset.roundToInt())
        .drawForPath (g, shape);
}

void drawScrew (juce::Graphics& g, juce::Point<float> centre, float r, float angle)
{
    const auto head = juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre);

    // The countersink: a dark ring the head sits in.
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillEllipse (head.expanded (r * 0.18f));

    juce::ColourGradient metal (juce::Colour (0xFFE4E6E8), head.getX(), head.getY(),
                                juce::Colour (0xFF6E7478), head.getRight(), head.getBottom(), false);
    metal.addColour (0.5, juce::Colour (0xFFB4B8BC));
    g.setGradientFill (metal);
    g.fillEllipse (head);

    g.setColour (juce::Colours::white.withAlpha (0.5f));
    g.drawEllipse (head.reduced (r * 0.08f), r * 0.08f);

    juce::Path slots;
    const float w = r * 0.22f;
    slots.addRectangle (-r * 0.62f, -w * 0.5f, r * 1.24f, w);
    slots.addRectangle (-w * 0.5f, -r * 0.62f, w, r * 1.24f);
    // The slots are built around the origin, so they must be rotated before they are moved, or
    // they would swing away from the screw's centre.
    slots.applyTransform (juce::AffineTransform::rotation (angle).translated (centre));
    g.setColour (juce::Colour (0xFF2A2E32));
    g.fillPath (slots);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.fillPath (slots, juce::AffineTransform::translation (r * 0.06f, r * 0.06f));
    g.setColour (juce::Colour (0xFF2A2E32));
    // Covers the light copy again except for a thin sliver at the lower right, which reads as the
    // lit edge of the slot.
    g.fillPath (slots);
}

void drawGrain (juce::Graphics& g, juce::Rectangle<float> area, int seed, int count, float alpha)
{
    // Each dot takes three numbers in the order x, y, size; changing that order or adding a draw
    // moves the whole pattern for a given seed.
    juce::Random random (seed);
    for (int i = 0; i < count; ++i)
    {
        const float x = area.getX() + random.nextFloat() * area.getWidth();
        const float y = area.getY() + random.nextFloat() * area.getHeight();
        const float size = 0.5f + random.nextFloat() * 0.8f;
        // Dark dots get 1.4 times the alpha, so alpha must stay at or below about 0.71 to keep the
        // result within 1.
        g.setColour ((i & 1) != 0 ? juce::Colours::white.withAlpha (alpha) : juce::Colours::black.withAlpha (alpha * 1.4f));
        g.fillRect (x, y, size, size);
    }
}

void fillLit (juce::Graphics& g, const juce::Path& shape, juce::Colour base, float depth)
{
    const auto bounds = shape.getBounds();
    juce::ColourGradient light (base.brighter (depth), bounds.getX(), bounds.getY(),
                                base.darker (depth * 1.4f), bounds.getRight(), bounds.getBottom(), false);
    // The plain base colour sits just before the middle, leaving a little more of the diagonal to
    // the darker side.
    light.addColour (0.45, base);
    g.setGradientFill (light);
    g.fillPath (shape);
}

void drawPrinted (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                  const juce::Font& font, juce::Colour colour, juce::Justification justification)
{
    g.setFont (font);
    // The shadow's alpha follows the text's own, so half-transparent text gets half the shadow. It
    // falls 6 % of the font height lower: 3 pixels at height 50.
    g.setColour (juce::Colours::black.withAlpha (0.35f * colour.getFloatAlpha()));
    g.drawText (text, area.translated (0.0f, font.getHeight() * 0.06f), justification, false);
    g.setColour (colour);
    g.drawText (text, area, justification, false);
}
} // namespace KXArtworkDrawing
