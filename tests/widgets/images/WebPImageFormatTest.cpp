/*
 * Tests the WebP reader on its own and as the last entry of the default format list. Pictures are
 * encoded in memory, wrapped in a stream and decoded either by the format directly or by loadFrom,
 * which picks the format by its signature. Results are compared as premultiplied ARGB words, the
 * way the image holds them. Input that cannot be decoded must give a null image, and the direct
 * decoding cases also check the log text.
 */
#include "tests/core/model/LogCapture.h"
#include "tests/widgets/images/ImageTestSupport.h"

#include "widgets/images/KXDefaultImageFormats.h"
#include "widgets/images/WebPImageFormat.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
// The stream keeps its own copy of the bytes, so it stays valid when the argument is a temporary.
juce::MemoryInputStream streamOf (const std::string& bytes)
{
    return juce::MemoryInputStream (bytes.data(), bytes.size(), true);
}

// Goes through the format list, so the signature test runs before the decoder does.
juce::Image decode (const std::string& bytes)
{
    return KXDefaultImageFormats::loadFrom (bytes.data(), bytes.size());
}

// 3 x 2, odd width: opaque red, half-transparent white, transparent / opaque dark, opaque blue,
// quarter-opaque green.
const std::vector<uint8_t> kSmallRGBA {
    255, 0, 0, 255,    255, 255, 255, 128,  0, 0, 0, 0,
    10, 20, 30, 255,   0, 0, 255, 255,      0, 255, 0, 64,
};
} // namespace

TEST (WebPImageFormat, NameExtensionAndWriter)
{
    juce::WebPImageFormat format;
    EXPECT_EQ (format.getFormatName(), "WEBP");
    EXPECT_TRUE (format.usesFileExtension (juce::File ("/tmp/knob.webp")));
    EXPECT_TRUE (format.usesFileExtension (juce::File ("/tmp/KNOB.WebP")));
    EXPECT_FALSE (format.usesFileExtension (juce::File ("/tmp/knob.png")));
    // A bare "webp" has no dot and so no extension.
    EXPECT_FALSE (format.usesFileExtension (juce::File ("/tmp/webp")));

    juce::Image image (juce::Image::ARGB, 2, 2, true);
    juce::MemoryOutputStream out;
    EXPECT_FALSE (format.writeImageToStream (image, out));
    // Writing is not supported, and the refusal must leave the output untouched.
    EXPECT_EQ (out.getDataSize(), 0u);
}

TEST (WebPImageFormat, SignatureNeedsRiffAndWebpInTwelveBytes)
{
    // Bytes 0 to 3 and 8 to 11 decide, with case mattering, while bytes 4 to 7 may be anything.
    // Eleven bytes are one too few to hold both tags.
    const struct
    {
        std::string bytes;
        bool understood;
    } cases[] = {
        { std::string ("RIFF\0\0\0\0WEBP", 12), true },
        { "RIFFxyzwWEBPVP8L and more", true },   // the RIFF size is not checked
        { "RIFFxyzwWEB", false },                // 11 bytes
        { "", false },
        { "RIFXxyzwWEBP", false },
        { "RIFFxyzwWEBQ", false },
        { "riffxyzwwebp", false },
        { "\x89PNG\r\n\x1a\n\0\0\0\0", false },
    };

    for (const auto& c : cases)
    {
        juce::WebPImageFormat format;
        auto stream = streamOf (c.bytes);
        EXPECT_EQ (format.canUnderstand (stream), c.understood) << c.bytes;
    }
}

TEST (WebPImageFormat, ListTriesPngJpegGifThenWebp)
{
    std::vector<juce::String> names;
    // The list has no count; a null pointer marks its end.
    for (auto* const* format = KXDefaultImageFormats::get(); *format != nullptr; ++format)
        names.push_back ((*format)->getFormatName());

    EXPECT_EQ (names, (std::vector<juce::String> { "PNG", "JPEG", "GIF", "WEBP" }));
    EXPECT_EQ (KXDefaultImageFormats::get(), KXDefaultImageFormats::get());
}

TEST (WebPImageFormat, StreamIsRewoundAfterEveryTestAndPngStaysWithPng)
{
    juce::Image picture (juce::Image::ARGB, 3, 2, true);
    picture.setPixelAt (1, 1, juce::Colours::orange);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));

    // This stream reads the memory of png without copying it, so png has to outlive it.
    juce::MemoryInputStream pngStream (png.getData(), png.getDataSize(), false);
    auto* format = KXDefaultImageFormats::findFormatForStream (pngStream);
    ASSERT_NE (format, nullptr);
    EXPECT_EQ (format->getFormatName(), "PNG");
    EXPECT_EQ (pngStream.getPosition(), 0);

    const auto webp = encodeWebP (kSmallRGBA, 3, 2);
    // Six bytes in front show that the position goes back to where the test began and not to 0, so
    // an image inside a longer stream can still be found.
    auto webpStream = streamOf ("prefix" + webp);
    webpStream.setPosition (6);
    format = KXDefaultImageFormats::findFormatForStream (webpStream);
    ASSERT_NE (format, nullptr);
    EXPECT_EQ (format->getFormatName(), "WEBP");
    EXPECT_EQ (webpStream.getPosition(), 6);

    const auto decoded = KXDefaultImageFormats::loadFrom (png.getData(), png.getDataSize());
    ASSERT_TRUE (decoded.isValid());
    EXPECT_EQ (decoded.getPixelAt (1, 1), juce::Colours::orange);
}

