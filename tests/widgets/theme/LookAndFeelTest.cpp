/*
 * Checks the application's look and feel and a shadow strip by calling their drawing methods
 * directly on transparent images and reading the pixels back. Beside the drawing, it covers the
 * use count that installs and removes the shared look and feel, a few fixed sizes and colours, and
 * the arithmetic that places tooltips. Most pixel checks allow a small tolerance, since edges are
 * smoothed.
 */
#include "support/GuiTestHelpers.h"
#include "widgets/theme/KXLookAndFeel.h"
#include "widgets/theme/KXShadower.h"

#include <gtest/gtest.h>

namespace
{
// The last argument clears the image, so a pixel with alpha above 0 must have been painted by the
// test.
juce::Image blank (int w, int h)
{
    return juce::Image (juce::Image::ARGB, w, h, true);
}

/** Bounds of the pixels that are not fully transparent; empty when none is. */
juce::Rectangle<int> paintedArea (const juce::Image& image)
{
    // Right and bottom are exclusive: if the last painted column is 19, getRight() gives 20.
    juce::Rectangle<int> area;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt (x, y).getAlpha() != 0)
                area = area.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : area.getUnion ({ x, y, 1, 1 });
    return area;
}
} // namespace

TEST (LookAndFeel, SharedInstanceIsInstalledUntilTheLastUserLeaves)
{
    KXTest::onMessageThread ([] {
        // The count is shared by the whole process, so a test that ran earlier and kept its use
        // would spoil the numbers below; stop here in that case.
        ASSERT_EQ (KXLookAndFeel::getSharedUseCount(), 0);
        auto& first = KXLookAndFeel::acquireShared();
        auto& second = KXLookAndFeel::acquireShared();
        EXPECT_EQ (&first, &second);
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first);
        EXPECT_EQ (KXLookAndFeel::getSharedUseCount(), 2);

        // Takes the count from 2 to 1, so the instance has to stay installed; the next release
        // takes it to 0 and removes it.
        KXLookAndFeel::releaseShared();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &first);
        KXLookAndFeel::releaseShared();
        EXPECT_EQ (KXLookAndFeel::getSharedUseCount(), 0);
        // Looks at the type instead of comparing with first, so it makes no use of that reference
        // after the last release.
        EXPECT_EQ (dynamic_cast<KXLookAndFeel*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);

        // If this took the count to -1, the next acquire would only bring it back to 0.
        KXLookAndFeel::releaseShared(); // unbalanced: ignored
        EXPECT_EQ (KXLookAndFeel::getSharedUseCount(), 0);
    });
}

TEST (LookAndFeel, ConstantsAndTooltipColour)
{
    KXTest::onMessageThread ([] {
        KXLookAndFeel lnf;
        EXPECT_EQ (lnf.getDefaultScrollbarWidth(), 12);
        juce::ScrollBar bar (true);
        bar.setSize (12, 300);
        // Equal to the bar's thickness of 12, not a share of its length of 300.
        EXPECT_EQ (lnf.getMinimumScrollbarThumbSize (bar), 12);
        EXPECT_EQ (lnf.findColour (juce::TooltipWindow::backgroundColourId).getARGB(), 0xFFEEEEEEu);
        // The font asks for a size but names no typeface, so this is the fallback choice.
        EXPECT_EQ (lnf.getTypefaceForFont (juce::Font (12.0f))->getName(), "DejaVu Sans");
    });
}

