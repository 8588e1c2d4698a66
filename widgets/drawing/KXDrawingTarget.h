#pragma once

#include <string>

/** A rectangle of a drawing target: top, left, bottom, right in pixels. */
struct KXDrawRect
{
    double top = 0.0, left = 0.0, bottom = 0.0, right = 0.0;
};

/** A colour of a drawing target: red, green, blue and alpha in 0..1. */
struct KXDrawColour
{
    double r = 0.0, g = 0.0, b = 0.0, a = 1.0;

    bool operator== (const KXDrawColour&) const = default;
};

/**
    An abstract plotting surface in floating-point pixel coordinates.

    The graph displays draw through it, so that the same plotting code runs on a juce::Graphics
    (KXGraphicsDrawingTarget) or on a target that only records what it is asked to draw. Every
    primitive does nothing here; setColour stores the colour and getTextWidth answers 0.

    Alignments: hAlign 0 left, 1 centre, 2 right of x; vAlign 0 top, 1 middle, 2 bottom at y.
*/
class KXDrawingTarget
{
public:
    virtual ~KXDrawingTarget() = default;

    virtual void drawText (const char* text, double x, double y, int hAlign, int vAlign);

    /** Text turned a quarter turn, reading upwards. */
    virtual void drawVerticalText (const char* text, double x, double y, int hAlign, int vAlign);
    virtual void drawVerticalLabel (const char* text, double x, double y, int hAlign, int vAlign);
    virtual double getTextWidth (const char* text);

    /** An empty typeface keeps the current one and changes only height and style. */
    virtual void setFont (const std::string& typeface, double height, int style);

    /** With snap, each coordinate moves to the centre of its pixel. While a path is open the
        segment joins the path instead of being drawn. */
    virtual void drawLine (double x1, double y1, double x2, double y2, bool snap);
    virtual void drawDot (double x, double y, double diameter);
    virtual void strokeRect (const KXDrawRect& rect);
    virtual void fillRect (const KXDrawRect& rect);
    virtual void setColour (double r, double g, double b, double a);
    virtual void setLineWidth (double width);
    virtual void pushClipRect (const KXDrawRect& rect);
    virtual void popClip();
    virtual void beginPath();

    /** Fills the open path at alpha 0.3; the path stays open. */
    virtual void fillPath();

    /** Strokes the open path (filling it first when fillUnderStroke is set) and closes it. */
    virtual void strokePath();

    /** The outer rectangle of a plot about to be drawn. */
    virtual void beginFrame (const KXDrawRect& rect);

    void setColour (const KXDrawColour& c) { setColour (c.r, c.g, c.b, c.a); }
    const KXDrawColour& getColour() const { return mColour; }

    void setFillUnderStroke (bool fill) { mFillUnderStroke = fill; }
    bool getFillUnderStroke() const { return mFillUnderStroke; }

protected:
    KXDrawColour mColour;
    bool mFillUnderStroke = false;
};
