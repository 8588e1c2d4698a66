#pragma once

#include <juce_graphics/juce_graphics.h>

/** Writes a picture as PNG or WebP (chosen by the file's extension) and reports failures as
    text. WebP files are lossless, or lossy for photographic pictures. */
namespace KXArtworkFile
{
enum class Quality
{
    photo,   // lossy colour: the opaque backgrounds
    lossless // everything with sharp edges or alpha: strips, logos, buttons
};

/** Writes image to file, replacing it; false with a message in error on failure. */
bool write (const juce::Image& image, const juce::File& file, Quality quality, juce::String& error);

/** The WebP bytes of an image (premultiplied ARGB in, straight alpha in the file). */
juce::MemoryBlock encodeWebP (const juce::Image& image, Quality quality);
} // namespace KXArtworkFile
