#pragma once

#include <juce_graphics/juce_graphics.h>

/** The screen behind the pitch history: a dark glass window in a bezel with a faint grid,
    width x height pixels. */
juce::Image drawDisplayWindow (int width, int height);

/** The analyser logo in the corner of the transfer-function and crossover displays: a row of
    spectrum bars beside the maker's name, width x height pixels. With glow the bars and the name
    light up in green, as while the analyser runs. */
juce::Image drawAnalyserLogoPicture (int width, int height, bool glow);
