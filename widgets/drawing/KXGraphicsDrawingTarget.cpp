/*
 * Carries out the plotting calls on a juce::Graphics. Lines are drawn at once unless beginPath has
 * opened a path; then they collect in it until strokePath draws and closes it. Coordinates that
 * become integers pass through a guarded conversion, and clip calls map to the context's save and
 * restore, so they must be paired.
 */
#include "widgets/drawing/KXGraphicsDrawingTarget.h"

#include <cmath>

namespace
{
juce::uint8 channel (double v)
{
    // Out-of-range or NaN values must not reach the integer conversion.
    if (! (v > 0.0))
        return 0;
    // The cast drops the fraction: 0.5 gives 127. Values above 1 are capped at 255.
    return (juce::uint8) juce::jmin (255.0, v * 255.0);
}

int truncated (double v)
{
    if (! std::isfinite (v))
        return 0;
    // The limit also keeps the difference of two results, as taken in pushClipRect, within an int.
    return (int) juce::jlimit (-1.0e9, 1.0e9, v);
}

// 10.7 becomes 10.5, the centre of pixel 10, so a 1-pixel line stays sharp.
float snapped (double v) { return (float) (std::trunc (v) + 0.5); }
} // namespace

// Keeps a reference, so the context must outlive this target.
KXGraphicsDrawingTarget::KXGraphicsDrawingTarget (juce::Graphics& g) : mGraphics (g) {}

juce::Colour KXGraphicsDrawingTarget::toJuceColour (const KXDrawColour& c)
{
    return juce::Colour (channel (c.r), channel (c.g), channel (c.b), channel (c.a));
}

void KXGraphicsDrawingTarget::drawText (const char* text, double x, double y, int hAlign, int vAlign)
{
    const auto font = mGraphics.getCurrentFont();
    const juce::String s (juce::CharPointer_UTF8 (text != nullptr ? text : ""));
    const int w = font.getStringWidth (s);
    const double ascent = font.getAscent(), height = font.getHeight();

    double tx = x;
    if (hAlign == 1)
        tx = x - (double) (w / 2);
    else if (hAlign == 2)
        tx = x - w;

    // JUCE places text by its baseline. With ascent 11, height 14 and y = 100, the baseline is at
    // 111 for top, 104 for middle and 97 for bottom alignment.
    double ty = y + ascent;
    if (vAlign == 1)
        ty = y + ascent * 0.5 - 1.0;
    else if (vAlign == 2)
        ty = y - height + ascent;

    mGraphics.setColour (currentColour());
    mGraphics.drawSingleLineText (s, truncated (tx), truncated (ty), juce::Justification::left);
}

void KXGraphicsDrawingTarget::drawVerticalText (const char* text, double x, double y, int hAlign, int vAlign)
{
    // Undoes the rotation at the end of the method.
    juce::Graphics::ScopedSaveState state (mGraphics);
    const auto font = mGraphics.getCurrentFont();
    const juce::String s (juce::CharPointer_UTF8 (text != nullptr ? text : ""));
    const double w = font.getStringWidth (s);
    const double ascent = font.getAscent(), height = font.getHeight();

    // The text runs upwards from ay, so top alignment starts a full text width below y. With w =
    // 40 and y = 100, ay is 140 for top, 120 for middle and 100 for bottom.
    int ay = truncated (y + w);
    if (vAlign == 1)
        ay = truncated (y + w / 2.0);
    else if (vAlign == 2)
        ay = truncated (y);

    int ax = truncated (x + ascent);
    if (hAlign == 1)
        ax = truncated (x - height * 0.5);
    else if (hAlign == 2)
        ax = truncated (x - height + ascent);

    mGraphics.setColour (currentColour());
    // Rotates about the origin before moving, which is why the text is drawn at 0, 0.
    mGraphics.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi).translated ((float) ax, (float) ay));
    mGraphics.drawSingleLineText (s, 0, 0, juce::Justification::left);
}

void KXGraphicsDrawingTarget::drawVerticalLabel (const char* text, double x, double y, int hAlign, int vAlign)
{
    drawVerticalText (text, x, y, hAlign, vAlign);
}

double KXGraphicsDrawingTarget::getTextWidth (const char* text)
{
    // The same rounded width drawText aligns with, so measurements match the drawing.
    return mGraphics.getCurrentFont().getStringWidth (juce::String (juce::CharPointer_UTF8 (text != nullptr ? text : "")));
}

