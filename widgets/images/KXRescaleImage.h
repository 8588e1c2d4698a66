#pragma once

#include <juce_graphics/juce_graphics.h>

/** A copy of `source` of size ((int)(width x scaleX), (int)(height x scaleY)), in the source's
    pixel format.

    When both factors are below 1 the copy is an exact reduction by area averaging: every
    destination pixel is the weighted mean of the source pixels it covers (10-bit weights, 32-bit
    integer sums, rounded), each byte of a pixel averaged alike, so premultiplied ARGB stays
    premultiplied. Otherwise the source is drawn stretched into a cleared image by the graphics
    context at its default resampling quality.

    A null source, a factor that is not a positive finite number, a size that truncates to zero
    or a size too large for an image gives a null image. */
juce::Image rescaleImage (const juce::Image& source, float scaleX, float scaleY);
