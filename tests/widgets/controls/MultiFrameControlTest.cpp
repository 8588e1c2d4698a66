/*
 * Checks a control that shows one of several pictures for its value, cut from a single grid image
 * or loaded from one file per frame. Artwork writes pictures with one flat colour per frame to a
 * temporary folder and points the resource lookup there, so a single pixel tells which frame is
 * shown. FrameControlRig binds slot 0 of a control, sends it presses and drags, and counts its
 * change notices while the controller logs touch and release calls. Slot 1, when bound, dims the
 * control.
 */
#include "core/model/type/KXResourcePaths.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/controls/KXMultiFrameControl.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

constexpr int kDimId = 0x64696d20; // 'dim '

/** The colour of frame i in the test artwork. */
juce::Colour colourOf (int i) { return juce::Colour ((juce::uint8) (40 * i + 20), 0, (juce::uint8) (255 - 40 * i), (juce::uint8) 255); }

/** A resources folder with a 3 x 2 grid of 10 x 8 cells ("grid.png", cell i in colourOf (i)), one
    10 x 8 picture per frame ("f0.png" .. "f2.png") and a background "back.png". */
struct Artwork
{
    // This only reserves a unique path; the constructor below makes a directory there.
    juce::TemporaryFile folder;

    Artwork()
    {
        const auto dir = folder.getFile();
        dir.createDirectory();
        juce::Image grid (juce::Image::ARGB, 30, 16, true);
        // Cells run left to right and then down: i = 4 is column 1, row 1, at (10, 8).
        for (int i = 0; i < 6; ++i)
            grid.clear ({ 10 * (i % 3), 8 * (i / 3), 10, 8 }, colourOf (i));
        write (grid, dir.getChildFile ("grid.png"));
        for (int i = 0; i < 3; ++i)
        {
            juce::Image frame (juce::Image::ARGB, 10, 8, true);
            frame.clear (frame.getBounds(), colourOf (i));
            write (frame, dir.getChildFile ("f" + juce::String (i) + ".png"));
        }
        // The lookup is redirected only once the files exist.
        KX::setResourcesFolderForTesting (dir.getFullPathName().toStdString());
    }

    ~Artwork()
    {
        // The lookup is reset first, so it does not point at a folder that is gone. The directory
        // still holds files and has to be deleted with its contents.
        KX::setResourcesFolderForTesting ({});
        folder.getFile().deleteRecursively();
    }

    // ASSERT_TRUE returns from the function it stands in, so it needs a void function and cannot
    // be used in the constructor itself. A failure here ends only this one write.
    static void write (const juce::Image& image, const juce::File& file)
    {
        juce::FileOutputStream out (file);
        ASSERT_TRUE (out.openedOk());
        ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
    }
};

// Mode 1 cuts frames from one image, here 10 x 8 cells in 3 columns, anchored at (5, 4) with a 6 x
// 4 click area. Mode 0, as in kWide, takes one file per frame.
KXMultiFrameStyle gridStyle (int frames)
{
    return { 1, 10, 8, 3, 5, 4, 6, 4, frames, { "grid.png" }, {} };
}

/** A 100 x 50 artwork, anchored at (50, 25) with a 40 x 20 click area. */
const KXMultiFrameStyle kWide { 0, 100, 50, 1, 50, 25, 40, 20, 3, { "f0.png", "f1.png", "f2.png" }, {} };

struct FrameControlRig
{
    // The controller and the editor come before the widget so that they are still there when it is
    // destroyed.
    RecordingController controller;
    juce::Component editor;
    KXMultiFrameControl widget;

    explicit FrameControlRig (const KXMultiFrameStyle* style) : widget (style)
    {
        editor.setSize (400, 400);
        editor.addAndMakeVisible (widget);
        // This is the natural size of kWide, so its click area is unscaled and the default press
        // at (50, 25) lands in the middle of it.
        widget.setWidgetBounds (100, 100, 100, 50);
        widget.bindParameter (0, kDriveId);
        widget.setParameterController (&controller);
        // The controller leaves the press to the widget, so the widget's own handling is what gets
        // tested.
        controller.takesMouseDown = false;
        widget.setParameterValue (0.0, 0, false);
        // Calls made during the setup are dropped, so the log holds only what a test causes.
        controller.log.clear();
        // The listener keeps a pointer to this rig, so the rig must stay where it was built and
        // not be copied or moved.
        widget.valueListeners.push_back ([this] (KXWidget*) { ++notified; });
    }

