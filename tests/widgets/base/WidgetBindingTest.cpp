/*
 * Checks how a widget bound to a parameter reports gestures and values, and to whom: the plug-in
 * UI it sits in, its controller, or its observers and listeners. RecordingUI writes into the same
 * log as RecordingController, so one list shows the order of calls across both. BoundFixture joins
 * the two with a one-slot widget and starts with an empty log. The tests then vary one condition
 * at a time, such as no UI around the widget, no controller, no binding or a slot out of range.
 */
#include "core/control/targets/KXGenericParameterTarget.h"
#include "support/GuiTestHelpers.h"
#include "tests/core/model/StubPlugInUI.h"
#include "tests/widgets/base/RecordingController.h"
#include "widgets/base/KXWidget.h"
#include "widgets/base/KXWidgetNotificationTarget.h"

#include <gtest/gtest.h>

using KXTest::RecordingController;

namespace
{
constexpr int kDrive = 0x64726976; // 'driv'

// Lets a test choose the slot count, which the base class uses to decide which slot numbers are
// valid.
class SlotWidget : public KXWidget
{
public:
    explicit SlotWidget (int slots) { mNumParameterSlots = slots; }
};

/** A plug-in UI component that records what the widgets tell it; 'driv' is index 2. */
class RecordingUI : public juce::Component, public KXTest::StubPlugInUI
{
public:
    // A reference to a list owned elsewhere, which has to outlive this component.
    std::vector<std::string>& log;
    explicit RecordingUI (std::vector<std::string>& l) : log (l) {}

    // The index 2 differs clearly from the ID, so the log shows which of the two a call was given.
    int getParameterIndex (uint32_t id) override { return id == (uint32_t) kDrive ? 2 : -1; }
    void beginParameterGesture (int index) override { log.push_back ("ui begin " + std::to_string (index)); }
    void endParameterGesture (int index) override { log.push_back ("ui end " + std::to_string (index)); }
    // Logs the ID, whereas the gesture calls log the index. The value pointer is left alone.
    bool beginUse (uint32_t id, double*) override
    {
        log.push_back ("use " + RecordingController::id (id));
        return true;
    }
    void endUse (uint32_t, double) override { log.push_back ("unuse"); }
};

// Fixed answers that only make the class concrete. The test compares the target's address and
// never its values.
class LearnTarget : public KXGenericParameterTarget
{
public:
    std::string getAddress() override { return "test"; }
    int getNumNameComponents() override { return 0; }
    std::string getNameComponent (int) override { return {}; }
    std::string getGroupName() override { return {}; }
    std::string getValueText() override { return {}; }
    double getMaximum() override { return 1.0; }
    double getMinimum() override { return 0.0; }
    double getDefault() override { return 0.0; }
    uint32_t getMode() override { return 0; }
    double getStep() override { return 0.0; }
    double getScaler() override { return 1.0; }
    int getUnitType() override { return 0; }
    std::string getUnitText() override { return {}; }
    double getValue() override { return 0.0; }
    void setValue (double) override {}
};

class ValueRecorder : public KXWidgetNotificationTarget
{
public:
    // Keeps values unrounded, unlike the controller's log, so exact comparison is possible.
    std::vector<std::tuple<KXWidget*, int, double>> seen;
    void widgetValueChanged (KXWidget* w, int slot, double value) override { seen.emplace_back (w, slot, value); }
};

/** A bound one-slot widget inside a recording plug-in UI, reporting to a recording controller. */
struct BoundFixture
{
    // The order matters: ui holds a reference to controller.log, so the controller is built first.
    // The widget is destroyed first, while everything it points to still exists.
    RecordingController controller;
    RecordingUI ui { controller.log };
    SlotWidget widget { 1 };

    BoundFixture()
    {
        // Being a child of the UI is what lets the widget find it through findPlugInUI. It need
        // not be visible for that.
        ui.addChildComponent (widget);
        widget.bindParameter (0, kDrive);
        widget.setParameterController (&controller);
        // Drops what the set-up logged, such as "attach", so a test sees only its own calls.
        controller.log.clear();
    }
};
} // namespace

TEST (WidgetBinding, DragReachesTheHostOnItsParameter)
{
    KXTest::onMessageThread ([] {
        BoundFixture f;
        f.widget.beginParameterGesture (0);
        f.widget.setParameterValueAt (0, 0.25, true);
        f.widget.setParameterValueAt (0, 0.5, true);
        f.widget.endParameterGesture (0);

        // The gesture opens and closes once, by index 2. Inside it each value has its own bracket
        // of use and edit depth, so two values give two full brackets.
        const std::vector<std::string> expected { "ui begin 2",
                                                  "use driv", "depth+", "value driv 0.25 widget", "depth-", "unuse",
                                                  "use driv", "depth+", "value driv 0.50 widget", "depth-", "unuse",
                                                  "ui end 2" };
        EXPECT_EQ (f.controller.log, expected);
        EXPECT_EQ (f.widget.findPlugInUI(), &f.ui);
    });
}

