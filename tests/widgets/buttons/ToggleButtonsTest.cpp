/*
 * Checks three button widgets by sending them made-up mouse events, painting them into images and
 * reading pixels, geometry and state back. The radio cases go through a small harness that ties a
 * selector to a recording controller, so a click can be judged both by the options lit and by the
 * gesture log. The pill and graphic cases build their widgets directly and compare painted colours
 * with the state set just before. Each test body runs inside onMessageThread, and an ASSERT there
 * leaves that lambda alone, not the whole test function.
 */
#include "support/ComponentPictures.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/images/ImageTestSupport.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/buttons/KXGraphicToggleButton.h"
#include "widgets/buttons/KXPillToggleButton.h"
#include "widgets/buttons/KXRadioSelector.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
// A selector wired to its own controller, ready for clicks. The controller is declared first
// because members are destroyed in reverse order: the selector holds a pointer to it and must go
// first.
struct Radio
{
    RecordingController controller;
    KXRadioSelector radio;

    explicit Radio (std::vector<std::string> names, double max)
    {
        radio.setItemNames (names);
        radio.setParameterMax (max, 0);
        radio.setBounds (0, 0, 108, 30);
        radio.bindParameter (0, kDriveId);
        radio.setParameterController (&controller);
        // Lets a press go on to the option instead of being taken by the controller. The log is
        // cleared last, so it holds nothing from the set-up.
        controller.takesMouseDown = false;
        controller.log.clear();
    }

    // The index must lie in 0..getNumOptions() - 1, since the option is dereferenced unchecked.
    // The position is in the option's own coordinates, and the release carries no button flag, as
    // after a real click.
    void click (int index)
    {
        auto& option = *radio.getOption (index);
        option.mouseDown (mouseAt (option, { 3, 3 }));
        option.mouseUp (mouseAt (option, { 3, 3 }, {}));
    }

    // Returns every lit index rather than the first, so a test also notices two options lit at
    // once, or none.
    std::vector<int> lit() const
    {
        std::vector<int> on;
        for (int i = 0; i < radio.getNumOptions(); ++i)
            if (radio.getOption (i)->isLit())
                on.push_back (i);
        return on;
    }
};
} // namespace

TEST (RadioSelector, OptionsCornerMasksAndLayout)
{
    onMessageThread ([] {
        // The option count is the maximum plus one, as values start at 0: a maximum of 1.0 gives
        // two options, 2.0 gives three and 0.0 gives one.
        Radio two ({ "A", "B" }, 1.0);
        ASSERT_EQ (two.radio.getNumOptions(), 2);
        EXPECT_EQ (two.radio.getOption (0)->getName(), "A");
        // The masks 10 and 5 share no bit and together make 15. The first option has 10 and the
        // last 5; a middle option, or one standing alone, has 15.
        EXPECT_EQ (two.radio.getOption (0)->getSquareCorners(), 10);
        EXPECT_EQ (two.radio.getOption (1)->getSquareCorners(), 5);
        // inner 100 wide: cells of 51 sharing their border
        EXPECT_EQ (two.radio.getOption (0)->getBounds(), juce::Rectangle<int> (4, 4, 51, 22));
        // The second cell starts at 4 + 51 - 1 = 54, on the last column of the first, and ends at
        // 104, which leaves the same 4 pixels free as on the left.
        EXPECT_EQ (two.radio.getOption (1)->getBounds(), juce::Rectangle<int> (54, 4, 50, 22));

        Radio three ({ "A", "B" }, 2.0);
        ASSERT_EQ (three.radio.getNumOptions(), 3);
        // Two names were given for three options, so the third falls back to its number counted
        // from 1.
        EXPECT_EQ (three.radio.getOption (2)->getName(), "3");
        EXPECT_EQ (three.radio.getOption (1)->getSquareCorners(), 15);

        Radio one ({ "A" }, 0.0);
        EXPECT_EQ (one.radio.getOption (0)->getSquareCorners(), 15);

        three.radio.setOptionOffColour (7, juce::Colours::red); // ignored
        three.radio.setOptionOffColour (-1, juce::Colours::red);
        three.radio.setOptionOffColour (1, juce::Colours::red);
        EXPECT_EQ (three.radio.getOption (1)->getOffColour(), juce::Colours::red);

        three.radio.setParameterMax (1.0e12, 0); // a bad maximum does not allocate without bound
        EXPECT_EQ (three.radio.getNumOptions(), KXRadioSelector::kMaxOptions);
        // A negative maximum has to end as an empty selector, not as a negative count.
        three.radio.setParameterMax (-5.0, 0);
        EXPECT_EQ (three.radio.getNumOptions(), 0);
    });
}

