#include "core/model/type/KXResourcePaths.h"
#include "support/ComponentPictures.h"
#include "support/DisplayPreparation.h"
#include "support/GuiTestHelpers.h"
#include "tests/widgets/base/SentValues.h"
#include "tests/widgets/controls/ControlTestSupport.h"
#include "widgets/base/KXWidgetNotificationTarget.h"
#include "widgets/faders/KXFaderWidget.h"
#include "widgets/faders/KXHorizontalFaderWidget.h"
#include "widgets/theme/KXTheme.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;

/** Records what an unbound widget sends (slot and value); deleted by deleteNotificationTargets. */
struct FaderPanel : juce::Component, KXColorSource
{
    juce::Colour getColour() const override { return juce::Colour (0xff303030); }
};

/** A widget on a dark panel that records its values and gestures. */
template <typename Fader>
struct Rig
{
    FaderPanel panel;
    std::vector<std::pair<int, double>> sent;
    std::vector<std::string> gestures; // before the fader: its end closes a gesture still open
    Fader fader;

    Rig (int w, int h, double min, double max)
    {
        panel.setSize (400, 400);
        panel.addAndMakeVisible (fader);
        fader.setBounds (0, 0, w, h);
        fader.setParameterMax (max, 0);
        fader.setParameterMin (min, 0);
        fader.setParameterValue (min, 0, false);
        fader.addNotificationTarget (new SentValues (&sent));
        fader.gestureHandler = [this] (KXWidget*, bool touched, unsigned) { gestures.push_back (touched ? "begin" : "end"); };
    }
    ~Rig() { fader.deleteNotificationTargets(); }

    void press (juce::Point<int> at, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        down = at;
        fader.mouseDown (mouseAt (fader, at, mods));
    }
    void dragTo (juce::Point<int> to, juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        fader.mouseDrag (mouseAt (fader, to, mods, down, true));
    }
    void release (juce::Point<int> at) { fader.mouseUp (mouseAt (fader, at, {}, down, true)); }

    juce::Point<int> down;
};

std::vector<int> tickValues (const std::vector<KXFaderWidget::Tick>& ticks, bool labelledOnly)
{
    std::vector<int> values;
    for (const auto& t : ticks)
        if (! labelledOnly || t.labelled)
            values.push_back (t.value);
    return values;
}
} // namespace

TEST (Fader, LayoutFollowsTheCapProportions)
{
    onMessageThread ([] {
        // 30 x 150 with the normal cap: f = 15 / 96, cap 15 x 26.25, end margin int (6.5625).
        Rig<KXFaderWidget> r (30, 150, 0.0, 10.0);
        EXPECT_EQ (r.fader.getTravel(), 123);
        EXPECT_EQ (r.fader.getSlotTop(), 13);
        EXPECT_FLOAT_EQ (r.fader.getSlotCentreX(), 15.5f);
        EXPECT_EQ (r.fader.getSlotArea(), juce::Rectangle<int> (6, 6, 17, 137));
        // Position 0 puts the grip at the bottom end of the travel, position 1 at the top.
        EXPECT_EQ (r.fader.getCapRectangle(), juce::Rectangle<int> (7, 6 + 123, 15, 14));
        r.fader.setParameterValue (10.0, 0, false);
        EXPECT_EQ (r.fader.getCapRectangle().getY(), 6);
        // Power taper with k = 3: half the range sits at 1/8 of the travel.
        r.fader.setParameterValue (5.0, 0, false);
        EXPECT_FLOAT_EQ (r.fader.getPosition(), 0.125f);
        EXPECT_NEAR (r.fader.positionToValue (1.0), 10.0, 1e-9);
        EXPECT_NEAR (r.fader.positionToValue (0.0), 0.0, 1e-9);
        // Twice the width, centred on the cap: x = int (7.5 + 7 - 30), truncated toward zero.
        EXPECT_EQ (r.fader.getTextEntryBounds (0), juce::Rectangle<int> (-15, r.fader.getCapRectangle().getY(), 60, 14));

        // The large cap is two thirds of the width and sits at the right edge.
        r.fader.setLargeKnob (true);
        r.fader.setSize (30, 150);
        r.fader.setSize (90, 300);
        EXPECT_EQ (r.fader.getCapRectangle().getRight(), 89); // cap x int (90 - 60.3) = 29
        EXPECT_EQ (r.fader.getCapRectangle().getWidth(), 60);
    });
}

