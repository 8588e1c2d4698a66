/*
 * Checks a table of embedded PNG pictures and the knob that shows one of them for its value. A
 * name is found through its hash, but an equal hash alone does not count as a match. Each of the
 * two sets has 53 frames, 64 pixels wide in set 0 and 32 in set 1. The knob tests follow a value
 * to its frame index and on to the painted pixels, then a drag from the mouse events to the touch
 * and release calls logged by the controller.
 */
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/controls/KXKnobWidget.h"
#include "widgets/images/KXNamedResources.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

// An unknown name gives an invalid image, so callers check isValid before they use the result.
juce::Image decode (const char* name)
{
    int size = -1;
    const void* data = getNamedResource (name, size);
    return data != nullptr ? juce::ImageFileFormat::loadFrom (data, (size_t) size) : juce::Image();
}
} // namespace

TEST (NamedResources, HashIsTimes31OverSignedBytes)
{
    EXPECT_EQ (hashResourceName (""), 0u);
    EXPECT_EQ (hashResourceName ("abc"), 96354u); // (97 x 31 + 98) x 31 + 99
    // A byte above 0x7F counts as a negative number.
    EXPECT_EQ (hashResourceName ("\xff"), 0xFFFFFFFFu);
    // The last byte counts as -1, so the result is 3007 - 1 = 3006. Read as unsigned it would be
    // 3007 + 255 = 3262, and the hash would then depend on whether the platform's char is signed.
    EXPECT_EQ (hashResourceName ("a\xff"), 97u * 31u - 1u);
}

TEST (NamedResources, TableHoldsTheTwoKnobSetsSortedByHash)
{
    // Two sets of 53 frames make 106 entries.
    ASSERT_EQ (kKXNumNamedResources, 106u);
    std::set<std::string> names;
    for (size_t i = 0; i < kKXNumNamedResources; ++i)
    {
        const auto& entry = kKXNamedResources[i];
        names.insert (entry.name);
        EXPECT_EQ (entry.hash, hashResourceName (entry.name)) << entry.name;
        // A PNG file opens with an 8 byte signature, so real data must be longer.
        EXPECT_GT (entry.size, 8) << entry.name;
        // Equal hashes may stand next to each other, so the order is non-descending rather than
        // strict. The first entry has no predecessor to compare with.
        if (i > 0)
            EXPECT_LE (kKXNamedResources[i - 1].hash, entry.hash);
    }
    // These are 106 different names. Finding each of them in a table of 106 entries also proves
    // that there are no duplicates and no extra names.
    for (int frame = 1; frame <= 53; ++frame)
    {
        EXPECT_EQ (names.count (KXKnobWidget::getFrameName (0, frame).toStdString()), 1u) << frame;
        EXPECT_EQ (names.count (KXKnobWidget::getFrameName (1, frame).toStdString()), 1u) << frame;
    }
    // Frame numbers in names start at 1 and are padded to two digits; the second set is told apart
    // by the final 2.
    EXPECT_EQ (KXKnobWidget::getFrameName (0, 7), "_07_png");
    EXPECT_EQ (KXKnobWidget::getFrameName (1, 53), "_53_png2");
}

TEST (NamedResources, LookupByNameGivesPngsOfEachSetAndNothingElse)
{
    onMessageThread ([] {
        const auto big = decode ("_01_png");
        ASSERT_TRUE (big.isValid());
        EXPECT_EQ (big.getBounds(), juce::Rectangle<int> (0, 0, 64, 64));
        const auto small = decode ("_53_png2");
        ASSERT_TRUE (small.isValid());
        EXPECT_EQ (small.getBounds(), juce::Rectangle<int> (0, 0, 32, 32));

        int size = 0;
        const auto* data = static_cast<const unsigned char*> (getNamedResource ("_01_png", size));
        ASSERT_NE (data, nullptr);
        // The first byte of a PNG file is not a letter; the text PNG follows at offset 1.
        EXPECT_EQ (std::string (reinterpret_cast<const char*> (data) + 1, 3), "PNG");

        // These are a number past the last frame, number 0, a missing leading zero, an empty name
        // and a name in the wrong case.
        for (const char* unknown : { "_54_png", "_00_png2", "_1_png", "", "_01_PNG" })
        {
            // A starting value of 7 shows that a failed lookup really writes 0 to the size.
            size = 7;
            EXPECT_EQ (getNamedResource (unknown, size), nullptr) << unknown;
            EXPECT_EQ (size, 0) << unknown;
        }
        size = 7;
        EXPECT_EQ (getNamedResource (nullptr, size), nullptr);
        EXPECT_EQ (size, 0);
    });
}

