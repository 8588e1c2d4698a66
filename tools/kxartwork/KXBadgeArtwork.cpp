/*
 * Draws the logos and buttons, each into a new transparent ARGB image that is returned by value.
 * Positions and line widths are fractions of the given size (the height, for the studio logo), so
 * one function serves several resolutions. Layers go down from back to front: shadow or halo,
 * body, then highlights and outlines. The two logos and the help button set text through makeFont,
 * which is why the catalogue marks them as text; the square button sets none and can be drawn by a
 * worker.
 */
#include "tools/kxartwork/KXBadgeArtwork.h"

#include "tools/kxartwork/KXArtworkDrawing.h"
#include "tools/kxartwork/KXArtworkPalette.h"

using namespace KXArtworkDrawing;
using namespace KXArtworkPalette;

juce::Image drawFrameworkMark (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;

    // A rounded square round the letters "KX", cut as one outline so the shadow follows both.
    juce::Path mark;
    // createStrokedPath replaces the contents of mark, so the frame has to come first and the
    // letters be added after it. The stroke is centred on the rectangle: its outer edge lies at
    // 0.06 - 0.025 = 0.035 of the size, about 4.5 pixels at 128, which leaves the shadow some
    // room.
    juce::PathStrokeType (s * 0.05f).createStrokedPath (mark, [s]
    {
        juce::Path frame;
        frame.addRoundedRectangle (s * 0.06f, s * 0.06f, s * 0.88f, s * 0.88f, s * 0.2f);
        return frame;
    }());

    juce::GlyphArrangement letters;
    // One line at a minimum scale of 1, so the letters are never squeezed; a larger font has to
    // fit the box as it is.
    letters.addFittedText (makeFont (s * 0.5f, true, 0.02f), "KX", s * 0.12f, s * 0.2f, s * 0.76f, s * 0.6f,
                           juce::Justification::centred, 1, 1.0f);
    juce::Path text;
    letters.createPath (text);
    mark.addPath (text);

    drawShadow (g, mark, s * 0.03f, { 0.0f, s * 0.015f }, 0.45f);
    juce::ColourGradient light (kWhite, 0.0f, 0.0f, kWhite.darker (0.18f), 0.0f, s, false);
    g.setGradientFill (light);
    g.fillPath (mark);
    return image;
}

juce::Image drawStudioLogo (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const float h = (float) height;

    // A rising sound wave in a ring, then the name in two weights.
    const auto ringArea = juce::Rectangle<float> (h * 0.8f, h * 0.8f).withCentre ({ h * 0.55f, h * 0.5f });
    g.setColour (kWhite);
    g.drawEllipse (ringArea, h * 0.05f);
    juce::Path wave;
    for (int i = 0; i <= 60; ++i)
    {
        const float t = (float) i / 60.0f;
        const float x = ringArea.getX() + ringArea.getWidth() * (0.15f + 0.7f * t);
        // One and a half cycles, with the height multiplied by t so that each swing is larger than
        // the last. Both ends lie on the centre line, as the sine is 0 at t = 0 and t = 1. The
        // minus sign makes the first swing go up, since y grows downwards. The last peak, near t =
        // 5/6, reaches about 0.18 of the ring's height.
        const float y = ringArea.getCentreY() - std::sin (t * juce::MathConstants<float>::twoPi * 1.5f) * ringArea.getHeight() * 0.22f * t;
        if (i == 0)
            wave.startNewSubPath (x, y);
        else
            wave.lineTo (x, y);
    }
    g.strokePath (wave, juce::PathStrokeType (h * 0.045f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));

    // Clears the ring, whose stroke ends at 0.975 of the height: at height 160 that is 156, and
    // the text starts at 176.
    const float textX = h * 1.1f;
    g.setFont (makeFont (h * 0.42f, true, 0.12f));
    // The name may shrink to 60 % of its width to stay on one line. At 640 x 160 it has 640 - 176
    // - 8 = 456 pixels.
    g.drawFittedText ("PELLAROOT", juce::Rectangle<float> (textX, h * 0.1f, (float) width - textX - h * 0.05f, h * 0.48f).toNearestInt(),
                      juce::Justification::bottomLeft, 1, 0.6f);
    g.setColour (kWhite.withAlpha (0.75f));
    g.setFont (makeFont (h * 0.2f, false, 0.62f));
    g.drawText ("STUDIOS", juce::Rectangle<float> (textX + h * 0.02f, h * 0.6f, (float) width - textX, h * 0.26f), juce::Justification::topLeft, false);
    return image;
}

