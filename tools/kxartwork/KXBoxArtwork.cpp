/*
 * Paints the DI box's two faces in panel units of 618 x 334, which paintAt turns into pixels with
 * a single scale transform. Each view passes paintAt a lambda that works from back to front: desk
 * and shadow, sockets, plate and its texture, grooves, edge light and screws, then printing or
 * fittings, and last the knob well and the flip marks. Both views use the same body, well and flip
 * rectangles, so these stay put on either side while the sockets change ends. No state is kept
 * between calls.
 */
#include "tools/kxartwork/KXBoxArtwork.h"

#include "tools/kxartwork/KXArtworkDrawing.h"
#include "tools/kxartwork/KXArtworkPalette.h"

using namespace KXArtworkDrawing;
using namespace KXArtworkPalette;

namespace
{
// The drawing code works in these units and leaves pixels to paintAt: a scale of 2 gives a picture
// of 1236 x 668.
constexpr float kWidth = 618.0f, kHeight = 334.0f;

// The enclosure, and where the panel's widgets sit on it (panel units).
const juce::Rectangle<float> kBody { 10.0f, 12.0f, 598.0f, 308.0f };
// Spans x 531 to 603 and y 18 to 160. drawKnobWell places the knob seats with numbers of its own,
// so moving the well means moving those as well.
const juce::Rectangle<float> kKnobWell { 531.0f, 18.0f, 72.0f, 142.0f };
const juce::Rectangle<float> kLeftFlip { 80.0f, 76.0f, 39.0f, 42.0f };
// This spot overlaps the well by 5 units (498 + 38 = 536 against 531), but the 28-unit disc drawn
// in it is centred on x 517 and ends at 531, just touching the well.
const juce::Rectangle<float> kRightFlip { 498.0f, 86.0f, 38.0f, 42.0f };

// Shadow, plate fill, clip and edge strokes take their outline from here, so they stay in register
// when the body or its corner radius changes.
juce::Path bodyShape()
{
    juce::Path path;
    path.addRoundedRectangle (kBody, 18.0f);
    return path;
}

/** The desk the box stands on, with the box's shadow. */
void drawDesk (juce::Graphics& g)
{
    // fillAll covers the whole picture, so each view has to call drawDesk first; whatever was
    // drawn earlier would be painted over.
    juce::ColourGradient desk (kNavy.brighter (0.25f), kWidth * 0.3f, 0.0f, kNavy.darker (0.6f), kWidth * 0.7f, kHeight, false);
    g.setGradientFill (desk);
    g.fillAll();
    // The plate later covers the middle of this shadow and leaves the part that sticks out past
    // the body.
    drawShadow (g, bodyShape(), 14.0f, { 3.0f, 7.0f }, 0.75f);
}

/** The extruded sleeve: two grooves run along its length near the long edges. */
void drawGrooves (juce::Graphics& g, float alpha)
{
    // The grooves lie at y 28 and y 304 and run from x 24 to x 594. A dark line with a thin light
    // one directly below reads as a cut lit from above. alpha weakens both: 0.7 gives 0.28 black
    // and 0.112 white.
    for (const float y : { kBody.getY() + 16.0f, kBody.getBottom() - 16.0f })
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f * alpha));
        g.fillRect (kBody.getX() + 14.0f, y, kBody.getWidth() - 28.0f, 1.2f);
        g.setColour (juce::Colours::white.withAlpha (0.16f * alpha));
        g.fillRect (kBody.getX() + 14.0f, y + 1.2f, kBody.getWidth() - 28.0f, 0.8f);
    }
}

// Order matters here. The light stroke is shifted down and to the right, then the dark outline
// goes over it, so along the top and left edges the light shows just inside the dark line.
void drawEdgeLight (juce::Graphics& g)
{
    const auto shape = bodyShape();
    g.setColour (juce::Colours::white.withAlpha (0.22f));
    g.strokePath (shape, juce::PathStrokeType (1.4f), juce::AffineTransform::translation (0.6f, 0.6f));
    g.setColour (juce::Colours::black.withAlpha (0.6f));
    g.strokePath (shape, juce::PathStrokeType (1.0f));
}

