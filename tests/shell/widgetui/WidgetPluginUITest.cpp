/*
 * Builds widget panels from small static tables and checks what comes out of them: bounds, names,
 * bindings, value traffic, highlights, selection and meter levels. Rows of the tables are joined
 * by their four-character code, and a few rows have no partner, which covers the skipping of
 * incomplete ones. Bodies run through onMessageThread because components must live on that thread.
 * Usually a Panel supplies the instance and the built panel, while the idle and meter tests build
 * the panel directly with their own instance. Value traffic is checked through a log of strings
 * shared by instance and controller, so a test clears it just before the step it observes and then
 * compares content and order together.
 */
#include "core/model/QRAAuxEntryState.h"
#include "core/parameters/KXParameterSetAuxEntry.h"
#include "core/support/KXCodes.h"
#include "displays/meters/KXMeterWidget.h"
#include "shell/widgetui/KXWidgetPluginUI.h"
#include "shell/widgetui/PluginUIParameterNT.h"
#include "support/GuiTestHelpers.h"
#include "tests/shell/view/PlugInUITestSupport.h"
#include "widgets/controls/KXKnobStripWidget.h"
#include "widgets/controls/KXParameterReadoutWidget.h"
#include "widgets/faders/KXFaderWidget.h"
#include "widgets/theme/KXTheme.h"

#include <gtest/gtest.h>

#include <memory>

using namespace KXTest;

namespace
{
constexpr uint32_t kGainId = KXFourCC ("gain");
constexpr uint32_t kThrs = KXFourCC ("thrs");
constexpr uint32_t kMode = KXFourCC ("mode");
constexpr uint32_t kUnused = KXWidgetDescriptor::kUnusedId;

const KXKnobStripStyle kKnobStyle { -1, 3, 255, 255, 255, 255, 0.1f, 0.1f, 1, 0, 0x7F };
const uint32_t kDriveOnly[] = { kDrive };
const uint32_t kGainAndMode[] = { kGainId, kMode };
const uint32_t kUnknown[] = { KXFourCC ("nope") };

// The columns are code, widget kind, name, knob style, parameter count with its ids, source count
// with its ids, and the live flag. Each count has to agree with the array beside it: "pair" says 2
// and points at two ids. In the tests below, kind 32 yields a knob strip with a readout, 22 a
// fader and 18 a meter.
const KXWidgetDescriptor kWidgets[] = {
    { KXFourCC ("bvl1"), 12, "FaderEdge", nullptr, 0, nullptr, 0, nullptr, 0 },
    { kDrive, 32, "Drive", &kKnobStyle, 1, kDriveOnly, 0, nullptr, 0 },
    { KXFourCC ("pair"), 50, "Pair", nullptr, 2, kGainAndMode, 0, nullptr, 0 },
    { KXFourCC ("labl"), 6, nullptr, nullptr, 0, nullptr, 0, nullptr, 1 },
    { KXFourCC ("lost"), 6, "Lost", nullptr, 1, kUnknown, 0, nullptr, 0 },
    { KXFourCC ("none"), 60, nullptr, nullptr, 0, nullptr, 0, nullptr, 0 }, // no widget has this code
    { KXFourCC ("orph"), 6, "Orphan", nullptr, 0, nullptr, 0, nullptr, 0 }, // has no place
};

// Places are written top, left, width, height, so { 22, 539, 64, 64 } becomes the rectangle with x
// 539 and y 22. Keep that order when adding rows, since juce::Rectangle in the expectations takes
// x first.
const VNQControlAreaDescriptor kLayout[] = {
    { KXFourCC ("bvl1"), 0, 0, 618, 334 },
    { kDrive, 22, 539, 64, 64 },
    { KXFourCC ("pair"), 200, 11, 101, 21 },
    { KXFourCC ("labl"), 1, 1, 1, 1 },
    { KXFourCC ("lost"), 300, 300, 20, 10 },
    { KXFourCC ("none"), 10, 10, 10, 10 },
    { KXFourCC ("gone"), 10, 10, 10, 10 }, // no descriptor
};

// The drive code appears twice, and the tooltip check expects the text of the later row.
const KXWidgetHelpEntry kHelp[] = {
    { kDrive, "Drive help" },
    { kDrive, "Later drive help" },
    { 0, nullptr },
};

/** A panel made from the tables above for an instance whose calls are logged. */
struct Panel
{
    // The order of these members matters. The instance is given the controller's log, and the
    // panel is given pointers to the instance and the environment, so ui comes last and is
    // destroyed first.
    RecordingController controller;
    EditorPlugIn plugIn { controller.log };
    QRAPlugInEnvironment environment;
    std::unique_ptr<KXWidgetPluginUI> ui = std::make_unique<KXWidgetPluginUI> (&plugIn, &environment, kLayout, kWidgets, kHelp);

