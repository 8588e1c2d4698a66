/*
 * Tests the menu and multi-state button variants by sending them mouse and key events and by
 * painting them into images. Button states count from 0, while the ids a menu answers with count
 * from 1. ScriptedMenus stands in for the native menu and notes each one opened, and
 * RecordingController logs the gestures a widget reports. The widgets take their drawing colours
 * from a parent that supplies a base colour, so a test chooses the parent's colour to know what
 * the pixels must be. Each body runs on the message thread, as JUCE components require.
 */
#include "support/GuiTestHelpers.h"
#include "tests/widgets/menus/MenuTestSupport.h"
#include "widgets/menus/KX2PaneButton.h"
#include "widgets/menus/KX3PaneButton.h"
#include "widgets/menus/KX3PaneButton_SML.h"
#include "widgets/menus/KXEqFilterTypeSelectorWidget.h"
#include "widgets/menus/KXFlatMenuGridWidget.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"
#include "widgets/menus/KXPaneSelectorButton.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
using Log = std::vector<std::string>;

/** A parent that gives its children a base colour. */
struct SizedColourParent : juce::Component, KXColorSource
{
    // The widgets draw in contrast to this colour: a white parent gives black panes, a black one
    // white cells.
    juce::Colour colour;
    explicit SizedColourParent (juce::Colour c) : colour (c) { setSize (200, 100); }
    juce::Colour getColour() const override { return colour; }
};

// Connects a widget to the log: parameter slot 0 is bound, the controller is attached and each
// value change is added as text with one decimal, such as "changed 2.0". The handler keeps a
// reference to the controller, so the controller must be declared before the widget.
void record (KXTrackedMultistateButtonWidget& widget, RecordingController& controller)
{
    widget.bindParameter (0, kDriveId);
    widget.setParameterController (&controller);
    controller.takesMouseDown = false;
    widget.setValueChangedHandler ([&controller] (KXTrackedMultistateButtonWidget*, double v) { controller.log.push_back ("changed " + juce::String (v, 1).toStdString()); });
}

/** 0 empty, 1 dim, 2 lit: what a pane pixel shows. */
int paneLevel (juce::Colour c)
{
    // Dim and lit panes share one colour and differ in alpha, so 80 is the border between them.
    // Alpha 0 means that nothing was painted there.
    return c.getAlpha() == 0 ? 0 : (c.getAlpha() < 80 ? 1 : 2);
}
} // namespace

TEST (FlatPopupMenu, NameInlineEveryClickOpensTheMenuHoverShowsTheArrow)
{
    onMessageThread ([] {
        RecordingController controller; // outlives the widget, which leaves it when it dies
        SizedColourParent parent (juce::Colours::white);
        KXFlatPopupMenuWidget flat ("O/S: ");
        parent.addAndMakeVisible (flat);
        flat.setNameInline (true);
        flat.setItemNames ({ "None", "2x", "4x", "8x", "16x" });
        flat.setBounds (0, 0, 120, 20);
        // The value is the index of an item, so 1.0 selects "2x", which is shown with the inline
        // name in front.
        flat.setParameterValue (1.0, 0, false);
        EXPECT_EQ (flat.getItemDisplayText (flat.getState()), "O/S: 2x");
        EXPECT_FALSE (flat.doesClickCycle());
        EXPECT_NE (flat.getCachedComponentImage(), nullptr);

        record (flat, controller);
        ScriptedMenus menus;
        // Id 4 is the fourth item, "8x", and so becomes state 3. The script must exist before the
        // click, because the menu asks for its answer while it is opening.
        menus.answers = { 4 };
        flat.mouseDown (mouseAt (flat, { 5, 5 }));
        flat.mouseUp (mouseAt (flat, { 5, 5 }, {}));
        EXPECT_EQ (menus.shown.size(), 1u);
        EXPECT_EQ (flat.getState(), 3);

        EXPECT_FALSE (flat.isArrowShown());
        // Without the mouse over it the text has the medium contrast colour; hovering raises it to
        // the full one.
        EXPECT_EQ (flat.getCurrentTextColour(), parent.getContrastColourMedium());
        flat.mouseEnter (mouseAt (flat, { 5, 5 }, {}));
        EXPECT_TRUE (flat.isArrowShown());
        EXPECT_EQ (flat.getCurrentTextColour(), parent.getContrastColour());
        flat.mouseExit (mouseAt (flat, { 5, 5 }, {}));
        EXPECT_FALSE (flat.isArrowShown());
        // An explicit colour takes the place of the contrast colour from the parent.
        flat.setTextColour (juce::Colours::red);
        EXPECT_EQ (flat.getCurrentTextColour(), juce::Colours::red);
        parent.removeChildComponent (&flat);
    });
}