    int notified = 0; // user changes the widget sent

    void press (juce::Point<int> at = { 50, 25 }) { widget.mouseDown (mouseAt (widget, at)); }
    // A positive dy moves up. The distance counts from the press at (50, 25) and not from the
    // previous drag, so dragBy (30) followed by dragBy (40) means 40 pixels in total.
    void dragBy (int dy, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        widget.mouseDrag (mouseAt (widget, { 50, 25 - dy }, mods, { 50, 25 }, true));
    }
    void release() { widget.mouseUp (mouseAt (widget, { 50, 25 }, {})); }
};
} // namespace

TEST (MultiFrameControl, DescriptionsThatCannotBeDrawnAreRefused)
{
    onMessageThread ([] {
        const auto base = gridStyle (6);
        struct Case
        {
            const char* what;
            std::function<void (KXMultiFrameStyle&)> change;
            bool valid;
        };
        // Each case changes one copy of a valid grid description. The list case shows that columns
        // and foreground names are required only in grid mode.
        const Case cases[] = {
            { "grid", [] (KXMultiFrameStyle&) {}, true },
            { "list", [] (KXMultiFrameStyle& s) { s.mode = 0; s.columns = 0; s.foregroundNames.clear(); }, true },
            { "mode 2", [] (KXMultiFrameStyle& s) { s.mode = 2; }, false },
            { "mode -1", [] (KXMultiFrameStyle& s) { s.mode = -1; }, false },
            { "width 0", [] (KXMultiFrameStyle& s) { s.frameWidth = 0; }, false },
            { "height -3", [] (KXMultiFrameStyle& s) { s.frameHeight = -3; }, false },
            { "no frames", [] (KXMultiFrameStyle& s) { s.frameCount = 0; }, false },
            { "grid without columns", [] (KXMultiFrameStyle& s) { s.columns = 0; }, false },
            { "grid without image", [] (KXMultiFrameStyle& s) { s.foregroundNames.clear(); }, false },
        };
        for (const auto& c : cases)
        {
            // The copy is declared before the control that is given its address, so it lives
            // longer.
            auto style = base;
            c.change (style);
            KXMultiFrameControl control (&style);
            EXPECT_EQ (control.getStyle() != nullptr, c.valid) << c.what;
            // A refused one sizes plainly and paints nothing, without touching the description.
            control.setWidgetBounds (1, 2, 30, 40);
            // A refused description must keep the requested rectangle exactly; a valid one takes
            // its size from its artwork, which the sizing test covers.
            EXPECT_EQ (control.getBounds(), c.valid ? control.getBounds() : juce::Rectangle<int> (1, 2, 30, 40)) << c.what;
            juce::Image image (juce::Image::ARGB, 30, 40, true);
            juce::Graphics g (image);
            control.paintEntireComponent (g, false);
        }
    });
}

TEST (MultiFrameControl, SizingKeepsTheAnchorAndScalesTheClickArea)
{
    onMessageThread ([] {
        KXMultiFrameControl control (&kWide);
        struct Case
        {
            juce::Rectangle<int> requested, bounds, hit;
        };
        // The width alone sets the scale. In the second case the scale is 2 and the height becomes
        // 100; the anchor is halfway down, at y = 20 + 40 = 60 in the request, so the top moves to
        // 60 - 50 = 10. In the third case the click area's top is 7.5 and the fraction is dropped.
        const Case cases[] = {
            { { 0, 0, 100, 50 }, { 0, 0, 100, 50 }, { 30, 15, 40, 20 } },
            // Width 200: twice the artwork; y keeps the anchor's y of the requested rectangle.
            { { 10, 20, 200, 80 }, { 10, 10, 200, 100 }, { 60, 30, 80, 40 } },
            { { 5, 5, 50, 25 }, { 5, 5, 50, 25 }, { 15, 7, 20, 10 } },
        };
        for (const auto& c : cases)
        {
            control.setWidgetBounds (c.requested.getX(), c.requested.getY(), c.requested.getWidth(), c.requested.getHeight());
            EXPECT_EQ (control.getBounds(), c.bounds) << c.requested.toString();
            EXPECT_EQ (control.getHitRectangle(), c.hit) << c.requested.toString();
            EXPECT_EQ (control.getReadoutPlacement(), c.hit.getBottom()) << c.requested.toString();
            EXPECT_EQ (control.getCentreX(), c.bounds.getX() + c.bounds.getWidth() / 2);
        }

        // Clicks count only inside the click area, except in the layout edit mode.
        EXPECT_TRUE (control.hitTest (15, 7));
        EXPECT_FALSE (control.hitTest (14, 7));
        EXPECT_FALSE (control.hitTest (35, 17));
        control.setEditMode (true);
        EXPECT_TRUE (control.hitTest (0, 0));
    });
}

