#pragma once

#include "widgets/base/KXWidget.h"

/** A vertical divider of three faint strips. Clicks pass through. */
class KXDividerWidget : public KXWidget
{
public:
    bool hitTest (int, int) override { return false; }
    void paint (juce::Graphics&) override;
};