TEST (FlatPopupMenu, OneItemShowsNoArrowAndIgnoresClicks)
{
    onMessageThread ([] {
        KXFlatPopupMenuWidget flat;
        flat.setItemNames ({ "Only" });
        flat.setSize (60, 20);
        ScriptedMenus menus;
        // With a single item there is nothing to choose, so hovering brings no arrow and a click
        // opens no menu.
        flat.mouseEnter (mouseAt (flat, { 5, 5 }, {}));
        EXPECT_FALSE (flat.isArrowShown());
        flat.mouseDown (mouseAt (flat, { 5, 5 }));
        flat.mouseUp (mouseAt (flat, { 5, 5 }, {}));
        EXPECT_TRUE (menus.shown.empty());
        flat.setAlwaysShowArrow (true);
        EXPECT_TRUE (flat.isArrowShown());
        // Being disabled wins over the request to keep the arrow visible.
        flat.setEnabled (false);
        EXPECT_FALSE (flat.isArrowShown());
    });
}

TEST (FlatPopupMenu, IdealWidthAndSizeToFit)
{
    onMessageThread ([] {
        KXFlatPopupMenuWidget flat ("Zoom ");
        flat.setSize (10, 20);
        flat.sizeToFit (20); // no list: nothing happens
        EXPECT_EQ (flat.getWidth(), 10);

        flat.setItemNames ({ "75%", "100%", "150%", "200%" });
        const juce::Font font (20.0f, juce::Font::plain);
        // The longest name (the first of equal lengths) with the inline name in front.
        flat.sizeToFit (20);
        // The longest name is the one with the most characters, so "100%" is picked from three
        // names of four characters, even if another is wider in pixels. The text gets 15 pixels of
        // extra room.
        EXPECT_EQ (flat.getBounds().getWidth(), 15 + (int) font.getStringWidthFloat ("Zoom 100%"));
        EXPECT_EQ (flat.getHeight(), 20);

        // Unlike sizeToFit, the ideal width measures each name in pixels and takes the widest.
        float widest = 0.0f;
        for (auto* t : { "Zoom 75%", "Zoom 100%", "Zoom 150%", "Zoom 200%" })
            widest = juce::jmax (widest, font.getStringWidthFloat (t));
        // Adds 22 pixels to the text while the arrow may appear; a pill background adds 16 more.
        EXPECT_EQ (flat.computeIdealWidth (20), (int) (widest + 22.0f));
        flat.setPillBackground (true);
        EXPECT_EQ (flat.computeIdealWidth (20), (int) (widest + 22.0f + 16.0f));
        flat.setEnabled (false);
        // A disabled menu has no arrow, so its 22 pixels go while the 16 of the pill stay.
        EXPECT_EQ (flat.computeIdealWidth (20), (int) (widest + 16.0f));

        // Name not inline: its width is added once, the items alone are measured.
        flat.setEnabled (true);
        flat.setPillBackground (false);
        flat.setNameInline (false);
        float items = 0.0f;
        for (auto* t : { "75%", "100%", "150%", "200%" })
            items = juce::jmax (items, font.getStringWidthFloat (t));
        EXPECT_EQ (flat.computeIdealWidth (20), (int) (items + font.getStringWidthFloat ("Zoom ") + 22.0f));
        // 0 means 0.7 of the component's height.
        EXPECT_EQ (flat.computeIdealWidth (0), flat.computeIdealWidth (14));
    });
}

