/*
 * Checks a search field with a built-in clear button and a row of joined radio buttons. Both send
 * some of their news through the message queue, so the tests act in one block on the message
 * thread, wait for the effect from outside it, and check in a later block. Widgets that live
 * across such blocks are held by pointers in the test body, and are created and destroyed on the
 * message thread.
 */
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/search/KXSearchTextEditor.h"
#include "widgets/search/KXSegmentedSelectorButton.h"

#include <gtest/gtest.h>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

/** Counts the text changes a listener of the field sees. */
struct ChangeCounter : juce::TextEditor::Listener
{
    // Changed and read on the message thread, so a plain int is enough.
    int changes = 0;
    void textEditorTextChanged (juce::TextEditor&) override { ++changes; }
};
} // namespace

TEST (SearchTextEditor, ClearButtonSitsAtTheRightEndAndShowsWithText)
{
    std::unique_ptr<KXSearchTextEditor> field;
    ChangeCounter counter;
    onMessageThread ([&] {
        field = std::make_unique<KXSearchTextEditor>();
        field->setBounds (0, 0, 200, 24);
        // An inset of 4 on each side leaves 24 - 8 = 16 for the square, and its left edge is 200 -
        // 4 - 16 = 180.
        EXPECT_EQ (field->getClearButton().getBounds(), juce::Rectangle<int> (180, 4, 16, 16));
        EXPECT_EQ (field->getClearButton().getParentComponent(), field.get());
        EXPECT_FALSE (field->getClearButton().isVisible());
        field->addListener (&counter);
        field->insertTextAtCaret ("k");
    });
    // Text change messages arrive asynchronously.
    EXPECT_TRUE (waitOnMessageThread ([&] { return field->getClearButton().isVisible(); }));

    // Both ways of clearing must empty the field, hide the button and tell listeners.
    for (const char* how : { "escape", "button" })
    {
        int changesBefore = 0;
        onMessageThread ([&] {
            field->setText ("kick", true);
            changesBefore = counter.changes;
        });
        // Waits until the change from setText has been delivered. Otherwise it could arrive late
        // and be taken for the change that clearing has to cause.
        ASSERT_TRUE (waitOnMessageThread ([&] { return field->getClearButton().isVisible() && counter.changes > changesBefore; }));
        onMessageThread ([&] {
            changesBefore = counter.changes;
            // keyPressed returning true means the field used the escape key itself. The button
            // clears on the press, with no release needed.
            if (std::string (how) == "escape")
                EXPECT_TRUE (field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
            else
                field->getClearButton().mouseDown (mouseAt (field->getClearButton(), { 8, 8 }));
        });
        EXPECT_TRUE (waitOnMessageThread ([&] { return field->getText().isEmpty() && ! field->getClearButton().isVisible(); })) << how;
        EXPECT_TRUE (waitOnMessageThread ([&] { return counter.changes > changesBefore; })) << how;
    }

    onMessageThread ([&] {
        // A field too small for the inset gives the button no size, never a negative one.
        field->setBounds (0, 0, 6, 6);
        // 6 - 8 would be -2, which is held at 0.
        EXPECT_EQ (field->getClearButton().getWidth(), 0);
        field->setBounds (0, 0, 40, 100);
        // The height would allow 92, but the width allows only 40 - 8 = 32. The square takes the
        // smaller and stays at the top inset instead of being centred.
        EXPECT_EQ (field->getClearButton().getBounds(), juce::Rectangle<int> (4, 4, 32, 32));

        juce::Image image (juce::Image::ARGB, 16, 16, true);
        juce::Graphics g (image);
        // Gives the button the image's size, so that the pixel positions below are also positions
        // within the button.
        field->getClearButton().setBounds (0, 0, 16, 16);
        field->getClearButton().paint (g);
        EXPECT_EQ (image.getPixelAt (8, 8), juce::Colours::white);  // the X crosses in the middle
        EXPECT_EQ (image.getPixelAt (8, 2), juce::Colour (0xffcccccc)); // the disc round it
        EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0);           // a circle: no corner
        // The counter belongs to the test body, so it is taken off the field before the field
        // goes.
        field->removeListener (&counter);
        field.reset();
    });
}