    explicit Panel (float scale = 1.0f)
    {
        // The scale goes in before the build, so the bounds are already scaled when the
        // constructor returns, without a later setScale.
        ui->storeScale (scale);
        ui->buildUI();
    }
};

/** Counts the ends of silent updates. */
class CountingWidget : public KXWidget
{
public:
    // The two slots match the two parameter ids the "cnt " descriptor binds. A flag passed in has
    // to outlive the widget, because the destructor writes through the pointer.
    explicit CountingWidget (bool* deleted = nullptr) : mDeleted (deleted) { mNumParameterSlots = 2; }
    ~CountingWidget() override
    {
        if (mDeleted != nullptr)
            *mDeleted = true;
    }
    void updatesFinished() override { ++finished; }
    void setParameterValueAt (int slot, double value, bool notify) override
    {
        // Recorded before the base class sees it, so the list holds each value as it was
        // delivered, in order of arrival.
        values.push_back (value);
        KXWidget::setParameterValueAt (slot, value, notify);
    }
    int finished = 0;
    std::vector<double> values;

private:
    bool* mDeleted;
};
} // namespace

TEST (WidgetPluginUI, BuildsThePlacedControlsAndSkipsTheRest)
{
    onMessageThread ([] {
        Panel p;
        EXPECT_TRUE (p.ui->isBuilt());
        for (const char* code : { "bvl1", "driv", "Driv", "pair", "labl", "lost" })
            EXPECT_NE (p.ui->findWidget (fourCCFromString (code)), nullptr) << code;
        for (const char* code : { "none", "gone", "orph" })
            EXPECT_EQ (p.ui->findWidget (fourCCFromString (code)), nullptr) << code;
        // Five codes have a descriptor, a place and a known kind (bvl1, driv, pair, labl, lost),
        // and the drive knob brings its readout along: 5 + 1 = 6.
        EXPECT_EQ (p.ui->getNumOwnedWidgets(), 6u);
        EXPECT_EQ (p.ui->getUIBounds(), (KXRect { 0, 0, 618, 334 }));
        EXPECT_EQ (p.ui->getDesignBounds(), (KXRect { 0, 0, 618, 334 }));
        EXPECT_EQ (p.ui->getBounds(), juce::Rectangle<int> (0, 0, 618, 334));

        auto* drive = p.ui->findWidget (kDrive);
        EXPECT_EQ (drive->getName(), "Drive");
        EXPECT_EQ (drive->getTooltip(), "Later drive help");
        EXPECT_EQ (drive->getControlId(), kDrive);
        // Despite its name, getParameterIndex gives the parameter's id here. The instance's own
        // index for drive is 2, which is what getBindings and the logged "plugin set" lines use.
        EXPECT_EQ (drive->getParameterIndex (0), (int) kDrive);
        EXPECT_EQ (drive->getParameterMax (0), 1.0);
        EXPECT_NEAR (drive->getCurrentValue (0), 0.2, 1e-6); // the instance's value of index 2

        // The live flag puts a widget on the idle list even without sources.
        EXPECT_EQ (p.ui->getLiveWidgets(), (std::vector<KXWidget*> { p.ui->findWidget (KXFourCC ("labl")) }));
        // An unknown parameter is bound as index -1.
        EXPECT_EQ (p.ui->getBindings (-1).size(), 1u);
    });
}

