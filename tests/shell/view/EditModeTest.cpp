// The layout edit mode: overlays, selection, moves, edge drags, alignment and commands.
#include "shell/view/KXComponentDragger.h"
#include "shell/view/KXDumpableLayout.h"
#include "shell/view/KXEditContainer.h"
#include "shell/widgetui/KXPlugInGenericUI.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/core/model/FakePlugIn.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/base/KXWidget.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

using R = juce::Rectangle<int>;
using Mods = juce::ModifierKeys;

// Stands in for the layout that the container dumps. The count lets the command test see that one
// dump command reaches the layout exactly once, with no text to compare.
struct CountingLayout : KXDumpableLayout
{
    int dumps = 0;
    void dumpLayout() override { ++dumps; }
};

// Sets the property by which the container picks the components it covers with an overlay. It
// hands the same pointer back so that bounds can be set, or the component added, in the same
// expression. `group` and `fixed` are not passed through here, which is why the first test expects
// no overlay on them.
juce::Component* editable (juce::Component* c)
{
    c->getProperties().set ("EditableComponent", 1);
    return c;
}

/** A window holding a container with three editable components a, b, c (c inside a plain
    group), a widget w and a component that is not editable. */
struct Editor
{
    juce::Component window;
    // Declared before the container, which is given its address. Members are destroyed in reverse
    // order, so the layout is still there while the container goes.
    CountingLayout layout;
    KXEditContainer container { &layout };
    juce::Component a, b, c, group, fixed;
    KXWidget w;

    Editor()
    {
        window.setSize (600, 400);
        window.addAndMakeVisible (container);
        container.setBounds (0, 0, 600, 400);
        // The order of adding is the tree order that the overlay tests rely on: a, b, group, fixed
        // and then w. These five are also the container's direct children, the number the lasso
        // test counts from.
        for (auto* child : { &a, &b, &group, &fixed })
            container.addAndMakeVisible (child);
        container.addAndMakeVisible (w);
        group.addAndMakeVisible (c);
        editable (&a)->setBounds (100, 100, 40, 30);
        editable (&b)->setBounds (200, 150, 60, 20);
        // The bounds of c are relative to this group: (10, 20) in the group is (310, 20) in the
        // container. The lasso printout shows c by its group coordinates.
        group.setBounds (300, 0, 200, 200);
        editable (&c)->setBounds (10, 20, 30, 30);
        editable (&w)->setBounds (400, 300, 20, 20);
        fixed.setBounds (0, 300, 50, 50);
        // Clicks are switched off on a so that the first test can see edit mode turn them on and,
        // on leaving, put the earlier setting back. With JUCE's default of true the change would
        // not show.
        a.setInterceptsMouseClicks (false, false);
    }

    // The mode is left before any member goes. The components are declared after the container and
    // so die before it. Without this line they would be destroyed while still covered.
    ~Editor() { container.setEditMode (false); }

    // Finds the overlay by the address of its target and gives null when there is none. The list
    // is asked for anew on each call, so the answer follows mode changes and deleted targets.
    KXComponentDragger* overlayOf (juce::Component& target)
    {
        for (auto* d : container.getDraggers())
            if (d->getTarget() == &target)
                return d;
        return nullptr;
    }

    // A press and a release at one point with no drag between, so the selection can change but the
    // bounds cannot. The point is in the overlay's coordinates. The target must have an overlay,
    // so edit mode has to be on.
    void click (juce::Component& target, Mods mods = Mods::leftButtonModifier, juce::Point<int> at = { 15, 12 })
    {
        auto* overlay = overlayOf (target);
        overlay->mouseDown (mouseAt (*overlay, at, mods));
        overlay->mouseUp (mouseAt (*overlay, at, mods));
    }

    // Delivers one key to all overlays and then to the container, whatever they return. A real key
    // press would stop at the first component that takes it. The alignment test needs both halves:
    // the overlays see the Alt key first and must not move, then the container aligns the
    // selection.
    void key (int code, Mods mods = {})
    {
        const juce::KeyPress press (code, mods, 0);
        for (auto* d : container.getDraggers())
            d->keyPressed (press, &window);
        container.keyPressed (press, &window);
    }
};
} // namespace