TEST (SegmentedSelector, SegmentsOverlapByTwoAndJoinTheirInnerEdges)
{
    onMessageThread ([] {
        KXSegmentedSelectorButton selector;
        selector.setSelectedSegment (2); // no segments: nothing
        EXPECT_EQ (selector.getSelectedIndex(), 0);
        selector.setSize (100, 20);
        EXPECT_EQ (selector.addSegment ("All", false), 0);
        EXPECT_EQ (selector.addSegment ("Factory", false), 1);
        EXPECT_EQ (selector.addSegment ("User", true), 2);
        // Starts lie 32 apart and segments are 34 wide, so neighbours share 2 pixels. The last one
        // ends at 64 + 34 = 98, leaving 2 of the 100 unused.
        const int xs[] = { 0, 32, 64 };
        for (int i = 0; i < 3; ++i)
        {
            auto* s = selector.getSegment (i);
            EXPECT_EQ (s->getBounds(), juce::Rectangle<int> (xs[i], 0, 34, 20)) << i;
            // The outer ends stay unconnected: index 0 has no left neighbour and index 2 no right
            // one.
            EXPECT_EQ (s->isConnectedOnLeft(), i > 0) << i;
            EXPECT_EQ (s->isConnectedOnRight(), i < 2) << i;
            // A shared radio group makes JUCE switch the other segments off when one is switched
            // on.
            EXPECT_EQ (s->getRadioGroupId(), 1);
            EXPECT_TRUE (s->getClickingTogglesState());
            EXPECT_FALSE (s->getWantsKeyboardFocus());
            EXPECT_EQ (s->getOwner(), &selector);
        }
        EXPECT_EQ (selector.getSegment (3), nullptr);
    });
}

TEST (SegmentedSelector, OnlyAClickOnAnotherSegmentCallsBack)
{
    std::unique_ptr<KXSegmentedSelectorButton> selector;
    std::vector<int> selected;
    onMessageThread ([&] {
        selector = std::make_unique<KXSegmentedSelectorButton>();
        selector->setSize (150, 20);
        for (const char* text : { "A", "B", "C" })
            selector->addSegment (text, true);
        selector->setSelectionCallback ([&] (int i) { selected.push_back (i); });

        // By program: selected and switched on, no callback; out of range clamps.
        selector->setSelectedSegment (1);
        EXPECT_EQ (selector->getSelectedIndex(), 1);
        EXPECT_TRUE (selector->getSegment (1)->getToggleState());
        // With three segments, 7 becomes index 2, and -3 below becomes 0.
        selector->setSelectedSegment (7);
        EXPECT_EQ (selector->getSelectedIndex(), 2);
        EXPECT_TRUE (selector->getSegment (2)->getToggleState());
        EXPECT_FALSE (selector->getSegment (1)->getToggleState()); // one radio group
        selector->setSelectedSegment (-3);
        EXPECT_EQ (selector->getSelectedIndex(), 0);
        EXPECT_TRUE (selected.empty());

        // triggerClick only posts a message, so neither click has happened when this block ends.
        // The click on the selected segment is posted first: if it did call back, its 0 would
        // stand before the 2 in the list.
        selector->getSegment (0)->triggerClick(); // the selected one
        selector->getSegment (2)->triggerClick();
    });
    ASSERT_TRUE (waitOnMessageThread ([&] { return ! selected.empty(); }));
    onMessageThread ([&] {
        EXPECT_EQ (selected, (std::vector<int> { 2 }));
        EXPECT_EQ (selector->getSelectedIndex(), 2);
        EXPECT_TRUE (selector->getSegment (2)->getToggleState());
        EXPECT_FALSE (selector->getSegment (0)->getToggleState());
        selector.reset();
    });
}
