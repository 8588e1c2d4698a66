/*
 * Checks the lamp, icon, gear and multi-part switch buttons through their states, the values they
 * send and the pixels they draw. The click helper calls the mouse methods directly, unbound
 * widgets report to a SentValues target as pairs of slot and value, and paintOf renders a widget
 * into an image. Targets are handed over as raw pointers, so a test that adds one ends with
 * deleteNotificationTargets. Widgets that draw from picture files are created after a TestBundle
 * has been filled with small made-up pictures.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/base/SentValues.h"
#include "tests/widgets/images/ImageTestSupport.h"
#include "tests/widgets/menus/MenuTestSupport.h"
#include "widgets/base/KXWidgetNotificationTarget.h"
#include "widgets/buttons/KXGearButton.h"
#include "widgets/buttons/KXHelpToggleButton.h"
#include "widgets/buttons/KXListenToggleButton.h"
#include "widgets/buttons/KXMultiSwitch.h"
#include "widgets/buttons/KXToggleButton.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
/** Records what an unbound widget sends (slot and value); deleted by deleteNotificationTargets. */
struct ColourParent : juce::Component, KXColorSource
{
    // The background a child finds through KXColorSource on its parent; the listen button chooses
    // its icons by it.
    juce::Colour colour;
    explicit ColourParent (juce::Colour c) : colour (c) {}
    juce::Colour getColour() const override { return colour; }
};

// A whole click at one point. The release is sent with no modifiers, as the mouse button is no
// longer down by then.
void click (juce::Component& c, juce::Point<int> at)
{
    c.mouseDown (mouseAt (c, at));
    c.mouseUp (mouseAt (c, at, {}));
}
} // namespace

TEST (ToggleButton, ValueModeLightsForItsValueAndSendsIt)
{
    onMessageThread ([] {
        // The first three numbers are the lamp's red, green and blue, and 3 is the value the
        // button stands for. The button gets the address of the style, so the style is declared
        // first and outlives it.
        const KXToggleButtonStyle style { 0, 200, 0, 255, 3, true };
        KXToggleButton button (&style);
        button.setSize (40, 40);
        std::vector<std::pair<int, double>> sent;
        button.addNotificationTarget (new SentValues (&sent));
        EXPECT_EQ (button.getLampColour(), juce::Colour (0, 200, 0));

        // In value mode the state tells whether the value equals the button's own: 3 lights it, 2
        // does not. The last argument false keeps the call from notifying, hence the empty list
        // below.
        button.setParameterValue (3.0, 0, false);
        EXPECT_EQ (button.getState(), 1);
        button.setParameterValue (2.0, 0, false);
        EXPECT_EQ (button.getState(), 0);
        EXPECT_TRUE (sent.empty());

        click (button, { 5, 5 }); // dark: sends its value
        EXPECT_EQ (button.getState(), 1);
        click (button, { 5, 5 }); // lit: sends 0
        EXPECT_EQ (button.getState(), 0);
        EXPECT_EQ (sent, (std::vector<std::pair<int, double>> { { 0, 3.0 }, { 0, 0.0 } }));
        // Every press opened a touch and every release closed it; a count left above zero would
        // mean a gesture still open.
        EXPECT_EQ (button.getWidgetTouchCount(), 0);
        EXPECT_FALSE (button.isPressed());
        // Deletes the target made with new above, while the list it writes to still exists.
        button.deleteNotificationTargets();
    });
}

TEST (ToggleButton, WithoutStyleAnOrangeMultistateLampWithAWhiteCaption)
{
    onMessageThread ([] {
        KXToggleButton button;
        EXPECT_EQ (button.getLampColour(), juce::Colour (0xffff8000));
        EXPECT_FALSE (button.isValueMode());
        EXPECT_EQ (button.getNumStates(), 2);
        button.setSize (55, 55);
        std::vector<std::pair<int, double>> sent;
        button.addNotificationTarget (new SentValues (&sent));
        click (button, { 5, 5 });
        // Without value mode the click steps to the next state and sends that state's number, here
        // 0 to 1.
        EXPECT_EQ (sent, (std::vector<std::pair<int, double>> { { 0, 1.0 } }));
        button.deleteNotificationTargets();

        // Off: a dark lamp and a white caption; on: the lamp colour.
        button.setName ("X");
        // The click above left the lamp on, so it is turned off before the dark picture is taken.
        button.setParameterValue (0.0, 0, false);
        const auto off = paintOf (button);
        // Horizontally in the middle, but in the lower half of the 55 pixel button.
        const auto centre = off.getPixelAt (27, 40);
        EXPECT_LT (centre.getBrightness(), 0.2f);
        // Counts bright pixels with hardly any colour, which are those of the white caption; the
        // orange of the lamp is far too saturated to be counted. A few are enough, as the edges of
        // the letters are blended.
        EXPECT_GT (countPixels (off, [] (juce::Colour c) { return c.getBrightness() > 0.7f && c.getSaturation() < 0.1f; }), 5);
        button.setParameterValue (1.0, 0, false);
        EXPECT_EQ (paintOf (button).getPixelAt (27, 40), juce::Colour (0xffff8000));

        KXTextToggleButton text;
        EXPECT_EQ (text.getNumStates(), 2);
    });
}