// Checks the whole life of the overlays: which components get one, where it sits in the tree, that
// it follows its target's size, and that leaving the mode undoes each change made on entering it.
TEST (EditMode, OverlaysCoverEditableComponentsWhileTheModeIsOn)
{
    onMessageThread ([] {
        Editor e;
        EXPECT_TRUE (e.container.getDraggers().empty());
        e.container.setEditMode (true);
        e.container.setEditMode (true); // no second overlay
        const auto draggers = e.container.getDraggers();
        // A fatal check, because the lines below index the list up to 3. A fatal failure inside
        // the lambda returns from the lambda, not from the test around it.
        ASSERT_EQ (draggers.size(), 4u);
        // Tree order: a, b, c (inside its group), w.
        EXPECT_EQ (draggers[0]->getTarget(), &e.a);
        EXPECT_EQ (draggers[1]->getTarget(), &e.b);
        EXPECT_EQ (draggers[2]->getTarget(), &e.c);
        EXPECT_EQ (draggers[3]->getTarget(), &e.w);
        EXPECT_EQ (e.overlayOf (e.fixed), nullptr);
        EXPECT_EQ (e.overlayOf (e.group), nullptr);

        // Each overlay is its target's first child and covers it; the target takes clicks.
        EXPECT_EQ (e.a.getChildComponent (0), draggers[0]);
        EXPECT_EQ (draggers[0]->getBounds(), R (0, 0, 40, 30));
        // Both values are written by reference in the call below. The editor set them to false for
        // a, so two trues can only come from entering the mode.
        bool self = false, children = false;
        e.a.getInterceptsMouseClicks (self, children);
        EXPECT_TRUE (self && children);
        EXPECT_TRUE (e.w.isInEditMode());
        // Resizes the target from outside, with no drag. The overlay has to follow from (40, 30)
        // to (50, 35) by itself.
        e.a.setSize (50, 35);
        EXPECT_EQ (draggers[0]->getBounds(), R (0, 0, 50, 35));

        e.container.setEditMode (false);
        EXPECT_TRUE (e.container.getDraggers().empty());
        EXPECT_EQ (e.a.getNumChildComponents(), 0);
        // Reads the flags again. They have to be back at the false, false that a had before the
        // mode, not at JUCE's default of true.
        e.a.getInterceptsMouseClicks (self, children);
        EXPECT_FALSE (self || children);
        EXPECT_FALSE (e.w.isInEditMode());
    });
}

TEST (EditMode, ClicksSelectAndShiftClicksToggle)
{
    onMessageThread ([] {
        Editor e;
        e.container.setEditMode (true);
        // Spells the selection as letters in the order of the list, with "?" for anything but a
        // and b. After b is clicked and a is added with Shift the result is "ab", not "ba": the
        // list keeps the tree order, not the order of the clicks.
        auto selected = [&] {
            std::string s;
            for (auto* d : e.container.getSelectedDraggers())
                s += d->getTarget() == &e.a ? "a" : d->getTarget() == &e.b ? "b" : "?";
            return s;
        };
        e.click (e.a);
        EXPECT_EQ (selected(), "a");
        e.click (e.a); // a plain click never deselects
        EXPECT_EQ (selected(), "a");
        e.click (e.b); // clears the others
        EXPECT_EQ (selected(), "b");
        e.click (e.a, Mods (Mods::leftButtonModifier | Mods::shiftModifier));
        EXPECT_EQ (selected(), "ab");
        e.click (e.a, Mods (Mods::leftButtonModifier | Mods::shiftModifier));
        EXPECT_EQ (selected(), "b");
        e.container.deselectAllDraggers();
        EXPECT_EQ (selected(), "");
    });
}

