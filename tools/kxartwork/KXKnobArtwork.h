#pragma once

#include <juce_graphics/juce_graphics.h>

/** Film strips of a rotary knob: one picture of `frames` knob positions laid row after row into
    a grid of columns x rows equal cells, from the lowest value (pointer at -135 degrees) to the
    highest (+135 degrees). Cells after the last frame stay transparent. */
struct KXKnobStyle
{
    enum class Surface { satin, knurled, brushed };
    enum class Arc { none, fromStart, fromEnd };

    int cellWidth = 96, cellHeight = 96;
    int columns = 16, rows = 17, frames = 271;

    float diameter = 0.8f;     // of the cell width
    juce::Colour cap, pointer;
    Surface surface = Surface::satin;
    Arc arc = Arc::none;
    bool ticks = false;        // a printed scale of 11 ticks round the knob
    bool castShadow = true;    // false: the shadow comes as a separate strip
    bool shadowOnly = false;   // draw only the knob's shadow
    int scaleRowHeight = 0;    // a row of value lamps above the knob (cell taller by this)
};

/** Draws the whole strip of a style. */
juce::Image drawKnobStrip (const KXKnobStyle& style);

/** Draws one cell of a style's strip: frame 0 .. frames - 1. */
juce::Image drawKnobFrame (const KXKnobStyle& style, int frame);