TEST (IconButtons, HelpAndListenPickTheirImages)
{
    onMessageThread ([] {
        KXHelpToggleButton help;
        EXPECT_EQ (help.getNumStates(), 2);
        help.setSize (20, 20);
        paintOf (help); // draws nothing without its pictures, and does not crash

        {
            // The bundle is filled before the second button is created, and its block limits the
            // pictures to this part of the test.
            TestBundle bundle;
            bundle.add ("HelpButtonOff.png", encodeSolidPng (10, 10, juce::Colours::red));
            bundle.add ("HelpButtonOn.png", encodeSolidPng (10, 10, juce::Colours::lime));
            KXHelpToggleButton pictured;
            pictured.setSize (20, 20);
            EXPECT_EQ (paintOf (pictured).getPixelAt (10, 10), juce::Colours::red);
            pictured.setParameterValue (1.0, 0, false);
            ASSERT_EQ (pictured.getState(), 1);
            EXPECT_EQ (paintOf (pictured).getPixelAt (10, 10), juce::Colours::lime);
        }

        KXListenToggleButton listen;
        // Brightness is the largest channel divided by 255: 127 gives 0.498 and 128 gives 0.502.
        // The case (128, 40, 40) shows that one strong channel is enough, although the average of
        // the three is well below one half.
        struct Case
        {
            juce::Colour background;
            bool dark;
        };
        // Brightness must be above one half for the dark icons (8-bit colours: 127 and 128 straddle it).
        for (auto c : { Case { juce::Colour (127, 127, 127), false }, Case { juce::Colour (128, 40, 40), true },
                        Case { juce::Colours::black, false }, Case { juce::Colours::white, true } })
        {
            ColourParent parent (c.background);
            parent.addChildComponent (listen);
            EXPECT_EQ (listen.usesDarkIcons(), c.dark) << c.background.toString();
            // The one listen button serves all the cases, so it leaves this parent before the
            // parent is destroyed and the next one takes it.
            parent.removeChildComponent (&listen);
        }
    });
}

TEST (MultiSwitch, FramesBoxesAndSlots)
{
    onMessageThread ([] {
        KXMultiSwitch sw;
        EXPECT_EQ (sw.getNumParameters(), 4);
        EXPECT_EQ (sw.getFrameIndex(), 1);
        // The four slots together select one frame: 1, 0, 2, 1 gives 18.
        sw.setParameterValue (1.0, 0, false);
        sw.setParameterValue (0.0, 1, false);
        sw.setParameterValue (2.0, 2, false);
        sw.setParameterValue (1.0, 3, false);
        EXPECT_EQ (sw.getFrameIndex(), 18);
        // Slot 0 keeps its 1 from above, so the settings are now 1, 1, 0, 0 and the frame is 19.
        sw.setParameterValue (1.0, 1, false);
        sw.setParameterValue (0.0, 2, false);
        sw.setParameterValue (0.0, 3, false);
        EXPECT_EQ (sw.getFrameIndex(), 19);
        // Positions outside the three pictures are held inside them.
        for (auto [value, position] : { std::pair { 7.0, 2.0 }, { -3.0, 0.0 }, { 1.9, 1.0 } })
        {
            // 7 is held at 2 and -3 at 0, while 1.9 becomes 1 because fractions are cut off, not
            // rounded.
            sw.setParameterValue (value, 2, false);
            EXPECT_DOUBLE_EQ (sw.getParameterValue (2), position) << value;
        }
        // A value that is not a number is ignored, so the position stays at the 1 set in the last
        // round of the loop.
        sw.setParameterValue (std::nan (""), 2, false);
        EXPECT_DOUBLE_EQ (sw.getParameterValue (2), 1.0);
        // The slots are 0 to 3; reading one past the end gives 0.
        EXPECT_DOUBLE_EQ (sw.getParameterValue (4), 0.0);

        // boxAt takes the point as fractions of the width and height, so it does not depend on the
        // widget's size; -1 means that no box was hit.
        EXPECT_EQ (KXMultiSwitch::boxAt ({ 0.70f, 0.40f }), 4);
        EXPECT_EQ (KXMultiSwitch::boxAt ({ 0.14f, 0.30f }), 0);
        EXPECT_EQ (KXMultiSwitch::boxAt ({ 0.05f, 0.40f }), -1);
        EXPECT_EQ (KXMultiSwitch::boxAt ({ 0.80f, 0.10f }), -1);

        // Clicks: each a gesture of one value on its slot.
        sw.setSize (536, 154);
        std::vector<std::pair<int, double>> sent;
        sw.addNotificationTarget (new SentValues (&sent));
        // The results rest on the settings left above: switch A is 1, the position is 1 and switch
        // C is 0. The first click lands on pixel 375, 61, which is 0.70 x 536 and 0.40 x 154 cut
        // to whole numbers.
        click (sw, { (int) (0.70f * 536), (int) (0.40f * 154) }); // box 4: position 0
        click (sw, { (int) (0.45f * 536), (int) (0.40f * 154) }); // box 2: position 2
        click (sw, { (int) (0.20f * 536), (int) (0.40f * 154) }); // box 0: switch A off
        click (sw, { (int) (0.85f * 536), (int) (0.40f * 154) }); // box 5: switch C on
        click (sw, { 5, 5 });                                       // no box
        // Five clicks but four pairs: the one outside the boxes sends nothing.
        EXPECT_EQ (sent, (std::vector<std::pair<int, double>> { { 2, 0.0 }, { 2, 2.0 }, { 0, 0.0 }, { 3, 1.0 } }));
        EXPECT_EQ (sw.getWidgetTouchCount(), 0);
        paintOf (sw); // no strip here: nothing drawn, no crash
        sw.deleteNotificationTargets();
    });
}