TEST (Fader, OnlyTheCapDragsAndTheFullTravelCoversTheRange)
{
    onMessageThread ([] {
        Rig<KXFaderWidget> r (30, 150, 0.0, 10.0);
        // The slot away from the cap: no gesture, no value.
        r.press ({ 15, 40 });
        r.dragTo ({ 15, 10 });
        r.release ({ 15, 10 });
        EXPECT_TRUE (r.gestures.empty());
        EXPECT_TRUE (r.sent.empty());
        EXPECT_EQ (r.fader.getCurrentValue (0), 0.0);
        EXPECT_FALSE (r.fader.hitTest (0, 40)); // beside the slot
        EXPECT_TRUE (r.fader.hitTest (15, 40));
        r.fader.setEditMode (true);
        EXPECT_TRUE (r.fader.hitTest (0, 40));
        r.fader.setEditMode (false);

        // The cap dragged up by the whole travel: position 0 -> 1 in one gesture.
        r.press ({ 15, 135 });
        r.dragTo ({ 15, 135 - 61 });
        EXPECT_NEAR (r.fader.getPosition(), 61.0 / 123.0, 1e-6);
        const auto sentSoFar = r.sent.size();
        r.dragTo ({ 25, 135 - 61 }); // across the fader: nothing to send
        EXPECT_EQ (r.sent.size(), sentSoFar);
        r.dragTo ({ 15, 135 - 123 });
        r.release ({ 15, 12 });
        EXPECT_FLOAT_EQ (r.fader.getPosition(), 1.0f);
        EXPECT_EQ (r.gestures, (std::vector<std::string> { "begin", "end" }));
        ASSERT_FALSE (r.sent.empty());
        EXPECT_NEAR (r.sent.back().second, 10.0, 1e-6);

        // With Ctrl the same distance moves 0.3 of it.
        r.fader.setParameterValue (0.0, 0, false);
        r.press ({ 15, 135 }, withButton (juce::ModifierKeys::ctrlModifier));
        r.dragTo ({ 15, 135 - 123 }, withButton (juce::ModifierKeys::ctrlModifier));
        r.release ({ 15, 12 });
        EXPECT_NEAR (r.fader.getPosition(), 0.3, 1e-6);

        // Alt-click on the cap resets to the default.
        r.fader.setParameterDefault (10.0, 0);
        const auto cap = r.fader.getCapRectangle().getCentre();
        r.press (cap, withButton (juce::ModifierKeys::altModifier));
        r.release (cap);
        EXPECT_NEAR (r.fader.getCurrentValue (0), 10.0, 1e-6);
    });
}

TEST (Fader, NoTravelMeansNoDragAndNoScale)
{
    onMessageThread ([] {
        // 30 wide and 20 high: the cap is 26.25 high, the travel negative.
        Rig<KXFaderWidget> r (30, 20, 0.0, 10.0);
        EXPECT_LE (r.fader.getTravel(), 0);
        r.fader.setParameterValue (5.0, 0, false);
        const auto before = r.fader.getCurrentValue (0);
        const auto cap = r.fader.getCapRectangle().getCentre();
        r.press (cap);
        r.dragTo (cap.translated (0, -50));
        r.release (cap);
        EXPECT_EQ (r.fader.getCurrentValue (0), before);
        EXPECT_TRUE (std::isfinite (r.fader.getPosition()));
        EXPECT_TRUE (r.fader.computeTicks (12, 1.0f).empty());
        paintOf (r.fader);

        // Zero travel exactly (the height equals the cap height), and no size at all.
        r.fader.setSize (48, 42); // the cap is 168 / 4 high
        EXPECT_EQ (r.fader.getTravel(), 0);
        r.dragTo (cap.translated (0, -50));
        EXPECT_EQ (r.fader.getCurrentValue (0), before);
        r.fader.setSize (0, 0);
        paintOf (r.panel);
    });
}

