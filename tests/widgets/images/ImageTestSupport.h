#pragma once

#include <juce_graphics/juce_graphics.h>

#include <webp/encode.h>

#include <cstdint>
#include <string>
#include <vector>

namespace KXTest
{
/** A lossless WebP file of RGBA bytes (unpremultiplied, row after row). */
inline std::string encodeWebP (const std::vector<uint8_t>& rgba, int width, int height)
{
    uint8_t* output = nullptr;
    const auto size = WebPEncodeLosslessRGBA (rgba.data(), width, height, width * 4, &output);
    std::string bytes (reinterpret_cast<const char*> (output), size);
    WebPFree (output);
    return bytes;
}

/** The premultiplied ARGB word of a pixel as it sits in the image's memory. */
inline uint32_t rawPixel (const juce::Image& image, int x, int y)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    return reinterpret_cast<const juce::PixelARGB*> (data.getPixelPointer (x, y))->getNativeARGB();
}

/** Largest difference between the four bytes of two ARGB words. */
inline int byteDistance (uint32_t a, uint32_t b)
{
    int largest = 0;
    for (int shift = 0; shift < 32; shift += 8)
        largest = std::max (largest, std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)));

    return largest;
}
} // namespace KXTest