TEST (PaneButtons, LitAreasByState)
{
    onMessageThread ([] {
        RecordingController controller;
        SizedColourParent parent (juce::Colours::white); // black panes
        KX2PaneButton two;
        KX3PaneButton three;
        KX3PaneButton_SML sml;
        // One sample: with the button in this state, the pixel at this point must have this level
        // as paneLevel counts it.
        struct Case
        {
            KXTrackedMultistateButtonWidget* button;
            int state;
            juce::Point<int> at;
            int level;
        };
        // The two-pane and SML buttons draw unselected panes dim, while the three-pane button
        // leaves them empty. Its state 2 fills the whole 30 x 30 square, and x = 35 lies to the
        // right of that square.
        const Case cases[] = {
            { &two, 0, { 5, 15 }, 2 }, { &two, 0, { 22, 15 }, 1 }, { &two, 1, { 22, 15 }, 2 },
            // 40 x 30: the square has side 30; state 1 lights the top 30 x 15.
            { &three, 0, { 5, 5 }, 2 }, { &three, 0, { 20, 5 }, 0 }, { &three, 1, { 20, 5 }, 2 },
            { &three, 1, { 20, 20 }, 0 }, { &three, 2, { 20, 20 }, 2 }, { &three, 2, { 35, 5 }, 0 },
            { &sml, 0, { 5, 5 }, 2 }, { &sml, 0, { 15, 15 }, 1 }, { &sml, 1, { 15, 15 }, 2 },
            { &sml, 1, { 25, 25 }, 1 }, { &sml, 2, { 25, 25 }, 2 },
        };
        // The casts give the three different classes one pointer type, which the braced list
        // needs.
        for (auto* b : { (KXTrackedMultistateButtonWidget*) &two, (KXTrackedMultistateButtonWidget*) &three, (KXTrackedMultistateButtonWidget*) &sml })
        {
            parent.addAndMakeVisible (*b);
            b->setBounds (0, 0, 40, 30);
        }
        EXPECT_EQ (two.getNumStates(), 2);
        EXPECT_EQ (three.getNumStates(), 3);
        EXPECT_EQ (sml.getNumStates(), 3);
        for (const auto& c : cases)
        {
            // Several cases share a button, so the state is set and the button painted anew for
            // each.
            c.button->setParameterValue (c.state, 0, false);
            const auto image = paintOf (*c.button);
            EXPECT_EQ (paneLevel (image.getPixelAt (c.at.x, c.at.y)), c.level) << c.state << " " << c.at.toString();
            // Making the pixel opaque removes the dim or lit strength and leaves the plain pane
            // colour to compare.
            if (c.level != 0)
                EXPECT_EQ (image.getPixelAt (c.at.x, c.at.y).withAlpha (1.0f), juce::Colours::black);
        }
        EXPECT_EQ (sml.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        parent.removeAllChildren();

        // A click steps a pane button like any button.
        record (two, controller);
        // The cases above left this button in state 1, so it is set back to make the click a step
        // from 0 to 1.
        two.setParameterValue (0.0, 0, false);
        two.mouseDown (mouseAt (two, { 5, 5 }));
        two.mouseUp (mouseAt (two, { 5, 5 }, {}));
        EXPECT_EQ (two.getState(), 1);
    });
}

TEST (EqFilterTypeSelector, IconsPerTypeAndRiaaOtherwise)
{
    onMessageThread ([] {
        KXEqFilterTypeSelectorWidget eq;
        eq.setItemNames ({ "Bell", "Low Shelf", "High Shelf", "Low Pass", "High Pass", "Band Pass", "RIAA" });
        eq.setSize (119, 44);
        for (int i = 0; i < KXEqFilterTypeSelectorWidget::kNumIcons; ++i)
        {
            EXPECT_EQ (eq.getIcon (i).getWidth(), 119);
            EXPECT_EQ (eq.getIcon (i).getHeight(), 44);
            // Starting below i compares each pair of icons once and never an icon with itself.
            for (int j = 0; j < i; ++j)
            {
                const auto& a = eq.getIcon (i);
                const auto& b = eq.getIcon (j);
                // The predicate receives just a colour, so it works out the position by counting
                // its calls, which come row by row. Call number 120, counted from 0, is column 1
                // of row 1. The order of the loops in countPixels must therefore stay as it is.
                EXPECT_GT (countPixels (a, [&, x = 0] (juce::Colour c) mutable {
                               const int px = x % 119, py = x / 119;
                               ++x;
                               return c != b.getPixelAt (px, py);
                           }),
                           50)
                    << i << " " << j;
            }
        }
        // Strong green with little red and blue, so grey or white parts of the drawing are not
        // counted.
        const auto green = [] (juce::Colour c) { return c.getGreen() > 100 && c.getRed() < 60 && c.getBlue() < 60; };
        std::vector<int> counts;
        // States 0, 3 and 6 are "Bell", "Low Pass" and "RIAA", the last drawn as text.
        for (int state : { 0, 3, 6 })
        {
            eq.setParameterValue (state, 0, false);
            counts.push_back (countPixels (paintOf (eq), green));
        }
        EXPECT_GT (counts[0], 50);
        EXPECT_GT (counts[2], 10); // "RIAA" in green
        // Different counts of green pixels show that the painting follows the state.
        EXPECT_NE (counts[0], counts[1]);
        EXPECT_NE (counts[1], counts[2]);
    });
}

TEST (FlatMenuGrid, ClicksDragsAndKeys)
{
    onMessageThread ([] {
        RecordingController controller;
        KXFlatMenuGridWidget grid;
        record (grid, controller);
        grid.setItemNames ({ "A", "B", "C" });
        grid.setSize (60, 30);
        // Drops anything logged during the setup, so that the list compared below holds the
        // gesture alone.
        controller.log.clear();
        EXPECT_TRUE (grid.getWantsKeyboardFocus());
        EXPECT_EQ (grid.getNumColumns(), 1);

        ScriptedMenus menus;
        // Three items in one column of height 30 give rows of 10, so y = 25 lies in row 2. The
        // press selects it at once, without a menu.
        grid.mouseDown (mouseAt (grid, { 10, 25 }));
        EXPECT_EQ (grid.getState(), 2);
        // Dragged out in every direction: clamped into the list, never wrapped.
        for (auto [at, state] : { std::pair { juce::Point<int> (10, 100), 2 }, { { -50, -20 }, 0 }, { { 500, 15 }, 1 }, { { 10, 31 }, 2 } })
        {
            // With one column x does not matter. y = 31 would be row 3 and is held at 2, and y =
            // -20 is held at 0.
            grid.mouseDrag (mouseAt (grid, at, juce::ModifierKeys::leftButtonModifier, { 10, 25 }, true));
            EXPECT_EQ (grid.getState(), state) << at.toString();
        }
        grid.mouseUp (mouseAt (grid, { 10, 31 }, {}));
        // The whole drag is one gesture with one touch and one release. The press logs 2.0, and
        // the first drag adds nothing because the state is still 2.
        EXPECT_EQ (controller.log, (Log { "mouse driv", "touch driv", "changed 2.0", "changed 0.0", "changed 1.0", "changed 2.0", "release driv" }));
        EXPECT_TRUE (menus.shown.empty());

        controller.log.clear();
        struct Key
        {
            int code, state;
        };
        // Each key starts from the state the one before it left, beginning at 2. Unlike a drag,
        // the arrows wrap around: down goes from 2 to 0 and up from 0 back to 2.
        for (auto k : { Key { juce::KeyPress::downKey, 0 }, { juce::KeyPress::upKey, 2 }, { juce::KeyPress::leftKey, 1 },
                        { juce::KeyPress::rightKey, 2 }, { juce::KeyPress::rightKey, 0 }, { juce::KeyPress::homeKey, 0 } })
        {
            // The result is false even for keys that change the state, so JUCE goes on offering
            // the key to others.
            EXPECT_FALSE (grid.keyPressed (juce::KeyPress (k.code)));
            EXPECT_EQ (grid.getState(), k.state) << k.code;
        }
        EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('x')));
        // Each of the six keys is a complete gesture, including Home, which finds the state
        // already at 0. The 'x' adds none.
        EXPECT_EQ (countOf (controller.log, "touch driv"), 6);
        EXPECT_EQ (countOf (controller.log, "release driv"), 6);

        // Fewer than two items: clicks do nothing.
        grid.setItemNames ({ "Only" });
        controller.log.clear();
        grid.mouseDown (mouseAt (grid, { 10, 25 }));
        grid.mouseUp (mouseAt (grid, { 10, 25 }, {}));
        // The controller still hears of the press, but no touch, change or release follows.
        EXPECT_EQ (controller.log, (Log { "mouse driv" }));
    });
}

