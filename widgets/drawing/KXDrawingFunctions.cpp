/*
 * Paints the icons, fader bars and pills that widgets share. Small helpers turn the integer area
 * into clamped geometry, and the public painters then layer their shapes: background or body
 * first, outline next, label last. Rounded corners go through one path builder driven by a corner
 * mask. Pill labels are sized to the pill height and shortened by fitTextToWidth when a line is
 * still too wide.
 */
#include "widgets/drawing/KXDrawingFunctions.h"

#include <cmath>

namespace
{
void fillTriangle (juce::Graphics& g, float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path p;
    p.addTriangle (x1, y1, x2, y2, x3, y3);
    g.fillPath (p);
}

// t is the inset at the sides, tw and th are the triangle's width and height, and top is its upper
// edge.
struct ArrowGeometry
{
    int t, tw, th, top;
};

// An area 40 wide and 30 high gives t = 10, m = 6, tw = 20 and th = 18. Areas too small for the
// insets give a size of 0 instead of a negative one.
ArrowGeometry arrowGeometry (juce::Rectangle<int> r)
{
    const int t = r.getHeight() / 3;
    const int m = (int) ((float) t / 1.5f);
    return { t, juce::jmax (r.getWidth() - 2 * t, 0), juce::jmax (r.getHeight() - 2 * m, 0), r.getY() + m };
}

void strokeIcon (juce::Graphics& g, const juce::Path& p)
{
    g.strokePath (p, juce::PathStrokeType (3.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
}

/** The curved arrow of undo (mirror -1) and redo (+1). */
void drawCurvedArrow (juce::Graphics& g, juce::Rectangle<int> r, float mirror)
{
    // At a height of 20, rad is 8 and each stroke of the arrow head reaches back 5.6.
    const float rad = (float) r.getHeight() * 0.4f, a = rad * 0.7f;
    const auto cx = (float) (r.getX() + r.getWidth() / 2), cy = (float) (r.getY() + r.getHeight() / 2);
    const float pi = juce::MathConstants<float>::pi;
    juce::Path p;
    p.startNewSubPath (cx - mirror * rad, cy + rad);
    p.lineTo (cx - mirror * rad, cy + rad / 2.0f);
    // JUCE measures arc angles clockwise from the top. Redo bends from the left point to the top,
    // undo from the right point to the top. The final false continues the current sub-path, so
    // stem, bend and shaft form one line.
    if (mirror > 0.0f)
        p.addArc (cx - rad, cy, rad / 2.0f, rad / 2.0f, 3.0f * pi / 2.0f, 2.0f * pi, false);
    else
        p.addArc (cx + rad / 2.0f, cy, rad / 2.0f, rad / 2.0f, pi / 2.0f, 0.0f, false);
    p.lineTo (cx + mirror * rad, cy);
    // The head is a sub-path of its own, running through the tip at the end of the shaft.
    p.startNewSubPath (cx + mirror * (rad - a), cy - a);
    p.lineTo (cx + mirror * rad, cy);
    p.lineTo (cx + mirror * (rad - a), cy + a);
    strokeIcon (g, p);
}

/** The black part behind a bar that ends at xe: from a little before the end to the right. */
void fillBarBackground (juce::Graphics& g, float bx, float by, float wi, float hi, float length, float corner)
{
    // With bx = 1, wi = 97 and length = 50, the bar ends at 51.5, the black starts at 47.5 and is
    // 51 wide, so it ends at 98.5, the right edge of the full bar. The overlap of up to 4 pixels
    // puts black behind the bar's rounded end; callers must paint the bar afterwards.
    const float xe = bx + 0.5f + length;
    const float xb = juce::jmax (xe - 4.0f, bx + 0.5f);
    const float width = juce::jmax (0.0f, wi - length + xe - xb);
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (xb, by + 0.5f, width, hi, corner);
}

// bx, by, w2 and h2 describe the outline; wi and hi are the size of the fill, which starts half a
// pixel further in.
struct BarGeometry
{
    float bx, by, w2, h2, wi, hi;
};

// An area of 100 x 20 gives an outline of 98 x 18 and a fill of 97 x 17. The 1-pixel inset keeps
// the outer half of a 2-pixel outline inside the area.
BarGeometry barGeometry (juce::Rectangle<int> r)
{
    const float w2 = (float) juce::jmax (r.getWidth() - 2, 0), h2 = (float) juce::jmax (r.getHeight() - 2, 0);
    return { (float) r.getX() + 1.0f, (float) r.getY() + 1.0f, w2, h2, juce::jmax (w2 - 1.0f, 0.0f), juce::jmax (h2 - 1.0f, 0.0f) };
}

void drawPillLabel (juce::Graphics& g, juce::Rectangle<int> r, juce::Colour textColour, juce::String label, int minLines,
                    float horizontalScale, float kerning, bool bold)
{
    if (label.isEmpty())
        return;
    g.setColour (textColour);
    auto lines = juce::StringArray::fromLines (label);
    // A one-line label with minLines 2 is set at the two-line size. At a pill height of 40 the
    // font is 30 high for one line and 30 / 1.7 = 17.6 for two.
    const int numLines = juce::jmax (minLines, lines.size());
    const float h = (float) r.getHeight();
    juce::Font font (numLines == 1 ? h * 0.75f : h * 0.75f / ((float) numLines * 0.85f), bold ? juce::Font::bold : juce::Font::plain);
    font.setHorizontalScale (horizontalScale);
    font.setExtraKerningFactor (kerning);

    const juce::Rectangle<int> box (r.getX() + 2, r.getY(), juce::jmax (r.getWidth() - 4, 0), juce::jmax (r.getHeight(), 0));
    const float available = (float) (numLines > 1 ? box.getWidth() - 4 : box.getWidth());
    // Several lines shrink together, so they keep one font size: with the widest line at 80 and 60
    // available, a height of 17.6 becomes 13.2. A single line keeps its size and can only be
    // shortened.
    if (numLines > 1)
    {
        float widest = 0.0f;
        for (const auto& line : lines)
            widest = juce::jmax (widest, font.getStringWidthFloat (line));
        if (widest > available)
            font.setHeight (font.getHeight() * available / widest);
    }

    bool changed = false;
    for (auto& line : lines)
        if (font.getStringWidthFloat (line) > available)
            changed = fitTextToWidth (line, available, font, false) || changed;
    if (changed)
        label = lines.joinIntoString ("\n");

    g.setFont (font);
    // A minimum scale of 1 forbids squeezing the text horizontally; the fitting was done above.
    g.drawFittedText (label, box, juce::Justification::centred, numLines, 1.0f);
}

// Moves the edges to pixel centres, so a 1-pixel outline covers whole pixels instead of blurring
// over two.
juce::Rectangle<float> insetHalf (juce::Rectangle<int> r)
{
    return { (float) r.getX() + 0.5f, (float) r.getY() + 0.5f, (float) juce::jmax (r.getWidth() - 1, 0), (float) juce::jmax (r.getHeight() - 1, 0) };
}
} // namespace

//==============================================================================
void drawPreviousArrowIcon (juce::Graphics& g, juce::Rectangle<int> r)
{
    const auto a = arrowGeometry (r);
    // The triangle is shifted right by a sixth of its width: with t = 10 and tw = 20 it runs from
    // 13 to 33 pixels after the left edge, its tip on the left.
    const auto left = (float) (r.getX() + a.t + a.tw / 6), right = left + (float) a.tw;
    const auto top = (float) a.top, th = (float) a.th;
    fillTriangle (g, right, top + th, right, top, left, top + th / 2.0f);
}

void drawNextArrowIcon (juce::Graphics& g, juce::Rectangle<int> r)
{
    const auto a = arrowGeometry (r);
    const auto left = (float) (r.getX() + a.t);
    const auto top = (float) a.top, th = (float) a.th;
    fillTriangle (g, left, top + th, left, top, left + (float) a.tw, top + th / 2.0f);
}

void drawRedoIcon (juce::Graphics& g, juce::Rectangle<int> r) { drawCurvedArrow (g, r, 1.0f); }
void drawUndoIcon (juce::Graphics& g, juce::Rectangle<int> r) { drawCurvedArrow (g, r, -1.0f); }

void drawDropDownArrow (juce::Graphics& g, juce::Rectangle<float> r)
{
    const float cx = r.getX() + r.getWidth() / 2.0f, cy = r.getY() + r.getHeight() / 2.0f - 1.0f;
    // An area of 30 x 24 gives s = 6: the upper tip is at 5 and its base at 11, the lower base at
    // 13 and its tip at 19, so the 2-pixel gap sits on the middle. At a height of 10, s is 0 and
    // nothing shows.
    const float s = juce::jmin (r.getWidth() / 5.0f, (r.getHeight() - 10.0f) / 2.0f);
    fillTriangle (g, cx - s, cy, cx, cy - s, cx + s, cy);
    fillTriangle (g, cx - s, cy + 2.0f, cx, cy + 2.0f + s, cx + s, cy + 2.0f);
}

//==============================================================================
void drawGlassFaderBar (juce::Graphics& g, juce::Rectangle<int> r, float fraction, juce::Colour colour)
{
    const auto b = barGeometry (r);
    // The fraction scales the outline width, so a full bar is cut back to the slightly smaller
    // fill width.
    const float length = juce::jmin (b.wi, b.w2 * fraction);
    fillBarBackground (g, b.bx, b.by, b.wi, b.hi, length, 4.0f);
    g.setColour (colour);
    g.fillRoundedRectangle (b.bx + 0.5f, b.by + 0.5f, length, b.hi, 4.0f);

    juce::ColourGradient outline (juce::Colours::black.withAlpha (0.4f), 0.0f, (float) r.getY(), juce::Colours::white.withAlpha (0.4f), 0.0f,
                                  (float) r.getBottom(), false);
    // The outline fades from dark at the top to faint at nine tenths of the height, then turns
    // light at the lower edge.
    outline.addColour (0.9, juce::Colours::black.withAlpha (0.1f));
    g.setGradientFill (outline);
    g.drawRoundedRectangle (b.bx, b.by, b.w2, b.h2, 4.0f, 2.0f);
}

void drawFaderBar (juce::Graphics& g, juce::Rectangle<int> r, float fraction, juce::Colour colour)
{
    const auto b = barGeometry (r);
    const float c = b.h2 * 0.125f;
    // The bar is at least two corner radii long, so its rounding keeps its shape near 0. The cap
    // comes last and wins in a very narrow area.
    const float length = juce::jmin (juce::jmax (b.w2 * fraction, 2.0f * c), b.wi);
    fillBarBackground (g, b.bx, b.by, b.wi, b.hi, length, c);
    g.setColour (colour);
    fillRoundedRectangleCorners (g, { b.bx + 0.5f, b.by + 0.5f, length, b.hi }, c, 15);
    g.drawRoundedRectangle (b.bx, b.by, b.w2, b.h2, c, 2.0f);
}

void drawBipolarFaderBar (juce::Graphics& g, juce::Rectangle<int> r, float fraction, juce::Colour colour)
{
    const auto b = barGeometry (r);
    const float c = b.h2 * 0.125f;
    // Signed distance from the centre. With w2 = 98, a fraction of 0.75 gives 24.5 and fills to
    // the right; 0.25 gives -24.5 and fills to the left. Below one pixel either way, the 2-pixel
    // centre mark stays.
    const float o = (fraction - 0.5f) * b.w2;
    const float xc = b.bx + 0.5f + b.wi / 2.0f;
    float start = xc - 1.0f, width = 2.0f;
    if (std::abs (o) >= 1.0f)
    {
        start = o < 0.0f ? xc + o : xc;
        width = std::abs (o);
    }
    g.setColour (juce::Colours::black);
    g.fillRoundedRectangle (b.bx + 0.5f, b.by + 0.5f, b.wi, b.hi, c);
    g.setColour (colour);
    // Only the end away from the centre is rounded: 10 is both right corners, 5 both left ones.
    fillRoundedRectangleCorners (g, { start, b.by + 0.5f, width, b.hi }, c, o >= 0.0f ? 10 : 5);
    g.drawRoundedRectangle (b.bx, b.by, b.w2, b.h2, c, 2.0f);
}

//==============================================================================
void drawFlatPill (juce::Graphics& g, int squareCorners, juce::Rectangle<int> r, juce::Colour top, juce::Colour bottom, juce::Colour text,
                   juce::String label, int minLines, float horizontalScale, float kerning, bool bold)
{
    // Turns the mask of square corners into one of rounded corners: 5 (left side square) becomes
    // 10 (right side rounded).
    const int rounded = ~squareCorners & 15;
    const float h = (float) r.getHeight();
    juce::ColourGradient body (top, 0.0f, (float) r.getY(), bottom, 0.0f, (float) r.getY() + h, false);
    // The gradient reaches the bottom colour 3 pixels down, at 0.125 of a height of 24. The test
    // avoids dividing by zero, and the limit covers pills lower than 3 pixels.
    if (h > 0.0f)
        body.addColour (juce::jlimit (0.0, 1.0, 3.0 / h), bottom);
    g.setGradientFill (body);
    const auto shape = insetHalf (r);
    fillRoundedRectangleCorners (g, shape, 4.0f, rounded);
    // A translucent top colour leaves out the outline.
    if (top.isOpaque())
    {
        g.setColour (juce::Colours::black);
        strokeRoundedRectangleCorners (g, shape, 4.0f, 1.0f, rounded);
    }
    drawPillLabel (g, r, text, label, minLines, horizontalScale, kerning, bold);
}

void drawEmbossedPill (juce::Graphics& g, int squareCorners, juce::Rectangle<int> r, juce::Colour top, juce::Colour bottom, juce::Colour text,
                       juce::String label, int minLines, float horizontalScale, float kerning, bool bold)
{
    const int rounded = ~squareCorners & 15;
    // Unlike the flat pill, the gradient runs over the whole height.
    g.setGradientFill (juce::ColourGradient (top, 0.0f, (float) r.getY(), bottom, 0.0f, (float) r.getBottom(), false));
    fillRoundedRectangleCorners (g, r.toFloat(), 4.0f, rounded);
    if (top.isOpaque())
    {
        const auto outer = insetHalf (r);
        // A wide faint line under a narrow dark one makes a soft edge; the pale line drawn further
        // in adds the highlight.
        g.setColour (juce::Colours::black.withAlpha (0.3f));
        strokeRoundedRectangleCorners (g, outer, 4.0f, 2.0f, rounded);
        g.setColour (juce::Colours::black.withAlpha (0.75f));
        strokeRoundedRectangleCorners (g, outer, 4.0f, 1.0f, rounded);
        g.setColour (juce::Colours::white.withAlpha (0.2f));
        strokeRoundedRectangleCorners (g, { (float) r.getX() + 1.0f, (float) r.getY() + 1.0f, (float) juce::jmax (r.getWidth() - 2, 0), (float) juce::jmax (r.getHeight() - 2, 0) },
                                       4.0f, 1.0f, rounded);
    }
    drawPillLabel (g, r, text, label, minLines, horizontalScale, kerning, bold);
}

//==============================================================================
juce::Path roundedRectangleWithCorners (juce::Rectangle<float> r, float cornerSize, int mask)
{
    // Mask 0 gives a plain rectangle.
    juce::Path p;
    p.addRoundedRectangle (r.getX(), r.getY(), r.getWidth(), r.getHeight(), cornerSize, cornerSize, (mask & 1) != 0, (mask & 2) != 0,
                           (mask & 4) != 0, (mask & 8) != 0);
    return p;
}

void fillRoundedRectangleCorners (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, int mask)
{
    g.fillPath (roundedRectangleWithCorners (r, cornerSize, mask));
}

void strokeRoundedRectangleCorners (juce::Graphics& g, juce::Rectangle<float> r, float cornerSize, float thickness, int mask)
{
    g.strokePath (roundedRectangleWithCorners (r, cornerSize, mask), juce::PathStrokeType (thickness));
}

bool fitTextToWidth (juce::String& text, float maxWidth, const juce::Font& font, bool useEllipsis)
{
    if (font.getStringWidthFloat (text) <= maxWidth)
        return false;

    for (;;)
    {
        // Removes one character per pass and stops as soon as the text fits: "Volume" becomes
        // "Volum", then "Volm", then "Vlm". Capital vowels stay.
        const int i = text.lastIndexOfAnyOf (" aeiou");
        if (i < 0)
            break;
        text = text.substring (0, i) + text.substring (i + 1);
        if (font.getStringWidthFloat (text) <= maxWidth)
            return true;
    }

    const juce::String ending = useEllipsis ? juce::String (juce::CharPointer_UTF8 ("\xe2\x80\xa6")) : juce::String();
    const float endingWidth = font.getStringWidthFloat (ending);
    // Happens when the first stage removed everything, as with a text of lower-case vowels only.
    if (font.getStringWidthFloat (text) == 0.0f)
    {
        text += ending;
        return true;
    }
    // Room for the ending is set aside first. If maxWidth is smaller than the ending, the text is
    // used up and the ending alone remains, which may be wider than maxWidth.
    while (text.isNotEmpty())
    {
        const float w = font.getStringWidthFloat (text);
        if (w <= maxWidth - endingWidth || w == 0.0f)
            break;
        text = text.dropLastCharacters (1);
    }
    text += ending;
    return true;
}
