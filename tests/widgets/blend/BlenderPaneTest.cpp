/*
 * Checks the pane that shows one blend value in a fader and in a percent readout and passes
 * changes to a proxy. RecordingProxy writes what the pane does into a ProxyRecord that outlives
 * it, so a test can still read the record when pane and proxy are gone. The pane takes the proxy
 * out of the caller's pointer and registers a change callback with it. While at least one pane is
 * open KXTheme::currentColourIndex is 1, which is why the tests guard that global with
 * ScopedColourIndex. The call-out box tests split their steps over several message-thread calls,
 * because the box closes some time after it is told to.
 */
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/blend/KXBlenderPane.h"
#include "widgets/theme/KXTheme.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

/** What the pane did to the blend, and whether the proxy is gone. */
struct ProxyRecord
{
    // Not zero, so a control that never read the proxy shows up in the starting values.
    double value = 0.4;
    std::vector<double> sets;
    std::vector<std::string> edits;
    std::function<void (double)> callback;
    // Atomic because it is set where the proxy is destroyed, on the message thread, while the test
    // body waits for it.
    std::atomic<bool> deleted { false };
};

// Keeps a reference to the record, so the record must be declared before whatever ends up owning
// the proxy. setValue does not call the change callback, so a change made by the pane does not
// come back to it as one from elsewhere.
class RecordingProxy : public BlenderParameterProxy
{
public:
    explicit RecordingProxy (ProxyRecord& r) : mRecord (r) {}
    ~RecordingProxy() override { mRecord.deleted = true; }
    double getValue() override { return mRecord.value; }
    void setValue (double v) override
    {
        mRecord.value = v;
        mRecord.sets.push_back (v);
    }
    void beginEdit() override { mRecord.edits.push_back ("begin"); }
    void endEdit() override { mRecord.edits.push_back ("end"); }
    // Kept in the record because the test loses its pointer to the proxy once the pane takes it.
    // It may be called only while the pane that set it is alive.
    void setChangeCallback (std::function<void (double)> f) override { mRecord.callback = std::move (f); }

private:
    ProxyRecord& mRecord;
};

// Returns the base pointer type because the pane takes the pointer by reference and empties it,
// which needs a variable of exactly that type.
std::unique_ptr<BlenderParameterProxy> proxyFor (ProxyRecord& r)
{
    return std::make_unique<RecordingProxy> (r);
}

/** Restores the theme's colour index a test may leave changed. */
struct ScopedColourIndex
{
    // Read when the guard is constructed, so the guard goes first in a test. Locals are destroyed
    // in reverse order: the pane puts its index back first, and the guard has the last word.
    int old = KXTheme::currentColourIndex;
    ~ScopedColourIndex() { KXTheme::currentColourIndex = old; }
};
} // namespace

TEST (BlenderPane, LayoutAndStartingValues)
{
    onMessageThread ([] {
        ScopedColourIndex keep;
        ProxyRecord record;
        auto proxy = proxyFor (record);
        KXBlenderPane pane (proxy);
        // The pane has moved the proxy out of the caller's pointer and owns it from here on.
        EXPECT_EQ (proxy, nullptr);
        // The numbers follow from a margin of 16 and gaps of 8: the readout is 250 - 2 x 16 = 218
        // wide, label A ends at 32 and the fader starts at 40, the fader ends at 210 and label B
        // starts at 218. The lower row starts at 48 + 8 = 56 and ends at 72, 16 above the bottom.
        EXPECT_EQ (pane.getBounds(), juce::Rectangle<int> (0, 0, 250, 88));
        EXPECT_EQ (pane.getReadout().getBounds(), juce::Rectangle<int> (16, 16, 218, 32));
        EXPECT_EQ (pane.getLabelA().getBounds(), juce::Rectangle<int> (16, 56, 16, 16));
        EXPECT_EQ (pane.getLabelB().getBounds(), juce::Rectangle<int> (218, 56, 16, 16));
        EXPECT_EQ (pane.getFader().getBounds(), juce::Rectangle<int> (40, 56, 170, 16));
        EXPECT_EQ (pane.getLabelA().getText(), "A");
        EXPECT_EQ (pane.getLabelB().getText(), "B");
        EXPECT_EQ (pane.getColour(), KXTheme::getInstance().getColour (1));
        EXPECT_EQ (pane.getReadout().getTextColour(), KXTheme::getInstance().getColour (1).contrasting (1.0f));

        // Both controls show the proxy's value; the fader is linear in bar style.
        EXPECT_NEAR (pane.getFader().getCurrentValue (0), 0.4, 1e-6);
        EXPECT_NEAR (pane.getFader().getPosition(), 0.4, 1e-6);
        EXPECT_EQ (pane.getFader().getTaper(), 0);
        EXPECT_TRUE (pane.getFader().isBarStyle());
        EXPECT_FALSE (pane.getFader().isHighlightShown());
        EXPECT_NEAR (pane.getReadout().getCurrentValue (0), 0.4, 1e-9);
        // The value is held as 0 to 1 and shown in percent with two decimals: 0.4 becomes 40.00.
        EXPECT_EQ (pane.getReadout().getValueText (0), "40.00");
        EXPECT_DOUBLE_EQ (pane.getReadout().getValueIncrement(), 0.1);
        // Loading the starting value into the controls must not write it back to the proxy.
        EXPECT_TRUE (record.sets.empty());
    });
}

