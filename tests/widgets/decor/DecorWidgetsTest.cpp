/*
 * Paints decoration widgets into transparent images and checks single pixels, and drives the mouse
 * handling by calling mouseDown or hitTest directly. Each test runs its widgets inside
 * onMessageThread. paintAt gives the pixels to inspect, and solid and encodeWebP supply the source
 * pictures. Because the images start transparent, an alpha of 0 proves that nothing was painted at
 * that place.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "tests/widgets/images/ImageTestSupport.h"
#include "widgets/decor/KXBevelWidget.h"
#include "widgets/decor/KXBoxWidget.h"
#include "widgets/decor/KXDividerWidget.h"
#include "widgets/decor/KXImageWidget.h"
#include "widgets/decor/KXLabelWidget.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace KXTest;

namespace
{
// The image size and the transform use the same scale, so the component exactly fills the image:
// 100 x 40 at scale 2 gives 200 x 80 pixels.
juce::Image paintAt (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, (int) ((float) c.getWidth() * scale), (int) ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

juce::Image solid (int w, int h, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    image.clear (image.getBounds(), colour);
    return image;
}
} // namespace

TEST (LabelWidget, LinkUnderlinesAndOpensOnClick)
{
    onMessageThread ([] {
        KXLabelWidget label;
        label.setSize (100, 12);
        label.setName ("Manual");
        std::vector<std::vector<std::string>> started;
        // The launcher records the arguments instead of starting a process. It captures the local
        // vector by reference, so the vector must stay alive as long as the label can be clicked.
        label.setLinkLauncher ([&] (const std::vector<std::string>& args) {
            started.push_back (args);
            return true;
        });

        EXPECT_FALSE (label.getLabelFont().isUnderlined());
        // Without a link URL a click must launch nothing.
        label.mouseDown (mouseAt (label, { 3, 3 }));
        EXPECT_TRUE (started.empty());

        label.setLinkURL ("https://example.com/manual");
        EXPECT_TRUE (label.getLabelFont().isUnderlined());
        EXPECT_EQ (label.getLabelFont().getHeight(), 12.0f);
        label.mouseDown (mouseAt (label, { 3, 3 }));
        ASSERT_EQ (started.size(), 1u);
        // The URL is passed as an argument of its own, not joined into one command string.
        EXPECT_EQ (started[0], (std::vector<std::string> { "xdg-open", "https://example.com/manual" }));

        label.setLinkURL ("file:///etc/passwd"); // kept, drawn as a link, but never opened
        label.mouseDown (mouseAt (label, { 3, 3 }));
        // The count stays at 1 from the earlier click, so the file URL added no launch.
        EXPECT_EQ (started.size(), 1u);
    });
}

TEST (ImageWidget, RendersAtThePhysicalSizeAndTintsWithTheTextColour)
{
    onMessageThread ([] {
        KXImageDescription description;
        description.image = solid (10, 4, juce::Colours::red);
        KXImageWidget widget (&description);
        widget.setSize (100, 40);
        paintAt (widget, 2.0f);
        // The scaled picture has the size in physical pixels, 100 * 2 by 40 * 2, whatever the 10 x
        // 4 source measures.
        EXPECT_EQ (widget.getScaledImage().getBounds(), juce::Rectangle<int> (0, 0, 200, 80));
        widget.setSize (120, 40);
        paintAt (widget, 2.0f);
        // A new widget size must replace the scaled picture made by the earlier painting: 120 * 2
        // = 240.
        EXPECT_EQ (widget.getScaledImage().getBounds(), juce::Rectangle<int> (0, 0, 240, 80));

        EXPECT_EQ (paintAt (widget).getPixelAt (60, 20), juce::Colours::red);
        widget.setTextColour (juce::Colours::lime); // a silhouette in that colour
        EXPECT_EQ (paintAt (widget).getPixelAt (60, 20), juce::Colours::lime);

        widget.setCornerDotColour (juce::Colours::blue);
        const auto dotted = paintAt (widget);
        // Sampled 7 pixels in from the right and bottom edges, at (113, 33). The lime silhouette
        // has no blue, so a high blue value can come from the dot alone.
        EXPECT_GT (dotted.getPixelAt (120 - 7, 40 - 7).getBlue(), 200);

        // Missing pictures and undecodable bytes draw nothing but the corner dot.
        KXImageWidget missing;
        missing.setSize (30, 30);
        missing.setImage ("no such picture.png", false);
        const char garbage[] = "not a picture";
        // sizeof counts the terminating zero too, so the record holds 14 bytes.
        KXImageDescription bytes { garbage, (int32_t) sizeof (garbage), {} };
        KXImageWidget undecodable (&bytes);
        undecodable.setSize (30, 30);
        // Neither widget has been given a dot colour here, so all 30 x 30 pixels must stay
        // transparent.
        for (auto* w : { &missing, &undecodable })
        {
            EXPECT_FALSE (w->getImage().isValid());
            const auto image = paintAt (*w);
            for (int y = 0; y < 30; ++y)
                for (int x = 0; x < 30; ++x)
                    ASSERT_EQ (image.getPixelAt (x, y).getAlpha(), 0);
        }

        int clicks = 0;
        widget.setMouseDownHandler ([&] (const juce::MouseEvent&) { ++clicks; });
        widget.mouseDown (mouseAt (widget, { 1, 1 }));
        EXPECT_EQ (clicks, 1);
    });
}

// Image records carry file bytes; WebP is one of the formats the editor reads.
TEST (ImageWidget, DecodesWebPBytesAndNeverTakesAnAddressForAPicture)
{
    // Encodes a 4 x 4 opaque picture of one colour from 16 RGBA pixels, 64 bytes.
    const auto webp = [] (uint8_t r, uint8_t g, uint8_t b) {
        std::vector<uint8_t> rgba;
        for (int i = 0; i < 4 * 4; ++i)
            rgba.insert (rgba.end(), { r, g, b, 255 });
        return encodeWebP (rgba, 4, 4);
    };
    const auto red = webp (255, 0, 0), blue = webp (0, 0, 255);
    // An empty result means the encoder failed, and the decoding checks below would then have
    // nothing to work on.
    ASSERT_FALSE (red.empty());

    onMessageThread ([&] {
        // The same buffer holds one picture, then another: the second widget shows the second.
        std::vector<char> buffer (std::max (red.size(), blue.size()));
        for (const auto& [bytes, colour] : { std::pair { &red, juce::Colours::red }, std::pair { &blue, juce::Colours::blue } })
        {
            // Both pictures land at the same address. A picture remembered by its address alone
            // would still show red in the second round.
            std::memcpy (buffer.data(), bytes->data(), bytes->size());
            KXImageDescription description { buffer.data(), (int32_t) bytes->size(), {} };
            KXImageWidget widget (&description);
            // A failing ASSERT returns from this lambda only, not from the test function.
            ASSERT_TRUE (widget.getImage().isValid()) << colour.toString();
            EXPECT_EQ (widget.getImage().getWidth(), 4);
            widget.setSize (8, 8);
            EXPECT_EQ (paintAt (widget).getPixelAt (4, 4), colour);
        }
    });
}

TEST (DecorWidgets, BevelEdgesAndClickThrough)
{
    onMessageThread ([] {
        KXBevelWidget bevel;
        bevel.setSize (10, 10);
        const auto image = paintAt (bevel);
        for (int x = 0; x < 7; ++x) // from x 7 the right edge's lines cross it
            EXPECT_NEAR (image.getPixelAt (x, 9).getFloatAlpha(), 0.4f, 0.01f) << x;
        // The second row from the top has a fainter line, alpha 0.1 against 0.4 for the bottom row
        // and the right column. The middle of the bevel stays transparent.
        EXPECT_NEAR (image.getPixelAt (5, 1).getFloatAlpha(), 0.1f, 0.01f);
        EXPECT_EQ (image.getPixelAt (5, 5).getAlpha(), 0);
        EXPECT_NEAR (image.getPixelAt (9, 5).getFloatAlpha(), 0.4f, 0.01f);

        KXBoxWidget box;
        KXDividerWidget divider;
        // A false hit test makes JUCE pass the click on to whatever lies behind the widget.
        for (KXWidget* w : std::initializer_list<KXWidget*> { &bevel, &box, &divider })
            EXPECT_FALSE (w->hitTest (5, 5));

        // In a width of 9, columns 1 and 7 mirror each other around the centre column 4. The right
        // strip is three times as opaque as the left, 0.21 against 0.07, and at the top row the
        // left strip has faded to nothing.
        divider.setSize (9, 100);
        const auto strips = paintAt (divider);
        EXPECT_EQ (strips.getPixelAt (1, 0).getAlpha(), 0);
        EXPECT_NEAR (strips.getPixelAt (1, 50).getFloatAlpha(), 0.07f, 0.01f);
        EXPECT_NEAR (strips.getPixelAt (7, 50).getFloatAlpha(), 0.21f, 0.01f);
        EXPECT_GT (strips.getPixelAt (4, 50).getRed(), 200);
    });
}
