/*
 * Encodes images with libwebp or JUCE's PNG writer and puts the bytes on disk. write() finishes
 * encoding in memory before it touches the target, so a failed encoding leaves an existing file as
 * it was. encodeWebP() has no error text of its own: an empty block means failure, and write()
 * turns that into a message.
 */
#include "tools/kxartwork/KXArtworkFile.h"

#include <webp/encode.h>

#include <vector>

namespace
{
// The encoder calls this several times with successive pieces of the file, so it must append; a
// return of 0 would abort the encoding.
int writeToBlock (const uint8_t* data, size_t size, const WebPPicture* picture)
{
    static_cast<juce::MemoryBlock*> (picture->custom_ptr)->append (data, size);
    return 1;
}
} // namespace

namespace KXArtworkFile
{
juce::MemoryBlock encodeWebP (const juce::Image& source, Quality quality)
{
    // The loop below reads pixels as PixelARGB, which holds only after this conversion.
    const auto image = source.convertedToFormat (juce::Image::ARGB);
    const int width = image.getWidth(), height = image.getHeight();

    // The file holds straight (unpremultiplied) colour in B, G, R, A byte order.
    std::vector<uint8_t> bgra ((size_t) width * (size_t) height * 4);
    {
        const juce::Image::BitmapData pixels (image, juce::Image::BitmapData::readOnly);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                // Works on a copy, leaving the image's pixels alone. Half-transparent white is
                // stored as 128 in all four channels and comes out as colour 255 with alpha 128.
                auto pixel = *reinterpret_cast<const juce::PixelARGB*> (pixels.getPixelPointer (x, y));
                pixel.unpremultiply();
                auto* out = bgra.data() + ((size_t) y * (size_t) width + (size_t) x) * 4;
                out[0] = pixel.getBlue();
                out[1] = pixel.getGreen();
                out[2] = pixel.getRed();
                out[3] = pixel.getAlpha();
            }
    }

    WebPConfig config;
    WebPPicture picture;
    juce::MemoryBlock result;
    // Fails when the library's version does not match the header; nothing is allocated yet, so
    // there is nothing to free.
    if (WebPConfigInit (&config) == 0 || WebPPictureInit (&picture) == 0)
        return result;

    if (quality == Quality::lossless)
    {
        // The fastest lossless effort: the strips are large, and the build draws them every time.
        WebPConfigLosslessPreset (&config, 0);
    }
    else
    {
        config.quality = 90.0f;
        config.method = 2;
    }

    // Must be set before the import, which would otherwise convert the pixels to YUV and lose the
    // exact colours lossless needs.
    picture.use_argb = 1;
    picture.width = width;
    picture.height = height;
    picture.writer = writeToBlock;
    picture.custom_ptr = &result;

    const bool ok = WebPPictureImportBGRA (&picture, bgra.data(), width * 4) != 0
                 && WebPEncode (&config, &picture) != 0;
    // Releases the imported pixels on success and failure alike; the encoded bytes are already in
    // result.
    WebPPictureFree (&picture);

    // A failed encoding may have delivered some bytes already, and they must not pass for a file.
    if (! ok)
        result.reset();

    return result;
}

bool write (const juce::Image& image, const juce::File& file, Quality quality, juce::String& error)
{
    juce::MemoryOutputStream bytes;

    // Any other extension gets PNG, where quality plays no part.
    if (file.hasFileExtension ("webp"))
    {
        const auto webp = encodeWebP (image, quality);
        if (webp.isEmpty())
        {
            error = "WebP encoding failed for " + file.getFileName();
            return false;
        }
        bytes.write (webp.getData(), webp.getSize());
    }
    else if (! juce::PNGImageFormat().writeImageToStream (image, bytes))
    {
        error = "PNG encoding failed for " + file.getFileName();
        return false;
    }

    if (! file.getParentDirectory().createDirectory() || ! file.replaceWithData (bytes.getData(), bytes.getDataSize()))
    {
        error = "cannot write " + file.getFullPathName();
        return false;
    }

    return true;
}
} // namespace KXArtworkFile