TEST (WidgetBinding, GestureTable)
{
    KXTest::onMessageThread ([] {
        // Nested begins and ends: only the first open and the last close reach the host.
        BoundFixture f;
        std::vector<std::pair<bool, unsigned>> handled;
        // Called on the same edges as the host, the first begin and the last end, so four steps
        // give two entries.
        f.widget.gestureHandler = [&] (KXWidget*, bool touched, unsigned slot) { handled.emplace_back (touched, slot); };

        struct Step
        {
            bool begin;
            std::vector<std::string> host;
            bool touched;
        };
        // The touch count runs 1, 2, 1, 0. At the third step the slot is still touched and the
        // host hears nothing.
        const Step steps[] = {
            { true, { "ui begin 2" }, true },
            { true, {}, true },
            { false, {}, true },
            { false, { "ui end 2" }, false },
        };
        for (const auto& step : steps)
        {
            // Cleared for each step, so that step.host lists only the calls of that step.
            f.controller.log.clear();
            step.begin ? f.widget.beginParameterGesture (0) : f.widget.endParameterGesture (0);
            EXPECT_EQ (f.controller.log, step.host);
            EXPECT_EQ (f.widget.isParameterTouched (0), step.touched);
        }
        EXPECT_EQ (handled, (std::vector<std::pair<bool, unsigned>> { { true, 0 }, { false, 0 } }));

        // Slots past the widget's count are ignored.
        f.widget.beginParameterGesture (1);
        f.widget.endParameterGesture (-1);
        EXPECT_EQ (f.widget.getWidgetTouchCount(), 0);
    });
}

TEST (WidgetBinding, StrayEndIsReportedAndLeavesTheCountAtZero)
{
    KXTest::onMessageThread ([] {
        BoundFixture f;
        // The stray end is reported on standard output only, so the text is captured there.
        // GetCapturedStdout also ends the capture.
        testing::internal::CaptureStdout();
        f.widget.endParameterGesture (0);
        EXPECT_EQ (testing::internal::GetCapturedStdout(), "Error: param[0] touches = -1\nError: widget touches = -1\n");
        EXPECT_TRUE (f.controller.log.empty());
        EXPECT_FALSE (f.widget.isParameterTouched (0));
        // The counts printed as -1 are put back to 0. If they stayed at -1, the next begin would
        // only reach 0 and would not count as a first touch.
        EXPECT_EQ (f.widget.getWidgetTouchCount(), 0);

        // The next gesture still opens and closes on the host.
        f.widget.beginParameterGesture (0);
        f.widget.endParameterGesture (0);
        EXPECT_EQ (f.controller.log, (std::vector<std::string> { "ui begin 2", "ui end 2" }));
    });
}

TEST (WidgetBinding, WithoutPlugInUITheControllerTakesGesturesButNoValues)
{
    KXTest::onMessageThread ([] {
        RecordingController controller;
        SlotWidget widget (1);
        widget.bindParameter (0, kDrive);
        widget.setParameterController (&controller);
        controller.log.clear();

        widget.beginParameterGesture (0);
        widget.setParameterValueAt (0, 0.5, true);
        widget.endParameterGesture (0);
        // The value 0.5 leaves no line: without a UI the controller hears the touch and the
        // release, but no value.
        EXPECT_EQ (controller.log, (std::vector<std::string> { "touch driv", "release driv" }));

        // The widget reads its value from the controller, so a change here shows at once.
        controller.value = 0.75;
        EXPECT_DOUBLE_EQ (widget.getParameterValue (0), 0.75);
        // The answer is the controller's takesMouseDown, which is true by default.
        EXPECT_TRUE (widget.offerMouseDownToController (kDrive, juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0, 0, 0, 0, 0, &widget, &widget, {}, {}, {}, 1, false)));
        EXPECT_EQ (controller.log.back(), "mouse driv");

        widget.setParameterController (nullptr);
        EXPECT_EQ (controller.log.back(), "detach");
        // With no controller to ask, the value falls back to 0.
        EXPECT_DOUBLE_EQ (widget.getParameterValue (0), 0.0);
    });
}