TEST (Fader, TickWalkOfEveryKindOfRangeEnds)
{
    onMessageThread ([] {
        Rig<KXFaderWidget> r (90, 300, 0.0, 10.0);
        // 0..10: ticks 10, 5, 0; the first and third are labelled.
        auto ticks = r.fader.computeTicks (12, 1.0f);
        EXPECT_EQ (tickValues (ticks, false), (std::vector<int> { 10, 5, 0 }));
        EXPECT_EQ (tickValues (ticks, true), (std::vector<int> { 10, 0 }));
        EXPECT_FLOAT_EQ (ticks[0].y, (float) r.fader.getSlotTop() + 0.5f);
        EXPECT_FLOAT_EQ (ticks[2].y, (float) (r.fader.getSlotTop() + r.fader.getTravel()) + 0.5f);
        // Labels closer than half a label height and 2 apart are left out.
        EXPECT_EQ (tickValues (r.fader.computeTicks (1000, 1.0f), true), (std::vector<int> { 10 }));

        struct Case
        {
            double min, max;
            std::vector<int> ticks;
        };
        const Case cases[] = {
            { 0.0, 200.0, { 200 } },                     // a three-digit label ends the scale at once
            { -40.0, -10.0, { -10, -15, -20, -25, -30, -35, -40 } }, // a negative maximum walks down
            { -3.0, -2.0, { -2, -3 } },
            { -1.0, 1.0, { 1, 0, -1 } },
            { -60.0, 6.0, { 6, 3, 0, -3, -6, -9, -12, -15, -18, -21, -24, -27, -30, -33, -36, -39, -42, -45, -48, -51, -54, -57, -60 } },
            { 10.0, 0.0, {} },                            // an inverted range has no tick
        };
        for (const auto& c : cases)
        {
            r.fader.setParameterMin (c.min, 0);
            r.fader.setParameterMax (c.max, 0);
            r.fader.setParameterMin (c.min, 0);
            EXPECT_EQ (tickValues (r.fader.computeTicks (12, 1.0f), false), c.ticks) << c.min << ".." << c.max;
        }

        // Ranges whose walk could run for ever or overflow end within a few hundred ticks.
        const double huge = std::numeric_limits<double>::max();
        for (const auto& [mn, mx] : { std::pair { -1.0e9, 1.0 }, std::pair { -huge, huge }, std::pair { -1.0e12, -3.0e11 }, std::pair { 0.0, 1.0e30 } })
        {
            r.fader.setParameterMin (-1.0e300, 0);
            r.fader.setParameterMax (mx, 0);
            r.fader.setParameterMin (mn, 0);
            EXPECT_LT (r.fader.computeTicks (1, 1.0f).size(), 400u) << mn << ".." << mx;
        }
        paintOf (r.fader);
    });
}

TEST (Fader, FadersOfOneSizeButOtherRangesDrawTheirOwnScale)
{
    onMessageThread ([] {
        Rig<KXFaderWidget> ten (90, 300, 0.0, 10.0), twoHundred (90, 300, 0.0, 200.0);
        const auto tick5 = ten.fader.computeTicks (12, 1.0f)[1];
        ASSERT_EQ (tick5.value, 5);
        const auto a = paintOf (ten.fader);
        const auto b = paintOf (twoHundred.fader);
        const int y = (int) tick5.y, x = (int) ten.fader.getSlotCentreX() - 10;
        EXPECT_GT (a.getPixelAt (x, y).getAlpha(), 0);   // the tick at 5
        EXPECT_EQ (b.getPixelAt (x, y).getAlpha(), 0);   // no tick there on 0..200
    });
}