// Sets the two ways of moving against each other. With a and b both selected, a mouse drag moves
// the one target under the overlay, while the arrow keys move the whole selection.
TEST (EditMode, DragMovesOneTargetAndArrowsMoveTheSelection)
{
    onMessageThread ([] {
        Editor e;
        e.container.setEditMode (true);
        e.click (e.a);
        e.click (e.b, Mods (Mods::leftButtonModifier | Mods::shiftModifier));

        auto* overlay = e.overlayOf (e.a);
        overlay->mouseDown (mouseAt (*overlay, { 15, 12 }));
        // The pointer goes from (15, 12) to (25, 7), a move of (10, -5), so a goes from (100, 100)
        // to (110, 95). The press point is well inside the 40 by 30 overlay, so this is a move and
        // not an edge drag. The press point is passed again because a drag is measured from it.
        overlay->mouseDrag (mouseAt (*overlay, { 25, 7 }, Mods::leftButtonModifier, { 15, 12 }, true));
        overlay->mouseUp (mouseAt (*overlay, { 25, 7 }, {}));
        EXPECT_EQ (e.a.getBounds(), R (110, 95, 40, 30));
        EXPECT_EQ (e.b.getBounds(), R (200, 150, 60, 20));

        struct Case
        {
            int key;
            Mods mods;
            juce::Point<int> move;
        };
        // A plain arrow moves by 1 pixel and one with Shift by 10. The 'x' row shows that another
        // key reaches the same handlers and moves nothing.
        const Case cases[] = {
            { juce::KeyPress::upKey, {}, { 0, -1 } },
            { juce::KeyPress::downKey, Mods::shiftModifier, { 0, 10 } },
            { juce::KeyPress::leftKey, {}, { -1, 0 } },
            { juce::KeyPress::rightKey, Mods::shiftModifier, { 10, 0 } },
            { 'x', {}, { 0, 0 } },
        };
        for (const auto& c : cases)
        {
            // The positions are read again for each key because the moves add up. The right arrow
            // case, for example, starts from where the up, down and left cases have left the
            // components.
            const auto a = e.a.getPosition(), b = e.b.getPosition(), cc = e.c.getPosition();
            e.key (c.key, c.mods);
            EXPECT_EQ (e.a.getPosition(), a + c.move) << c.key;
            EXPECT_EQ (e.b.getPosition(), b + c.move) << c.key;
            EXPECT_EQ (e.c.getPosition(), cc) << c.key; // not selected
        }
    });
}

