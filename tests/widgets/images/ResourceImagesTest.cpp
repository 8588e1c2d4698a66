/*
 * Tests how resource names become files in the bundle's "Contents/Resources" folder and how those
 * files become images. A name is checked first, a refused one gives an empty file and a null
 * image, and an accepted one is looked up, decoded and shared between later loads. Tests that
 * touch files create a TestBundle first, since it redirects the lookup for as long as it lives.
 */
#include "tests/core/model/LogCapture.h"
#include "tests/widgets/images/ImageTestSupport.h"

#include "widgets/images/KXResourceImages.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace KXTest;

TEST (ResourceImages, NamesAreRelativePathsOfCleanComponents)
{
    // A component is refused when it is empty, "." or "..", so "..png" passes as an ordinary name.
    // The names are std::string with an explicit length where a NUL must survive.
    const struct
    {
        std::string name;
        bool accepted;
    } cases[] = {
        { "SorvikTop.webp", true },
        { "knobs/dark knob.webp", true },
        { "a/b/c.png", true },
        { "..png", true },
        { "", false },
        { "/etc/passwd", false },
        { "../outside.png", false },
        { "knobs/../../outside.png", false },
        { "knobs/..", false },
        { "./a.png", false },
        { "a//b.png", false },
        { "knobs/", false },
        { "a\\..\\b.png", false },
        { std::string ("a.png\0.webp", 11), false },
        { "a\nb.png", false },
        { "a\x7f.png", false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (isAcceptableResourceName (c.name), c.accepted) << c.name;
}

TEST (ResourceImages, FilesLieInTheBundlesResourcesFolder)
{
    TestBundle bundle;
    EXPECT_EQ (getBundleFolder().getFullPathName().toStdString(), bundle.bundle().string());
    EXPECT_EQ (getResourceFile ("SorvikTop.webp").getFullPathName().toStdString(),
               (bundle.resources() / "SorvikTop.webp").string());
    EXPECT_EQ (getResourceFile ("knobs/dark.webp").getFullPathName().toStdString(),
               (bundle.resources() / "knobs" / "dark.webp").string());
}

TEST (ResourceImages, RefusedNamesGiveNoFileAndOneLogLine)
{
    TestBundle bundle;
    LogCapture log;
    // The file exists, so the first name would reach it if it were resolved; the null results come
    // from the refusal and not from a missing file.
    bundle.add ("inside.png", "x");

    for (const std::string name : { std::string ("../Resources/inside.png"), std::string ("/etc/hostname"),
                                    std::string ("in\0side.png", 11) })
    {
        EXPECT_EQ (getResourceFile (name), juce::File()) << name;
        EXPECT_TRUE (loadResourceImage (name).isNull());

        const auto text = log.take();
        EXPECT_EQ (std::count (text.begin(), text.end(), '\n'), 2) << text; // one per call
        EXPECT_NE (text.find ("Resource name refused"), std::string::npos) << text;
    }
}

TEST (ResourceImages, LoadsWebpAndPngOncePerFile)
{
    TestBundle bundle;

    bundle.add ("views/top.webp", encodeWebP ({ 255, 255, 255, 128, 0, 0, 255, 255 }, 2, 1));

    // Only the last pixel is coloured, so a swapped axis or a flipped picture would show.
    juce::Image picture (juce::Image::ARGB, 4, 3, true);
    picture.setPixelAt (3, 2, juce::Colours::red);
    juce::MemoryOutputStream png;
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (picture, png));
    bundle.add ("KXButton.png", std::string (static_cast<const char*> (png.getData()), png.getDataSize()));

    const auto webp = loadResourceImage ("views/top.webp");
    ASSERT_TRUE (webp.isValid());
    EXPECT_EQ (webp.getWidth(), 2);
    // White at alpha 128 is stored premultiplied, which makes all four bytes 128 (0x80).
    EXPECT_LE (byteDistance (rawPixel (webp, 0, 0), 0x80808080), 1);
    EXPECT_EQ (loadResourceImage ("views/top.webp"), webp); // the same pixels, decoded once

    const auto button = loadResourceImage ("KXButton.png");
    ASSERT_TRUE (button.isValid());
    EXPECT_EQ (button.getBounds(), juce::Rectangle<int> (4, 3));
    EXPECT_EQ (button.getPixelAt (3, 2), juce::Colours::red);

    EXPECT_TRUE (loadResourceImage ("missing.webp").isNull());
    bundle.add ("broken.webp", "RIFF\x10\0\0\0WEBPVP8 garbage");
    EXPECT_TRUE (loadResourceImage ("broken.webp").isNull());
}
