/*
 * Checks the box a widget opens for typing a value: its size and place, the keys that commit or
 * drop the text, the way Tab picks the next box, an owner that dies first, scrolling and keyboard
 * focus. TextWidget plays the owner and records committed text with its slot; Row lines several up
 * and tells which one has a box open. Component work runs on the message thread through
 * onMessageThread. A dismissed box leaves its parent at once but is deleted later, so tests may
 * still query it within the same call.
 */
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "widgets/base/KXPopupTextWidget.h"
#include "widgets/base/KXTabContainer.h"
#include "widgets/base/KXWidget.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{
using KXTest::displayPrepared;

/** A widget with text fields that records the texts it is given. */
class TextWidget : public KXWidget
{
public:
    explicit TextWidget (int fields = 1) : mFields (fields) {}
    int supportsTextEntry() override { return mFields; }
    // The box starts with this text, "v0" for slot 0, which tells the tests which slot it was
    // opened for.
    juce::String getValueText (int slot) override { return "v" + juce::String (slot); }
    void setValueFromText (juce::TextEditor& editor, int slot) override
    {
        // Text and slot in one string: "56" committed to slot 0 is recorded as "56@0".
        received.push_back (editor.getText() + "@" + juce::String (slot));
    }
    std::vector<juce::String> received;
    int mFields;
};

const juce::KeyPress tab (juce::KeyPress::tabKey);
const juce::KeyPress shiftTab (juce::KeyPress::tabKey, juce::ModifierKeys::shiftModifier, 0);
const juce::KeyPress enter (juce::KeyPress::returnKey);
const juce::KeyPress ctrlPeriod ('.', juce::ModifierKeys::ctrlModifier, 0);

/** A top-level panel with widgets in a row. */
struct Row
{
    juce::Component top;
    std::vector<std::unique_ptr<TextWidget>> widgets;

    explicit Row (int n, juce::Component* parent = nullptr)
    {
        top.setSize (400, 100);
        for (int i = 0; i < n; ++i)
        {
            widgets.push_back (std::make_unique<TextWidget>());
            (parent != nullptr ? *parent : top).addAndMakeVisible (*widgets.back());
            // Widgets are 50 wide and start 60 apart, at x 10, 70, 130 and so on, so child order
            // and left-to-right order agree.
            widgets.back()->setBounds (10 + 60 * i, 10, 50, 20);
        }
    }

    // Returns null when the widget refuses to open a box, which some tests expect.
    KXPopupTextWidget* open (int i, int slot = 0)
    {
        widgets[(size_t) i]->showTextEntry (slot);
        return widgets[(size_t) i]->getOpenTextEntry();
    }

    // Gives the lowest index with an open box, or -1. A second open box further along would go
    // unnoticed. Every widget must still exist, since the pointers are not checked.
    int whichIsOpen() const
    {
        for (size_t i = 0; i < widgets.size(); ++i)
            if (widgets[i]->getOpenTextEntry() != nullptr)
                return (int) i;
        return -1;
    }
};
} // namespace

TEST (TextEntry, BoxSizeIsClampedAndCentredInsideTheTopLevel)
{
    KXTest::onMessageThread ([] {
        struct Case
        {
            juce::Rectangle<int> widget, box;
        };
        // In the first case the widget's centre is (120, 45), so a 60 x 22 box starts at (90, 34).
        // In the last the centre is (10, 10), which would put the box at (-20, -1) before it is
        // moved inside.
        const Case cases[] = {
            { { 100, 40, 40, 10 }, { 90, 34, 60, 22 } },   // narrow and low: 60 x 22 round the centre
            { { 100, 20, 300, 60 }, { 175, 28, 150, 44 } }, // wide and tall: 150 x 44
            { { 0, 0, 20, 20 }, { 0, 0, 60, 22 } },        // pushed back inside the top level
        };
        for (const auto& c : cases)
        {
            juce::Component top;
            top.setSize (400, 100);
            TextWidget w;
            top.addAndMakeVisible (w);
            w.setBounds (c.widget);
            w.showTextEntry (0);
            auto* box = w.getOpenTextEntry();
            ASSERT_NE (box, nullptr);
            EXPECT_EQ (box->getBounds(), c.box) << c.widget.toString();
            EXPECT_EQ (box->getParentComponent(), &top);
            EXPECT_EQ (box->getText(), "v0");
            // The font takes 15/24 of the box height: 13.75 for a box 22 high, 27.5 for one 44
            // high.
            EXPECT_FLOAT_EQ (box->getFont().getHeight(), (float) c.box.getHeight() / 24.0f * 15.0f);
            KXPopupTextWidget::close (box);
            EXPECT_EQ (w.getOpenTextEntry(), nullptr);
        }
        // The clamping alone knows no top level, so x may stay negative. The centre (5, 50) is
        // kept while the width grows from 10 to 60 and the height shrinks from 100 to 44.
        EXPECT_EQ (KXPopupTextWidget::clampToLimits ({ 0, 0, 10, 100 }), juce::Rectangle<int> (-25, 28, 60, 44));
    });
}