// Each row presses near an edge, drags by a delta and gives the full resulting bounds. Together
// the rows fix which side stays put, what happens when an edge is pulled past the opposite one,
// and how Shift ties the two sizes together.
TEST (EditMode, EdgeDrags)
{
    onMessageThread ([] {
        struct Case
        {
            const char* what;
            R start;
            // The press is in the overlay's coordinates and the delta is in pixels. On the 40 by
            // 30 box, x = 2 is near the left edge, x = 38 near the right one, y = 2 near the top
            // and y = 28 near the bottom.
            juce::Point<int> press, delta;
            bool shift;
            R result;
        };
        const R box (100, 100, 40, 30);
        // Sizes stop at 0 and do not go negative. Left by 50 on a width of 40 gives x = 150 and
        // width 0. Right by -50 carries the edge from 140 to 90, and x goes along to 90. With
        // Shift, bottom by 30 gives height 60 and width 60 * 40 / 30 = 80. The corner by (20, 90)
        // gives width 60 and height 60 * 30 / 40 = 45, so the vertical 90 has no effect.
        const Case cases[] = {
            { "left", box, { 2, 15 }, { 10, 0 }, false, { 110, 100, 30, 30 } },
            { "left past the right edge", box, { 2, 15 }, { 50, 0 }, false, { 150, 100, 0, 30 } },
            { "right", box, { 38, 15 }, { 10, 0 }, false, { 100, 100, 50, 30 } },
            { "right past the left edge", box, { 38, 15 }, { -50, 0 }, false, { 90, 100, 0, 30 } },
            { "top", box, { 20, 2 }, { 0, 5 }, false, { 100, 105, 40, 25 } },
            { "top past the bottom edge", box, { 20, 2 }, { 0, 40 }, false, { 100, 140, 40, 0 } },
            { "bottom past the top edge", box, { 20, 28 }, { 0, -40 }, false, { 100, 90, 40, 0 } },
            { "top left corner", box, { 2, 2 }, { -10, -10 }, false, { 90, 90, 50, 40 } },
            { "bottom right corner", box, { 38, 28 }, { 5, 6 }, false, { 100, 100, 45, 36 } },
            // Shift keeps the ratio of the press: width from height for top and bottom drags...
            { "bottom, proportional", box, { 20, 28 }, { 0, 30 }, true, { 100, 100, 80, 60 } },
            // ... height from width as soon as a side edge takes part.
            { "right, proportional", box, { 38, 15 }, { 20, 0 }, true, { 100, 100, 60, 45 } },
            { "corner, proportional", box, { 38, 28 }, { 20, 90 }, true, { 100, 100, 60, 45 } },
            // Narrower than 16: both side edges at once, the left applied first.
            { "narrow", { 100, 100, 10, 30 }, { 5, 15 }, { 3, 0 }, false, { 103, 100, 10, 30 } },
            // Pressed at height 0 there is no ratio to keep: the other size stays.
            { "flat, proportional", { 100, 100, 40, 0 }, { 20, 0 }, { 0, 10 }, true, { 100, 110, 40, 10 } },
            { "flat side, proportional", { 100, 100, 40, 0 }, { 38, 0 }, { 10, 0 }, true, { 100, 100, 50, 0 } },
        };
        // In the narrow row the left edge gives x = 103 and width 7, then the right edge adds 3
        // and the width is 10 again, so the component moves. The flat row does the same
        // vertically: y goes to 110 with the height held at 0, then the bottom edge makes the
        // height 10.
        for (const auto& c : cases)
        {
            Editor e;
            // The start bounds are set before the mode is switched on and a new editor is made for
            // each row. The overlay thus has the row's size at the press, and no drag builds on an
            // earlier one.
            e.a.setBounds (c.start);
            e.container.setEditMode (true);
            auto* overlay = e.overlayOf (e.a);
            const Mods mods (Mods::leftButtonModifier | (c.shift ? Mods::shiftModifier : 0));
            overlay->mouseDown (mouseAt (*overlay, c.press, mods));
            // Whether a gesture resizes or moves is decided at the press, from the edges under the
            // pointer. That is why it can be checked before the drag.
            EXPECT_TRUE (overlay->isResizing()) << c.what;
            overlay->mouseDrag (mouseAt (*overlay, c.press + c.delta, mods, c.press, true));
            EXPECT_EQ (e.a.getBounds(), c.result) << c.what;
            // The overlay stays at the target's origin and takes its new size, even when that size
            // is 0. A left or top drag moves the target, not the overlay inside it.
            EXPECT_EQ (overlay->getBounds(), R (0, 0, c.result.getWidth(), c.result.getHeight())) << c.what;
            overlay->mouseUp (mouseAt (*overlay, c.press + c.delta, mods));
        }
    });
}