TEST (PaneSelector, RecordPainterAndCells)
{
    onMessageThread ([] {
        SizedColourParent parent (juce::Colours::black); // white cells
        KXPaneSelectorButton selector;
        parent.addAndMakeVisible (selector);
        selector.setBounds (0, 0, 60, 20);
        EXPECT_EQ (selector.getNumStates(), 2);

        int painted = 0;
        // The record brings a painter of its own, three items and the vertical flag. It is passed
        // by address, so it is kept alive while the selector uses it.
        KXPaneRecord record { [&] (juce::Component&, juce::Graphics&) { ++painted; }, { { "One", 0.0, "" }, { "Two", 1.0, "" }, { "Three", 2.0, "" } }, true };
        selector.setPane (&record);
        EXPECT_EQ (selector.getNumStates(), 3);
        EXPECT_TRUE (selector.isVertical());
        paintOf (selector);
        EXPECT_EQ (painted, 1);

        selector.setPane (nullptr);
        EXPECT_FALSE (selector.hasPainter());
        EXPECT_FALSE (selector.isVertical());
        EXPECT_TRUE (selector.getItems().empty());
        // Taking the record away clears the painter, the items and the direction, but the number
        // of states stays at the record's 3.
        EXPECT_EQ (selector.getNumStates(), 3);

        // s = 20, cells of 6 from the left, filled up to the selection.
        selector.setParameterValue (1.0, 0, false);
        // Three cells cover x = 0 to 17. State 1 lights the first two, the third at x = 15 is dim,
        // and x = 25 lies beyond the cells and stays empty.
        const auto image = paintOf (selector);
        EXPECT_EQ (paneLevel (image.getPixelAt (3, 10)), 2);
        EXPECT_EQ (paneLevel (image.getPixelAt (9, 10)), 2);
        EXPECT_EQ (paneLevel (image.getPixelAt (15, 10)), 1);
        EXPECT_EQ (paneLevel (image.getPixelAt (25, 10)), 0);
        EXPECT_EQ (image.getPixelAt (3, 10).withAlpha (1.0f), juce::Colours::white);
        parent.removeChildComponent (&selector);
    });
}
