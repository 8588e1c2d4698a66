/*
 * Draws the small controls, each into a new image whose measures come from the requested size or
 * from the header's constants. Most shapes are built as a path, filled, and then outlined or
 * shaded on top, so later strokes stay visible. The switch panel takes one more step:
 * drawSwitchPanelStrip moves the origin down frame by frame and drawSwitchFrame decodes the frame
 * number into lit buttons. Its picture and shadow strips share one geometry and therefore line up.
 */
#include "tools/kxartwork/KXControlArtwork.h"

#include "tools/kxartwork/KXArtworkDrawing.h"
#include "tools/kxartwork/KXArtworkPalette.h"

using namespace KXArtworkDrawing;
using namespace KXArtworkPalette;

juce::Image drawGlossySlice (int slice, int height)
{
    const float h = (float) height;
    // Integer division, with a floor so that tiny heights still give a valid image. Height 44
    // gives a middle of 8 pixels and caps of 12.
    const int width = slice == 1 ? juce::jmax (1, height / 5) : juce::jmax (2, height * 3 / 11);
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    const float w = (float) width;

    // The box is the union of the slices: a rounded rectangle whose ends the caps carry.
    const float r = h * 0.18f;
    // Each box runs past the picture on the sides where another slice joins, so no outline or
    // corner appears at the seam. At height 44 the radius is 7.92: the caps hold their curve in 12
    // pixels, and the 8-pixel middle keeps the curves wholly outside. The half-pixel inset puts
    // the one-pixel outline on whole pixels.
    const auto box = slice == 0 ? juce::Rectangle<float> (0.5f, 0.5f, w * 2.0f, h - 1.0f)
                                : slice == 2 ? juce::Rectangle<float> (-w, 0.5f, w * 2.0f - 0.5f, h - 1.0f)
                                             : juce::Rectangle<float> (-w, 0.5f, w * 3.0f, h - 1.0f);
    juce::Path shape;
    shape.addRoundedRectangle (box, r);

    g.setGradientFill (juce::ColourGradient (kSlate.brighter (0.3f), 0.0f, 0.0f, kSlate.darker (0.8f), 0.0f, h, false));
    g.fillPath (shape);
    // The gloss: a bright band over the upper half.
    g.saveState();
    // Holds the gloss inside the rounded corners. The clip is dropped before the outline is
    // stroked, or the stroke's outer half would be lost.
    g.reduceClipRegion (shape);
    g.setGradientFill (juce::ColourGradient (kWhite.withAlpha (0.55f), 0.0f, 0.0f, kWhite.withAlpha (0.05f), 0.0f, h * 0.5f, false));
    g.fillRect (0.0f, 0.0f, w, h * 0.5f);
    g.restoreState();
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
    return image;
}

// At size 100 the ring's outer edge is 92 across and the opening 70, so the bezel is 11 wide.
juce::Image drawPushButtonOverlay (int size)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;
    const auto outer = juce::Rectangle<float> (s, s).reduced (s * 0.04f);
    const auto inner = juce::Rectangle<float> (s, s).reduced (s * 0.15f);

    juce::Path ring;
    ring.addEllipse (outer);
    ring.addEllipse (inner);
    // Even-odd filling turns the inner ellipse into a hole; with non-zero winding the two ellipses
    // would fill as one disc and hide the lamp. It has to be set before the ring is drawn.
    ring.setUsingNonZeroWinding (false);
    drawShadow (g, ring, s * 0.03f, { 0.0f, s * 0.02f }, 0.5f);
    fillLit (g, ring, kHeaderGrey.brighter (0.2f), 0.5f);
    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.drawEllipse (inner, s * 0.015f);

    // Glass over the lamp: a soft highlight at the top left, the rest clear.
    juce::ColourGradient glass (kWhite.withAlpha (0.45f), inner.getX() + inner.getWidth() * 0.3f, inner.getY() + inner.getHeight() * 0.25f,
                                kWhite.withAlpha (0.0f), inner.getCentreX(), inner.getCentreY(), true);
    // At size 100 the highlight is centred on (36, 32.5) and fades out by the middle (50, 50),
    // about 22 pixels away. Beyond that the fill is fully transparent.
    g.setGradientFill (glass);
    g.fillEllipse (inner);
    return image;
}