TEST (EditMode, EdgeCursorsAndMarks)
{
    using C = juce::MouseCursor;
    struct Case
    {
        bool left, top, right, bottom;
        C::StandardCursorType cursor;
    };
    // The rows show the precedence when opposite edges are both hit, as on a small component: left
    // wins over right and top over bottom, so all four edges give the top left cursor. Left and
    // right with no vertical edge give the horizontal cursor, and no edge at all gives the move
    // cursor.
    const Case cases[] = {
        { true, true, false, false, C::TopLeftCornerResizeCursor },
        { true, false, false, false, C::LeftRightResizeCursor },
        { true, false, true, false, C::LeftRightResizeCursor },
        { true, false, false, true, C::BottomLeftCornerResizeCursor },
        { true, true, true, true, C::TopLeftCornerResizeCursor },
        { false, true, true, false, C::TopRightCornerResizeCursor },
        { false, false, true, false, C::LeftRightResizeCursor },
        { false, false, true, true, C::BottomRightCornerResizeCursor },
        { false, true, false, false, C::TopEdgeResizeCursor },
        { false, true, false, true, C::TopEdgeResizeCursor },
        { false, false, false, true, C::BottomEdgeResizeCursor },
        { false, false, false, false, C::UpDownLeftRightResizeCursor },
    };
    for (const auto& c : cases)
        EXPECT_EQ (KXComponentDragger::cursorForEdges (c.left, c.top, c.right, c.bottom), c.cursor)
            << c.left << c.top << c.right << c.bottom;

    onMessageThread ([] {
        Editor e;
        e.container.setEditMode (true);
        auto* overlay = e.overlayOf (e.a);
        // The point (35, 25) is 5 pixels from the right and 5 from the bottom of the 40 by 30
        // overlay, so both edges are flagged at once and the opposite two are not.
        overlay->mouseMove (mouseAt (*overlay, { 35, 25 }, {}));
        EXPECT_TRUE (overlay->isOnRightEdge() && overlay->isOnBottomEdge());
        EXPECT_FALSE (overlay->isOnLeftEdge() || overlay->isOnTopEdge());
        // Painted: the selection outline in green and the edges under the pointer in red.
        e.click (e.a);
        // The move comes after the click, so that the left edge is the one marked when the overlay
        // is painted. The overlay is then both selected and hovered, and both colours have to
        // show.
        overlay->mouseMove (mouseAt (*overlay, { 2, 12 }, {}));
        // The image has the size of a and starts out cleared to transparent, so the pixels read
        // below hold nothing but what the overlay paints.
        juce::Image image (juce::Image::ARGB, 40, 30, true);
        {
            juce::Graphics g (image);
            overlay->paintEntireComponent (g, false);
        }
        // The top middle shows the plain selection outline. The left middle is on that outline
        // too, but red has to win there because the edge is hovered. The centre stays transparent,
        // so the covered component can be seen through the overlay.
        EXPECT_EQ (image.getPixelAt (20, 0), juce::Colour (0, 255, 0));
        EXPECT_EQ (image.getPixelAt (0, 15), juce::Colour (255, 0, 0));
        EXPECT_EQ (image.getPixelAt (20, 15).getAlpha(), 0);
        // Leaving has to clear the edge flags as well as the hover state, or a red edge would stay
        // after the pointer has gone.
        overlay->mouseExit (mouseAt (*overlay, { 2, 12 }, {}));
        EXPECT_FALSE (overlay->isOnLeftEdge() || overlay->isHovered());
    });
}