TEST (WidgetBinding, NotifyOffSendsNothingAndUnboundWidgetsNotifyObservers)
{
    KXTest::onMessageThread ([] {
        BoundFixture f;
        int listened = 0;
        // Adds 1 only when the listener is given this very widget, so a wrong pointer would not
        // count.
        f.widget.valueListeners.push_back ([&] (KXWidget* w) { listened += w == &f.widget; });
        f.widget.setParameterValueAt (0, 0.5, false);
        EXPECT_TRUE (f.controller.log.empty());
        EXPECT_EQ (listened, 0);

        SlotWidget unbound (2);
        // On the heap because deleteNotificationTargets deletes it; the pointer must not be used
        // after that call.
        auto* observer = new ValueRecorder();
        unbound.addNotificationTarget (observer);
        int calls = 0;
        unbound.valueListeners.push_back ([&] (KXWidget*) { ++calls; });
        unbound.setParameterValueAt (1, 0.3, true);
        ASSERT_EQ (observer->seen.size(), 1u);
        // The comparison is exact: the value must arrive unrounded, with the slot it was set on.
        EXPECT_EQ (observer->seen[0], std::make_tuple (static_cast<KXWidget*> (&unbound), 1, 0.3));
        EXPECT_EQ (calls, 1);
        unbound.deleteNotificationTargets();

        // Bound, inside a UI, without a controller: observers hear it.
        BoundFixture g;
        // The binding and the UI remain and only the controller goes, which is enough to send the
        // value to the observers.
        g.widget.setParameterController (nullptr);
        auto* bound = new ValueRecorder();
        g.widget.addNotificationTarget (bound);
        g.widget.setParameterValueAt (0, 0.9, true);
        EXPECT_EQ (bound->seen.size(), 1u);
        g.widget.deleteNotificationTargets();
    });
}

TEST (WidgetBinding, SlotsRangesAndIndicators)
{
    KXTest::onMessageThread ([] {
        SlotWidget one (1);
        EXPECT_EQ (one.getParameterIndex (0), -1);
        // Slot 1 is past the end of a one-slot widget. The binding is dropped and must not spill
        // into slot 0 either.
        one.bindParameter (1, kDrive);
        EXPECT_EQ (one.getParameterIndex (1), -1);
        EXPECT_EQ (one.getParameterIndex (0), -1);
        one.bindParameter (0, kDrive);
        // Despite the method's name the result is the bound ID, not the index 2 that RecordingUI
        // gives.
        EXPECT_EQ (one.getParameterIndex (0), kDrive);

        EXPECT_DOUBLE_EQ (one.getParameterDefault (0), 0.0);
        EXPECT_DOUBLE_EQ (one.getParameterMax (0), 1.0);
        one.setParameterMin (2.0, 0);
        one.setParameterMax (1.0, 0);
        // The limits are crossed here, with minimum 2 and maximum 1. The maximum wins, so 1.5
        // becomes 1.0 and not 2.0.
        EXPECT_DOUBLE_EQ (one.clampParameterValue (0, 1.5), 1.0);
        one.setParameterMax (5.0, 3); // out of range: ignored
        // An invalid slot reads as the default 1.0, not as the 5.0 just offered.
        EXPECT_DOUBLE_EQ (one.getParameterMax (3), 1.0);

        one.setParameterIndicator (0, true, 2);
        EXPECT_TRUE (one.isParameterIndicatorShown (0));
        EXPECT_FALSE (one.isParameterIndicatorShown (1));
        KXWidget::setParameterIndicatorsEnabled (false);
        EXPECT_FALSE (one.isParameterIndicatorShown (0));
        // The switch is static and so shared by every widget; left off, it would affect later
        // tests in the same process.
        KXWidget::setParameterIndicatorsEnabled (true);

        SlotWidget unbound (1);
        unbound.setParameterIndicator (0, true, 1); // no binding yet: no per-slot flags
        EXPECT_FALSE (unbound.isParameterIndicatorShown (0));
    });
}

TEST (WidgetBinding, FirstTouchArmsTheLearnTargets)
{
    KXTest::onMessageThread ([] {
        LearnTarget target;
        BoundFixture f;
        f.widget.setGenericParameterTarget (&target);
        EXPECT_EQ (f.widget.getGenericParameterTargets(), (std::vector<KXGenericParameterTarget*> { &target }));
        f.widget.beginParameterGesture (0);
        // The first touch copies the widget's targets into a list shared by the whole class, which
        // is read here without going through the widget.
        EXPECT_EQ (KXGenericParameterTarget::getArmedTargets(), (std::vector<KXGenericParameterTarget*> { &target }));
        f.widget.endParameterGesture (0);
        // The shared list holds bare pointers, so it is emptied before the local target goes out
        // of scope.
        KXGenericParameterTarget::setArmedTargets ({});
        f.widget.setGenericParameterTarget (nullptr);
        EXPECT_TRUE (f.widget.getGenericParameterTargets().empty());
    });
}

TEST (WidgetBinding, EditInProgress)
{
    KXTest::onMessageThread ([] {
        BoundFixture f;
        EXPECT_FALSE (f.widget.isEditInProgress());
        // Set directly, without adjustEditDepth, because isEditing only looks at whether depth is
        // above zero.
        f.controller.depth = 1;
        EXPECT_TRUE (f.widget.isEditInProgress());
    });
}
