/*
 * Tests the colour grid, the colour swatch and the shared picker that a swatch opens when pressed.
 * A press makes the swatch the picker's client and opens a box in the parent; a colour picked
 * there travels through the picker back to the swatch and its change callback. The picker is one
 * object shared by the whole process, so the cases that open it first delete it and store the
 * preference that decides its kind. The grid is also tested alone, for its colour lookup, keys and
 * mouse.
 */
#include "core/support/KXPreferences.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/colour/KXColorPicker.h"
#include "widgets/colour/KXColorSelectors.h"
#include "widgets/colour/KXColorSwatchWidget.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

/** A parent that is a colour source, as the editor's panels are; the picker points from it. */
struct ColouredParent : juce::Component, KXColorSource
{
    juce::Colour getColour() const override { return juce::Colours::grey; }
};

/** Starts each case without a shared picker and with the picker kind preference set. */
void freshPicker (int preferenceKind)
{
    // Deleting null is harmless, so this also works when no picker exists yet. The check after it
    // relies on the picker's destructor clearing the shared pointer.
    delete KXColorPicker::getShared();
    ASSERT_EQ (KXColorPicker::getShared(), nullptr);
    getApplicationPreferences()->setValue ("global_color_picker", preferenceKind);
}

// A press without a release is enough to open the picker.
void click (KXColorSwatchWidget& swatch) { swatch.mouseDown (mouseAt (swatch, { 2, 2 })); }
} // namespace

TEST (HSVSwatchSelector, RowsAndCellsFollowTheGammaCurve)
{
    onMessageThread ([] {
        KXHSVSwatchSelector grid;
        EXPECT_NEAR (grid.indexToBrightness (0), 0.958, 1e-3);
        EXPECT_NEAR (grid.indexToBrightness (9), 0.398, 1e-3);
        EXPECT_NEAR (grid.indexToBrightness (-4), 0.958, 1e-3); // clamped
        // White is brighter than the top row's 0.958 and black darker than the bottom row's 0.398,
        // so both must land on the nearest row. For black just the row is checked.
        EXPECT_EQ (grid.findCell (juce::Colours::white), juce::Point<int> (0, 0));
        EXPECT_EQ (grid.findCell (juce::Colours::black).y, 9);
        // Every cell's colour finds its own cell again.
        for (int c = 0; c < grid.getNumColumns(); ++c)
            for (int r = 0; r < grid.getNumRows(); ++r)
                EXPECT_EQ (grid.findCell (grid.getCellColour (c, r)), juce::Point<int> (c, r)) << c << "," << r;
    });
}