TEST (RadioSelector, ClickSelectsInOneGestureAndCyclesOnReselect)
{
    onMessageThread ([] {
        Radio r ({ "A", "B" }, 1.0);
        r.click (1);
        // The controller is asked about the mouse first, then one touch and one release enclose
        // the change. A second pair would split the click into two gestures.
        EXPECT_EQ (r.controller.log, (std::vector<std::string> { "mouse driv", "touch driv", "release driv" }));
        EXPECT_EQ (r.radio.getParameterValue (0), 1.0);
        EXPECT_EQ (r.lit(), std::vector<int> { 1 });

        r.radio.setCycleOnReselect (true);
        // The events made by click() have no Alt flag, so Alt is set in JUCE's global modifier
        // state. It must be cleared again, or the next click would count as an Alt click too.
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys::altModifier;
        r.click (1); // Alt: stays
        juce::ModifierKeys::currentModifiers = {};
        EXPECT_EQ (r.lit(), std::vector<int> { 1 });
        r.click (1); // wraps to A
        EXPECT_EQ (r.lit(), std::vector<int> { 0 });

        // 5.0 matches neither index 0 nor 1. Clamping it to the maximum would wrongly light B.
        r.radio.setParameterValue (5.0, 0, false); // outside: nothing lit
        EXPECT_TRUE (r.lit().empty());
    });
}

TEST (PillToggleButton, PainterBoundsColoursAndImageMode)
{
    onMessageThread ([] {
        KXPillToggleButton pill;
        pill.setSize (100, 50);
        juce::Rectangle<int> given;
        pill.setCustomPainter ([&] (juce::Graphics&, juce::Rectangle<int> r, unsigned) { given = r; });
        paintOf (pill);
        // With the background drawn, the painter gets an area inset by 20 at the sides and 10 at
        // top and bottom, a fifth of 100 and of 50. Without it, the painter gets the full bounds.
        EXPECT_EQ (given, juce::Rectangle<int> (20, 10, 60, 30));
        pill.setPainterBackground (false);
        paintOf (pill);
        EXPECT_EQ (given, juce::Rectangle<int> (0, 0, 100, 50));

        KXPillToggleButton p;
        p.setColourIndex (4);
        EXPECT_EQ (p.getOnColour(), juce::Colour (0xffffb000));
        p.setColourIndex (9); // outside the table: ignored
        EXPECT_EQ (p.getOnColour(), juce::Colour (0xffffb000));
        p.setParameterValue (1.0, 0, false);
        EXPECT_TRUE (p.isLit());
        p.setEnabled (false); // a disabled pill is never lit
        EXPECT_FALSE (p.isLit());

        KXPillToggleButton images;
        images.setSize (20, 20);
        // No image is given here, so the pill must leave all its pixels transparent instead of
        // falling back to its drawn body.
        setPillImages (images, true, {}, {});
        EXPECT_EQ (images.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        const auto blank = paintOf (images);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 20; ++x)
                ASSERT_EQ (blank.getPixelAt (x, y).getAlpha(), 0);
        images.mouseDown (mouseAt (images, { 3, 3 }));
        images.mouseUp (mouseAt (images, { 3, 3 }, {}));
        EXPECT_EQ (images.getState(), 1); // still takes clicks

        juce::Image normal (juce::Image::ARGB, 4, 4, true);
        normal.clear (normal.getBounds(), juce::Colours::blue);
        setPillImages (images, true, {}, normal);
        EXPECT_EQ (paintOf (images).getPixelAt (10, 10), juce::Colours::blue); // shown in the lit look too
    });
}