// Works from the body's corners and moves each centre inwards by inset. With 12, the top left
// corner (10, 12) gives (22, 24) and the bottom right (608, 320) gives (596, 308).
void drawCornerScrews (juce::Graphics& g, float inset)
{
    // One turn of the slot per corner, so the screws don't look stamped. i runs through this array
    // unchecked, so it needs at least as many entries as there are corners below.
    const float angles[] = { 0.3f, 1.1f, 0.7f, 0.05f };
    int i = 0;
    for (const auto& corner : { kBody.getTopLeft(), kBody.getTopRight(), kBody.getBottomLeft(), kBody.getBottomRight() })
    {
        // The side of the panel's middle on which a corner lies decides the sign, so one
        // expression serves the four corners.
        const auto centre = juce::Point<float> (corner.x + (corner.x < kWidth / 2 ? inset : -inset),
                                                corner.y + (corner.y < kHeight / 2 ? inset : -inset));
        drawScrew (g, centre, 5.0f, angles[i++]);
    }
}

/** The turn-over mark on a flip spot: a lit disc with a circular arrow and a caption. */
void drawFlipMark (juce::Graphics& g, juce::Rectangle<float> spot, const juce::String& caption, juce::Colour ink)
{
    // Centring the disc 17 units below the spot's top leaves room for the caption. For the left
    // spot the disc spans y 79 to 107 and the caption box y 109 to 119.
    const auto disc = juce::Rectangle<float> (28.0f, 28.0f).withCentre ({ spot.getCentreX(), spot.getY() + 17.0f });
    juce::Path discPath;
    discPath.addEllipse (disc);
    drawShadow (g, discPath, 4.0f, { 1.0f, 2.0f }, 0.6f);
    fillLit (g, discPath, kSlate.darker (0.5f), 0.35f);
    g.setColour (ink.withAlpha (0.5f));
    g.drawEllipse (disc.reduced (0.5f), 1.0f);

    // A circular arrow: nearly a full turn with a head, as "turn the box over".
    const auto c = disc.getCentre();
    const float r = 7.5f;
    juce::Path arrow;
    // Angles run clockwise from the top in radians, so 0.5 to 5.4 covers about 281 degrees and
    // leaves the gap at the top.
    arrow.addCentredArc (c.x, c.y, r, r, 0.0f, 0.5f, 5.4f, true);
    g.setColour (ink);
    g.strokePath (arrow, juce::PathStrokeType (2.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // Uses the same angle convention as the arc, so repeating its radius and end angle finds the
    // point where the stroke stops. Change 5.4 in both places.
    const auto tip = c.getPointOnCircumference (r, 5.4f);
    juce::Path head;
    head.addTriangle (tip.translated (-4.0f, -3.5f), tip.translated (3.5f, -4.5f), tip.translated (1.0f, 3.0f));
    g.fillPath (head);

    // The caption is centred under the disc, but never runs onto the light knob well beside the
    // right-hand mark, where the panel's light ink would vanish.
    const auto font = makeFont (7.0f, true, 0.12f);
    const float width = font.getStringWidthFloat (caption) + 2.0f;
    // The second value holds the caption's right end at x 528, 3 units short of the well. On the
    // right-hand mark, centred on 517, a width of 50 would start at 492 and end at 542; the limit
    // moves the start to 478. The left mark is far from the limit and stays centred.
    const float left = juce::jmin (spot.getCentreX() - width * 0.5f, kKnobWell.getX() - 3.0f - width);
    drawPrinted (g, caption, { left, disc.getBottom() + 2.0f, width, 10.0f }, font, ink.withAlpha (0.75f), juce::Justification::centred);
}

/** The recessed well the two knobs sit in: a light legend plate. The knobs print their values
    and names in the dark contrast colour of the white panel, so what lies under them is light. */
void drawKnobWell (juce::Graphics& g)
{
    juce::Path well;
    well.addRoundedRectangle (kKnobWell, 10.0f);
    g.setColour (kWhite.interpolatedWith (kSlate, 0.12f));
    g.fillPath (well);

    // Inner shadow along the top edge, light caught by the bottom lip; kept above the knobs'
    // values and names.
    juce::ColourGradient inner (juce::Colours::black.withAlpha (0.3f), kKnobWell.getX(), kKnobWell.getY(),
                                juce::Colours::transparentBlack, kKnobWell.getX(), kKnobWell.getY() + 8.0f, false);
    // Past its end point a gradient keeps its last colour, here transparent, so filling the whole
    // well darkens just the top 8 units, y 18 to 26.
    g.setGradientFill (inner);
    g.fillPath (well);
    g.setColour (juce::Colours::white.withAlpha (0.2f));
    g.strokePath (well, juce::PathStrokeType (1.0f), juce::AffineTransform::translation (0.5f, 0.8f));
    g.setColour (juce::Colours::black.withAlpha (0.7f));
    g.strokePath (well, juce::PathStrokeType (1.0f));

    // A faint seat under each knob.
    for (const float top : { 22.0f, 90.0f })
    {
        // The first seat shrinks from 64 x 64 to 56 x 56 and then loses 6 at the bottom, which
        // leaves 56 x 50 and lifts its centre to y 51.
        const auto seat = juce::Rectangle<float> (539.0f, top, 64.0f, 64.0f).reduced (4.0f).withTrimmedBottom (6.0f);
        // The height is used for both sides to get a true circle, 50 across, centred on (571, 51)
        // for the first knob and (571, 119) for the second.
        const auto round = juce::Rectangle<float> (seat.getHeight(), seat.getHeight()).withCentre (seat.getCentre());
        g.setColour (juce::Colours::black.withAlpha (0.04f));
        g.fillEllipse (round);
    }
}

/** A transformer as a schematic: two windings on a laminated core, input and output leads. */
void drawTransformerEmblem (juce::Graphics& g, juce::Point<float> centre, juce::Colour ink)
{
    // Four loops of 16 units stack up to the coil height, so loop has to stay a quarter of it as
    // long as the loop count below is 4.
    const float coilHeight = 64.0f, loop = coilHeight / 4.0f;
    juce::Path coils;
    for (const float side : { -1.0f, 1.0f })
    {
        const float x = centre.x + side * 22.0f;
        for (int i = 0; i < 4; ++i)
        {
            const float y = centre.y - coilHeight * 0.5f + loop * (float) i;
            // Each loop is a half circle bulging away from the core. From pi to two pi the arc
            // runs clockwise from the bottom over the left side, and from 0 to pi from the top
            // over the right side.
            coils.addCentredArc (x, y + loop * 0.5f, loop * 0.5f, loop * 0.5f, 0.0f,
                                 side < 0 ? juce::MathConstants<float>::pi : 0.0f,
                                 side < 0 ? juce::MathConstants<float>::twoPi : juce::MathConstants<float>::pi, true);
        }

        // Leads out to the sides.
        const float lead = side * 70.0f;
        // The leads start at the very top and bottom of the coil, where the first and last half
        // circles end, so they join without a gap.
        coils.startNewSubPath (x, centre.y - coilHeight * 0.5f);
        coils.lineTo (x + lead, centre.y - coilHeight * 0.5f);
        coils.startNewSubPath (x, centre.y + coilHeight * 0.5f);
        coils.lineTo (x + lead, centre.y + coilHeight * 0.5f);
    }

    g.setColour (ink);
    // Loops and leads are stroked as one path, so a translucent ink doesn't darken or brighten
    // where they meet.
    g.strokePath (coils, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    for (const float dx : { -3.5f, 3.5f })
        g.fillRect (centre.x + dx - 0.8f, centre.y - coilHeight * 0.5f - 4.0f, 1.6f, coilHeight + 8.0f);

    // Terminal dots and their labels.
    const auto small = makeFont (8.0f, true, 0.15f);
    for (const float side : { -1.0f, 1.0f })
        for (const float dy : { -coilHeight * 0.5f, coilHeight * 0.5f })
        {
            // The 92 is the coil's offset of 22 plus the lead's 70, which sets the dots on the
            // lead ends. Change the three together.
            const auto dot = juce::Point<float> (centre.x + side * 92.0f, centre.y + dy);
            g.fillEllipse (juce::Rectangle<float> (5.0f, 5.0f).withCentre (dot));
        }

    drawPrinted (g, "IN", { centre.x - 130.0f, centre.y - 6.0f, 30.0f, 12.0f }, small, ink, juce::Justification::centred);
    drawPrinted (g, "OUT", { centre.x + 100.0f, centre.y - 6.0f, 30.0f, 12.0f }, small, ink, juce::Justification::centred);
    // withAlpha sets the alpha and doesn't scale it, so the ratio prints at 0.8 even when the
    // caller passes a fainter ink, such as the 0.55 of the top view.
    drawPrinted (g, "1 : 12", { centre.x - 30.0f, centre.y + coilHeight * 0.5f + 8.0f, 60.0f, 12.0f }, small, ink.withAlpha (0.8f),
                 juce::Justification::centred);
}

/** A jack socket poking out of an end plate, seen from above. */
void drawSocket (juce::Graphics& g, float edgeX, float y, float direction, float length, float thickness)
{
    // direction tells which way the barrel points from the plate: on the left edge 10 - 9 = 1, so
    // it fills x 1 to 10, and on the right it fills 608 to 617. The margin beside the body is 10
    // units, so a longer barrel would be cut off by the picture's edge.
    const float x = direction < 0 ? edgeX - length : edgeX;
    juce::Path barrel;
    barrel.addRoundedRectangle (x, y - thickness * 0.5f, length, thickness, 2.0f);
    drawShadow (g, barrel, 3.0f, { 1.0f, 2.0f }, 0.5f);
    juce::ColourGradient metal (juce::Colour (0xFFD8DCDF), x, y - thickness * 0.5f, juce::Colour (0xFF5C6266), x, y + thickness * 0.5f, false);
    // A bright stop a third of the way down, between a lighter top and a darker bottom, makes the
    // flat rectangle look round.
    metal.addColour (0.35, juce::Colour (0xFFF4F6F7));
    g.setGradientFill (metal);
    g.fillPath (barrel);
    g.setColour (juce::Colours::black.withAlpha (0.4f));
    for (int i = 1; i < 4; ++i)
        g.fillRect (x + length * (float) i / 4.0f, y - thickness * 0.5f, 0.6f, thickness);
}

// Common frame of both views: makes the image, sets up the scaling and runs paint once before
// returning, so a lambda may refer to the caller's locals. scale has to be large enough that both
// sides round to at least one pixel.
juce::Image paintAt (float scale, const std::function<void (juce::Graphics&)>& paint)
{
    // The format has no alpha channel, so the picture is opaque; the desk supplies the ground
    // around the box.
    juce::Image image (juce::Image::RGB, juce::roundToInt (kWidth * scale), juce::roundToInt (kHeight * scale), true);
    juce::Graphics g (image);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    // Has to come before paint, whose coordinates are panel units and not pixels.
    g.addTransform (juce::AffineTransform::scale (scale));
    paint (g);
    return image;
}
} // namespace

juce::Image drawBoxTopView (float scale)
{
    return paintAt (scale, [] (juce::Graphics& g)
    {
        // The sockets follow the desk but come before the plate, so the plate covers whatever part
        // of their shadows falls on the body.
        drawDesk (g);

        // Connectors on the two end plates: input and link jacks left, the balanced output right.
        drawSocket (g, kBody.getX(), 214.0f, -1.0f, 9.0f, 16.0f);
        drawSocket (g, kBody.getX(), 262.0f, -1.0f, 9.0f, 16.0f);
        drawSocket (g, kBody.getRight(), 240.0f, 1.0f, 9.0f, 30.0f);

        // Powder-coated top plate.
        const auto shape = bodyShape();
        fillLit (g, shape, kSlate.brighter (0.15f), 0.35f);
        {
            // The clip keeps grain and light inside the rounded corners. It has to end with this
            // block, since the outline stroke of drawEdgeLight lies half outside the shape and
            // would lose that half.
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (shape);
            drawGrain (g, kBody, 1, 9000, 0.035f);

            // The light falls off towards the far edge of the plate.
            juce::ColourGradient falloff (juce::Colours::white.withAlpha (0.10f), kBody.getX(), kBody.getY(),
                                          juce::Colours::transparentWhite, kBody.getX() + 260.0f, kBody.getY() + 200.0f, true);
            // Radial: brightest at the body's top left corner and gone after about 328 units, the
            // length of the step (260, 200).
            g.setGradientFill (falloff);
            g.fillRect (kBody);
        }
        drawGrooves (g, 1.0f);
        drawEdgeLight (g);
        drawCornerScrews (g, 12.0f);

        // Later withAlpha calls replace this 0.9, so 0.75 below means 0.75 and not 0.675.
        const auto ink = kWhite.withAlpha (0.9f);

        // Maker's mark and model, screen-printed.
        drawPrinted (g, "SORVIK", { 160.0f, 36.0f, 300.0f, 40.0f }, makeFont (34.0f, true, 0.32f), ink, juce::Justification::centred);
        g.setColour (kLampYellow.withAlpha (0.85f));
        // Spans x 232 to 388, centred on 310 like the two text boxes (160 to 460) and the emblem.
        g.fillRect (232.0f, 80.0f, 156.0f, 1.5f);
        drawPrinted (g, juce::String::fromUTF8 ("SOUND STUDIOS  \xc2\xb7  TRANSFORMER DI"), { 160.0f, 84.0f, 300.0f, 14.0f },
                     makeFont (9.0f, false, 0.28f), ink.withAlpha (0.75f), juce::Justification::centred);

        drawTransformerEmblem (g, { 310.0f, 186.0f }, ink.withAlpha (0.55f));

        // Legends by the connectors.
        const auto legend = makeFont (8.0f, true, 0.2f);
        // Each legend box is 12 high and starts 6 above its socket's centre: 208 for the socket at
        // 214, 256 for 262, 234 for 240. The ticks below repeat those centres, so moving a socket
        // changes three places.
        drawPrinted (g, "INPUT", { 30.0f, 208.0f, 60.0f, 12.0f }, legend, ink.withAlpha (0.8f), juce::Justification::centredLeft);
        drawPrinted (g, "LINK", { 30.0f, 256.0f, 60.0f, 12.0f }, legend, ink.withAlpha (0.8f), juce::Justification::centredLeft);
        drawPrinted (g, "OUTPUT", { 530.0f, 234.0f, 62.0f, 12.0f }, legend, ink.withAlpha (0.8f), juce::Justification::centredRight);
        g.setColour (ink.withAlpha (0.5f));
        g.fillRect (24.0f, 214.0f, 4.0f, 1.0f);
        g.fillRect (24.0f, 262.0f, 4.0f, 1.0f);
        g.fillRect (594.0f, 240.0f, 4.0f, 1.0f);

        // Comes after the grooves because the upper one, at y 28, runs on to x 594 and would
        // otherwise cross the well.
        drawKnobWell (g);
        drawFlipMark (g, kLeftFlip, "UNDERSIDE", ink);
        drawFlipMark (g, kRightFlip, "UNDERSIDE", ink);
    });
}

// Turning the box over swaps left and right, so the sockets keep their heights of 214, 262 and 240
// but change ends. Well and flip marks are not mirrored, because the widgets on them keep their
// places on the panel.
juce::Image drawBoxBottomView (float scale)
{
    return paintAt (scale, [] (juce::Graphics& g)
    {
        drawDesk (g);

        // Seen from below the connectors sit at the other ends.
        drawSocket (g, kBody.getRight(), 214.0f, 1.0f, 9.0f, 16.0f);
        drawSocket (g, kBody.getRight(), 262.0f, 1.0f, 9.0f, 16.0f);
        drawSocket (g, kBody.getX(), 240.0f, -1.0f, 9.0f, 30.0f);

        // Bare brushed steel base plate.
        const auto shape = bodyShape();
        fillLit (g, shape, kHeaderGrey.brighter (0.55f), 0.3f);
        {
            const juce::Graphics::ScopedSaveState state (g);
            g.reduceClipRegion (shape);
            // The fixed seed gives the same streaks on each call. Adding or removing a call on
            // random changes the streaks after it.
            juce::Random random (7);
            // The step is in panel units, so the number of streaks, 411, doesn't depend on the
            // scale. Each is 0.5 high and leaves 0.25 of bare plate.
            for (float y = kBody.getY(); y < kBody.getBottom(); y += 0.75f)
            {
                g.setColour (random.nextBool() ? juce::Colours::white.withAlpha (0.05f + 0.05f * random.nextFloat())
                                               : juce::Colours::black.withAlpha (0.04f + 0.04f * random.nextFloat()));
                g.fillRect (kBody.getX(), y, kBody.getWidth(), 0.5f);
            }
        }
        drawGrooves (g, 0.7f);
        drawEdgeLight (g);
        drawCornerScrews (g, 12.0f);

        // Four rubber feet.
        for (const auto& centre : { juce::Point<float> (56.0f, 58.0f), juce::Point<float> (486.0f, 58.0f),
                                    juce::Point<float> (56.0f, 274.0f), juce::Point<float> (486.0f, 274.0f) })
        {
            // The right-hand feet stand at x 486 and not at the mirrored 562, where the upper one
            // would lie inside the knob well.
            juce::Path foot;
            foot.addEllipse (juce::Rectangle<float> (34.0f, 34.0f).withCentre (centre));
            drawShadow (g, foot, 5.0f, { 1.5f, 3.0f }, 0.7f);
            fillLit (g, foot, juce::Colour (0xFF1C1E20), 0.6f);
            g.setColour (juce::Colours::white.withAlpha (0.08f));
            g.fillEllipse (juce::Rectangle<float> (20.0f, 20.0f).withCentre (centre));
        }

        // The rating label: maker, model, and a serial number with its bar code.
        const juce::Rectangle<float> label (200.0f, 120.0f, 220.0f, 108.0f);
        juce::Path labelPath;
        labelPath.addRoundedRectangle (label, 5.0f);
        drawShadow (g, labelPath, 3.0f, { 0.5f, 1.5f }, 0.45f);
        g.setColour (juce::Colour (0xFFF1EEE6));
        g.fillPath (labelPath);
        g.setColour (kSlate);
        g.fillRoundedRectangle (label.withHeight (22.0f), 5.0f);
        // Squares off the lower corners of the header strip: this covers y 130 to 142 and leaves
        // the rounded top corners, which end at 125, untouched.
        g.fillRect (label.withHeight (22.0f).withTrimmedTop (10.0f));
        g.setColour (kWhite);
        g.setFont (makeFont (11.0f, true, 0.3f));
        g.drawText ("SORVIK SOUND STUDIOS", label.withHeight (22.0f), juce::Justification::centred, false);

        g.setColour (kNavy);
        g.setFont (makeFont (8.5f, true, 0.08f));
        g.drawText ("TRANSFORMER DIRECT BOX", label.getX() + 12.0f, label.getY() + 28.0f, 196.0f, 12.0f, juce::Justification::centredLeft, false);
        g.setFont (makeFont (7.5f, false, 0.05f));
        g.drawText (juce::String::fromUTF8 ("Model DI-1  \xc2\xb7  Passive  \xc2\xb7  Balanced out"), label.getX() + 12.0f, label.getY() + 42.0f, 196.0f, 11.0f,
                    juce::Justification::centredLeft, false);
        g.drawText ("Serial 04069-2026", label.getX() + 12.0f, label.getY() + 54.0f, 196.0f, 11.0f, juce::Justification::centredLeft, false);

        // A fixed seed again, so the bars stay the same from call to call. They are decoration and
        // are not computed from the serial number.
        juce::Random bars (11);
        float x = label.getX() + 12.0f;
        // Bars are 0.6, 1.2 or 1.8 wide with gaps of 0.7, 1.3 or 1.9, so x grows by at least 1.3
        // each time and the loop ends. The last bar starts before x 406 and ends before 408,
        // inside the label's right edge at 420.
        while (x < label.getRight() - 14.0f)
        {
            const float w = 0.6f + 0.6f * (float) bars.nextInt (3);
            g.fillRect (x, label.getY() + 70.0f, w, 26.0f);
            x += w + 0.7f + 0.6f * (float) bars.nextInt (3);
        }

        // Vent slots over the transformer.
        for (int i = 0; i < 9; ++i)
        {
            // Nine slots start at x 200 and the last ends at 407.2, roughly the label's width. The
            // radius of 6 is half the slot's width, which makes the ends half circles.
            const auto slot = juce::Rectangle<float> (200.0f + 24.4f * (float) i, 250.0f, 12.0f, 40.0f);
            g.setColour (juce::Colours::black.withAlpha (0.8f));
            g.fillRoundedRectangle (slot, 6.0f);
            g.setColour (juce::Colours::white.withAlpha (0.3f));
            g.drawRoundedRectangle (slot.translated (0.4f, 0.6f), 6.0f, 0.8f);
        }

        drawKnobWell (g);
        drawFlipMark (g, kLeftFlip, "TOP", kWhite);
        drawFlipMark (g, kRightFlip, "TOP", kWhite);
    });
}