TEST (HSVSwatchSelector, ArrowKeysWrapAndMouseSelectsByCell)
{
    onMessageThread ([] {
        KXHSVSwatchSelector grid;
        // Twelve columns and ten rows give cells of 16 by 16 pixels.
        grid.setSize (192, 160);
        int changes = 0;
        struct Counter : juce::ChangeListener
        {
            int& n;
            explicit Counter (int& count) : n (count) {}
            void changeListenerCallback (juce::ChangeBroadcaster*) override { ++n; }
        } counter (changes);
        grid.addChangeListener (&counter);

        struct Step { int key; int column, row; };
        // From this corner each of the four keys crosses an edge: left goes from column 0 to 11,
        // down from row 9 to 0, right back to column 0 and up back to row 9. The walk ends where
        // it began.
        grid.setSelectedCell (0, 9);
        for (const Step s : { Step { juce::KeyPress::leftKey, 11, 9 }, Step { juce::KeyPress::downKey, 11, 0 },
                              Step { juce::KeyPress::rightKey, 0, 0 }, Step { juce::KeyPress::upKey, 0, 9 } })
        {
            EXPECT_TRUE (grid.keyPressed (juce::KeyPress (s.key)));
            EXPECT_EQ (grid.getSelectedColumn(), s.column);
            EXPECT_EQ (grid.getSelectedRow(), s.row);
        }
        EXPECT_EQ (changes, 4);
        // Keys the grid has no use for must return false, so that JUCE can offer them to the
        // parent component.
        EXPECT_FALSE (grid.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
        EXPECT_FALSE (grid.keyPressed (juce::KeyPress ('a')));

        grid.mouseDrag (mouseAt (grid, { 17, 33 })); // 12 * 17 / 192 = 1, 10 * 33 / 160 = 2
        EXPECT_EQ (grid.getSelectedColumn(), 1);
        EXPECT_EQ (grid.getSelectedRow(), 2);
        EXPECT_EQ (changes, 5);
        // 12 * 20 / 192 = 1.25 and 10 * 40 / 160 = 2.5 both round down, to column 1 and row 2
        // again.
        grid.mouseDrag (mouseAt (grid, { 20, 40 })); // same cell: no message
        EXPECT_EQ (changes, 5);
        // The counter lives on the stack and is destroyed before the grid, so it must be taken off
        // the listener list first.
        grid.removeChangeListener (&counter);
    });
}

TEST (ColourSwatch, PreferenceChoosesThePickerKind)
{
    struct Case { int preference; int kind; };
    // Preferences 0 to 2 map to the kind of the same number, while values outside, such as 5 and
    // -1, fall back to kind 0.
    for (const Case c : { Case { 0, 0 }, Case { 1, 1 }, Case { 2, 2 }, Case { 5, 0 }, Case { -1, 0 } })
        onMessageThread ([&] {
            freshPicker (c.preference);
            ColouredParent parent;
            parent.setBounds (0, 0, 100, 100);
            KXColorSwatchWidget swatch (juce::Colours::red);
            swatch.setBounds (10, 10, 20, 20);
            parent.addAndMakeVisible (swatch);
            click (swatch);
            auto* picker = KXColorPicker::getShared();
            ASSERT_NE (picker, nullptr);
            EXPECT_EQ (picker->getKind(), c.kind) << "preference " << c.preference;
            EXPECT_EQ (picker->getClient(), &swatch);
            EXPECT_EQ (picker->getColour(), juce::Colours::red);
            // Kind 2 is the swatch grid. Kinds 0 and 1 share the implementation built on JUCE's
            // selector.
            if (c.kind == 2)
                EXPECT_NE (dynamic_cast<KXColorSelectorSwatch*> (picker->getImplementation()), nullptr);
            else
                EXPECT_NE (dynamic_cast<KXColorSelectorJUCE*> (picker->getImplementation()), nullptr);
            // The box opened inside the coloured parent.
            auto* box = picker->getImplementation()->getBox();
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getParentComponent(), &parent);
        });
}

TEST (ColourSwatch, ColourPickedInEitherPickerComesBackOnce)
{
    // These two kinds cover both implementations, as kind 1 uses the same class as kind 0.
    for (const int kind : { 0, 2 })
        onMessageThread ([&] {
            freshPicker (kind);
            ColouredParent parent;
            parent.setBounds (0, 0, 400, 400);
            const auto start = juce::Colour (0xff336699);
            KXColorSwatchWidget swatch (start);
            swatch.setBounds (10, 10, 20, 20);
            parent.addAndMakeVisible (swatch);
            std::vector<juce::Colour> reported;
            swatch.setChangeCallback ([&] (KXColorSwatchWidget* s) { reported.push_back (s->getColour()); });
            click (swatch);
            // Opening the picker shows the swatch's colour without reporting it back.
            EXPECT_TRUE (reported.empty());
            auto* picker = KXColorPicker::getShared();

            juce::Colour picked;
            if (auto* juceImpl = dynamic_cast<KXColorSelectorJUCE*> (picker->getImplementation()))
            {
                EXPECT_EQ (juceImpl->getSelector().getCurrentColour(), start);
                // The alpha of 0x80 shows that transparency survives the way back, because the
                // comparisons below include it.
                picked = juce::Colour (0x80ff8000);
                // What a pick in the selector does: a new colour, then its change message.
                for (int i = 0; i < 2; ++i) // the same colour again reports nothing
                {
                    // The colour is set silently and the message then sent synchronously, so the
                    // callback has run before the next line. JUCE's normal change message is
                    // asynchronous and would arrive after the checks.
                    juceImpl->getSelector().setCurrentColour (picked, juce::dontSendNotification);
                    juceImpl->getSelector().sendSynchronousChangeMessage();
                }
            }
            else
            {
                auto& grid = dynamic_cast<KXColorSelectorSwatch*> (picker->getImplementation())->getGrid();
                // The grid cannot show an arbitrary colour, so it opens on the cell that findCell
                // gives for the start colour. The key press then picks the neighbouring cell's
                // colour, not a variation of the start colour.
                EXPECT_EQ (juce::Point<int> (grid.getSelectedColumn(), grid.getSelectedRow()), grid.findCell (start));
                grid.keyPressed (juce::KeyPress (juce::KeyPress::rightKey));
                picked = grid.getSelectedColour();
            }
            // One report is expected on either path: from two identical messages in the JUCE
            // selector, or from one key in the grid. It is an ASSERT because the next line reads
            // element 0.
            ASSERT_EQ (reported.size(), 1u) << "kind " << kind;
            EXPECT_EQ (reported[0], picked);
            EXPECT_EQ (swatch.getColour(), picked);
            EXPECT_EQ (picker->getColour(), picked);
        });
}