TEST (TextEntry, EnterCommitsEscapeAndCtrlPeriodDoNot)
{
    KXTest::onMessageThread ([] {
        Row row (1);
        auto& w = *row.widgets[0];

        auto* box = row.open (0);
        ASSERT_NE (box, nullptr);
        EXPECT_TRUE (box->isCurrentlyModal());
        box->setText ("12");
        EXPECT_TRUE (box->keyPressed (ctrlPeriod));
        EXPECT_TRUE (w.received.empty());
        // The box is out of the component tree but not yet deleted, which is why its result can
        // still be read on the next line.
        EXPECT_EQ (box->getParentComponent(), nullptr);
        EXPECT_FALSE (box->getResult());

        box = row.open (0);
        box->setText ("34");
        box->escapePressed();
        EXPECT_TRUE (w.received.empty());

        box = row.open (0);
        box->setText ("56");
        box->keyPressed (enter);
        // The list holds just this entry, so neither "12" nor "34" arrived late either.
        EXPECT_EQ (w.received, (std::vector<juce::String> { "56@0" }));
        EXPECT_TRUE (box->getResult());
        EXPECT_EQ (w.getOpenTextEntry(), nullptr);
    });
}

TEST (TextEntry, DisallowedOrDisabledWidgetsOpenNoBox)
{
    KXTest::onMessageThread ([] {
        Row row (2);
        row.widgets[0]->setTextEntryAllowed (false);
        row.widgets[1]->setEnabled (false);
        EXPECT_EQ (row.open (0), nullptr);
        EXPECT_EQ (row.open (1), nullptr);
        // The two children are the widgets themselves; a box would be a third.
        EXPECT_EQ (row.top.getNumChildComponents(), 2);
    });
}

TEST (TextEntry, TabWalksTheSiblingsAndWraps)
{
    KXTest::onMessageThread ([] {
        Row row (4);
        // Widgets 1 and 2 are ruled out in different ways, one by permission and one by having no
        // text field. That leaves 0 and 3 as the stops, and 3 has two slots.
        row.widgets[1]->setTextEntryAllowed (false);
        row.widgets[2]->mFields = 0;
        row.widgets[3]->mFields = 2;

        auto* box = row.open (0);
        box->setText ("a");
        box->keyPressed (tab); // skips the disallowed and the textless widget
        // Tab commits the text to the old widget before it moves on.
        EXPECT_EQ (row.widgets[0]->received, (std::vector<juce::String> { "a@0" }));
        ASSERT_EQ (row.whichIsOpen(), 3);
        EXPECT_EQ (row.widgets[3]->getOpenTextEntry()->getSlot(), 0);

        // Tab leaves the widget from slot 0 without visiting slot 1: forward moves go from widget
        // to widget.
        row.widgets[3]->getOpenTextEntry()->keyPressed (tab); // wraps to the first
        EXPECT_EQ (row.whichIsOpen(), 0);

        row.widgets[0]->getOpenTextEntry()->keyPressed (shiftTab); // back: the last text field
        ASSERT_EQ (row.whichIsOpen(), 3);
        // Going backwards enters a widget at its last text field, slot 1 of 2, whereas going
        // forwards entered it at slot 0.
        EXPECT_EQ (row.widgets[3]->getOpenTextEntry()->getSlot(), 1);
        KXPopupTextWidget::close (row.widgets[3]->getOpenTextEntry());

        // A lone widget comes back to itself.
        Row lone (1);
        lone.open (0)->keyPressed (tab);
        EXPECT_EQ (lone.whichIsOpen(), 0);
        KXPopupTextWidget::close (lone.widgets[0]->getOpenTextEntry());
    });
}

TEST (TextEntry, TabInsideATabContainerFollowsTheFocusOrder)
{
    KXTest::onMessageThread ([] {
        juce::Component top;
        top.setSize (400, 200);
        KXTabContainer container;
        top.addAndMakeVisible (container);
        container.setBounds (0, 0, 400, 200);

        // Columns first: a (x 10, y 50), b (x 10, y 10), c (x 100, y 10) go b, a, c.
        TextWidget a, b, c;
        // Added as a, b, c on purpose. By child order Tab would go from b to c, so reaching a
        // first proves that position decides.
        for (auto [w, x, y] : { std::tuple (&a, 10, 50), std::tuple (&b, 10, 10), std::tuple (&c, 100, 10) })
        {
            container.addAndMakeVisible (*w);
            w->setBounds (x, y, 50, 20);
        }

        b.showTextEntry (0);
        b.getOpenTextEntry()->keyPressed (tab);
        ASSERT_NE (a.getOpenTextEntry(), nullptr);
        a.getOpenTextEntry()->keyPressed (tab);
        ASSERT_NE (c.getOpenTextEntry(), nullptr);
        c.getOpenTextEntry()->keyPressed (tab);
        ASSERT_NE (b.getOpenTextEntry(), nullptr);
        // b is first in the order, so going back from it wraps round to c.
        b.getOpenTextEntry()->keyPressed (shiftTab);
        ASSERT_NE (c.getOpenTextEntry(), nullptr);
        KXPopupTextWidget::close (c.getOpenTextEntry());
    });
}

