/*
 * Draws through the JUCE-backed drawing target and checks the pixels and the path state it leaves.
 * Each Canvas bundles an image, its graphics context and the target, so a test can draw and read
 * back at once. Between beginPath and strokePath, lines are collected into one path; outside that
 * pair they are painted immediately.
 */
#include "widgets/drawing/KXGraphicsDrawingTarget.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// The member order matters: members are constructed in the order they are declared, g needs the
// image and t needs g.
struct Canvas
{
    juce::Image image { juce::Image::ARGB, 40, 40, true };
    juce::Graphics g { image };
    KXGraphicsDrawingTarget t { g };

    juce::Colour at (int x, int y) const { return image.getPixelAt (x, y); }
};
} // namespace

TEST (GraphicsDrawingTarget, ColoursRectanglesClipsAndDots)
{
    // Channels are truncated, not rounded: 0.5 * 255 = 127.5 becomes 127.
    EXPECT_EQ (KXGraphicsDrawingTarget::toJuceColour ({ 1.0, 0.5, 0.0, 1.0 }), juce::Colour (255, 127, 0));
    // Out-of-range and NaN channels are limited, never converted as they are.
    EXPECT_EQ (KXGraphicsDrawingTarget::toJuceColour ({ 7.0, -1.0, std::nan (""), 2.0 }), juce::Colour (255, 0, 0));

    Canvas c;
    EXPECT_EQ (c.t.getLineWidth(), 1.0);
    c.t.setColour (1.0, 0.0, 0.0, 1.0);
    c.t.pushClipRect ({ 0.0, 0.0, 10.9, 10.9 }); // truncated to 10 x 10
    c.t.fillRect ({ 0.0, 0.0, 40.0, 40.0 });
    c.t.popClip();
    EXPECT_EQ (c.at (9, 9), juce::Colour (0xFFFF0000));
    EXPECT_EQ (c.at (10, 10).getAlpha(), 0);

    c.t.setColour (0.0, 0.0, 1.0, 1.0);
    // A dot with a NaN or infinite centre must be dropped whole, while the finite one below is
    // painted.
    c.t.drawDot (std::nan (""), 30.0, 6.0);
    c.t.drawDot (30.0, std::numeric_limits<double>::infinity(), 6.0);
    EXPECT_EQ (c.at (30, 30).getAlpha(), 0);
    c.t.drawDot (30.0, 30.0, 6.0);
    EXPECT_EQ (c.at (30, 30), juce::Colour (0xFF0000FF));
}

TEST (GraphicsDrawingTarget, LinesSnapAndJoinAnOpenPath)
{
    Canvas c;
    c.t.setColour (0.0, 1.0, 0.0, 1.0);
    // Both ends truncate to row 20, so the line runs level at y 20.5 and leaves rows 19 and 21
    // untouched.
    c.t.drawLine (2.2, 20.7, 30.9, 20.1, true); // snapped to the centre of row 20
    EXPECT_EQ (c.at (15, 20), juce::Colour (0xFF00FF00));
    EXPECT_EQ (c.at (15, 19).getAlpha(), 0);
    EXPECT_EQ (c.at (15, 21).getAlpha(), 0);

    c.t.beginPath();
    c.t.drawLine (0.0, 0.0, 10.0, 0.0, false);
    c.t.drawLine (99.0, 99.0, 10.0, 10.0, false); // joins: only the end point counts
    EXPECT_TRUE (c.t.isPathOpen());
    // Had the start point (99, 99) been used, the bounds would reach 99 instead of 10.
    EXPECT_EQ (c.t.getPath().getBounds(), juce::Rectangle<float> (0.0f, 0.0f, 10.0f, 10.0f));

    c.t.setFillUnderStroke (true);
    // Adds (0, 10), the fourth corner of a 10 x 10 square, so (3, 6) lies well inside the filled
    // outline.
    c.t.drawLine (0.0, 0.0, 0.0, 10.0, false);
    c.t.strokePath();
    EXPECT_FALSE (c.t.isPathOpen());
    EXPECT_TRUE (c.t.getPath().isEmpty());
    // Inside the outline: the fill at alpha 0.3.
    EXPECT_NEAR (c.at (3, 6).getFloatAlpha(), 0.3f, 0.01f);

    // A NaN y counts as 0.
    Canvas d;
    d.t.setColour (1.0, 1.0, 1.0, 1.0);
    d.t.drawLine (5.0, std::nan (""), 5.0, std::nan (""), true);
    d.t.beginPath();
    d.t.drawLine (1.0, std::nan (""), 2.0, 3.0, false);
    EXPECT_EQ (d.t.getPath().getBounds().getY(), 0.0f);
}