TEST (MultiFrameControl, FramesComeFromTheGridOrTheList)
{
    // Artwork is declared outside the lambda, so the files outlast the controls built inside it.
    Artwork artwork;
    onMessageThread ([] {
        const auto grid = gridStyle (6);
        KXMultiFrameControl fromGrid (&grid);
        KXMultiFrameControl fromList (&kWide);
        for (int i = 0; i < 6; ++i)
        {
            const auto frame = fromGrid.getForegroundFrame (i);
            ASSERT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, 10, 8)) << i;
            // Probing the first and the last pixel catches a cell cut out one pixel too far in
            // either direction.
            EXPECT_EQ (frame.getPixelAt (0, 0), colourOf (i)) << i;
            EXPECT_EQ (frame.getPixelAt (9, 7), colourOf (i)) << i;
            EXPECT_FALSE (fromGrid.getBackgroundFrame (i).isValid()) << i;
        }
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ (fromList.getForegroundFrame (i).getPixelAt (5, 4), colourOf (i)) << i;
        // Beyond the frames, or a name that does not load: nothing.
        EXPECT_FALSE (fromGrid.getForegroundFrame (6).isValid());
        EXPECT_FALSE (fromList.getForegroundFrame (3).isValid());
        // One name that does not load leaves only its own frame empty; the other frame still
        // works.
        const KXMultiFrameStyle missing { 0, 10, 8, 1, 5, 4, 10, 8, 2, { "none.png", "f1.png" }, { "none.png" } };
        KXMultiFrameControl partly (&missing);
        EXPECT_FALSE (partly.getForegroundFrame (0).isValid());
        EXPECT_TRUE (partly.getForegroundFrame (1).isValid());
        EXPECT_FALSE (partly.getBackgroundFrame (0).isValid());

        // The value picks the frame: 0..1 over six frames.
        fromGrid.setBounds (0, 0, 10, 8);
        struct Case
        {
            double value;
            int frame;
        };
        // The frame is value x 5 rounded to the nearest, with halves going up: 0.5 gives 2.5 and
        // frame 3, while 0.69 gives 3.45 and also frame 3.
        for (const auto& c : { Case { 0.0, 0 }, Case { 0.2, 1 }, Case { 0.5, 3 }, Case { 0.69, 3 }, Case { 1.0, 5 } })
        {
            fromGrid.setParameterValue (c.value, 0, false);
            EXPECT_EQ (fromGrid.getFrameIndex(), c.frame) << c.value;
            juce::Image image (juce::Image::ARGB, 10, 8, true);
            juce::Graphics g (image);
            fromGrid.paintEntireComponent (g, false);
            EXPECT_EQ (image.getPixelAt (4, 4), colourOf (c.frame)) << c.value;
        }
    });
}

TEST (MultiFrameControl, TwoFramesMakeASwitchThatFlipsOncePerPress)
{
    onMessageThread ([] {
        auto style = kWide;
        style.frameCount = 2;
        FrameControlRig c (&style);
        // The switch flips on the press itself, without waiting for the release.
        c.press();
        EXPECT_EQ (c.widget.getFrameIndex(), 1);
        // Movement while the button is held changes nothing, in either direction.
        c.dragBy (40);
        c.dragBy (-40);
        EXPECT_EQ (c.widget.getFrameIndex(), 1);
        c.release();
        EXPECT_EQ (countOf (c.controller.log, "touch driv"), 1);
        EXPECT_EQ (countOf (c.controller.log, "release driv"), 1);

        c.press();
        c.dragBy (5);
        c.release();
        EXPECT_EQ (c.widget.getFrameIndex(), 0);
        // Two presses give two notices, so neither the drags nor the releases sent one.
        EXPECT_EQ (c.notified, 2);
    });
}