TEST (WidgetPluginUI, AKnobStripReadoutSitsAboveItUnderTheFlippedCode)
{
    onMessageThread ([] {
        Panel p;
        EXPECT_EQ (KXWidgetPluginUI::secondaryCode (kDrive), KXFourCC ("Driv"));
        auto* readout = dynamic_cast<KXParameterReadoutWidget*> (p.ui->findWidget (KXFourCC ("Driv")));
        ASSERT_NE (readout, nullptr);
        // The readout is as wide as the knob and 16 high, and its lower edge meets the knob's top:
        // 22 - 16 = 6.
        EXPECT_EQ (readout->getLayoutBounds(), juce::Rectangle<int> (539, 6, 64, 16));
        EXPECT_EQ (readout->getBounds(), juce::Rectangle<int> (539, 6, 64, 16));
        EXPECT_EQ (readout->getControlId(), KXFourCC ("Driv"));
        EXPECT_EQ (readout->getParameterIndex (0), (int) kDrive);
        EXPECT_EQ (readout->getTextColour(), KXTheme::getInstance().getColour (7));
        // Both the knob and its readout follow the parameter.
        EXPECT_EQ (p.ui->getBindings (2).size(), 2u);
    });
}

TEST (WidgetPluginUI, ScaledBoundsRoundEachEdge)
{
    onMessageThread ([] {
        Panel p (1.5f);
        // The drive knob: 539 * 1.5 = 808.5 -> 809, (539 + 64) * 1.5 = 904.5 -> 905.
        EXPECT_EQ (p.ui->findWidget (kDrive)->getBounds(), juce::Rectangle<int> (809, 33, 96, 96));
        // A 1 x 1 label at (1, 1): its edges round to 2 and 3, so it is 1 wide, not round (1.5) = 2.
        EXPECT_EQ (p.ui->findWidget (KXFourCC ("labl"))->getBounds(), juce::Rectangle<int> (2, 2, 1, 1));
        // The panel's extent scales as well, 618 * 1.5 = 927 and 334 * 1.5 = 501, while the design
        // bounds stay in layout units.
        EXPECT_EQ (p.ui->getUIBounds(), (KXRect { 0, 0, 927, 501 }));
        EXPECT_EQ (p.ui->getDesignBounds(), (KXRect { 0, 0, 618, 334 }));
    });
}

TEST (WidgetPluginUI, SetScaleIsLimitedByTheHostsAvailableSize)
{
    struct SizedHost : RecordingHost
    {
        // Width is the tighter limit: 800 / 618 is about 1.294 and 500 / 334 about 1.497, so the
        // requested factor of 2 is cut to the smaller of the two.
        void getAvailableSize (int& w, int& h) override { w = 800, h = 500; }
    };

    onMessageThread ([] {
        Panel p;
        SizedHost host;
        p.ui->setUIHost (&host);
        p.ui->setScale (2.0f, false);
        EXPECT_NEAR (p.ui->getScale(), 800.0 / 618.0, 1e-6);
        // The relayout truncates the extent: 618 x (float) (800 / 618) falls just short of 800.
        EXPECT_EQ (p.ui->getUIBounds(), (KXRect { 0, 0, 799, 432 }));

        // A scale that fits is taken exactly, and the widgets return to their table places with no
        // rounding left over from the limited layout.
        p.ui->setScale (1.0f, false);
        EXPECT_EQ (p.ui->getScale(), 1.0f);
        EXPECT_EQ (p.ui->findWidget (kDrive)->getBounds(), juce::Rectangle<int> (539, 22, 64, 64));
        EXPECT_EQ (p.ui->getUIBounds(), (KXRect { 0, 0, 618, 334 }));
        // The host is declared after the panel and so is destroyed before it. Unhooking it here
        // keeps the panel from holding a dangling pointer during its own destruction.
        p.ui->setUIHost (nullptr);
    });
}

