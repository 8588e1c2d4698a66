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