TEST (PillToggleButton, DisabledLabelIsFaint)
{
    onMessageThread ([] {
        KXPillToggleButton pill;
        pill.setSize (80, 30);
        pill.setName ("WWWWWWWW");
        pill.setFlatStyle (true);
        pill.setOffColour (juce::Colours::white);
        // Returns the lowest brightness found, so a smaller result means darker text. The 8 pixel
        // margin keeps the pill's edges out of the sample, and on the white body a missing label
        // would give 1.0.
        const auto maxInk = [] (const juce::Image& image) {
            float darkest = 1.0f;
            for (int y = 8; y < 22; ++y)
                for (int x = 8; x < 72; ++x)
                    darkest = juce::jmin (darkest, image.getPixelAt (x, y).getBrightness());
            return darkest;
        };
        EXPECT_LT (maxInk (paintOf (pill)), 0.2f);
        pill.setEnabled (false);
        const auto disabled = paintOf (pill);
        EXPECT_GT (maxInk (disabled), 0.4f);
        EXPECT_EQ (disabled.getPixelAt (40, 6), juce::Colours::white); // the body keeps its colour
    });
}

TEST (GraphicToggleButton, CaptionSizes)
{
    onMessageThread ([] {
        KXGraphicToggleButton button;
        button.setName ("Mute");
        juce::String text;
        // getCaption returns the font height and writes the text to draw into its second argument.
        // At 30 the name shrinks to its first letter in a larger font; with abbreviation off it
        // stays whole and scales to 30 * 14 / 45, about 9.33.
        EXPECT_FLOAT_EQ (button.getCaption (45, text), 14.0f);
        EXPECT_EQ (text, "Mute");
        EXPECT_NEAR (button.getCaption (30, text), 16.0f, 1e-4);
        EXPECT_EQ (text, "M");
        button.setAbbreviateLabel (false);
        EXPECT_NEAR (button.getCaption (30, text), 30.0f * 14.0f / 45.0f, 1e-4);
        EXPECT_EQ (text, "Mute");
        button.setName ("M2");
        // A two-character name gets a larger font than "Mute" at the same size, 24 against 14.
        EXPECT_NEAR (button.getCaption (45, text), 24.0f, 1e-4);

        button.setImageSet (17); // ignored
        button.setSize (45, 45);
        EXPECT_TRUE (paintOf (button).isValid()); // images missing here: only the caption
    });
}

TEST (GraphicToggleButton, DrawsTheImageOfItsStateAndSet)
{
    onMessageThread ([] {
        TestBundle bundle;
        // Each file has its own colour, so one pixel tells which was drawn. Grey at the end would
        // mean a stale picture, and black the pressed image of the first set.
        bundle.add ("KXButton.png", encodeSolidPng (9, 9, juce::Colours::grey));
        bundle.add ("KXButton_Pressed.png", encodeSolidPng (9, 9, juce::Colours::black));
        bundle.add ("KXButton_Red.png", encodeSolidPng (9, 9, juce::Colours::red));
        KXGraphicToggleButton button;
        button.setSize (45, 45);
        button.setVisible (true); // so that a change of state invalidates its buffered picture
        EXPECT_EQ (paintOf (button).getPixelAt (4, 4), juce::Colours::grey);
        button.setImageSet (1);
        button.setParameterValue (1.0, 0, false);
        ASSERT_EQ (button.getState(), 1);
        EXPECT_EQ (paintOf (button).getPixelAt (4, 4), juce::Colours::red);
    });
}
