/*
 * Stands in for a real drawing surface so that a test can check what was drawn. Drawing calls
 * append to public vectors, while the font height and the open-path flag are running state, copied
 * with the current colour into the entries they apply to. A font or path change therefore affects
 * only what is drawn after it. No method clears the vectors, so two paints into one target add up.
 */
#pragma once

#include "widgets/drawing/KXDrawingTarget.h"

#include <string>
#include <vector>

namespace KXTest
{
/** A drawing target that draws nothing and keeps every call: lines with the colour they were
    drawn in, texts, rectangles, fonts and the clip and path brackets. */
class RecordingDrawingTarget : public KXDrawingTarget
{
public:
    struct Line
    {
        double x1, y1, x2, y2;
        bool snap;
        // True when the line came between beginPath and strokePath.
        bool inPath;
        KXDrawColour colour;
    };

    struct Text
    {
        std::string text;
        double x, y;
        int hAlign, vAlign;
        KXDrawColour colour;
        double fontHeight;
    };

    std::vector<Line> lines;
    std::vector<Text> texts;
    // Lines, texts and font changes are not entered here, so their order relative to these calls
    // is not kept.
    std::vector<std::string> calls; // "fillRect", "pushClip", "beginPath", ...
    // rects is shared by strokeRect, fillRect and beginFrame in call order; clips keeps its
    // entries after popClip.
    std::vector<KXDrawRect> rects, clips;
    double fontHeight = 0.0;
    bool pathOpen = false;

    void drawText (const char* text, double x, double y, int h, int v) override
    {
        texts.push_back ({ text, x, y, h, v, mColour, fontHeight });
    }
    // Only the height is kept; the other two arguments are dropped.
    void setFont (const std::string&, double height, int) override { fontHeight = height; }
    void drawLine (double x1, double y1, double x2, double y2, bool snap) override
    {
        lines.push_back ({ x1, y1, x2, y2, snap, pathOpen, mColour });
    }
    void strokeRect (const KXDrawRect& r) override
    {
        calls.push_back ("strokeRect");
        rects.push_back (r);
    }
    void fillRect (const KXDrawRect& r) override
    {
        calls.push_back ("fillRect");
        rects.push_back (r);
    }
    void pushClipRect (const KXDrawRect& r) override
    {
        calls.push_back ("pushClip");
        clips.push_back (r);
    }
    void popClip() override { calls.push_back ("popClip"); }
    void beginPath() override
    {
        calls.push_back ("beginPath");
        pathOpen = true;
    }
    void strokePath() override
    {
        calls.push_back ("strokePath");
        pathOpen = false;
    }
    void beginFrame (const KXDrawRect& r) override
    {
        calls.push_back ("beginFrame");
        rects.push_back (r);
    }

    /** The lines drawn in colour c (outside paths when path is false). */
    std::vector<Line> linesIn (const KXDrawColour& c, bool path = false) const
    {
        std::vector<Line> out;
        // The path flag must match exactly: with true, lines outside paths are left out.
        for (const auto& l : lines)
            if (l.colour == c && l.inPath == path)
                out.push_back (l);
        return out;
    }

    std::vector<Line> pathLines() const
    {
        std::vector<Line> out;
        for (const auto& l : lines)
            if (l.inPath)
                out.push_back (l);
        return out;
    }

    std::vector<std::string> textList() const
    {
        std::vector<std::string> out;
        for (const auto& t : texts)
            out.push_back (t.text);
        return out;
    }
};
} // namespace KXTest