TEST (LookAndFeel, ButtonsTooSmallDrawNoBackground)
{
    KXTest::onMessageThread ([] {
        KXLookAndFeel lnf;
        juce::TextButton button;
        // One pixel in either direction is enough to suppress the background, so both directions
        // are tried.
        for (auto size : { juce::Point<int> (1, 20), juce::Point<int> (20, 1) })
        {
            button.setSize (size.x, size.y);
            auto image = blank (20, 20);
            juce::Graphics g (image);
            lnf.drawButtonBackground (g, button, juce::Colours::red, false, false);
            EXPECT_TRUE (paintedArea (image).isEmpty());
        }

        // The same call at a usable size does paint, which shows that the empty images above are
        // due to the size.
        button.setSize (20, 20);
        auto image = blank (20, 20);
        juce::Graphics g (image);
        lnf.drawButtonBackground (g, button, juce::Colours::red, false, false);
        EXPECT_FALSE (paintedArea (image).isEmpty());
    });
}

TEST (LookAndFeel, TickBoxIgnoresItsHeight)
{
    KXTest::onMessageThread ([] {
        KXLookAndFeel lnf;
        juce::ToggleButton button;
        auto image = blank (40, 40);
        juce::Graphics g (image);
        lnf.drawTickBox (g, button, 0.0f, 0.0f, 20.0f, 10.0f, true, true, false, false);
        // 6 x 6 units from y 0.5, each unit 20 / 7 pixels: far below the 10 pixels asked for.
        const auto area = paintedArea (image);
        // The box ends at (0.5 + 6) * 20 / 7 = 18.6, so row 18 is its last and the bottom is 19.
        // Had the height of 10 been obeyed, the bottom would be near 10.
        EXPECT_GE (area.getBottom(), 19);
        EXPECT_LE (area.getBottom(), 21);
        // Nearly square, where a box fitted to 20 by 10 would be flat.
        EXPECT_NEAR (area.getWidth(), area.getHeight(), 2);
    });
}

TEST (LookAndFeel, ToggleWithoutTextDrawsOnlyItsTickBox)
{
    KXTest::onMessageThread ([] {
        KXLookAndFeel lnf;
        juce::ToggleButton button;
        button.setSize (200, 20);
        auto image = blank (200, 20);
        {
            juce::Graphics g (image);
            lnf.drawToggleButton (g, button, false, false);
        }
        // fontSize = 15, tick width 16.5, box from x = 4.
        EXPECT_LE (paintedArea (image).getRight(), 4 + 17);

        button.setButtonText ("Mono");
        auto withText = blank (200, 20);
        {
            juce::Graphics g (withText);
            lnf.drawToggleButton (g, button, false, false);
        }
        // Paint has to reach well past the box, beyond x = 26, so a slightly wider box alone could
        // not pass for text.
        EXPECT_GT (paintedArea (withText).getRight(), 4 + 17 + 5);
    });
}

