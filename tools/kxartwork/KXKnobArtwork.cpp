/*
 * Paints a rotary knob from vector shapes, either as one cell or as a whole strip of cells. The
 * style is first turned into a centre and radii, and the shapes are sized from these or from the
 * cell width, so the picture scales with the cell. What looks alike in each cell is painted first,
 * and the parts that depend on the frame's position go on top. Nothing is kept between calls:
 * style and geometry are handed down as arguments. A shadow-only style skips the moving parts, so
 * its cells are identical.
 */
#include "tools/kxartwork/KXKnobArtwork.h"

#include "tools/kxartwork/KXArtworkDrawing.h"
#include "tools/kxartwork/KXArtworkPalette.h"

#include <cmath>

using namespace KXArtworkDrawing;

namespace
{
// Angles are radians clockwise from twelve o'clock, as in JUCE's arcs, so the sweep runs from -135
// degrees over the top to +135.
constexpr float kStartAngle = -0.75f * juce::MathConstants<float>::pi;
constexpr float kSweep = 1.5f * juce::MathConstants<float>::pi;

// Computed once per picture and shared by the still and the moving parts, so both turn about the
// same centre. Lengths are pixels within one cell.
struct Geometry
{
    juce::Point<float> centre;
    float radius;     // the skirt
    float capRadius;  // the top face

    juce::Point<float> at (float angle, float r) const { return centre.getPointOnCircumference (r, angle); }
};

Geometry geometryOf (const KXKnobStyle& style)
{
    const float w = (float) style.cellWidth;
    Geometry geometry;
    // The lamp row pushes the centre down. A default 96-pixel cell without lamps has its centre at
    // (48, 46.08) and a radius of 96 * 0.8 / 2 = 38.4. The cell height plays no part, so the style
    // has to provide enough of it.
    geometry.centre = { w * 0.5f, (float) style.scaleRowHeight + w * 0.48f };
    geometry.radius = w * style.diameter * 0.5f;
    // The smaller face of a knurled knob leaves a wider ring for the ridges: at radius 38.4 it is
    // 7.68 pixels instead of 5.38.
    geometry.capRadius = geometry.radius * (style.surface == KXKnobStyle::Surface::knurled ? 0.8f : 0.86f);
    return geometry;
}

juce::Path circle (juce::Point<float> centre, float r)
{
    juce::Path path;
    path.addEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));
    return path;
}

// Serves both castShadow and shadowOnly, so a separate shadow strip lines up with a knob strip of
// the same cell size, diameter and lamp row.
void drawKnobShadow (juce::Graphics& g, const Geometry& k)
{
    drawShadow (g, circle (k.centre, k.radius), k.radius * 0.16f, { k.radius * 0.04f, k.radius * 0.1f }, 0.6f);
}

/** Everything that stays put while the knob turns: the light is fixed, so shading, rims and the
    knurl's sheen do not rotate (the knurl's own ridges are too fine to see turning). */