TEST (MultiFrameControl, DragStepsAndShiftGivesWholeNumbers)
{
    onMessageThread ([] {
        FrameControlRig c (&kWide);
        c.widget.setParameterMax (10.0, 0);
        c.press();
        // 30 pixels x 0.004 = 0.12, which is 1.2 in a range of 0 to 10.
        c.dragBy (30); // 0.12 of the range
        EXPECT_NEAR (c.widget.getCurrentValue (0), 1.2, 1e-5);
        // The left button stays down along with shift. The 40 pixels count from the press, giving
        // 0.16 of the range or 1.6, which is then rounded to 2.
        c.dragBy (40, withButton (juce::ModifierKeys::shiftModifier)); // 1.6, then whole
        EXPECT_NEAR (c.widget.getCurrentValue (0), 2.0, 1e-5);
        c.release();
        // Rounding must end with the gesture, or later changes would also be forced to whole
        // numbers.
        EXPECT_FALSE (c.widget.isWholeNumberRounding());
    });
}

TEST (MultiFrameControl, WheelMovesOneFramePerNotchAtWholeResolution)
{
    onMessageThread ([] {
        ScopedWheelPolicy policy (1);
        FrameControlRig c (&kWide);
        // With a step of 1 and a range of 0 to 2, one step is exactly one of the three frames.
        c.widget.setDisplayResolution (1.0, 0);
        c.widget.setParameterMax (2.0, 0);
        const juce::MouseWheelDetails up { 0.0f, 1.0f, false, false, false };
        // The last flag marks movement that goes on after the fingers have left the wheel or
        // trackpad.
        const juce::MouseWheelDetails inertial { 0.0f, 1.0f, false, false, true };
        const juce::MouseWheelDetails none { 0.0f, 0.0f, false, false, false };
        const juce::MouseWheelDetails sideways { 1.0f, 0.0f, false, false, false };
        // These three events are ignored and must not start the 100 ms pause either, because the
        // upward notch right after them has to count.
        c.widget.mouseWheelMove (mouseAt (c.widget, { 50, 25 }, {}), inertial);
        c.widget.mouseWheelMove (mouseAt (c.widget, { 50, 25 }, {}), none);
        c.widget.mouseWheelMove (mouseAt (c.widget, { 50, 25 }, {}), sideways); // horizontal wheel is off
        EXPECT_EQ (c.widget.getFrameIndex(), 0);
        c.widget.mouseWheelMove (mouseAt (c.widget, { 50, 25 }, {}), up);
        c.widget.mouseWheelMove (mouseAt (c.widget, { 50, 25 }, {}), up); // within 100 ms
        EXPECT_EQ (c.widget.getFrameIndex(), 1);
        // Waiting longer than 100 ms lets the next notch through.
        juce::Thread::sleep (110);
        c.widget.mouseWheelMove (mouseAt (c.widget, { 50, 25 }, {}), up);
        EXPECT_EQ (c.widget.getFrameIndex(), 2);
    });
}

TEST (MultiFrameControl, SecondSlotDimsAndDoubleClickTogglesIt)
{
    onMessageThread ([] {
        FrameControlRig c (&kWide);
        c.widget.mouseDoubleClick (mouseAt (c.widget, { 50, 25 }));
        EXPECT_TRUE (c.controller.log.empty()); // no slot 1: nothing, not even a reset

        c.widget.bindParameter (1, kDimId);
        // Binding slot 1 dims the control at once. The double click then clears the dimming, and
        // the value 1 brings it back.
        EXPECT_TRUE (c.widget.isDimmed());
        c.widget.mouseDoubleClick (mouseAt (c.widget, { 50, 25 }));
        EXPECT_FALSE (c.widget.isDimmed());
        // The toggle is a complete gesture on the second parameter, with one touch, one release
        // and one change notice.
        EXPECT_EQ (countOf (c.controller.log, "touch dim "), 1);
        EXPECT_EQ (c.notified, 1);
        EXPECT_EQ (countOf (c.controller.log, "release dim "), 1);
        c.widget.setParameterValue (1.0, 1, false);
        EXPECT_TRUE (c.widget.isDimmed());
        EXPECT_EQ (c.widget.getCurrentValue (0), 0.0); // slot 0 untouched
    });
}