TEST (WidgetPluginUI, NotificationTargetsSendValuesToTheBoundIndices)
{
    onMessageThread ([] {
        Panel p; // no controller: the widgets' values travel through their notification targets
        auto* drive = p.ui->findWidget (kDrive);
        EXPECT_EQ (drive->getNotificationCenter().getNumTargets(), 1u);
        // Drops whatever building the panel has logged, so the comparison sees the one change made
        // next.
        p.controller.log.clear();
        drive->setParameterValueAt (0, 0.5, true);
        // The log names index 2 rather than the id, which shows that the target translated slot 0
        // of the knob into the instance's index.
        EXPECT_EQ (p.controller.log, (std::vector<std::string> { "plugin set 2 0.50 ui" }));

        // Two parameters share one target that maps the slot to its index.
        auto* pair = p.ui->findWidget (KXFourCC ("pair"));
        EXPECT_EQ (pair->getNotificationCenter().getNumTargets(), 1u);
        p.controller.log.clear();
        // Slot 1 of "pair" is the mode parameter at index 3 and slot 0 is gain at index 0. Setting
        // them in reverse order shows that the index follows the slot and not the order of calls.
        pair->setParameterValueAt (1, 3.0, true);
        pair->setParameterValueAt (0, 0.25, true);
        EXPECT_EQ (p.controller.log, (std::vector<std::string> { "plugin set 3 3.00 ui", "plugin set 0 0.25 ui" }));

        EXPECT_EQ (p.ui->findWidget (KXFourCC ("bvl1"))->getNotificationCenter().getNumTargets(), 0u);

        // The pairs are slot and index. A slot that isn't in the map yields index 0, not -1, so an
        // unmapped slot can't be told apart from one bound to the first parameter.
        PluginUIParameterMultipleNT unknownSlot (p.ui.get(), { { 1u, 3 } });
        EXPECT_EQ (unknownSlot.getIndexForSlot (7), 0);
        EXPECT_EQ (unknownSlot.getIndexForSlot (1), 3);
    });
}

TEST (WidgetPluginUI, ParameterChangesSkipTouchedSlotsAndFinishOncePerBatch)
{
    onMessageThread ([] {
        Panel p;
        static const uint32_t ids[] = { kGainId, kThrs };
        const KXWidgetDescriptor d { KXFourCC ("cnt "), 6, "Counter", nullptr, 2, ids, 0, nullptr, 0 };
        // The panel takes ownership and hands back a plain pointer to the same widget, so w is
        // valid as long as the panel keeps it. The two ids bind slot 0 to index 0 and slot 1 to
        // index 1.
        auto* w = static_cast<CountingWidget*> (p.ui->installWidget (std::make_unique<CountingWidget>(), d, 0, 0, 10, 10, nullptr));
        ASSERT_NE (w, nullptr);
        // Values delivered during the install don't belong to the batch below.
        w->values.clear();

        // Index 0 occurs twice on purpose of the check: both of its values arrive, 0.3 and then
        // 0.5, with no merging, yet the widget is told just once that the batch is over.
        const int indices[] = { 0, 1, 0 };
        const double values[] = { 0.3, 0.4, 0.5 };
        p.ui->parametersChanged (3, indices, values);
        EXPECT_EQ (w->values, (std::vector<double> { 0.3, 0.4, 0.5 }));
        EXPECT_EQ (w->finished, 1);
        EXPECT_FALSE (w->areUpdatesPending());

        // A single change counts as a batch of its own, so the count of finishes goes from 1 to 2.
        p.ui->parameterChanged (1, 0.6);
        EXPECT_EQ (w->finished, 2);

        // While slot 0 is held by a gesture, a change from outside must not move it under the
        // user's hand. The 0.9 is therefore dropped, while 0.7 still reaches slot 1 of the same
        // widget.
        w->beginParameterGesture (0);
        p.ui->parameterChanged (0, 0.9);
        p.ui->parameterChanged (1, 0.7);
        EXPECT_EQ (w->values.back(), 0.7);
        EXPECT_EQ (std::count (w->values.begin(), w->values.end(), 0.9), 0);
        w->endParameterGesture (0);
    });
}

TEST (WidgetPluginUI, ARefusedInstallDeletesTheWidget)
{
    onMessageThread ([] {
        Panel p;
        const KXWidgetDescriptor d { KXFourCC ("late"), 6, "Late", nullptr, 0, nullptr, 0, nullptr, 0 };
        // Once detached from its instance the panel accepts no more widgets, so this has to come
        // before the install.
        p.ui->detachFromPlugIn();
        bool deleted = false;
        // Ownership passes with the call even when it is refused. The flag is read right
        // afterwards, so the widget has to be gone by the time null is returned.
        EXPECT_EQ (p.ui->installWidget (std::make_unique<CountingWidget> (&deleted), d, 0, 0, 10, 10, nullptr), nullptr);
        EXPECT_TRUE (deleted);
        EXPECT_EQ (p.ui->getNumOwnedWidgets(), 6u);
    });
}

