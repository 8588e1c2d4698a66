/*
 * Paints two display pictures: the glass window with its grid, and the analyser's logo in plain or
 * glowing form. Both derive their proportions mainly from the height. The window is layered from
 * bezel to reflection, while the logo first gathers bars and letters into one path so that halo
 * and fill treat them alike.
 */
#include "tools/kxartwork/KXDisplayArtwork.h"

#include "tools/kxartwork/KXArtworkDrawing.h"
#include "tools/kxartwork/KXArtworkPalette.h"

using namespace KXArtworkPalette;

juce::Image drawDisplayWindow (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const auto bounds = image.getBounds().toFloat();
    const float corner = (float) height * 0.06f;

    juce::Path bezel;
    bezel.addRoundedRectangle (bounds, corner);
    KXArtworkDrawing::fillLit (g, bezel, kSlate.darker (0.6f), 0.25f);

    const auto glass = bounds.reduced ((float) height * 0.04f);
    g.setGradientFill (juce::ColourGradient (kNavy.darker (0.8f), glass.getX(), glass.getY(), kNavy.darker (1.6f), glass.getX(),
                                             glass.getBottom(), false));
    g.fillRoundedRectangle (glass, corner * 0.6f);

    // The pitch traces run between 20 pixels from the top and the bottom at the widget's size;
    // the grid divides that band in eight.
    g.setColour (kWhite.withAlpha (0.08f));
    const float top = glass.getY() + (float) height * 0.08f, bottom = glass.getBottom() - (float) height * 0.08f;
    for (int i = 0; i <= 8; ++i)
    {
        const float y = top + (bottom - top) * (float) i / 8.0f;
        // The cast to int puts each line on one pixel row, so spacing can vary by a pixel when the
        // band doesn't divide evenly.
        g.drawHorizontalLine ((int) y, glass.getX() + 2.0f, glass.getRight() - 2.0f);
    }
    for (int i = 1; i < 12; ++i)
    {
        const float x = glass.getX() + glass.getWidth() * (float) i / 12.0f;
        g.drawVerticalLine ((int) x, top, bottom);
    }

    // A soft reflection across the upper part of the glass.
    g.setGradientFill (juce::ColourGradient (kWhite.withAlpha (0.07f), glass.getX(), glass.getY(), kWhite.withAlpha (0.0f),
                                             glass.getX(), glass.getCentreY(), false));
    // Ends where the gradient reaches zero, so the reflection has no visible lower edge.
    g.fillRoundedRectangle (glass.withHeight (glass.getHeight() * 0.5f), corner * 0.6f);
    return image;
}

juce::Image drawAnalyserLogoPicture (int width, int height, bool glow)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const float h = (float) height;
    const auto ink = glow ? juce::Colour (0xFF7CFF7C) : kWhite.withAlpha (0.85f);

    // Five bars of a spectrum, tallest in the middle.
    juce::Path mark;
    const float heights[] = { 0.35f, 0.6f, 0.85f, 0.55f, 0.3f };
    // At height 100 the bars are 12 wide, start at x 10 and repeat every 18; the tallest is 59.5
    // high and stands on y 85.
    const float barW = h * 0.12f, gap = h * 0.06f, bottom = h * 0.85f;
    for (int i = 0; i < 5; ++i)
        mark.addRoundedRectangle (h * 0.1f + (float) i * (barW + gap), bottom - heights[i] * h * 0.7f, barW, heights[i] * h * 0.7f,
                                  barW * 0.3f);

    juce::GlyphArrangement letters;
    // Text starts at 1.12 times the height, and 0.05 more is kept free at the right, so the width
    // has to exceed 1.17 times the height to leave any room for letters.
    const float textX = h * 0.1f + 5.0f * (barW + gap) + h * 0.12f;
    letters.addFittedText (KXArtworkDrawing::makeFont (h * 0.5f, true, 0.08f), "OBERLUX", textX, 0.0f, (float) width - textX - h * 0.05f, h,
                           juce::Justification::centredLeft, 1, 1.0f);
    juce::Path text;
    letters.createPath (text);
    mark.addPath (text);

    if (glow)
    {
        // A soft halo: the shape spread out several times at falling strength.
        for (int r = 4; r >= 1; --r)
        {
            juce::Path halo;
            juce::PathStrokeType ((float) r * h * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded)
                .createStrokedPath (halo, mark);
            g.setColour (ink.withAlpha (0.07f));
            g.fillPath (halo);
        }
    }
    // Filled last, so the solid shape covers the inner halves of the halo strokes.
    g.setColour (ink);
    g.fillPath (mark);
    return image;
}