TEST (BlenderPane, FaderDragSetsTheBlendOncePerMovementInOneEdit)
{
    onMessageThread ([] {
        ScopedColourIndex keep;
        ProxyRecord record;
        // Starting from zero makes the dragged distance alone give the value: 25 pixels x 0.004 =
        // 0.1, and 50 pixels from the press = 0.2.
        record.value = 0.0;
        auto proxy = proxyFor (record);
        KXBlenderPane pane (proxy);
        auto& fader = pane.getFader();

        fader.mouseDown (mouseAt (fader, { 10, 8 }));
        fader.mouseDrag (mouseAt (fader, { 10 + 25, 8 }, juce::ModifierKeys::leftButtonModifier, { 10, 8 }, true)); // 25 x 0.004
        fader.mouseDrag (mouseAt (fader, { 10 + 50, 8 }, juce::ModifierKeys::leftButtonModifier, { 10, 8 }, true));
        fader.mouseDrag (mouseAt (fader, { 10 + 50, 8 }, juce::ModifierKeys::leftButtonModifier, { 10, 8 }, true)); // no movement
        fader.mouseUp (mouseAt (fader, { 60, 8 }, {}, { 10, 8 }, true));

        // Three drags but two sets, because the third stays at the same point.
        ASSERT_EQ (record.sets.size(), 2u);
        EXPECT_NEAR (record.sets[0], 0.1, 1e-6);
        EXPECT_NEAR (record.sets[1], 0.2, 1e-6);
        // One begin and one end for the whole gesture, however many values it sets.
        EXPECT_EQ (record.edits, (std::vector<std::string> { "begin", "end" }));
        EXPECT_NEAR (pane.getReadout().getCurrentValue (0), 0.2, 1e-6);
        EXPECT_EQ (pane.getReadout().getValueText (0), "20.00");

        // A value typed in the readout in percent moves the fader.
        juce::TextEditor typed;
        typed.setText ("60");
        pane.getReadout().setValueFromText (typed, 0);
        // back(), because the two values of the drag are still at the front of the list.
        EXPECT_NEAR (record.sets.back(), 0.6, 1e-9);
        EXPECT_NEAR (pane.getFader().getCurrentValue (0), 0.6, 1e-6);
    });
}

TEST (BlenderPane, ChangesFromElsewhereMoveBothControlsWithoutSendingBack)
{
    onMessageThread ([] {
        ScopedColourIndex keep;
        ProxyRecord record;
        auto proxy = proxyFor (record);
        KXBlenderPane pane (proxy);
        ASSERT_TRUE (record.callback != nullptr);
        // The value has to be in place before the callback runs, since the pane fetches it through
        // getValue. 123.0 is far outside 0 to 1 and would show at once if the pane used it.
        record.value = 0.75;
        record.callback (123.0); // the argument is not used: the proxy's value is
        EXPECT_NEAR (pane.getFader().getCurrentValue (0), 0.75, 1e-6);
        EXPECT_NEAR (pane.getReadout().getCurrentValue (0), 0.75, 1e-9);
        // Sending the value back would answer a change from elsewhere with another change.
        EXPECT_TRUE (record.sets.empty());
    });
}

TEST (BlenderPane, OverlappingPanesPutTheColourIndexBackInEitherOrder)
{
    onMessageThread ([] {
        ScopedColourIndex keep;
        // Both orders matter. If each pane saved and restored the index for itself, the first
        // would save 4 and the second 1; closing the first and then the second would leave 1
        // behind. The old index therefore has to be kept once for all open panes.
        for (bool firstGoesFirst : { true, false })
        {
            // Any index but 1 would do: it has to differ from the one the panes set for the
            // restoring to be visible.
            KXTheme::currentColourIndex = 4;
            ProxyRecord r1, r2;
            auto p1 = proxyFor (r1), p2 = proxyFor (r2);
            auto first = std::make_unique<KXBlenderPane> (p1);
            EXPECT_EQ (KXTheme::currentColourIndex, 1);
            auto second = std::make_unique<KXBlenderPane> (p2);
            EXPECT_EQ (KXBlenderPane::getNumOpenPanes(), 2);
            (firstGoesFirst ? first : second).reset();
            EXPECT_EQ (KXTheme::currentColourIndex, 1); // one pane is still open
            (firstGoesFirst ? second : first).reset();
            EXPECT_EQ (KXTheme::currentColourIndex, 4) << firstGoesFirst;
            EXPECT_TRUE (r1.deleted && r2.deleted);
        }
        EXPECT_EQ (KXBlenderPane::getNumOpenPanes(), 0);
    });
}