void drawBody (juce::Graphics& g, const KXKnobStyle& style, const Geometry& k)
{
    if (style.ticks)
    {
        g.setColour (KXArtworkPalette::kWhite.withAlpha (0.55f));
        // Eleven ticks lie 27 degrees apart; those for i = 0, 5 and 10, at the two ends and the
        // top, are longer.
        for (int i = 0; i <= 10; ++i)
        {
            const float angle = kStartAngle + kSweep * (float) i / 10.0f;
            const float inner = k.radius * 1.12f, outer = k.radius * ((i % 5) == 0 ? 1.32f : 1.24f);
            g.drawLine ({ k.at (angle, inner), k.at (angle, outer) }, juce::jmax (1.0f, k.radius * 0.045f));
        }
    }

    if (style.arc != KXKnobStyle::Arc::none)
    {
        juce::Path track;
        // The track has the same 1.18 radius as the value arc in drawMoving and a wider stroke, so
        // it shows as a dark border around that arc. Change both radii together.
        track.addCentredArc (k.centre.x, k.centre.y, k.radius * 1.18f, k.radius * 1.18f, 0.0f, kStartAngle,
                             kStartAngle + kSweep, true);
        g.setColour (KXArtworkPalette::kNavy.withAlpha (0.8f));
        g.strokePath (track, juce::PathStrokeType (k.radius * 0.12f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    }

    // Comes after the scale and before the skirt, so the shadow falls on the ticks and track while
    // the knob covers its middle.
    if (style.castShadow)
        drawKnobShadow (g, k);

    // Skirt: a darker, slightly conical ring under the top face.
    const auto skirt = circle (k.centre, k.radius);
    fillLit (g, skirt, style.cap.darker (0.35f), 0.5f);

    if (style.surface == KXKnobStyle::Surface::knurled)
    {
        const int ridges = 72;
        for (int i = 0; i < ridges; ++i)
        {
            const float angle = juce::MathConstants<float>::twoPi * (float) i / (float) ridges;
            // Ridges facing the light catch it; those turned away stay dark.
            const float lit = 0.5f + 0.5f * std::cos (angle + juce::MathConstants<float>::pi * 0.25f);
            // The cosine peaks at -45 degrees, the upper left, where alpha reaches 0.28; at +135
            // degrees it falls to 0.06.
            g.setColour (juce::Colours::white.withAlpha (0.06f + 0.22f * lit));
            g.drawLine ({ k.at (angle, k.capRadius * 1.02f), k.at (angle, k.radius * 0.98f) }, juce::jmax (0.6f, k.radius * 0.025f));
        }
    }

    g.setColour (juce::Colours::black.withAlpha (0.5f));
    g.strokePath (skirt, juce::PathStrokeType (juce::jmax (0.8f, k.radius * 0.03f)));

    // Top face.
    const auto face = circle (k.centre, k.capRadius);
    drawShadow (g, face, k.radius * 0.06f, { 0.0f, k.radius * 0.03f }, 0.5f);
    fillLit (g, face, style.cap, 0.3f);

    if (style.surface == KXKnobStyle::Surface::brushed)
    {
        // Turned metal: fine concentric rings, with a bright sheen across the upper left and
        // lower right as a lathe finish shows under one light.
        for (float r = k.capRadius * 0.98f; r > 1.0f; r -= juce::jmax (0.7f, k.capRadius * 0.02f))
        {
            // The parity of the truncated r * 7 picks the tone: r = 20 gives 140 and a dark ring,
            // r = 19.3 gives 135 and a light one.
            g.setColour ((((int) (r * 7.0f)) & 1) != 0 ? juce::Colours::white.withAlpha (0.07f) : juce::Colours::black.withAlpha (0.05f));
            g.drawEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (k.centre), 0.6f);
        }

        juce::Path sheen;
        const float r = k.capRadius;
        sheen.addPieSegment (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (k.centre), -1.1f, -0.35f, 0.0f);
        // The same wedge turned by half a circle: -1.1 + pi is 2.04 and -0.35 + pi is 2.79.
        sheen.addPieSegment (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (k.centre), 2.04f, 2.79f, 0.0f);
        g.setColour (juce::Colours::white.withAlpha (0.16f));
        g.fillPath (sheen);
    }

    // Specular highlight of the single light, and the rim it catches.
    const auto glow = juce::Rectangle<float> (k.capRadius * 1.3f, k.capRadius * 0.9f)
                          .withCentre (k.centre.translated (-k.capRadius * 0.28f, -k.capRadius * 0.42f));
    // A radial gradient whose radius is half the ellipse's width, so the highlight has faded out
    // at its left and right ends.
    juce::ColourGradient spot (juce::Colours::white.withAlpha (0.28f), glow.getCentreX(), glow.getCentreY(),
                               juce::Colours::white.withAlpha (0.0f), glow.getRight(), glow.getCentreY(), true);
    g.setGradientFill (spot);
    g.fillEllipse (glow);

    juce::Path upperRim, lowerRim;
    upperRim.addCentredArc (k.centre.x, k.centre.y, k.capRadius, k.capRadius, 0.0f, -2.4f, 0.9f, true);
    // The arcs meet at 0.9 and again at 3.88, which is -2.4 plus a full turn, so together they
    // close the rim.
    lowerRim.addCentredArc (k.centre.x, k.centre.y, k.capRadius, k.capRadius, 0.0f, 0.9f, 3.88f, true);
    const float rim = juce::jmax (0.7f, k.radius * 0.03f);
    g.setColour (juce::Colours::white.withAlpha (0.35f));
    g.strokePath (upperRim, juce::PathStrokeType (rim));
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    g.strokePath (lowerRim, juce::PathStrokeType (rim));
}

/** What turns: the pointer line and, for metered knobs, the value arc and lamps. */
void drawMoving (juce::Graphics& g, const KXKnobStyle& style, const Geometry& k, float position)
{
    const float angle = kStartAngle + kSweep * position;

    if (style.arc != KXKnobStyle::Arc::none)
    {
        const bool fromStart = style.arc == KXKnobStyle::Arc::fromStart;
        // fromStart fills from the low end up to the pointer, fromEnd from the pointer to the high
        // end. The arc is therefore empty at position 0 for the first and at position 1 for the
        // second, and is then not stroked.
        const float from = fromStart ? kStartAngle : angle;
        const float to = fromStart ? angle : kStartAngle + kSweep;
        if (to - from > 0.001f)
        {
            juce::Path value;
            value.addCentredArc (k.centre.x, k.centre.y, k.radius * 1.18f, k.radius * 1.18f, 0.0f, from, to, true);
            g.setColour (KXArtworkPalette::kWhite.withAlpha (0.92f));
            g.strokePath (value, juce::PathStrokeType (k.radius * 0.07f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
        }
    }

    if (style.scaleRowHeight > 0)
    {
        const int lamps = 9;
        // Rounds to the nearest of nine lamps, so one is always lit within the range: position
        // 0.37 gives 2.96 and lights lamp 3.
        const int lit = juce::roundToInt (position * (float) (lamps - 1));
        const float w = (float) style.cellWidth;
        for (int i = 0; i < lamps; ++i)
        {
            const auto centre = juce::Point<float> (w * (0.12f + 0.76f * (float) i / (float) (lamps - 1)),
                                                    (float) style.scaleRowHeight * 0.5f);
            const float r = w * 0.04f;
            if (i == lit)
            {
                g.setColour (KXArtworkPalette::kLampYellow.withAlpha (0.35f));
                // The halo's radius of 0.12 w exceeds the lamp spacing of 0.095 w, so it reaches
                // both neighbours; the next lamp is painted over it.
                g.fillEllipse (juce::Rectangle<float> (6.0f * r, 6.0f * r).withCentre (centre));
                g.setColour (KXArtworkPalette::kLampYellow);
            }
            else
            {
                g.setColour (KXArtworkPalette::kWhite.withAlpha (0.22f));
            }
            g.fillEllipse (juce::Rectangle<float> (2.0f * r, 2.0f * r).withCentre (centre));
        }
    }

    // The pointer: an inlaid line from near the centre to the rim, with the groove's shadow.
    const float width = juce::jmax (1.2f, k.capRadius * 0.1f);
    juce::Path pointer;
    // Built pointing straight up around the origin, from 0.9 down to 0.28 of the cap radius, so
    // that the rotation below turns it about the knob's centre.
    pointer.addRoundedRectangle (-width * 0.5f, -k.capRadius * 0.9f, width, k.capRadius * 0.62f, width * 0.5f);
    const auto place = juce::AffineTransform::rotation (angle).translated (k.centre);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    // The offset is added after the rotation, so the groove's shadow falls the same way at each
    // pointer angle.
    g.fillPath (pointer, place.translated (width * 0.2f, width * 0.35f));
    g.setColour (style.pointer);
    g.fillPath (pointer, place);
}

// Returns a fresh transparent cell with the parts that are the same for each frame; drawKnobFrame
// paints straight onto it, drawKnobStrip copies it into each cell.
juce::Image drawStill (const KXKnobStyle& style, const Geometry& k)
{
    juce::Image body (juce::Image::ARGB, style.cellWidth, style.cellHeight, true);
    {
        juce::Graphics g (body);
        if (style.shadowOnly)
            drawKnobShadow (g, k);
        else
            drawBody (g, style, k);
    }
    return body;
}

// Maps the first frame to 0 and the last to 1: with 271 frames, frame 135 gives 0.5 and the
// pointer stands upright. A single frame gives 0 instead of dividing by zero. The frame is not
// clamped.
float positionOf (const KXKnobStyle& style, int frame)
{
    return style.frames > 1 ? (float) frame / (float) (style.frames - 1) : 0.0f;
}
} // namespace

juce::Image drawKnobFrame (const KXKnobStyle& style, int frame)
{
    const auto k = geometryOf (style);
    auto cell = drawStill (style, k);
    if (! style.shadowOnly)
    {
        juce::Graphics g (cell);
        drawMoving (g, style, k, positionOf (style, frame));
    }
    return cell;
}

juce::Image drawKnobStrip (const KXKnobStyle& style)
{
    const int cellHeight = style.cellHeight;
    juce::Image strip (juce::Image::ARGB, style.cellWidth * style.columns, cellHeight * style.rows, true);
    const auto k = geometryOf (style);
    const auto body = drawStill (style, k);

    juce::Graphics g (strip);
    for (int frame = 0; frame < style.frames; ++frame)
    {
        // Cells fill row by row: with 16 columns of 96 pixels, frame 20 lands at x = 384, y = 96.
        const int x = (frame % style.columns) * style.cellWidth;
        const int y = (frame / style.columns) * cellHeight;
        const juce::Graphics::ScopedSaveState state (g);
        // The clip is given in strip coordinates, so it must precede setOrigin. It keeps strokes
        // and halos out of neighbouring cells, and the saved state undoes clip and origin before
        // the next frame.
        g.reduceClipRegion (x, y, style.cellWidth, cellHeight);
        g.setOrigin (x, y);
        g.drawImageAt (body, 0, 0);

        if (! style.shadowOnly)
            drawMoving (g, style, k, positionOf (style, frame));
    }

    return strip;
}