TEST (EditMode, AltKeysAlignTheSelection)
{
    onMessageThread ([] {
        // a (100, 100, 40, 30), b (200, 150, 60, 20), w (400, 300, 20, 20) selected.
        struct Case
        {
            int key;
            R a, b, w;
        };
        // Alt and an arrow align to the outermost edge of the selection. For down, the bottoms are
        // 130, 170 and 320, so all go to 320: a to y = 290, b and w to 300. For right, the right
        // edges are 140, 260 and 420, so the x values become 380, 360 and 400. In the '|' row half
        // of each width is taken from 253: 253 - 20 = 233 for a.
        const Case cases[] = {
            { juce::KeyPress::upKey, { 100, 100, 40, 30 }, { 200, 100, 60, 20 }, { 400, 100, 20, 20 } },
            { juce::KeyPress::downKey, { 100, 290, 40, 30 }, { 200, 300, 60, 20 }, { 400, 300, 20, 20 } },
            { juce::KeyPress::leftKey, { 100, 100, 40, 30 }, { 100, 150, 60, 20 }, { 100, 300, 20, 20 } },
            { juce::KeyPress::rightKey, { 380, 100, 40, 30 }, { 360, 150, 60, 20 }, { 400, 300, 20, 20 } },
            // Mean of the centres (115 + 160 + 310) / 3 = 195.
            { '-', { 100, 180, 40, 30 }, { 200, 185, 60, 20 }, { 400, 185, 20, 20 } },
            // Mean of the centres (120 + 230 + 410) / 3 = 253 (truncated).
            { '|', { 233, 100, 40, 30 }, { 223, 150, 60, 20 }, { 243, 300, 20, 20 } },
        };
        for (const auto& c : cases)
        {
            Editor e;
            e.container.setEditMode (true);
            // The casts give the list one element type, because w is a `KXWidget` and the others
            // are plain components. Selecting through `setSelected` needs no clicks and leaves the
            // selection of the other overlays alone.
            for (auto* t : { (juce::Component*) &e.a, (juce::Component*) &e.b, (juce::Component*) &e.w })
                e.overlayOf (*t)->setSelected (true);
            const auto cBefore = e.c.getBounds();
            e.key (c.key, Mods::altModifier); // the overlays move by 0, the container aligns
            EXPECT_EQ (e.a.getBounds(), c.a) << c.key;
            EXPECT_EQ (e.b.getBounds(), c.b) << c.key;
            EXPECT_EQ (e.w.getBounds(), c.w) << c.key;
            EXPECT_EQ (e.c.getBounds(), cBefore) << c.key;
        }

        Editor e;
        // The return value says whether the container takes the key. It must decline outside the
        // mode, without Alt and for keys it does not know, so that the key can travel on to other
        // components.
        EXPECT_FALSE (e.container.keyPressed (juce::KeyPress (juce::KeyPress::upKey, Mods::altModifier, 0))); // mode off
        e.container.setEditMode (true);
        EXPECT_FALSE (e.container.keyPressed (juce::KeyPress (juce::KeyPress::upKey))); // no Alt
        EXPECT_FALSE (e.container.keyPressed (juce::KeyPress ('x', Mods::altModifier, 0)));
        // With nothing selected the key is still taken, although there are no centres to take a
        // mean of, and nothing moves.
        EXPECT_TRUE (e.container.keyPressed (juce::KeyPress ('|', Mods::altModifier, 0))); // nothing selected
        EXPECT_EQ (e.a.getBounds(), R (100, 100, 40, 30));
    });
}

TEST (EditMode, LassoFromTheBackgroundSelectsWhatItTouches)
{
    onMessageThread ([] {
        Editor e;
        e.container.setEditMode (true);
        // Selects w first, so that the press on the background has a selection to clear. The lasso
        // later leaves w out, which shows that the old selection is not kept.
        e.click (e.w);
        e.container.mouseDown (mouseAt (e.container, { 90, 90 }));
        EXPECT_TRUE (e.container.getSelectedDraggers().empty());
        // Five direct children and the lasso make 6. The overlays do not count here because they
        // are children of their targets.
        EXPECT_EQ (e.container.getNumChildComponents(), 6); // the lasso in front

        // The drag prints to standard output, so the capture has to start before it and be read
        // right after it. The text is part of what is tested.
        testing::internal::CaptureStdout();
        e.container.mouseDrag (mouseAt (e.container, { 210, 160 }, Mods::leftButtonModifier, { 90, 90 }, true));
        const auto printed = testing::internal::GetCapturedStdout();
        // From (90, 90) to (210, 160) the lasso is 120 by 70. It holds all of a but just the
        // corner of b, whose right edge is at 260, so touching is enough. The star marks the
        // touched ones.
        EXPECT_EQ (printed, "===================\n"
                            "Comp Area = 90, 90; 120, 70\n"
                            "* Drag Area = 100, 100; 40, 30\n"
                            "* Drag Area = 200, 150; 60, 20\n"
                            "  Drag Area = 10, 20; 30, 30\n"
                            "  Drag Area = 400, 300; 20, 20\n");
        // The lasso announces its selection through a change message that would otherwise wait for
        // the message loop. The loop cannot run while this lambda holds the message thread, so the
        // message is delivered here. Without this line the overlays would not yet be marked as
        // selected.
        e.container.getLassoSelection().dispatchPendingMessages();
        ASSERT_EQ (e.container.getSelectedDraggers().size(), 2u);
        EXPECT_EQ (e.container.getSelectedDraggers()[1]->getTarget(), &e.b);
        e.container.mouseUp (mouseAt (e.container, { 210, 160 }, {}));
        EXPECT_EQ (e.container.getNumChildComponents(), 5);
    });
}