TEST (NamedResources, ANameWithTheSameHashIsNotTaken)
{
    // "ng" -> "oH": 'n' + 1 and 'g' - 31 leave h x 31 + c unchanged.
    ASSERT_EQ (hashResourceName ("_01_poH"), hashResourceName ("_01_png"));
    int size = 7;
    // The hash leads to the entry of _01_png, so only a comparison of the full name can turn this
    // one down.
    EXPECT_EQ (getNamedResource ("_01_poH", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (KnobWidget, StyleIsLimitedAndEveryFrameIsLoaded)
{
    onMessageThread ([] {
        struct Case
        {
            int requested, style, size;
        };
        // The style is limited to 0 or 1, so -1 gives the large set and 5 the small one. An
        // invalid image has width 0, so the width check below also catches a frame that did not
        // load.
        for (const auto& c : { Case { -1, 0, 64 }, Case { 0, 0, 64 }, Case { 1, 1, 32 }, Case { 5, 1, 32 } })
        {
            KXKnobWidget knob (c.requested);
            EXPECT_EQ (knob.getStyle(), c.style) << c.requested;
            for (int i = 0; i < KXKnobWidget::kFrameCount; ++i)
                EXPECT_EQ (knob.getFrame (i).getWidth(), c.size) << c.requested << " frame " << i;
        }
    });
}

TEST (KnobWidget, PositionPicksTheFrameAndPaintShowsIt)
{
    onMessageThread ([] {
        KXKnobWidget knob (0);
        knob.setBounds (0, 0, 64, 64);
        struct Case
        {
            double value;
            int frame;
        };
        // The last index is 52, so the frame is position x 52: 0.5 gives 26 and 0.25 gives 13.
        for (const auto& c : { Case { 0.0, 0 }, Case { 1.0, 52 }, Case { 0.5, 26 }, Case { 0.25, 13 } })
        {
            knob.setParameterValue (c.value, 0, false);
            EXPECT_EQ (knob.getFrameIndex(), c.frame) << c.value;
        }

        // Painted at its own size, the widget shows its frame pixel for pixel.
        knob.setParameterValue (1.0, 0, false);
        juce::Image painted (juce::Image::ARGB, 64, 64, true);
        {
            juce::Graphics g (painted);
            knob.paintEntireComponent (g, false);
        }
        const auto& frame = knob.getFrame (52);
        int differing = 0, opaque = 0;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x)
            {
                differing += painted.getPixelAt (x, y) != frame.getPixelAt (x, y);
                opaque += frame.getPixelAt (x, y).getAlpha() == 255;
            }
        EXPECT_EQ (differing, 0);
        // At least a quarter of the frame must be opaque, since two blank pictures would also show
        // no differences.
        EXPECT_GT (opaque, 64 * 64 / 4);
    });
}

TEST (KnobWidget, DragMovesByTheCommonRuleAndReachesTheController)
{
    onMessageThread ([] {
        // The controller and the editor are declared before the knob and therefore outlive it.
        RecordingController controller;
        juce::Component editor;
        editor.setSize (200, 200);
        KXKnobWidget knob (1);
        editor.addAndMakeVisible (knob);
        knob.setBounds (50, 50, 32, 32);
        knob.bindParameter (0, kDriveId);
        knob.setParameterController (&controller);
        controller.takesMouseDown = false;
        knob.setParameterValue (0.5, 0, false);

        knob.mouseDown (mouseAt (knob, { 10, 10 }));
        knob.mouseDrag (mouseAt (knob, { 10, 0 }, juce::ModifierKeys::leftButtonModifier, { 10, 10 }, true));
        EXPECT_NEAR (knob.getPosition(), 0.54f, 1e-6); // 10 pixels up, 0.004 each
        // Pressing control in the middle of a drag must not start a second gesture, so the log
        // below holds one touch and one release for the whole movement.
        knob.mouseDrag (mouseAt (knob, { 15, 0 }, withButton (juce::ModifierKeys::ctrlModifier), { 10, 10 }, true));
        knob.mouseUp (mouseAt (knob, { 15, 0 }, {}));
        EXPECT_EQ (countOf (controller.log, "touch driv"), 1);
        EXPECT_EQ (countOf (controller.log, "release driv"), 1);
    });
}