// lamp matters only for the lit look; the catalogue passes an empty colour for the others.
juce::Image drawSquareButton (int size, KXButtonLook look, juce::Colour lamp)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;
    // A lit button counts as pressed too, so it shares the sunken cap.
    const bool down = look != KXButtonLook::off;

    // Bezel, then the cap, which sinks a little and loses its shadow when pressed.
    juce::Path bezel;
    bezel.addRoundedRectangle (s * 0.04f, s * 0.04f, s * 0.92f, s * 0.92f, s * 0.14f);
    drawShadow (g, bezel, s * 0.04f, { 0.0f, s * 0.02f }, 0.6f);
    fillLit (g, bezel, kHeaderGrey.darker (0.6f), 0.4f);

    const float inset = s * (down ? 0.15f : 0.12f);
    // At size 64 the inset grows from 7.7 to 9.6 pixels when down, and the cap moves about 1 pixel
    // lower.
    const auto capArea = juce::Rectangle<float> (s, s).reduced (inset).translated (0.0f, down ? s * 0.015f : 0.0f);
    juce::Path cap;
    cap.addRoundedRectangle (capArea, s * 0.1f);

    if (look == KXButtonLook::lit)
    {
        g.setColour (lamp.withAlpha (0.45f));
        // Reaches 3 % of the size beyond the cap, which is painted over it next, so only a
        // coloured rim stays visible.
        g.fillRoundedRectangle (capArea.expanded (s * 0.03f), s * 0.12f);
    }
    else if (! down)
    {
        drawShadow (g, cap, s * 0.03f, { 0.0f, s * 0.025f }, 0.7f);
    }

    const auto capColour = look == KXButtonLook::lit ? lamp : kHeaderGrey.brighter (down ? 0.1f : 0.35f);
    fillLit (g, cap, capColour, down ? 0.2f : 0.35f);

    if (look == KXButtonLook::lit)
    {
        // The lamp shines through a frosted cap: brightest in the middle.
        juce::ColourGradient glow (juce::Colours::white.withAlpha (0.55f), capArea.getCentreX(), capArea.getCentreY(),
                                   juce::Colours::white.withAlpha (0.0f), capArea.getRight(), capArea.getCentreY(), true);
        // The glow is radial and fades out at half the cap's width, so the corners keep the plain
        // lamp colour.
        g.setGradientFill (glow);
        g.fillPath (cap);
    }

    g.setColour (juce::Colours::white.withAlpha (down ? 0.12f : 0.3f));
    // Moved down slightly and drawn before the dark outline, so the light shows mainly along the
    // inside of the top edge.
    g.strokePath (cap, juce::PathStrokeType (s * 0.015f), juce::AffineTransform::translation (0.0f, s * 0.01f));
    g.setColour (juce::Colours::black.withAlpha (0.55f));
    g.strokePath (cap, juce::PathStrokeType (s * 0.015f));
    return image;
}

juce::Image drawHelpButton (int size, bool on)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;
    const auto ring = juce::Rectangle<float> (s, s).reduced (s * 0.08f);

    if (on)
    {
        g.setColour (kLampYellow);
        g.fillEllipse (ring);
    }

    // In the on state this is the disc's own yellow, so the stroke only enlarges the disc by half
    // its width; in the off state it is the whole button and the middle stays transparent.
    g.setColour (on ? kLampYellow : kWhite.withAlpha (0.85f));
    g.drawEllipse (ring, s * 0.07f);

    // White would hardly show on the yellow disc, so the on state uses navy.
    g.setColour (on ? kNavy : kWhite.withAlpha (0.85f));
    g.setFont (makeFont (s * 0.62f, true));
    g.drawText ("?", ring.translated (0.0f, s * 0.01f), juce::Justification::centred, false);
    return image;
}