TEST (EditMode, CommandsSwitchTheModeAndServeTheSelection)
{
    onMessageThread ([] {
        Editor e;
        juce::Array<juce::CommandID> commands;
        e.container.getAllCommands (commands);
        // The comparison covers the order as well as the ids. The last two act on the selection:
        // further down 0x1006 selects all overlays and 0x1007 clears the selection.
        const juce::Array<juce::CommandID> expected { 0x65645549, 0x64626752, 0x6462444C, 0x1006, 0x1007 };
        EXPECT_EQ (commands, expected);

        // Asks for a fresh command info and reduces its flags to a short text. "on ticked", for
        // instance, is an enabled command with a tick. Each call asks again, so it shows the state
        // at that moment.
        auto info = [&] (juce::CommandID id) {
            juce::ApplicationCommandInfo result (id);
            e.container.getCommandInfo (id, result);
            return std::string ((result.flags & juce::ApplicationCommandInfo::isDisabled) ? "off" : "on")
                   + ((result.flags & juce::ApplicationCommandInfo::isTicked) ? " ticked" : "");
        };
        auto perform = [&] (juce::CommandID id) { return e.container.perform (juce::ApplicationCommandTarget::InvocationInfo (id)); };

        EXPECT_EQ (info (KXEditContainer::kEditModeCommand), "on");
        EXPECT_EQ (info (0x1006), "off");
        EXPECT_EQ (info (0x1007), "off");
        EXPECT_TRUE (perform (KXEditContainer::kEditModeCommand));
        EXPECT_TRUE (e.container.isEditMode());
        EXPECT_EQ (info (KXEditContainer::kEditModeCommand), "on ticked");
        EXPECT_EQ (info (0x1006), "on");
        EXPECT_EQ (info (0x1007), "off"); // nothing selected
        // Select all gives all 4 overlays, including c inside its group. Only then does the
        // deselect command become available, and using it empties the selection again.
        EXPECT_TRUE (perform (0x1006));
        EXPECT_EQ (e.container.getSelectedDraggers().size(), 4u);
        EXPECT_EQ (info (0x1007), "on");
        EXPECT_TRUE (perform (0x1007));
        EXPECT_TRUE (e.container.getSelectedDraggers().empty());

        // The flag is static and so outlives this editor. The test does not assume its value: it
        // reads it, flips it, and flips it back at the end so that later tests find it as it was.
        // If it was true at the start, the first flip takes the tick away.
        const bool flag = KXEditContainer::getLayoutDebugFlag();
        EXPECT_TRUE (perform (KXEditContainer::kDebugFlagCommand));
        EXPECT_NE (KXEditContainer::getLayoutDebugFlag(), flag);
        EXPECT_EQ (info (KXEditContainer::kDebugFlagCommand), flag ? "on" : "on ticked");
        EXPECT_TRUE (perform (KXEditContainer::kDebugFlagCommand));

        EXPECT_TRUE (perform (KXEditContainer::kDumpLayoutCommand));
        EXPECT_EQ (e.layout.dumps, 1);
        // An id that is not in the container's list is declined, which lets the command go on to
        // another target.
        EXPECT_FALSE (perform (0x1001));
        EXPECT_TRUE (perform (KXEditContainer::kEditModeCommand));
        EXPECT_TRUE (e.container.getDraggers().empty());
    });
}