TEST (WidgetPluginUI, TheLayoutDumpIsTheLayoutTable)
{
    onMessageThread ([] {
        Panel p;
        // Rows use the table's order of top, left, width, height, padded to four characters. The
        // readout's row precedes that of its knob, and codes that gave no widget (none, gone,
        // orph) have no row.
        const std::string expected = "static const\n"
                                     "VNQControlAreaDescriptor = control_areas[] = {\n"
                                     "\t{'bvl1', {   0,    0,  618,  334}},\n"
                                     "\t{'Driv', {   6,  539,   64,   16}},\n"
                                     "\t{'driv', {  22,  539,   64,   64}},\n"
                                     "\t{'pair', { 200,   11,  101,   21}},\n"
                                     "\t{'labl', {   1,    1,    1,    1}},\n"
                                     "\t{'lost', { 300,  300,   20,   10}},\n"
                                     "};\n";
        EXPECT_EQ (p.ui->getLayoutDump(), expected);
    });
}

TEST (WidgetPluginUI, ControllerAndSampleRateReachEveryWidget)
{
    onMessageThread ([] {
        Panel p;
        p.ui->setParameterController (&p.controller);
        for (const char* code : { "bvl1", "driv", "Driv", "pair" })
            EXPECT_EQ (p.ui->findWidget (fourCCFromString (code))->getParameterController(), &p.controller) << code;

        // With a controller, a knob drag goes to the host with the parameter's id.
        p.controller.log.clear();
        auto* drive = p.ui->findWidget (kDrive);
        drive->beginParameterGesture (0);
        drive->setParameterValueAt (0, 0.5, true);
        drive->endParameterGesture (0);
        // The gesture brackets the value on both sides: touch and "plugin begin" come first,
        // release and "plugin end" last. The value itself is logged between depth+ and depth- with
        // the id, instead of as the "plugin set" line seen when no controller is set.
        EXPECT_EQ (p.controller.log, (std::vector<std::string> { "touch driv", "plugin begin 2", "depth+", "value driv 0.50 widget",
                                                                 "depth-", "release driv", "plugin end 2" }));
        p.ui->setParameterController (nullptr);
    });
}

TEST (WidgetPluginUI, HighlightsReachEveryWidgetOfTheParameter)
{
    onMessageThread ([] {
        Panel p;
        // The highlight is addressed by parameter id, so one call marks the knob and its readout
        // alike, and 0 is its result here.
        EXPECT_EQ (p.ui->setParameterHighlight (kDrive, true, 1), 0);
        for (const char* code : { "driv", "Driv" })
        {
            auto* w = p.ui->findWidget (fourCCFromString (code));
            EXPECT_TRUE (w->isParameterIndicatorShown (0)) << code;
            EXPECT_EQ (w->getParameterIndicatorCode (0), 1u) << code;
        }
        // Slot 0 of "pair" is bound to gain, so it stays unmarked.
        EXPECT_FALSE (p.ui->findWidget (KXFourCC ("pair"))->isParameterIndicatorShown (0));
        p.ui->setParameterHighlight (kDrive, false, 1);
        EXPECT_FALSE (p.ui->findWidget (kDrive)->isParameterIndicatorShown (0));
    });
}

TEST (WidgetPluginUI, IdleRefreshesVisibleLiveWidgetsAtMostEvery15Milliseconds)
{
    struct PollingPlugIn : EditorPlugIn
    {
        using EditorPlugIn::EditorPlugIn;
        void pollMeters() override { ++polls; }
        int polls = 0;
    };

    onMessageThread ([] {
        std::vector<std::string> log;
        PollingPlugIn plugIn (log);
        QRAPlugInEnvironment environment;
        KXWidgetPluginUI ui (&plugIn, &environment, kLayout, kWidgets, kHelp);
        ui.buildUI();
        // The second call follows within the 15 milliseconds and must not poll again. The count
        // stays at 1 until the sleep of 20 has carried the third call past the limit.
        ui.idle();
        ui.idle();
        EXPECT_EQ (plugIn.polls, 1);
        juce::Thread::sleep (20);
        ui.idle();
        EXPECT_EQ (plugIn.polls, 2);
    });
}