TEST (Fader, TheLargeCapIsDrawnAtThePosition)
{
    onMessageThread ([] {
        Rig<KXFaderWidget> r (90, 300, 0.0, 1.0);
        r.fader.setLargeKnob (true);
        r.fader.setSize (91, 300);
        r.fader.setSize (90, 300);
        const auto grip = [&r] {
            const auto c = r.fader.getCapRectangle();
            return juce::Point<int> (c.getCentreX(), c.getY() + c.getHeight() / 4);
        };
        auto image = paintOf (r.fader);
        const auto low = grip();
        EXPECT_EQ (image.getPixelAt (low.x, low.y).getAlpha(), 255);
        r.fader.setParameterValue (1.0, 0, false);
        image = paintOf (r.fader);
        EXPECT_NE (grip(), low);
        EXPECT_EQ (image.getPixelAt (grip().x, grip().y).getAlpha(), 255);
        EXPECT_LT (image.getPixelAt (low.x, low.y).getAlpha(), 255); // the slot shows where it was
    });
}

TEST (Fader, OnlyTheVerticalWheelMovesIt)
{
    onMessageThread ([] {
        ScopedWheelPolicy always (1);
        Rig<KXFaderWidget> r (30, 150, 0.0, 1.0);
        r.fader.setParameterValue (0.5, 0, false);
        const auto p = r.fader.getPosition();
        r.fader.mouseWheelMove (mouseAt (r.fader, { 15, 40 }, {}), { 1.0f, 0.0f, false, false, false });
        EXPECT_EQ (r.fader.getPosition(), p);
        r.fader.mouseWheelMove (mouseAt (r.fader, { 15, 40 }, {}), { 0.0f, 1.0f, false, false, false });
        EXPECT_GT (r.fader.getPosition(), p);
    });
}