void KXGraphicsDrawingTarget::setFont (const std::string& typeface, double height, int style)
{
    if (! typeface.empty())
        mGraphics.setFont (juce::Font (juce::String (typeface), (float) height, style));
    else
        mGraphics.setFont (mGraphics.getCurrentFont().withHeight ((float) height).withStyle (style));
}

void KXGraphicsDrawingTarget::drawLine (double x1, double y1, double x2, double y2, bool snap)
{
    // A NaN height is plotted as 0, so one bad sample does not spoil a whole curve.
    if (std::isnan (y1))
        y1 = 0.0;
    if (std::isnan (y2))
        y2 = 0.0;

    float fx1 = (float) x1, fy1 = (float) y1, fx2 = (float) x2, fy2 = (float) y2;
    if (snap)
    {
        fx1 = snapped (x1);
        fy1 = snapped (y1);
        fx2 = snapped (x2);
        fy2 = snapped (y2);
    }

    if (mPathOpen)
    {
        // Only the first segment's start point is used. Later segments continue from the previous
        // end, so callers must pass them chained.
        if (mPath.isEmpty())
            mPath.startNewSubPath (fx1, fy1);
        mPath.lineTo (fx2, fy2);
        return;
    }

    mGraphics.drawLine (fx1, fy1, fx2, fy2, (float) mLineWidth);
}

void KXGraphicsDrawingTarget::drawDot (double x, double y, double diameter)
{
    // Unlike a line, a dot without a finite position is left out.
    if (! std::isfinite (x) || ! std::isfinite (y))
        return;
    mGraphics.fillEllipse ((float) (x - diameter / 2.0), (float) (y - diameter / 2.0), (float) diameter, (float) diameter);
}

void KXGraphicsDrawingTarget::strokeRect (const KXDrawRect& r)
{
    mGraphics.setColour (currentColour());
    mGraphics.drawRect (juce::Rectangle<double> (r.left, r.top, r.right - r.left, r.bottom - r.top).toFloat(), (float) mLineWidth);
}

void KXGraphicsDrawingTarget::fillRect (const KXDrawRect& r)
{
    mGraphics.setColour (currentColour());
    mGraphics.fillRect (juce::Rectangle<double> (r.left, r.top, r.right - r.left, r.bottom - r.top).toFloat());
}

void KXGraphicsDrawingTarget::setColour (double r, double g, double b, double a)
{
    // Stores the colour first, for the calls that set it on the context again before drawing.
    KXDrawingTarget::setColour (r, g, b, a);
    mGraphics.setColour (currentColour());
}

// strokePath reads the width when it runs, so the last value set applies to the whole path.
void KXGraphicsDrawingTarget::setLineWidth (double width) { mLineWidth = width; }

void KXGraphicsDrawingTarget::pushClipRect (const KXDrawRect& r)
{
    mGraphics.saveState();
    const int left = truncated (r.left), top = truncated (r.top);
    // The size comes from the truncated edges: 10.6 to 20.4 clips 10 pixels from 10. A reversed
    // rectangle gives an empty clip.
    mGraphics.reduceClipRegion (left, top, juce::jmax (0, truncated (r.right) - left), juce::jmax (0, truncated (r.bottom) - top));
}

// Also brings back the font and colour the context had at the matching push.
void KXGraphicsDrawingTarget::popClip() { mGraphics.restoreState(); }

void KXGraphicsDrawingTarget::beginPath()
{
    // Discards a path that was never stroked.
    mPath.clear();
    mPathOpen = true;
}

void KXGraphicsDrawingTarget::fillPath()
{
    if (! mPathOpen)
        return;
    // JUCE leaves an open sub-path unfilled: fill a closed copy, so the path itself stays open.
    auto area = mPath;
    area.closeSubPath();
    // Leaves the context at alpha 0.3; strokePath sets the full colour again.
    mGraphics.setColour (currentColour().withAlpha (0.3f));
    mGraphics.fillPath (area);
}

void KXGraphicsDrawingTarget::strokePath()
{
    if (! mPathOpen)
        return;
    // Filled first, so the line lies on top of the area.
    if (mFillUnderStroke)
        fillPath();
    mGraphics.setColour (currentColour());
    mGraphics.strokePath (mPath, juce::PathStrokeType ((float) mLineWidth, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
    mPath.clear();
    // From here on drawLine draws directly again.
    mPathOpen = false;
}
