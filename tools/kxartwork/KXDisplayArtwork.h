#pragma once

#include <juce_graphics/juce_graphics.h>

/** The screen behind the pitch history: a dark glass window in a bezel with a faint grid,
    width x height pixels. */
juce::Image drawDisplayWindow (int width, int height);
