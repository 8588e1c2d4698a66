/*
 * Has bounds like other widgets, but paints nothing and refuses every point in hit tests.
 */
#pragma once

#include "widgets/base/KXWidget.h"

/** An invisible, click-through layout element. */
class KXBoxWidget : public KXWidget
{
public:
    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics&) override {}
    void setBufferedRendering (bool) override {}
};