TEST (TextEntry, OwnerDeletedWhileTheBoxIsOpen)
{
    KXTest::onMessageThread ([] {
        Row row (1);
        // A SafePointer turns null when its component is deleted, so the checks below can tell a
        // closed box from a deleted one.
        juce::Component::SafePointer<KXPopupTextWidget> box (row.open (0));
        ASSERT_NE (box, nullptr);

        // The vector keeps its now empty entry, so open and whichIsOpen must not be used on this
        // row any more.
        row.widgets[0].reset();
        // The box closed with its owner; it deletes itself later and never reaches the owner.
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getOwner(), nullptr);
        EXPECT_EQ (box->getParentComponent(), nullptr);
        EXPECT_FALSE (box->isCurrentlyModal());
        // Keys that reach the orphaned box must do nothing: Enter has no owner to commit to and
        // Tab no siblings to walk.
        box->setText ("7");
        box->keyPressed (enter);
        box->keyPressed (tab);
    });
    // The box is gone once the message thread has handled the dismissal.
    EXPECT_TRUE (KXTest::waitOnMessageThread ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST (TextEntry, OwnerDeletedBehindTheBoxIsNeverTouched)
{
    // Even a box its owner no longer records (so the owner's destructor cannot close it) checks
    // that the owner still lives before it applies anything.
    KXTest::onMessageThread ([] {
        Row row (1);
        auto* box = row.open (0);
        // Removes only the widget's record of the box. The box stays open, and the widget's
        // destructor no longer finds it.
        row.widgets[0]->setOpenTextEntry (nullptr);
        row.widgets[0].reset();

        EXPECT_EQ (box->getOwner(), nullptr);
        box->setText ("7");
        box->keyPressed (enter); // applies nothing; ASan would catch a touch of the dead owner
        EXPECT_FALSE (box->isCurrentlyModal());
    });
}

TEST (TextEntry, ScrollsAViewportToShowTheWidget)
{
    KXTest::onMessageThread ([] {
        juce::Component top;
        top.setSize (200, 200);
        juce::Viewport viewport;
        top.addAndMakeVisible (viewport);
        viewport.setBounds (0, 0, 100, 100);
        juce::Component content;
        content.setSize (1000, 1000);
        // false leaves ownership with the test; the viewport must not delete a component on the
        // stack.
        viewport.setViewedComponent (&content, false);
        // Scroll bars would take part of the 100 x 100 view and change the expected positions.
        viewport.setScrollBarsShown (false, false);

        TextWidget w;
        content.addAndMakeVisible (w);
        w.setBounds (300, 400, 50, 20);
        w.showTextEntry (0);
        // The view moves just far enough: the widget ends at (350, 420), and taking off the view's
        // 100 x 100 gives (250, 320).
        EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (250, 320));

        KXPopupTextWidget::close (w.getOpenTextEntry());
        w.setBounds (10, 5, 50, 20);
        w.showTextEntry (0);
        // Coming from the lower right, the widget's top left corner decides, so the view stops at
        // (10, 5) and not at the origin.
        EXPECT_EQ (viewport.getViewPosition(), juce::Point<int> (10, 5));
        KXPopupTextWidget::close (w.getOpenTextEntry());
    });
}

TEST (TextEntryDesktop, TheBoxTakesTheKeyboardFocusAndTabMovesIt)
{
    if (! displayPrepared)
        GTEST_SKIP() << "no X display";

    // On the heap because it outlives several message thread calls and has to be destroyed inside
    // the last one.
    std::unique_ptr<Row> row;
    KXTest::onMessageThread ([&] {
        row = std::make_unique<Row> (2);
        row->top.addToDesktop (0);
        row->top.setVisible (true);
        row->top.setTopLeftPosition (50, 50);
        row->top.toFront (true);
    });
    // Keyboard focus needs a real window on the screen, so nothing is opened until the panel has
    // its peer and is showing.
    ASSERT_TRUE (KXTest::waitOnMessageThread ([&] { return row->top.isShowing() && row->top.getPeer() != nullptr; }));

    KXTest::onMessageThread ([&] { row->open (0); });
    // Focus arrives through later window system events, so it is polled for; a check right after
    // opening could come too early.
    EXPECT_TRUE (KXTest::waitOnMessageThread ([&] {
        auto* box = row->widgets[0]->getOpenTextEntry();
        return box != nullptr && box->hasKeyboardFocus (false);
    }));

    KXTest::onMessageThread ([&] { row->widgets[0]->getOpenTextEntry()->keyPressed (tab); });
    EXPECT_TRUE (KXTest::waitOnMessageThread ([&] {
        auto* box = row->widgets[1]->getOpenTextEntry();
        return box != nullptr && box->hasKeyboardFocus (false);
    }));

    KXTest::onMessageThread ([&] {
        KXPopupTextWidget::close (row->widgets[1]->getOpenTextEntry());
        row.reset();
    });
}
