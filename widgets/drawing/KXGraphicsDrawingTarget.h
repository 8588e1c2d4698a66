#pragma once

#include "widgets/drawing/KXDrawingTarget.h"

#include <juce_graphics/juce_graphics.h>

/**
    A drawing target on a juce::Graphics: a display makes one on the stack in its paint function,
    around the context it was given, and lets it go at the end of the paint.

    The colour is the juce::Colour of r, g, b, a times 255 (each limited to 0..255, then
    truncated). Text uses the context's current font; coordinates of text are truncated to whole
    pixels. Dots at non-finite coordinates are skipped and a NaN y of a line counts as 0.
*/
class KXGraphicsDrawingTarget : public KXDrawingTarget
{
public:
    explicit KXGraphicsDrawingTarget (juce::Graphics& g);

    void drawText (const char* text, double x, double y, int hAlign, int vAlign) override;
    void drawVerticalText (const char* text, double x, double y, int hAlign, int vAlign) override;
    void drawVerticalLabel (const char* text, double x, double y, int hAlign, int vAlign) override;
    double getTextWidth (const char* text) override;
    void setFont (const std::string& typeface, double height, int style) override;
    void drawLine (double x1, double y1, double x2, double y2, bool snap) override;
    void drawDot (double x, double y, double diameter) override;
    void strokeRect (const KXDrawRect& rect) override;
    void fillRect (const KXDrawRect& rect) override;
    void setColour (double r, double g, double b, double a) override;
    void setLineWidth (double width) override;
    void pushClipRect (const KXDrawRect& rect) override;
    void popClip() override;
    void beginPath() override;
    void fillPath() override;
    void strokePath() override;

    using KXDrawingTarget::setColour;

    double getLineWidth() const { return mLineWidth; }
    bool isPathOpen() const { return mPathOpen; }
    const juce::Path& getPath() const { return mPath; }

    /** Pixel limits for users that clamp coordinates before drawing (+-32767). */
    static constexpr double kMinCoordinate = -32767.0;
    static constexpr double kMaxCoordinate = 32767.0;

    /** The juce::Colour of a target colour. */
    static juce::Colour toJuceColour (const KXDrawColour& c);

private:
    juce::Colour currentColour() const { return toJuceColour (mColour); }

    juce::Graphics& mGraphics;
    double mLineWidth = 1.0;
    juce::Path mPath;
    bool mPathOpen = false;
};
