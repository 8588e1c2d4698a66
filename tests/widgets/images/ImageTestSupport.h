#pragma once

#include "core/model/type/KXResourcePaths.h"

#include <juce_graphics/juce_graphics.h>

#include <gtest/gtest.h>
#include <webp/encode.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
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

/** A PNG file of one colour. */
inline std::string encodeSolidPng (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, false);
    image.clear (image.getBounds(), colour);
    juce::MemoryOutputStream png;
    juce::PNGImageFormat().writeImageToStream (image, png);
    return { static_cast<const char*> (png.getData()), png.getDataSize() };
}

/** A bundle of the test's own whose "Contents/Resources" folder every lookup uses while it
    lives. Its path names the test, so that JUCE's image cache (keyed by path) never hands one
    test the pictures of another. */
class TestBundle
{
public:
    TestBundle()
    {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        mBundle = std::filesystem::temp_directory_path()
                / ("kximages-" + std::to_string (::getpid()) + "-" + test->test_suite_name() + "-" + test->name() + ".vst3");
        std::filesystem::create_directories (resources());
        KX::setResourcesFolderForTesting (resources().string());
    }

    ~TestBundle()
    {
        KX::setResourcesFolderForTesting ({});
        std::error_code ignored;
        std::filesystem::remove_all (mBundle, ignored);
    }

    TestBundle (const TestBundle&) = delete;
    TestBundle& operator= (const TestBundle&) = delete;

    std::filesystem::path resources() const { return mBundle / "Contents" / "Resources"; }
    const std::filesystem::path& bundle() const { return mBundle; }

    void add (const std::filesystem::path& relative, const std::string& bytes) const
    {
        const auto path = resources() / relative;
        std::filesystem::create_directories (path.parent_path());
        std::ofstream (path, std::ios::binary) << bytes;
    }

private:
    std::filesystem::path mBundle;
};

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
