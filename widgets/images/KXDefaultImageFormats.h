#pragma once

#include <juce_graphics/juce_graphics.h>

/** The image formats the editor loads, in the order they are tried: PNG, JPEG (the framework's
    default quality), GIF, WebP.

    JUCE keeps its own list private to one file, so its loaders (juce::ImageFileFormat::loadFrom,
    juce::ImageCache::getFromFile) never see WebP. Everything of ours that decodes a picture goes
    through these loaders instead; they follow JUCE's rule: the first format whose stream test
    accepts the stream decodes it, and the stream is rewound after every test.
*/
struct KXDefaultImageFormats
{
    /** The formats in order, ended by a null pointer. Built once, on first use, thread-safely. */
    static juce::ImageFileFormat* const* get();

    /** The first format that understands the stream (which is rewound), or null. */
    static juce::ImageFileFormat* findFormatForStream (juce::InputStream& input);

    /** Decodes the stream from its current position; a null image when no format takes it. */
    static juce::Image loadFrom (juce::InputStream& input);

    /** Decodes a file; a null image when it cannot be opened or decoded. */
    static juce::Image loadFrom (const juce::File& file);

    /** Decodes bytes in memory; a null image for null data, 4 bytes or fewer, or no format. */
    static juce::Image loadFrom (const void* data, size_t numBytes);

    /** As loadFrom, for bytes that stay where they are for the life of the process (the embedded
        resources): the picture is kept in JUCE's image cache keyed by their address, so each is
        decoded once. Never for bytes a caller may free or change. */
    static juce::Image loadFromPermanentMemory (const void* data, size_t numBytes);

    KXDefaultImageFormats() = delete;
};
