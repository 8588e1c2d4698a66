#pragma once

#include "tools/kxartwork/KXArtworkFile.h"

#include <functional>
#include <string>
#include <vector>

/** Every picture the plug-in bundles carry, by the file name the editor loads it under. */
struct KXArtworkEntry
{
    std::string name;
    KXArtworkFile::Quality quality;
    std::function<juce::Image()> draw;
    bool drawsText = false; // text shares JUCE's font caches: drawn on the main thread only
};

std::vector<KXArtworkEntry> getArtworkCatalogue();

/** A picture compiled into the plug-in itself (found with getNamedResource), stored as PNG. */
struct KXEmbeddedArtworkEntry
{
    std::string name;
    std::function<juce::Image()> draw;
};

/** The frames of the small bitmap knob: "_%.2d_png" (64 x 64) and "_%.2d_png2" (32 x 32), frame
    numbers 1 to 53 from the lowest value to the highest. */
std::vector<KXEmbeddedArtworkEntry> getEmbeddedArtworkCatalogue();