// placeTooltip is static and gets the screen, mouse and component as arguments, so this test needs
// neither a window nor the message thread.
TEST (LookAndFeel, TooltipPlacement)
{
    const juce::Rectangle<int> screen (0, 0, 1000, 800);
    const juce::Point<int> tip (100, 30);

    struct Case
    {
        const char* name;
        juce::Rectangle<int> component;
        juce::Point<int> mouse;
        juce::Rectangle<int> expected;
    };
    // In the first case the component's centre is 220, so x is 220 - 50 = 170, and y is 100 + 20 +
    // 4 = 124. At the bottom, 770 + 20 + 4 + 30 = 824 would pass 800, so y becomes 770 - 4 - 30 =
    // 736. At the left edge, 5 - 50 = -45 is moved to 0.
    const Case cases[] = {
        // Narrower than the tip: centred on the component, 4 below it.
        { "narrow", { 200, 100, 40, 20 }, { 230, 110 }, { 170, 124, 100, 30 } },
        // Wider than the tip: centred on the mouse.
        { "wide", { 200, 100, 400, 20 }, { 500, 110 }, { 450, 124, 100, 30 } },
        // No room below: 4 above the component.
        { "at the bottom", { 200, 770, 40, 20 }, { 210, 780 }, { 170, 736, 100, 30 } },
        // Pushed back inside the screen.
        { "at the left edge", { 0, 100, 10, 20 }, { 5, 110 }, { 0, 124, 100, 30 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KXLookAndFeel::placeTooltip (tip, c.mouse, screen, &c.component), c.expected) << c.name;

    // Nothing under the mouse: beside the mouse, towards the screen's centre.
    EXPECT_EQ (KXLookAndFeel::placeTooltip (tip, { 100, 100 }, screen, nullptr), juce::Rectangle<int> (124, 106, 100, 30));
    // Right of and below the centre (500, 400), so the tip goes left and up: 900 - 12 - 100 = 788
    // and 700 - 6 - 30 = 664. The gap to the left is 12, while in the call above it is 24 to the
    // right.
    EXPECT_EQ (KXLookAndFeel::placeTooltip (tip, { 900, 700 }, screen, nullptr), juce::Rectangle<int> (788, 664, 100, 30));
}

TEST (LookAndFeel, SliderThumbOfOtherStylesComesFromTheBase)
{
    KXTest::onMessageThread ([] {
        KXLookAndFeel lnf;
        juce::LookAndFeel_V2 base;
        juce::Slider slider (juce::Slider::LinearBar, juce::Slider::NoTextBox);
        slider.setSize (100, 20);
        auto ours = blank (100, 20), theirs = blank (100, 20);
        {
            juce::Graphics g (ours);
            lnf.drawLinearSliderThumb (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
        }
        {
            juce::Graphics g (theirs);
            base.drawLinearSliderThumb (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearBar, slider);
        }
        // The two images must match exactly. ASSERT leaves at the first difference instead of
        // reporting up to 2000 pixels.
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 100; ++x)
                ASSERT_EQ (ours.getPixelAt (x, y), theirs.getPixelAt (x, y));

        // A linear thumb: a white disc centred on the position.
        auto linear = blank (100, 20);
        {
            juce::Graphics g (linear);
            // The slider itself is still a LinearBar; the style passed as an argument decides what
            // is drawn.
            lnf.drawLinearSliderThumb (g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearHorizontal, slider);
        }
        EXPECT_EQ (linear.getPixelAt (50, 10).getARGB(), 0xFFFFFFFFu);
    });
}

TEST (Shadower, FadesFromTheChosenEdge)
{
    KXTest::onMessageThread ([] {
        struct Case
        {
            // Edge 0 is the left or top side and 1 the right or bottom. Which pair applies follows
            // from the shape: the fade runs across the shorter side.
            int edge, w, h;
            juce::Point<int> dark, light;
        };
        const Case cases[] = {
            { 0, 10, 100, { 0, 50 }, { 9, 50 } }, // vertical strip, dark on the left
            { 1, 10, 100, { 9, 50 }, { 0, 50 } },
            { 0, 100, 10, { 50, 0 }, { 50, 9 } }, // horizontal strip, dark on top
            { 1, 100, 10, { 50, 9 }, { 50, 0 } },
        };
        for (const auto& c : cases)
        {
            KXShadower shadow (c.edge);
            EXPECT_TRUE (shadow.isAlwaysOnTop());
            // Both start as true, so the check passes only if the call really writes false to
            // them.
            bool self = true, children = true;
            shadow.getInterceptsMouseClicks (self, children);
            EXPECT_FALSE (self || children);

            shadow.setSize (c.w, c.h);
            auto image = blank (c.w, c.h);
            juce::Graphics g (image);
            shadow.paint (g);
            // Alpha 102 of 255 is an opacity of 0.4. The tolerance is needed because a pixel's
            // centre lies half a pixel inside the edge: an even fade over 10 pixels loses about 10
            // per pixel, giving about 97 here and 5 at the light end.
            EXPECT_NEAR (image.getPixelAt (c.dark.x, c.dark.y).getAlpha(), 102, 8) << c.edge << " " << c.w;
            EXPECT_LT (image.getPixelAt (c.light.x, c.light.y).getAlpha(), 10) << c.edge << " " << c.w;
        }
    });
}