// The strip holds one frame per combination, top to bottom; each frame here has a colour of its
// own, so the picture shows which frame was drawn.
TEST (MultiSwitch, DrawsTheFrameOfItsSettingsFromTheStrip)
{
    constexpr int kWidth = 8, kFrameHeight = 4;
    // Red rises by 10 and blue falls by 10 per frame, so neighbours differ clearly: frame 1 is
    // (10, 200, 240) and frame 18 is (180, 200, 70). The values fit into a byte up to frame 25.
    const auto frameColour = [] (int frame) { return juce::Colour ((juce::uint8) (10 * frame), (juce::uint8) 200, (juce::uint8) (250 - 10 * frame)); };
    std::vector<uint8_t> rgba;
    for (int frame = 0; frame < KXMultiSwitch::kNumFrames; ++frame)
        for (int i = 0; i < kWidth * kFrameHeight; ++i)
        {
            const auto c = frameColour (frame);
            rgba.insert (rgba.end(), { c.getRed(), c.getGreen(), c.getBlue(), 255 });
        }

    onMessageThread ([&] {
        TestBundle bundle;
        // The exact comparisons below need the colours to come through encoding unchanged.
        bundle.add ("buttons.webp", encodeWebP (rgba, kWidth, kFrameHeight * KXMultiSwitch::kNumFrames));
        KXMultiSwitch sw;
        sw.setSize (80, 40);
        // The middle of the widget. A frame of one flat colour keeps that colour when its 8 x 4
        // pixels are enlarged, so the scaling does not disturb the comparison.
        EXPECT_EQ (paintOf (sw).getPixelAt (40, 20), frameColour (1));
        sw.setParameterValue (1.0, 0, false);
        sw.setParameterValue (2.0, 2, false);
        sw.setParameterValue (1.0, 3, false);
        ASSERT_EQ (sw.getFrameIndex(), 18);
        EXPECT_EQ (paintOf (sw).getPixelAt (40, 20), frameColour (18));
    });
}

TEST (GearButton, BlackGearAndMouseDownHandler)
{
    onMessageThread ([] {
        KXGearButton gear;
        ASSERT_NE (gear.getIcon(), nullptr);
        gear.setSize (24, 24);
        const auto image = paintOf (gear);
        EXPECT_EQ (image.getPixelAt (12, 1).getAlpha(), 255); // the upright tooth reaches the edge
        // The alpha was checked on its own just before, so this looks at the colour alone.
        EXPECT_EQ (image.getPixelAt (12, 1).withAlpha (1.0f), juce::Colours::black);
        EXPECT_EQ (image.getPixelAt (12, 12).getAlpha(), 0); // the hole
        EXPECT_EQ (image.getPixelAt (1, 1).getAlpha(), 0);   // between the teeth at a corner

        int downs = 0;
        // A press with no handler set must do nothing; the final count of 1 belongs to the second
        // press.
        gear.mouseDown (mouseAt (gear, { 3, 3 }));
        gear.setMouseDownHandler ([&] (const juce::MouseEvent&) { ++downs; });
        gear.mouseDown (mouseAt (gear, { 3, 3 }));
        EXPECT_EQ (downs, 1);
    });
}
