#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace KXTest
{
/** What the component and its children paint, on a transparent picture of its size. */
inline juce::Image paintOf (juce::Component& c)
{
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
    juce::Graphics g (image);
    c.paintEntireComponent (g, false);
    return image;
}
} // namespace KXTest
