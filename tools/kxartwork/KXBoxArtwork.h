#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product panel's two backgrounds: the DI box seen from the top and from below, drawn for a
    618 x 334 panel at `scale` times that size. The Drive and Comp knobs (drawn by their widgets
    at the right) sit in a recessed well, and the two spots that flip the view carry a turn-over
    mark. */
juce::Image drawBoxTopView (float scale);
juce::Image drawBoxBottomView (float scale);
