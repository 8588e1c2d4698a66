/*
 * Picks a decoder by letting each format in a fixed list test the stream, then hands the untouched
 * stream to the first that accepts it. The file and memory loaders only wrap their source in a
 * stream and join that same path.
 */
#include "widgets/images/KXDefaultImageFormats.h"

#include "widgets/images/WebPImageFormat.h"

namespace
{
struct FormatList
{
    juce::PNGImageFormat png;
    juce::JPEGImageFormat jpeg;
    juce::GIFImageFormat gif;
    juce::WebPImageFormat webp;
    // Points at the members above, so the list must stay where it was built; the static in get()
    // ensures that.
    juce::ImageFileFormat* const formats[5] { &png, &jpeg, &gif, &webp, nullptr };
};
} // namespace

juce::ImageFileFormat* const* KXDefaultImageFormats::get()
{
    static FormatList list;
    return list.formats;
}

juce::ImageFileFormat* KXDefaultImageFormats::findFormatForStream (juce::InputStream& input)
{
    // Not assumed to be 0: a picture may begin partway through a stream.
    const auto start = input.getPosition();

    for (auto* const* format = get(); *format != nullptr; ++format)
    {
        const bool found = (*format)->canUnderstand (input);
        // Rewound before the result is looked at, so both the next test and the decoder start at
        // the picture's first byte.
        input.setPosition (start);

        if (found)
            return *format;
    }

    return nullptr;
}

juce::Image KXDefaultImageFormats::loadFrom (juce::InputStream& input)
{
    if (auto* format = findFormatForStream (input))
        return format->decodeImage (input);

    return {};
}

juce::Image KXDefaultImageFormats::loadFrom (const juce::File& file)
{
    juce::FileInputStream stream (file);
    if (! stream.openedOk())
        return {};

    juce::BufferedInputStream buffered (stream, 8192);
    return loadFrom (buffered);
}

juce::Image KXDefaultImageFormats::loadFrom (const void* data, size_t numBytes)
{
    if (data == nullptr || numBytes <= 4)
        return {};

    // The bytes are read in place, not copied; they need to last only for this call.
    juce::MemoryInputStream stream (data, numBytes, false);
    return loadFrom (stream);
}

juce::Image KXDefaultImageFormats::loadFromPermanentMemory (const void* data, size_t numBytes)
{
    const auto key = (juce::int64) (juce::pointer_sized_int) data;
    auto image = juce::ImageCache::getFromHashCode (key);
    if (image.isNull())
    {
        image = loadFrom (data, numBytes);
        // A failed decode is not cached, so the next call tries again.
        if (image.isValid())
            juce::ImageCache::addImageToCache (image, key);
    }
    return image;
}