TEST (WebPImageFormat, DecodesToPremultipliedArgb)
{
    const auto image = decode (encodeWebP (kSmallRGBA, 3, 2));
    ASSERT_TRUE (image.isValid());
    EXPECT_EQ (image.getFormat(), juce::Image::ARGB);
    EXPECT_EQ (image.getWidth(), 3);
    EXPECT_EQ (image.getHeight(), 2);

    const struct
    {
        int x, y;
        uint32_t argb;
    } expected[] = {
        { 0, 0, 0xFFFF0000 }, { 1, 0, 0x80808080 }, { 2, 0, 0x00000000 },
        { 0, 1, 0xFF0A141E }, { 1, 1, 0xFF0000FF }, { 2, 1, 0x40004000 },
    };

    // One step of difference per byte is allowed for rounding in the premultiplication. Green at
    // alpha 64 becomes 255 x 64 / 255 = 64, hence 0x40004000.
    for (const auto& e : expected)
        EXPECT_LE (byteDistance (rawPixel (image, e.x, e.y), e.argb), 1)
            << e.x << "," << e.y << ": " << std::hex << rawPixel (image, e.x, e.y);
}

TEST (WebPImageFormat, DecodesALargerPictureRowByRow)
{
    // Every row differs, so a wrong stride shows up as a shifted or repeated row.
    const int width = 37, height = 19;
    // The factors keep each channel within a byte: at most 36 x 6 = 216, 18 x 13 = 234 and 36 + 18
    // = 54.
    std::vector<uint8_t> rgba;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            rgba.insert (rgba.end(), { (uint8_t) (x * 6), (uint8_t) (y * 13), (uint8_t) (x + y), 255 });

    const auto image = decode (encodeWebP (rgba, width, height));
    ASSERT_TRUE (image.isValid());

    // Opaque pixels are unchanged by premultiplying and the file is lossless, so equality can be
    // exact. Pixel (2, 3) has the channels 12, 39 and 5, which gives 0xFF0C2705.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            ASSERT_EQ (rawPixel (image, x, y), 0xFF000000u | (uint32_t) (x * 6) << 16 | (uint32_t) (y * 13) << 8 | (uint32_t) (x + y))
                << x << "," << y;
}

TEST (WebPImageFormat, BrokenFilesGiveANullImageAndOneLogLine)
{
    LogCapture log;
    const auto whole = encodeWebP (kSmallRGBA, 3, 2);

    const std::string cases[] = {
        whole.substr (0, whole.size() / 2),                  // truncated, header intact
        whole.substr (0, 12),                                // signature only
        std::string ("RIFF\x20\0\0\0WEBPVP8 ", 16) + std::string (64, '\x5a'), // corrupt chunk
    };

    for (const auto& bytes : cases)
    {
        // Calls the decoder directly, so the log line comes from it and not from a failed format
        // search.
        juce::WebPImageFormat format;
        auto stream = streamOf (bytes);
        EXPECT_TRUE (format.decodeImage (stream).isNull());

        // Taken inside the loop, so that each count covers a single broken file.
        const auto text = log.take();
        EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 1) << text;
        EXPECT_NE (text.find ("WebP image"), std::string::npos) << text;
    }

    // An extended header of 31 bytes that claims a canvas 16 million pixels wide: the image was
    // allocated (2 GB) before the decoder found nothing behind the header.
    {
        juce::WebPImageFormat format;
        auto stream = streamOf (std::string ("RIFF\x9c\x01\0\0WEBPVP8X\x0a\0\0\0\x10\xfe\xff\xff\x5e\0\0P8X\x0a", 31));
        EXPECT_TRUE (format.decodeImage (stream).isNull());
        // The size refusal has a text of its own, which tells it apart from a decoder that merely
        // failed.
        const auto text = log.take();
        EXPECT_NE (text.find ("picture refused, larger than the reader takes"), std::string::npos) << text;
    }

    juce::WebPImageFormat format;
    auto empty = streamOf ({});
    EXPECT_TRUE (format.decodeImage (empty).isNull());
    // A single missing byte at the end is enough: the signature still selects WebP, but no partly
    // decoded picture is returned.
    EXPECT_TRUE (decode (whole.substr (0, whole.size() - 1)).isNull());
}