TEST (WidgetPluginUI, ANewInstanceIsShownWithItsValues)
{
    onMessageThread ([] {
        Panel p;
        std::vector<std::string> log;
        struct Other : EditorPlugIn
        {
            using EditorPlugIn::EditorPlugIn;
            // 0.75 differs from the 0.2 that the first instance reports for index 2, so a value
            // left over from before would be noticed.
            double getParameterValue (int32_t index) override { return index == 2 ? 0.75 : 0.0; }
        } other (log);
        EXPECT_TRUE (p.ui->setPlugIn (&other));
        // Setting the instance that is already in place changes nothing and is reported as false.
        EXPECT_FALSE (p.ui->setPlugIn (&other));
        EXPECT_NEAR (p.ui->findWidget (kDrive)->getCurrentValue (0), 0.75, 1e-6);
        EXPECT_NEAR (p.ui->findWidget (KXFourCC ("Driv"))->getCurrentValue (0), 0.75, 1e-6);
        // The second instance is a local declared after the panel and is destroyed first, so the
        // panel goes back to its own instance before that happens.
        p.ui->setPlugIn (&p.plugIn);
    });
}

TEST (WidgetPluginUI, TheLassoSelectsTheEditableWidgetsItTouches)
{
    onMessageThread ([] {
        Panel p;
        auto& lasso = p.ui->getLassoSource();
        juce::Array<KXSelectable*> found;
        // The area spans x 530 to 550 and y 0 to 40. The knob starts at (539, 22) and the readout
        // at (539, 6), so both are merely touched, not enclosed, and that is enough.
        lasso.findLassoItemsInArea (found, { 530, 0, 20, 40 }); // over the drive knob and its readout
        auto* drive = p.ui->findWidget (kDrive);
        auto* readout = p.ui->findWidget (KXFourCC ("Driv"));
        // The bevel covers the area too, but it is the panel's frame and never selected.
        EXPECT_EQ (found.size(), 2);
        EXPECT_TRUE (found.contains (drive));
        EXPECT_TRUE (found.contains (readout));

        found.clear();
        // An empty area finds nothing, even though its origin lies within the bevel.
        lasso.findLassoItemsInArea (found, {});
        EXPECT_TRUE (found.isEmpty());

        lasso.getLassoSelection().selectOnly (drive);
        // A JUCE selection set announces changes asynchronously. Calling the listener by hand
        // applies the new selection to the widgets at once, without waiting for the message loop.
        lasso.changeListenerCallback (nullptr);
        EXPECT_TRUE (drive->isSelected());
        EXPECT_FALSE (readout->isSelected());
        lasso.getLassoSelection().deselectAll();
        lasso.changeListenerCallback (nullptr);
        EXPECT_FALSE (drive->isSelected());
    });
}

namespace
{
/** An instance with two meters: the compressor's input (kind 0) and its gain reduction
    (kind 2). */
class MeterPlugIn : public EditorPlugIn
{
public:
    using EditorPlugIn::EditorPlugIn;

    int32_t getNumAuxEntries() override { return 2; }
    // The index is signed, so both ends are checked and -1 gives 0 here and null from the two
    // pointer getters.
    uint32_t getAuxEntryId (int32_t e) override { return e >= 0 && e < 2 ? entries[e].id : 0; }
    const KXParameterSetAuxEntry* getAuxEntry (int32_t e) override { return e >= 0 && e < 2 ? &entries[e] : nullptr; }
    uint32_t findAuxEntryIndex (uint32_t id) override
    {
        for (uint32_t i = 0; i < 2; ++i)
            if (entries[i].id == id)
                return i;
        // The marker for an id that isn't present, as for "miss". It can't collide with a real
        // index, which is 0 or 1.
        return 0xFFFFFFFFu;
    }
    QRAAuxEntryState* getAuxEntryState (int32_t e) override { return e >= 0 && e < 2 ? &states[e] : nullptr; }

    KXParameterSetAuxEntry entries[2] = { { "Comp Input", KXFourCC ("cin "), { 0, 0, 0, 0 } },
                                          { "Gain Reduction", KXFourCC ("gr  "), { 2, 0, 0, 0 } } };
    QRAAuxEntryState states[2];
};

const uint32_t kInputSource[] = { KXFourCC ("cin ") };
const uint32_t kReductionSource[] = { KXFourCC ("gr  ") };
const uint32_t kMissingSource[] = { KXFourCC ("miss") };

// The three rows differ just in code, name and source, all with the same kind. Any difference in
// how the meters draw must therefore come from the entry the source id leads to.
const KXWidgetDescriptor kMeterWidgets[] = {
    { KXFourCC ("mIn "), 18, "In", nullptr, 0, nullptr, 1, kInputSource, 0 },
    { KXFourCC ("mGR "), 18, "GR", nullptr, 0, nullptr, 1, kReductionSource, 0 },
    { KXFourCC ("mNo "), 18, "None", nullptr, 0, nullptr, 1, kMissingSource, 0 },
};

const VNQControlAreaDescriptor kMeterLayout[] = {
    { KXFourCC ("mIn "), 10, 10, 200, 12 },
    { KXFourCC ("mGR "), 30, 10, 200, 12 },
    { KXFourCC ("mNo "), 50, 10, 200, 12 },
};

const KXWidgetHelpEntry kNoHelp[] = { { 0, nullptr } };
} // namespace

