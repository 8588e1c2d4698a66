#pragma once

#include <juce_graphics/juce_graphics.h>

namespace juce
{
/** Reads WebP pictures (still images, with or without alpha) through libwebp.

    JUCE's own loaders know PNG, JPEG and GIF only; KXDefaultImageFormats puts this format after
    them. Decoding only: the writer refuses. A stream that is empty, truncated or corrupt yields
    a null image and one line in the log.
*/
class WebPImageFormat : public ImageFileFormat
{
public:
    WebPImageFormat() = default;
    ~WebPImageFormat() override = default;

    /** "WEBP". */
    String getFormatName() override;

    /** Reads 12 bytes: true only when all were read, with "RIFF" at 0 and "WEBP" at 8. The RIFF
        size between them is not checked. The stream is left advanced. */
    bool canUnderstand (InputStream& input) override;

    /** True for the extension "webp", in any case. */
    bool usesFileExtension (const File& possibleFile) override;

    /** Decodes the rest of the stream into a premultiplied ARGB image; null on any failure,
        and for a picture whose header claims more than kMaxSide pixels a side or kMaxPixels
        in all (checked before anything is allocated). */
    Image decodeImage (InputStream& input) override;

    /** Limits far above any of our pictures (the largest film strip is about 2200 pixels a side
        and 5 million in all). */
    static constexpr int kMaxSide = 16384;
    static constexpr int64 kMaxPixels = 64 * 1024 * 1024;

    /** Writing WebP is not supported: returns false and writes nothing. */
    bool writeImageToStream (const Image& sourceImage, OutputStream& destStream) override;

private:
    JUCE_DECLARE_NON_COPYABLE (WebPImageFormat)
};
} // namespace juce
