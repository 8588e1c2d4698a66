#pragma once

#include "widgets/base/KXWidget.h"

/** Edges only: a light top and left, a dark bottom and right. Clicks pass through. */
class KXBevelWidget : public KXWidget
{
public:
    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics&) override;
    void setBufferedRendering (bool) override {}
};