TEST (EditMode, OverlaysNeverOutliveWhatTheyCover)
{
    onMessageThread ([] {
        Editor e;
        // On the heap, so that it can be deleted while the mode is on and the container still
        // lives.
        auto doomed = std::make_unique<juce::Component>();
        e.container.addAndMakeVisible (*editable (doomed.get()));
        e.container.setEditMode (true);
        // A `SafePointer` turns null when its component is deleted, so it can prove that the
        // overlay is gone without touching freed memory.
        juce::Component::SafePointer<KXComponentDragger> overlay (e.overlayOf (*doomed));
        ASSERT_NE (overlay.getComponent(), nullptr);
        doomed.reset();
        EXPECT_EQ (overlay.getComponent(), nullptr);
        // The list must drop the overlay together with its target. What remains are the four
        // overlays of the editor's own components.
        EXPECT_EQ (e.container.getDraggers().size(), 4u);

        // A container destroyed in the mode takes the overlays off its components.
        juce::Component keep;
        // Declared outside the inner block so that it outlives the container. After the block it
        // must be as it was before, with no overlay left on it. The container is also made without
        // a layout, which the mode itself does not need.
        keep.setSize (10, 10);
        juce::Component::SafePointer<KXComponentDragger> left;
        {
            KXEditContainer container (nullptr);
            container.addAndMakeVisible (*editable (&keep));
            container.setEditMode (true);
            left = dynamic_cast<KXComponentDragger*> (keep.getChildComponent (0));
            ASSERT_NE (left.getComponent(), nullptr);
            // Takes the component out and puts it back while the mode is on. After that, the
            // container's end still has to leave no overlay behind, so a change of parent must not
            // make the container lose track of it.
            container.removeChildComponent (&keep);
            container.addAndMakeVisible (keep);
        }
        EXPECT_EQ (left.getComponent(), nullptr);
        EXPECT_EQ (keep.getNumChildComponents(), 0);
    });
}

TEST (EditMode, TheGenericUIPrintsItsLayoutAfterMovesAndLeavesTheModeWhenDeleted)
{
    // A plug-in with just what the generic UI needs here: two parameters with different ids and a
    // maximum of 1. The ids come back in the dump as 'aaaa' and 'bbbb', which ties each printed
    // line to its control.
    struct TwoKnobs : FakePlugInBase
    {
        int32_t getNumParameters() override { return 2; }
        uint32_t getParameterId (int32_t i) override { return i == 0 ? 0x61616161 : 0x62626262; } // 'aaaa', 'bbbb'
        double getParameterMax (int32_t) override { return 1.0; }
    };
    onMessageThread ([] {
        TwoKnobs plugIn;
        juce::Component window;
        auto ui = std::make_unique<KXPlugInGenericUI> (&plugIn, nullptr);
        window.addAndMakeVisible (*ui);
        // The controls must exist before edit mode is switched on, as they are what the overlays
        // cover. Two parameters give two overlays.
        ASSERT_TRUE (ui->buildUI());
        ui->setEditMode (true);
        auto draggers = ui->getDraggers();
        ASSERT_EQ (draggers.size(), 2u);
        draggers[1]->mouseDown (mouseAt (*draggers[1], { 30, 30 }));
        draggers[1]->mouseUp (mouseAt (*draggers[1], { 30, 30 }));
        draggers[1]->mouseDown (mouseAt (*draggers[1], { 30, 30 }));
        // A drag of (7, -3) on the second control. The dump is read with no release in between, so
        // its text has to be up to date during the drag and not just at its end.
        draggers[1]->mouseDrag (mouseAt (*draggers[1], { 37, 27 }, Mods::leftButtonModifier, { 30, 30 }, true));
        EXPECT_EQ (ui->getLayoutDump(), "static const\nVNQControlAreaDescriptor = control_areas[] = {\n"
                                        "\t{'aaaa', {  10,   59,   64,   70}},\n"
                                        "\t{'bbbb', {   7,  135,   64,   70}},\n"
                                        "};\n");
        juce::Component::SafePointer<KXComponentDragger> overlay (draggers[0]);
        // Deletes the UI with the mode still on and a drag still open. The overlay of the first
        // control must go with it.
        ui.reset();
        EXPECT_EQ (overlay.getComponent(), nullptr);
    });
}
