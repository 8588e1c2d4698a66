#pragma once

#include "core/model/QRAAuxEntryState.h"
#include "tests/widgets/controls/ControlTestSupport.h"

#include <juce_graphics/juce_graphics.h>

namespace KXTest
{
/** A clock the test moves by hand (seconds). */
struct FakeClock
{
    double now = 1000.0;
    std::function<double()> source() { return [this] { return now; }; }
};

inline juce::Image paintInto (juce::Component& c, int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}

/** A meter record of the plug-in with one level in every level field. */
inline QRAAuxEntryState recordOf (float level)
{
    QRAAuxEntryState s;
    s.level = s.peak = s.level2 = s.peak2 = s.aux = level;
    return s;
}
} // namespace KXTest