TEST (HorizontalFader, HighlightClicksSendTheFlagsAndLeaveTheValue)
{
    onMessageThread ([] {
        Rig<KXHorizontalFaderWidget> r (200, 16, 0.0, 1.0);
        r.fader.setParameterValue (0.5, 0, false);
        EXPECT_EQ (r.fader.getBarColour(), KXTheme::getInstance().getColour (7));

        r.press ({ 50, 8 }, withButton (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
        EXPECT_TRUE (r.fader.isHighlightA());
        EXPECT_EQ (r.fader.getBarColour(), juce::Colour (0xff0000ff));
        r.press ({ 50, 8 }, withButton (juce::ModifierKeys::ctrlModifier));
        EXPECT_TRUE (r.fader.isHighlightB());
        EXPECT_EQ (r.fader.getBarColour(), juce::Colour (0xff0000ff)); // A wins
        r.press ({ 50, 8 }, withButton (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::altModifier));
        EXPECT_EQ (r.fader.getBarColour(), juce::Colour (0xffffff00));
        EXPECT_EQ (r.sent, (std::vector<std::pair<int, double>> { { 1, 1.0 }, { 2, 1.0 }, { 1, 0.0 } }));
        EXPECT_EQ (r.fader.getCurrentValue (0), 0.5);
        EXPECT_TRUE (r.gestures.empty());

        // Flags from the plug-in set the highlight without sending.
        r.fader.setParameterValue (0.0, 2, false);
        EXPECT_FALSE (r.fader.isHighlightB());
        EXPECT_EQ (r.sent.size(), 3u);

        // Highlights hidden: Ctrl-click is a fine drag instead.
        r.fader.setParameterValue (1.0, 1, false);
        r.fader.setShowHighlight (false);
        EXPECT_EQ (r.fader.getBarColour(), KXTheme::getInstance().getColour (7));
        r.press ({ 50, 8 }, withButton (juce::ModifierKeys::ctrlModifier));
        r.release ({ 50, 8 });
        EXPECT_EQ (r.gestures, (std::vector<std::string> { "begin", "end" }));
    });
}

TEST (HorizontalFader, DragsRightAndUpInOneGesture)
{
    onMessageThread ([] {
        Rig<KXHorizontalFaderWidget> r (200, 16, 0.0, 1.0);
        r.fader.setTaper (0);
        r.fader.setParameterValue (0.2, 0, false);
        r.press ({ 20, 8 });
        r.dragTo ({ 70, 8 });
        EXPECT_NEAR (r.fader.getPosition(), 0.2 + 50 * 0.004, 1e-6);
        r.dragTo ({ 70, -50 }); // up counts as right
        EXPECT_NEAR (r.fader.getPosition(), 0.2 + 108 * 0.004, 1e-6);
        r.dragTo ({ 2000, 8 });
        EXPECT_FLOAT_EQ (r.fader.getPosition(), 1.0f);
        r.release ({ 2000, 8 });
        EXPECT_EQ (r.gestures, (std::vector<std::string> { "begin", "end" }));

        // Ctrl drags finely once highlights are hidden (with them, Ctrl-click toggles B).
        r.fader.setShowHighlight (false);
        r.fader.setParameterValue (0.2, 0, false);
        r.press ({ 20, 8 }, withButton (juce::ModifierKeys::ctrlModifier));
        r.dragTo ({ 120, 8 }, withButton (juce::ModifierKeys::ctrlModifier));
        r.release ({ 120, 8 });
        EXPECT_NEAR (r.fader.getPosition(), 0.2 + 100 * 0.001, 1e-6);

        // The text box is twice the width wide and the width high, centred.
        EXPECT_EQ (r.fader.getTextEntryBounds (0), juce::Rectangle<int> (-100, -92, 400, 200));
    });
}

TEST (HorizontalFader, BarStylesPaint)
{
    onMessageThread ([] {
        Rig<KXHorizontalFaderWidget> r (200, 16, 0.0, 1.0);
        r.fader.setParameterValue (1.0, 0, false);
        auto glass = paintOf (r.fader);
        EXPECT_EQ (glass.getPixelAt (100, 8), KXTheme::getInstance().getColour (7));

        r.fader.setBarStyle (true); // taper 4: a bar from the left in white
        auto bar = paintOf (r.fader);
        EXPECT_EQ (bar.getPixelAt (100, 8), juce::Colours::white);

        r.fader.setTaper (0); // bipolar from the centre: at 0.25 the right half stays dark
        r.fader.setParameterValue (0.25, 0, false);
        auto bipolar = paintOf (r.fader);
        EXPECT_EQ (bipolar.getPixelAt (80, 8), juce::Colours::white);
        EXPECT_EQ (bipolar.getPixelAt (150, 8), juce::Colours::black);
    });
}

#ifdef KX_BUNDLES_DIR
TEST (Fader, TheNormalCapIsTheBundledPictureAtThePosition)
{
    onMessageThread ([] {
        KX::setResourcesFolderForTesting (KX_BUNDLES_DIR "/WQTarvelDI_VST3.vst3/Contents/Resources");
        {
            Rig<KXFaderWidget> r (60, 300, 0.0, 1.0);
            const auto grip = r.fader.getCapRectangle().getCentre();
            auto image = paintOf (r.fader);
            EXPECT_EQ (image.getPixelAt (grip.x, grip.y).getAlpha(), 255);
            r.fader.setParameterValue (1.0, 0, false);
            image = paintOf (r.fader);
            EXPECT_LT (image.getPixelAt (grip.x, grip.y).getAlpha(), 255);
            const auto top = r.fader.getCapRectangle().getCentre();
            EXPECT_EQ (image.getPixelAt (top.x, top.y).getAlpha(), 255);
        }
        KX::setResourcesFolderForTesting ("");
    });
}
#endif