juce::Image drawSpeakerIcon (int size, bool darkInk, bool on)
{
    juce::Image image (juce::Image::ARGB, size, size, true);
    juce::Graphics g (image);
    const float s = (float) size;
    const auto ink = darkInk ? kNavy : kWhite;
    const auto colour = on ? ink : ink.withAlpha (0.45f);

    juce::Path speaker;
    speaker.startNewSubPath (s * 0.15f, s * 0.38f);
    speaker.lineTo (s * 0.3f, s * 0.38f);
    speaker.lineTo (s * 0.5f, s * 0.2f);
    speaker.lineTo (s * 0.5f, s * 0.8f);
    speaker.lineTo (s * 0.3f, s * 0.62f);
    speaker.lineTo (s * 0.15f, s * 0.62f);
    speaker.closeSubPath();
    g.setColour (colour);
    g.fillPath (speaker);

    if (on)
    {
        // Sound waves only while listening.
        for (int i = 1; i <= 2; ++i)
        {
            const float r = s * 0.12f * (float) i;
            juce::Path wave;
            // Angles run clockwise from the top, and 0.7 and 2.44 lie evenly about a quarter turn,
            // so the waves open to the right. At size 100 the radii are 12 and 24.
            wave.addCentredArc (s * 0.55f, s * 0.5f, r, r, 0.0f, 0.7f, 2.44f, true);
            g.strokePath (wave, juce::PathStrokeType (s * 0.06f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }
    else
    {
        g.drawLine (s * 0.6f, s * 0.38f, s * 0.84f, s * 0.62f, s * 0.06f);
        g.drawLine (s * 0.6f, s * 0.62f, s * 0.84f, s * 0.38f, s * 0.06f);
    }
    return image;
}

namespace
{
// The six buttons, as fractions of the frame: where the switch panel's clicks land.
const juce::Rectangle<float> kButtons[6] = {
    { 0.132463f, 0.253247f, 0.125f, 0.337662f }, { 0.263060f, 0.246753f, 0.125f, 0.337662f },
    { 0.393657f, 0.246753f, 0.121269f, 0.337662f }, { 0.526119f, 0.259740f, 0.125f, 0.337662f },
    { 0.656716f, 0.259740f, 0.130597f, 0.337662f }, { 0.787313f, 0.259740f, 0.132463f, 0.337662f },
};

// Draws one frame at the origin, either the plate with captions and caps or just the shadows of
// the caps.
void drawSwitchFrame (juce::Graphics& g, int frame, bool shadows)
{
    const float w = (float) kSwitchPanelWidth, h = (float) kSwitchPanelHeight;
    bool lit[6] = {};
    // Frame 0 leaves the position buttons dark too, which no other frame does.
    if (frame > 0)
    {
        // Mixed-radix decoding of 0 to 23. Frame 18 gives v = 17: 17 / 12 = 1 lights A, 17 / 6 = 2
        // is even so B stays dark, 17 / 2 = 8 leaves position 2, and the odd v lights C.
        const int v = frame - 1;
        const int position = (v / 2) % 3;
        lit[0] = v / 12 != 0;
        lit[1] = (v / 6) % 2 != 0;
        // The position buttons run from 2 down to 0, left to right, so lit[2] stands for position
        // 2. The captions below follow the same order.
        lit[2] = position == 2;
        lit[3] = position == 1;
        lit[4] = position == 0;
        lit[5] = v % 2 != 0;
    }

    if (! shadows)
    {
        juce::Path plate;
        plate.addRoundedRectangle (2.0f, 2.0f, w - 4.0f, h - 4.0f, h * 0.08f);
        fillLit (g, plate, kSlate, 0.25f);
        const char* const captions[6] = { "A", "B", "2", "1", "0", "C" };
        for (int i = 0; i < 6; ++i)
            drawPrinted (g, captions[i], { kButtons[i].getX() * w, h * 0.66f, kButtons[i].getWidth() * w, h * 0.16f },
                         makeFont (h * 0.12f, true), kWhite.withAlpha (0.8f), juce::Justification::centred);
    }

    for (int i = 0; i < 6; ++i)
    {
        // Scales the fractions to pixels: the first button lands at (71, 39) with 67 x 52, then
        // shrinks by about 4 on each side to leave gaps between the caps.
        const auto area = juce::Rectangle<float> (kButtons[i].getX() * w, kButtons[i].getY() * h, kButtons[i].getWidth() * w,
                                                  kButtons[i].getHeight() * h).reduced (w * 0.008f);
        juce::Path cap;
        cap.addRoundedRectangle (area.translated (0.0f, lit[i] ? h * 0.01f : 0.0f), h * 0.04f);
        if (shadows)
        {
            // A pressed button sits lower and casts a shorter shadow.
            g.setColour (juce::Colours::black.withAlpha (lit[i] ? 0.5f : 0.85f));
            // Added to the cap's own shift: at height 154 a lit cap sits 1.5 lower and its shadow
            // 3.1 below that, while an unlit cap's shadow lies 7.7 below it.
            g.fillPath (cap, juce::AffineTransform::translation (0.0f, lit[i] ? h * 0.02f : h * 0.05f));
            continue;
        }
        fillLit (g, cap, lit[i] ? kLampYellow : kHeaderGrey.brighter (0.3f), 0.3f);
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        g.strokePath (cap, juce::PathStrokeType (1.5f));
    }
}
} // namespace

juce::Image drawSwitchPanelStrip (bool shadows)
{
    juce::Image image (juce::Image::ARGB, kSwitchPanelWidth, kSwitchPanelHeight * kSwitchPanelFrames, true);
    juce::Graphics g (image);
    for (int frame = 0; frame < kSwitchPanelFrames; ++frame)
    {
        // Undoes clip and origin after each frame; otherwise the offsets would add up from one
        // pass to the next.
        juce::Graphics::ScopedSaveState state (g);
        // Set before the origin moves, so it is given in strip coordinates; frame 3 covers y 462
        // to 616. It stops a frame from painting into its neighbours.
        g.reduceClipRegion (0, frame * kSwitchPanelHeight, kSwitchPanelWidth, kSwitchPanelHeight);
        g.setOrigin (0, frame * kSwitchPanelHeight);
        drawSwitchFrame (g, frame, shadows);
    }
    return image;
}

juce::Image drawFaderCap()
{
    juce::Image image (juce::Image::ARGB, kFaderCapWidth, kFaderCapHeight, true);
    juce::Graphics g (image);
    const float w = (float) kFaderCapWidth, m = (float) kFaderCapMargin;

    // The body reaches a little into the margins as a bevel; the shadow fills the rest of them.
    const auto body = juce::Rectangle<float> (w * 0.08f, m - 8.0f, w * 0.84f, (float) kFaderCapHeight - 2.0f * m + 16.0f);
    juce::Path shape;
    shape.addRoundedRectangle (body, 6.0f);
    drawShadow (g, shape, 10.0f, { 3.0f, 8.0f }, 0.6f);
    fillLit (g, shape, kSlate.brighter (0.9f), 0.45f);

    // Ridges above and below the grip line, lighter edge over darker edge.
    for (int i = 1; i <= 4; ++i)
        for (float sign : { -1.0f, 1.0f })
        {
            // Offsets of 9 to 36 from the centre at y 84 put the ridges between y 48 and 120,
            // within the margins.
            const float y = body.getCentreY() + sign * (float) i * 9.0f;
            g.setColour (juce::Colours::black.withAlpha (0.25f));
            g.drawLine (body.getX() + 6.0f, y, body.getRight() - 6.0f, y, 1.5f);
            g.setColour (kWhite.withAlpha (0.35f));
            g.drawLine (body.getX() + 6.0f, y + 1.5f, body.getRight() - 6.0f, y + 1.5f, 1.0f);
        }
    g.setColour (kNavy);
    g.drawLine (body.getX() + 2.0f, body.getCentreY(), body.getRight() - 2.0f, body.getCentreY(), 4.0f);
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (shape, juce::PathStrokeType (1.5f));
    return image;
}
