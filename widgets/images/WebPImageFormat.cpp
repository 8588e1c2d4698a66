/*
 * Lets JUCE read WebP pictures by handing the whole stream to libwebp. decodeImage reads all the
 * bytes, takes the size from the header, checks it against the limits and only then allocates the
 * image and decodes into its pixels. A stage that fails returns a null image. Decoding starts at
 * the stream's current position, so a caller that ran canUnderstand first must rewind the stream.
 */
#include "widgets/images/WebPImageFormat.h"

#include "core/support/KXLog.h"

#include <webp/decode.h>

#include <cstring>

namespace juce
{
String WebPImageFormat::getFormatName()
{
    return "WEBP";
}

bool WebPImageFormat::canUnderstand (InputStream& input)
{
    char header[12] {};
    return input.read (header, sizeof (header)) == (int) sizeof (header)
        && std::memcmp (header, "RIFF", 4) == 0
        && std::memcmp (header + 8, "WEBP", 4) == 0;
}

bool WebPImageFormat::usesFileExtension (const File& possibleFile)
{
    return possibleFile.hasFileExtension ("webp");
}

Image WebPImageFormat::decodeImage (InputStream& input)
{
    MemoryBlock data;
    input.readIntoMemoryBlock (data);
    if (data.getSize() == 0)
    {
        logMessage (1, "WebP image: the stream is empty\n");
        return {};
    }

    const auto* bytes = static_cast<const uint8_t*> (data.getData());
    int width = 0, height = 0;
    if (WebPGetInfo (bytes, data.getSize(), &width, &height) == 0 || width <= 0 || height <= 0)
    {
        logMessage (1, "WebP image: unreadable header (%zu bytes)\n", data.getSize());
        return {};
    }

    // The header alone sizes the image: a few bytes may claim a canvas of gigabytes.
    if (width > kMaxSide || height > kMaxSide || (int64) width * height > kMaxPixels)
    {
        logMessage (1, "WebP image: %d x %d picture refused, larger than the reader takes\n", width, height);
        return {};
    }

    WebPDecoderConfig config;
    // Zero means that the libwebp headers and the linked library have incompatible versions.
    if (WebPInitDecoderConfig (&config) == 0)
        return {};

    const auto featuresStatus = WebPGetFeatures (bytes, data.getSize(), &config.input);
    if (featuresStatus != VP8_STATUS_OK)
    {
        logMessage (1, "WebP image: unreadable features (status %d)\n", (int) featuresStatus);
        return {};
    }

    // The pixels are left uninitialised because a successful decode fills them; after a failed one
    // the image is dropped.
    Image image (Image::ARGB, width, height, false);
    VP8StatusCode status;
    {
        // The block ends the write access to the pixels before the image is returned.
        const Image::BitmapData pixels (image, Image::BitmapData::writeOnly);

        // Premultiplied B, G, R, A bytes are JUCE's premultiplied ARGB pixel in little-endian
        // memory, so libwebp writes straight into the image, row by row at the image's stride.
        config.output.colorspace = MODE_bgrA;
        // With external memory libwebp neither allocates nor frees the pixel buffer, so
        // WebPFreeDecBuffer below leaves the image's own memory alone.
        config.output.is_external_memory = 1;
        config.output.u.RGBA.rgba = pixels.data;
        config.output.u.RGBA.stride = pixels.lineStride;
        // The buffer's extent in bytes, which libwebp checks against the stride and height before
        // writing.
        config.output.u.RGBA.size = (size_t) pixels.lineStride * (size_t) height;

        status = WebPDecode (bytes, data.getSize(), &config);
        WebPFreeDecBuffer (&config.output);
    }

    if (status != VP8_STATUS_OK)
    {
        logMessage (1, "WebP image: %d x %d picture failed to decode (status %d)\n", width, height, (int) status);
        return {};
    }

    return image;
}

bool WebPImageFormat::writeImageToStream (const Image&, OutputStream&)
{
    return false;
}
} // namespace juce