TEST (BlenderPane, AGestureOpenWhenThePaneGoesEndsThroughTheProxy)
{
    onMessageThread ([] {
        ScopedColourIndex keep;
        ProxyRecord record;
        {
            auto proxy = proxyFor (record);
            KXBlenderPane pane (proxy);
            // No mouseUp follows, so the pane is destroyed at the end of the block with the fader
            // still held.
            pane.getFader().mouseDown (mouseAt (pane.getFader(), { 10, 8 }));
        }
        // "end" can only get here through the proxy's endEdit, so the pane has to close the
        // gesture while the proxy is still alive.
        EXPECT_EQ (record.edits, (std::vector<std::string> { "begin", "end" }));
        EXPECT_TRUE (record.deleted);
    });
}

TEST (BlenderPane, ClosingKeysDismissTheBox)
{
    ScopedColourIndex keep;
    ProxyRecord record;
    // These live outside the lambdas because the box must stay up from one message-thread call to
    // the next.
    std::unique_ptr<juce::Component> parent;
    std::unique_ptr<KXBlenderPane> pane;
    std::unique_ptr<juce::CallOutBox> box;
    onMessageThread ([&] {
        parent = std::make_unique<juce::Component>();
        parent->setSize (800, 600);
        auto proxy = proxyFor (record);
        pane = std::make_unique<KXBlenderPane> (proxy);
        // This constructor of CallOutBox refers to its content without owning it, so the pane has
        // to outlive the box.
        box = std::make_unique<juce::CallOutBox> (*pane, juce::Rectangle<int> (300, 10, 40, 20), parent.get());
        box->setVisible (true);

        using K = juce::KeyPress;
        // A full stop closes the box only together with ctrl, so that one typed as a decimal point
        // is left alone.
        EXPECT_FALSE (pane->keyPressed (K ('a'), pane.get()));
        EXPECT_FALSE (pane->keyPressed (K ('.'), pane.get()));
        EXPECT_TRUE (box->isVisible());
    });

    using K = juce::KeyPress;
    for (const auto& key : { K (K::escapeKey), K (K::returnKey), K ('.', juce::ModifierKeys::ctrlModifier, 0) })
    {
        onMessageThread ([&] {
            // The key of the round before has hidden the box, so it is shown again.
            box->setVisible (true);
            // The second argument is the component the key was pressed in: the pane takes closing
            // keys that come from its readout too.
            EXPECT_TRUE (pane->keyPressed (key, &pane->getReadout()));
        });
        // Waits outside the call above, because a CallOutBox is dismissed by a posted message,
        // which is handled after that call has returned.
        EXPECT_TRUE (waitOnMessageThread ([&] { return ! box->isVisible(); })) << key.getTextDescription();
    }
    onMessageThread ([&] {
        // The box goes first, as it refers to both the pane and the parent.
        box.reset();
        pane.reset();
        parent.reset();
        // Outside any box a closing key is still taken, and nothing happens.
        auto proxy = proxyFor (record);
        KXBlenderPane alone (proxy);
        EXPECT_TRUE (alone.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey), &alone));
    });
}

TEST (BlenderPane, CreateHandsThePaneToACallOutBoxThatOwnsIt)
{
    ScopedColourIndex keep;
    ProxyRecord record;
    std::unique_ptr<juce::Component> parent;
    onMessageThread ([&] {
        // Without a proxy there is nothing to edit, so create makes neither pane nor box.
        std::unique_ptr<BlenderParameterProxy> none;
        EXPECT_EQ (KXBlenderPane::create (none, { 0, 0, 10, 10 }, nullptr), nullptr);

        parent = std::make_unique<juce::Component>();
        parent->setSize (800, 600);
        auto proxy = proxyFor (record);
        // The pointer returned is for access only. It dangles once the box has gone, so it is not
        // kept beyond this lambda.
        auto* pane = KXBlenderPane::create (proxy, { 300, 10, 40, 20 }, parent.get());
        ASSERT_NE (pane, nullptr);
        EXPECT_EQ (proxy, nullptr);
        auto* box = pane->findParentComponentOfClass<juce::CallOutBox>();
        ASSERT_NE (box, nullptr);
        EXPECT_EQ (box->getParentComponent(), parent.get());
        EXPECT_TRUE (box->isAlwaysOnTop());
        EXPECT_EQ (KXTheme::currentColourIndex, 1);
        pane->close();
    });
    // The box goes, and the pane and its proxy with it.
    EXPECT_TRUE (waitOnMessageThread ([&] { return record.deleted.load(); }));
    // The deleted flag is raised while the pane is still being destroyed. This further call runs
    // after that has finished, so the pane count and the colour index are settled.
    onMessageThread ([&] {
        EXPECT_EQ (KXBlenderPane::getNumOpenPanes(), 0);
        EXPECT_EQ (KXTheme::currentColourIndex, keep.old);
        parent.reset();
    });
}