TEST (ColourSwatch, ASecondSwatchTakesThePickerAndADeletedOneClosesIt)
{
    onMessageThread ([] {
        freshPicker (0);
        ColouredParent parent;
        parent.setBounds (0, 0, 400, 400);
        // Held by pointer so that it can be destroyed in mid-test while the parent, the second
        // swatch and the picker live on.
        auto first = std::make_unique<KXColorSwatchWidget> (juce::Colours::red);
        KXColorSwatchWidget second (juce::Colours::blue);
        int firstReports = 0;
        first->setChangeCallback ([&] (KXColorSwatchWidget*) { ++firstReports; });
        for (auto* s : { first.get(), &second })
        {
            s->setBounds (10, 10, 20, 20);
            parent.addAndMakeVisible (s);
        }
        click (*first);
        click (second);
        auto* picker = KXColorPicker::getShared();
        EXPECT_EQ (picker->getClient(), &second);
        // Hands a colour to the picker as its implementation would. It must reach the current
        // client alone, so the first swatch, which lost the picker, reports nothing.
        picker->colourChanged (juce::Colours::green);
        EXPECT_EQ (firstReports, 0);
        EXPECT_EQ (second.getColour(), juce::Colours::green);

        // The first swatch has to be the client again with its box open; otherwise the null checks
        // after its deletion would prove nothing.
        click (*first);
        ASSERT_NE (picker->getImplementation()->getBox(), nullptr);
        // The swatch's destructor must detach it from the picker, which would otherwise keep a
        // dangling client pointer. The picker itself survives and can still be asked.
        first.reset();
        EXPECT_EQ (picker->getClient(), nullptr);
        EXPECT_EQ (picker->getImplementation()->getBox(), nullptr);
    });
}

TEST (ColourSwatch, PaintsItsColourWithEdgesAndBorder)
{
    onMessageThread ([] {
        KXColorSwatchWidget swatch (juce::Colour (0xff4080c0));
        swatch.setBounds (0, 0, 10, 10);
        swatch.setAlpha (1.0f);
        // The border is off at first because it would cover the outermost pixels, where the
        // shading lies: the top row is brighter and the bottom row darker than the middle.
        swatch.setShowBorder (false);
        auto image = swatch.createComponentSnapshot (swatch.getLocalBounds());
        EXPECT_EQ (pixel (image, 5, 5), juce::Colour (0xff4080c0));
        EXPECT_EQ (pixel (image, 5, 9), juce::Colour (0xff4080c0).darker (0.4f));
        EXPECT_EQ (pixel (image, 5, 0), juce::Colour (0xff4080c0).brighter (0.4f));
        swatch.setShowBorder (true);
        // A snapshot is a finished picture, so the new border setting shows up just in a fresh
        // one.
        image = swatch.createComponentSnapshot (swatch.getLocalBounds());
        EXPECT_EQ (pixel (image, 0, 5), juce::Colour (0xFFD3D3D3));
    });
}