TEST (WidgetPluginUI, MetersFollowTheirSourcesAndGainReductionIsInverted)
{
    onMessageThread ([] {
        RecordingController controller;
        MeterPlugIn plugIn { controller.log };
        QRAPlugInEnvironment environment;
        KXWidgetPluginUI ui (&plugIn, &environment, kMeterLayout, kMeterWidgets, kNoHelp);
        ui.buildUI();

        auto* in = dynamic_cast<KXMeterWidget*> (ui.findWidget (KXFourCC ("mIn ")));
        auto* gr = dynamic_cast<KXMeterWidget*> (ui.findWidget (KXFourCC ("mGR ")));
        auto* none = dynamic_cast<KXMeterWidget*> (ui.findWidget (KXFourCC ("mNo ")));
        ASSERT_TRUE (in != nullptr && gr != nullptr && none != nullptr);
        EXPECT_FALSE (in->getRenderer()->isInvertedMode());
        EXPECT_TRUE (gr->getRenderer()->isInvertedMode());
        // With a source id that the instance doesn't know, the meter is still created, in normal
        // mode, but it stays off the live list.
        EXPECT_FALSE (none->getRenderer()->isInvertedMode());
        // Only the meters with a source are refreshed by the idle tick.
        EXPECT_EQ (ui.getLiveWidgets(), (std::vector<KXWidget*> { in, gr }));

        // The levels are written straight into the instance's states, and one idle tick has to
        // carry them to the meters. The 2.0 for gain reduction lies above 1.0, so the zero over
        // count is not just the result of a small level.
        plugIn.states[0].level = 0.25f;
        plugIn.states[1].level = 2.0f;
        ui.idle();
        EXPECT_EQ (in->getLevels().level, 0.25f);
        EXPECT_EQ (gr->getLevels().level, 2.0f);
        EXPECT_EQ (gr->getLevels().overCount, 0); // gain reduction never counts overs
    });
}

TEST (WidgetPluginUI, AFaderReadoutSitsNineScaledPixelsAboveItAndWider)
{
    onMessageThread ([] {
        // At 150 % the readout rises 9 / 1.5 = 6 layout units; at 70 %, 100 - 12.857 truncates to 87.
        for (const auto& [scale, top] : { std::pair { 1.5f, 94 }, std::pair { 0.7f, 87 } })
        {
            // A fresh panel is needed for each scale, as the readout's offset depends on the scale
            // in force when the fader is added.
            Panel p (scale);
            const KXWidgetDescriptor d { KXFourCC ("fadr"), 22, "Fader", nullptr, 1, kDriveOnly, 0, nullptr, 0 };
            // The numbers are in table order, so the fader has its top at 100 and its left at 50,
            // and is 30 wide and 120 high.
            p.ui->addWidget (d, 100, 50, 30, 120);
            ASSERT_NE (dynamic_cast<KXFaderWidget*> (p.ui->findWidget (KXFourCC ("fadr"))), nullptr);
            auto* readout = dynamic_cast<KXParameterReadoutWidget*> (p.ui->findWidget (KXWidgetPluginUI::secondaryCode (KXFourCC ("fadr"))));
            ASSERT_NE (readout, nullptr) << scale;
            // The readout extends 3 units beyond the fader on either side: 50 - 3 = 47 and 30 + 2
            // * 3 = 36. These are layout units and are the same at both scales, unlike the top.
            EXPECT_EQ (readout->getLayoutBounds(), juce::Rectangle<int> (47, top, 36, 16)) << scale;
            EXPECT_EQ (readout->getParameterIndex (0), (int) kDrive);
        }
    });
}
