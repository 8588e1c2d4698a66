#include "adapters/common/KXHostParameterMirror.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/support/KXHeldLock.h"
#include "shell/editors/KXEditorThreadCalls.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/aax/KXShell_AAX_GUI.h"
#include "shell/view/KXShell_GUI.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "support/ButtonPress.h"
#include "support/DisplayPreparation.h"
#include "support/Eventually.h"
#include "support/FreeElsewhere.h"
#include "support/GuiTestHelpers.h"
#include "support/HeldEditorCall.h"
#include "support/HostWindow.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"
#include "tests/adapters/unit/common/DriveValueEntry.h"
#include "tests/platform/aax/harness/AAXHarnessViewContainer.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <atomic>
#include <future>
#include <cstdlib>
#include <limits>
#include <mutex>
#include <optional>
#include <sstream>
#include <thread>
#include <type_traits>

using namespace KXTest;
using namespace std::chrono_literals;
using KXShellAAXEditor = KXShellEffectFixture;
using KXShellAAXEditorThreads = KXShellEffectFixture;

namespace
{
using KXTest::displayPrepared;
using KXTest::Product::kDriveId;

bool contains (const std::vector<std::string>& lines, const std::string& line)
{
    return std::find (lines.begin(), lines.end(), line) != lines.end();
}

struct GuiDeleter
{
    void operator() (AAX_IEffectGUI* gui) const
    {
        gui->Uninitialize();
        delete gui;
    }
};
using GuiPtr = std::unique_ptr<AAX_IEffectGUI, GuiDeleter>;

/** ask (the editor object the editor's view talks to), on the message thread, where the view asks
    it: what the view hears of the host. */
template <typename Ask>
auto askView (KXShell_AAX_GUI& editor, Ask ask)
{
    std::invoke_result_t<Ask, KXShell_GUI&> answer {};
    EXPECT_TRUE (runOnMessageThread ([&] { answer = ask (*editor.getViewComponent()->getEditor()); }));
    return answer;
}
} // namespace

TEST_F (KXShellAAXEditor, TheEditorShowsInTheHostsWindowAndTalksThroughTheAAXInterfaces)
{
    ASSERT_TRUE (displayPrepared);
    auto inserted = insert();
    ASSERT_EQ (initResult, AAX_SUCCESS);
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_NE (shell, nullptr);

    AAX_Point size;
    EXPECT_EQ (gui->GetViewSize (&size), AAX_ERROR_NULL_OBJECT);
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    ASSERT_EQ (gui->GetViewSize (&size), AAX_SUCCESS);
    EXPECT_EQ (size.horz, 618.0f);
    EXPECT_EQ (size.vert, 414.0f);
    EXPECT_EQ (shell->getPlugIn(), inserted->plugIn());
    EXPECT_EQ (askView (*shell, [] (KXShell_GUI& view) { return view.getNumInputChannels(); }), 2);

    // A window-handle container: the view becomes a child window of the host's window.
    HostWindow window;
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window.handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    EXPECT_TRUE (eventually ([&] { return window.childCount() == 1; }));
    // X errors about the host's window and ours are dropped, whoever destroys them first.
    EXPECT_TRUE (KXEmbeddedWindow::isNotedWindow (reinterpret_cast<uintptr_t> (window.handle())));

    // A parameter set from the GUI: touch, the host's set request, release.
    shell->beginEdit (kDriveId);
    shell->performParameterEdit (kDriveId, 6.0);
    shell->endEdit (kDriveId);
    const auto calls = inserted->automation.calls();
    EXPECT_TRUE (contains (calls, "touch driv"));
    EXPECT_TRUE (contains (calls, "release driv"));
    EXPECT_DOUBLE_EQ (inserted->plain ("driv"), 6.0);
    EXPECT_DOUBLE_EQ (shell->refreshParameter (kDriveId), 6.0);

    // Resizing asks the host's container, height first in the record's vertical field.
    const auto resize = [] (int height, int width) { return [=] (KXShell_GUI& view) { return view.setViewContainerSize (height, width); }; };
    EXPECT_TRUE (askView (*shell, resize (464, 718)));
    EXPECT_EQ (container.calls().back(), "size 464x718");
    container.setSizeResult (AAX_ERROR_NULL_OBJECT);
    EXPECT_FALSE (askView (*shell, resize (500, 700)));

    ASSERT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
    EXPECT_TRUE (eventually ([&] { return window.childCount() == 0; }));
    EXPECT_FALSE (askView (*shell, resize (464, 718)));
}

TEST_F (KXShellAAXEditor, AHostWindowDestroyedBeforeTheContainerGoesEndsNothing)
{
    ASSERT_TRUE (displayPrepared);
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    auto window = std::make_unique<HostWindow>();
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window->handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    EXPECT_TRUE (eventually ([&] { return window->childCount() == 1; }));

    window.reset(); // the host's window, and ours inside it, are gone
    EXPECT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
    gui.reset();
    EXPECT_TRUE (flushMessageThread());
}

TEST_F (KXShellAAXEditor, TheWindowSizeNotificationIsReadOnlyWhenWhole)
{
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    auto available = [&] {
        int w = 0, h = 0;
        EXPECT_TRUE (runOnMessageThread ([&] { shell->getViewComponent()->getAvailableSize (w, h); }));
        return std::make_pair (w, h);
    };
    const float sizes[2] = { 600.9f, 800.5f }; // vertical, then horizontal
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, sizes, 8), AAX_SUCCESS);
    EXPECT_EQ (available(), std::make_pair (800, 600 - 105 - 80));

    const float larger[2] = { 900.0f, 1000.0f };
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, larger, 4), AAX_SUCCESS);
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, nullptr, 8), AAX_SUCCESS);
    const float broken[2] = { std::numeric_limits<float>::quiet_NaN(), 1000.0f };
    EXPECT_EQ (gui->NotificationReceived (KXShell_AAX_GUI::kWindowSizeNotification, broken, 8), AAX_SUCCESS);
    EXPECT_EQ (available(), std::make_pair (800, 600 - 105 - 80));
    EXPECT_EQ (gui->NotificationReceived (0x41586970, sizes, 8), AAX_SUCCESS); // another kind: only printed
}

TEST_F (KXShellAAXEditor, EditorAnswersWithoutAViewOrAContainer)
{
    auto inserted = insert (AAX_eStemFormat_Mono);
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    const auto sampleRate = [] (KXShell_GUI& view) { return view.getSampleRate(); };
    EXPECT_EQ (askView (*shell, [] (KXShell_GUI& view) { return view.getNumOutputChannels(); }), 1);
    inserted->controller.setSampleRate (0.0f);
    EXPECT_EQ (askView (*shell, sampleRate), 44100.0);
    inserted->controller.setSampleRate (96000.0f);
    EXPECT_EQ (askView (*shell, sampleRate), 96000.0);
    EXPECT_EQ (KXShell_AAX_GUI::toIdText (kDriveId).text, std::string ("driv"));

    // A container of another kind shows nothing and keeps the editor intact.
    AAXHarnessViewContainer other (AAX_eViewContainer_Type_NSView, reinterpret_cast<void*> (1));
    EXPECT_EQ (gui->SetViewContainer (&other), AAX_SUCCESS);
    bool onDesktop = true;
    EXPECT_TRUE (runOnMessageThread ([&] { onDesktop = shell->getViewComponent()->isOnDesktop(); }));
    EXPECT_FALSE (onDesktop);
    EXPECT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
}

TEST_F (KXShellAAXEditor, TakingTheContainerAwayClosesAValueEntryLeftOpenWithoutApplyingIt)
{
    ASSERT_TRUE (displayPrepared);
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    HostWindow window;
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window.handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    const double before = inserted->plain ("driv");
    const auto callsBefore = inserted->automation.calls().size();
    bool typed = false;
    ASSERT_TRUE (runOnMessageThread ([&] { typed = DriveValueEntry::openAndType (*shell->getViewComponent(), "34"); }));
    ASSERT_TRUE (typed);

    // The editor keeps its view for the next container: nothing of the entry may be left in it.
    ASSERT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
    bool open = true;
    ASSERT_TRUE (runOnMessageThread ([&] { open = DriveValueEntry::isOpen (*shell->getViewComponent()); }));
    EXPECT_FALSE (open);
    EXPECT_DOUBLE_EQ (inserted->plain ("driv"), before);
    EXPECT_EQ (inserted->automation.calls().size(), callsBefore);
}

// A loaded machine: the message thread takes the view's creation up, but has not built it when
// the host's call stops waiting; the host deletes the editor. The creation, let go afterwards,
// must not reach the deleted editor (nor build a view nobody deletes).
TEST_F (KXShellAAXEditor, AViewTheHostStoppedWaitingForIsNeverBuiltForADeletedEditor)
{
    auto inserted = insert();
    const int usesBefore = lookAndFeelUses();
    {
        HeldEditorCall held;
        GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
        EXPECT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
        ASSERT_TRUE (held.isHeld());
        AAX_Point size;
        EXPECT_EQ (gui->GetViewSize (&size), AAX_ERROR_NULL_OBJECT);
        gui.reset();
    }
    EXPECT_TRUE (flushMessageThread());
    EXPECT_EQ (lookAndFeelUses(), usesBefore);
}

// The size of a view the message thread could not read in time is no size (not 0 x 0).
TEST_F (KXShellAAXEditor, ASizeTheMessageThreadCouldNotReadInTimeIsNoSize)
{
    auto inserted = insert();
    GuiPtr gui (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
    AAX_Point size;
    {
        HeldEditorCall held;
        EXPECT_EQ (gui->GetViewSize (&size), AAX_ERROR_NULL_OBJECT);
        EXPECT_TRUE (held.isHeld());
    }
    ASSERT_EQ (gui->GetViewSize (&size), AAX_SUCCESS);
    EXPECT_EQ (size.horz, 618.0f);
    EXPECT_EQ (size.vert, 414.0f);
}

// The header's undo and redo put a value back through the editor while the instance holds its
// parameter lock, and an instance without an editor puts it back through its own gesture. Requests
// are made where the edit is made, in order: the host hears each step's touch, set request and
// release during the step, on the message thread, inside the hold, and a drag's at the drag. The
// instance takes a step's value at once. However late the host answers (at once on the same
// thread, or later on one of its own, in order), the instance, the editor and the host end on the
// last edit: a drag and an undo in one turn end on the undo's value.
TEST_F (KXShellAAXEditorThreads, UndoAndRedoRequestsAreMadeWhereTheEditIsMadeInOrder)
{
    ASSERT_TRUE (displayPrepared);
    using Answer = AAXHarnessAutomation::Answer;
    for (const auto answer : { Answer::atOnce, Answer::later })
        for (const bool withEditor : { true, false })
        {
            SCOPED_TRACE (std::string (answer == Answer::atOnce ? "the host answers at once" : "the host answers later on its own thread")
                          + (withEditor ? ", the editor's header" : ", the instance without an editor"));
            auto inserted = insert();
            ASSERT_EQ (initResult, AAX_SUCCESS);
            inserted->automation.setAnswer (answer);
            IQRAPlugIn* plugIn = inserted->plugIn();
            auto* values = dynamic_cast<QRAPlugIn&> (*plugIn).getParameterValues();
            ASSERT_NE (values, nullptr);

            GuiPtr gui;
            KXShell_AAX_GUI* shell = nullptr;
            std::unique_ptr<HostWindow> window;
            std::unique_ptr<AAXHarnessViewContainer> container;
            if (withEditor)
            {
                gui.reset (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
                shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
                ASSERT_NE (shell, nullptr);
                ASSERT_EQ (gui->Initialize (&inserted->controller, inserted->effect.get(), &inserted->transport), AAX_SUCCESS);
                window = std::make_unique<HostWindow>();
                container = std::make_unique<AAXHarnessViewContainer> (AAX_eViewContainer_Type_HWND, window->handle());
                ASSERT_EQ (gui->SetViewContainer (container.get()), AAX_SUCCESS);
            }

            const int32_t drive = plugIn->findParameterIndex (kDriveId);
            ASSERT_GE (drive, 0);
            const double before = plugIn->getParameterValue (drive);
            // The user's drag and undo or redo step, on the message thread.
            const auto drag = [&] (double plain) {
                if (shell != nullptr)
                    shell->getViewComponent()->getPlugInUI()->performParameterChange (drive, plain);
                else
                {
                    plugIn->beginParameterGesture (drive);
                    plugIn->setParameterValue (drive, plain, true);
                    plugIn->endParameterGesture (drive);
                }
            };
            const auto step = [&] (bool undo) {
                if (shell == nullptr)
                    return undo ? plugIn->undo() : plugIn->redo();
                auto& header = shell->getViewComponent()->getHeader();
                header.refreshUndoAndSnapshotState();
                auto& button = undo ? header.getUndoButton() : header.getRedoButton();
                ASSERT_TRUE (button.isEnabled());
                press (button);
            };
            const auto settle = [&] {
                ASSERT_TRUE (inserted->automation.waitForAnswers());
                ASSERT_TRUE (flushMessageThread());
            };
            ASSERT_TRUE (runOnMessageThread ([&] { drag (before + 3.0); }));
            settle();
            ASSERT_DOUBLE_EQ (plugIn->getParameterValue (drive), before + 3.0);

            // Where the host hears each request: on the message thread, and whether inside a hold.
            struct Heard
            {
                bool onMessageThread;
                bool inHold;
            };
            std::mutex heardLock;
            std::vector<Heard> heard;
            inserted->automation.clearCalls();
            inserted->automation.setRequestProbe ([&] {
                const std::lock_guard<std::mutex> lock (heardLock);
                heard.push_back ({ KXEditorThreadCalls::isMessageThread(), KX::KXHeldLock::heldOnThisThread() });
            });
            std::vector<size_t> requestsAtStepEnd;
            const auto turn = [&] (std::function<void()> fn) {
                ASSERT_TRUE (runOnMessageThread ([&] {
                    fn();
                    const std::lock_guard<std::mutex> lock (heardLock);
                    requestsAtStepEnd.push_back (heard.size());
                }));
            };
            struct Turn
            {
                const char* name;
                std::function<void()> edits;
                double expected; // Drive once the host has answered
                bool inHold;     // the turn's requests are made inside the step's hold
            };
            const Turn turns[] = {
                { "undo", [&] { step (true); }, before, true },
                { "redo", [&] { step (false); }, before + 3.0, true },
                { "undo, redo, then a drag in the same turn", [&] { step (true); step (false); drag (before + 5.0); }, before + 5.0, false },
                { "a drag, then an undo in the same turn", [&] { drag (before + 7.0); step (true); }, before + 5.0, false },
            };
            for (const auto& t : turns)
            {
                SCOPED_TRACE (t.name);
                const size_t from = heard.size();
                turn (t.edits);
                {
                    const std::lock_guard<std::mutex> lock (heardLock);
                    EXPECT_GT (requestsAtStepEnd.back(), from) << "no request made during the turn";
                    EXPECT_EQ (requestsAtStepEnd.back(), heard.size()) << "a request made after the turn";
                    for (size_t r = from; r < heard.size(); ++r)
                    {
                        EXPECT_TRUE (heard[r].onMessageThread) << "request " << r << " made on another thread";
                        if (t.inHold)
                            EXPECT_TRUE (heard[r].inHold) << "request " << r << " made outside the step";
                    }
                }
                settle();
                EXPECT_DOUBLE_EQ (plugIn->getParameterValue (drive), t.expected);
                EXPECT_DOUBLE_EQ (inserted->automation.currentValue ("driv"), inserted->normalized ("driv"));
                if (shell != nullptr)
                    EXPECT_DOUBLE_EQ (shell->refreshParameter (kDriveId), t.expected);
            }
            inserted->automation.setRequestProbe (nullptr);

            // Every set request inside a gesture, the gestures closed, and the values asked for
            // in the order of the edits (each edit may ask more than once for its value).
            const auto calls = inserted->automation.calls();
            std::ostringstream heardCalls;
            for (const auto& call : calls)
                heardCalls << call << "; ";
            SCOPED_TRACE (heardCalls.str());
            const auto normalized = [&] (double plain) { return static_cast<float> (plugIn->parameterValueToNormalized (drive, plain)); };
            std::vector<float> asked;
            int depth = 0;
            for (const auto& call : calls)
            {
                if (call == "touch driv")
                    ++depth;
                else if (call == "release driv")
                    ASSERT_GE (--depth, 0) << "a release with no touch";
                else if (call.rfind ("set driv ", 0) == 0)
                {
                    ASSERT_GT (depth, 0) << "a set request outside a gesture";
                    const float value = std::strtof (call.c_str() + 9, nullptr);
                    if (asked.empty() || std::fabs (asked.back() - value) > 1.0e-5f)
                        asked.push_back (value);
                }
                else
                    ASSERT_EQ (call.rfind ("current driv ", 0), 0u) << "a request the steps did not make";
            }
            EXPECT_EQ (depth, 0) << "a touch with no release";
            const std::vector<double> edits { before, before + 3.0, before, before + 3.0, before + 5.0, before + 7.0, before + 5.0 };
            ASSERT_EQ (asked.size(), edits.size());
            for (size_t e = 0; e < edits.size(); ++e)
                EXPECT_NEAR (asked[e], normalized (edits[e]), 1.0e-5) << "edit " << e;

            if (gui != nullptr)
                EXPECT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
        }
}

namespace
{
/** An effect that counts the editor's reads of it on the message thread once the test says the
    editor was uninitialised, and can hold the next such read until the test lets it go. */
class WatchedEffect : public KXShell_EffectParameters
{
public:
    using KXShell_EffectParameters::KXShell_EffectParameters;

    IQRAPlugIn* getPlugIn() const noexcept override
    {
        if (KXEditorThreadCalls::isMessageThread())
        {
            if (editorGone.load())
                ++readsAfterEditorGone;
            if (holdNextRead.exchange (false))
            {
                held.set_value();
                release.wait();
                if (editorGone.load())
                    ++readsEndedAfterEditorGone;
            }
        }
        return KXShell_EffectParameters::getPlugIn();
    }

    mutable std::atomic<bool> holdNextRead { false };
    std::atomic<bool> editorGone { false };
    mutable std::atomic<int> readsAfterEditorGone { 0 };
    mutable std::atomic<int> readsEndedAfterEditorGone { 0 };
    mutable std::promise<void> held;
    std::promise<void> letGo;
    std::shared_future<void> release { letGo.get_future().share() };
};

struct WatchedInsert
{
    explicit WatchedInsert (QRAPlugInEnvironment& environment, IQRAPlugInTypeGroup* group)
        : controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f),
          effect (std::make_unique<WatchedEffect> (environment, group))
    {
        controller.declarePort (KXShell_EffectParameters::kCoefficientField, 256);
        automation.setEffect (effect.get());
        EXPECT_EQ (effect->Initialize (&controller, &automation, &transport), AAX_SUCCESS);
    }

    AAXHarnessController controller;
    AAXHarnessAutomation automation;
    AAXHarnessTransport transport;
    std::unique_ptr<WatchedEffect> effect;
};

/** An editor of inserted's effect, initialised as the host does; null when it refuses. */
std::unique_ptr<AAX_IEffectGUI> makeEditor (WatchedInsert& inserted)
{
    auto gui = std::unique_ptr<AAX_IEffectGUI> (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
    if (gui->Initialize (&inserted.controller, inserted.effect.get(), &inserted.transport) != AAX_SUCCESS)
        return nullptr;
    return gui;
}
} // namespace

// The view reads the effect (its 30 Hz tick asks the editor for the instance) when the host
// uninitialises the editor: Uninitialize waits for that read to end, and from its return on the
// editor reads nothing of the effect, though the view lives on until the message thread deletes it.
TEST_F (KXShellAAXEditorThreads, UninitializeWaitsForAReadOfTheEffectInProgressAndNoneComesAfter)
{
    ASSERT_TRUE (displayPrepared);
    WatchedInsert inserted (environment, group.get());
    auto gui = makeEditor (inserted);
    ASSERT_NE (gui, nullptr);
    auto* shell = dynamic_cast<KXShell_AAX_GUI*> (gui.get());
    ASSERT_NE (shell, nullptr);
    ASSERT_TRUE (runOnMessageThread ([&] { ASSERT_NE (shell->getViewComponent(), nullptr); }));

    // Waits for the message thread end sooner here: a wait that ends lets nothing through.
    KXEditorThreadCalls::setWaitLimitForTesting (100);
    inserted.effect->holdNextRead = true;
    gui->ParameterUpdated ("driv"); // the view shows the instance's value: a read, if no tick came first
    ASSERT_EQ (inserted.effect->held.get_future().wait_for (5s), std::future_status::ready) << "the view never read the effect";
    auto uninitialised = std::async (std::launch::async, [&] {
        const auto result = gui->Uninitialize();
        inserted.effect->editorGone = true;
        return result;
    });
    EXPECT_EQ (uninitialised.wait_for (500ms), std::future_status::timeout) << "Uninitialize returned while the editor was reading the effect";
    inserted.effect->letGo.set_value();
    KXEditorThreadCalls::setWaitLimitForTesting (0);
    ASSERT_EQ (uninitialised.wait_for (5s), std::future_status::ready);
    EXPECT_EQ (uninitialised.get(), AAX_SUCCESS);

    // Ticks that come before the message thread deletes the view, and the view's deletion.
    std::this_thread::sleep_for (100ms);
    EXPECT_TRUE (flushMessageThread());
    EXPECT_EQ (inserted.effect->readsEndedAfterEditorGone.load(), 0) << "a read of the effect outlived Uninitialize";
    EXPECT_EQ (inserted.effect->readsAfterEditorGone.load(), 0) << "the editor read the effect after Uninitialize";
    gui.reset();
    inserted.effect->Uninitialize();
}

// A message thread busy elsewhere when the host uninitialises and deletes the editor, and then the
// effect: nothing waits for it (no wait whose end lets the view back to the effect), and once it
// is free the view's last ticks and its deletion read nothing of the effect, whose instance (which
// the view's UI holds) goes after the view, on the message thread.
TEST_F (KXShellAAXEditorThreads, ABusyMessageThreadNeitherHoldsTheTeardownNorLetsTheViewReachTheEffect)
{
    ASSERT_TRUE (displayPrepared);
    const int usesBefore = lookAndFeelUses();
    auto inserted = std::make_unique<WatchedInsert> (environment, group.get());
    auto gui = makeEditor (*inserted);
    ASSERT_NE (gui, nullptr);
    HostWindow window;
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window.handle());
    ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
    ASSERT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);

    {
        HeldEditorCall held (std::chrono::seconds (30));
        AAX_Point size;
        gui->GetViewSize (&size); // handed over: the message thread is held in it from now on
        ASSERT_TRUE (held.isHeld());

        auto teardown = std::async (std::launch::async, [&] {
            gui->Uninitialize();
            inserted->effect->editorGone = true;
            gui.reset();
            inserted->effect->Uninitialize();
            inserted->automation.setEffect (nullptr);
            inserted->effect.reset();
        });
        EXPECT_EQ (teardown.wait_for (1s), std::future_status::ready) << "the teardown waited for the busy message thread";
        held.release();
        teardown.wait();
    }
    std::this_thread::sleep_for (100ms);
    EXPECT_TRUE (flushMessageThread());
    EXPECT_EQ (lookAndFeelUses(), usesBefore) << "a view left behind";
}

// The host takes the editor and then the effect down while the view ticks on the message thread
// (its UI reads the instance there): the instance, which the effect owns, goes on the message
// thread after the view, never under a tick.
TEST_F (KXShellAAXEditorThreads, TheInstanceTheViewReadsGoesOnTheMessageThreadAfterTheView)
{
    ASSERT_TRUE (displayPrepared);
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        auto inserted = std::make_unique<WatchedInsert> (environment, group.get());
        auto gui = makeEditor (*inserted);
        ASSERT_NE (gui, nullptr);
        HostWindow window;
        AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, window.handle());
        ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
        bool ticking = false;
        ASSERT_TRUE (runOnMessageThread ([&] { ticking = gui != nullptr && dynamic_cast<KXShell_AAX_GUI&> (*gui).getViewComponent()->isTicking(); }));
        EXPECT_TRUE (ticking);
        std::this_thread::sleep_for (150ms); // a few ticks

        ASSERT_EQ (gui->SetViewContainer (nullptr), AAX_SUCCESS);
        ASSERT_EQ (gui->Uninitialize(), AAX_SUCCESS);
        gui.reset();
        inserted->effect->Uninitialize();
        inserted->automation.setEffect (nullptr);
        inserted->effect.reset();
        EXPECT_TRUE (flushMessageThread());
    }
}

namespace
{
/** A host object's call that, once armed, the host holds as a call it hands to its own thread:
    the call tells the test it began, then waits until the test says the host's thread is free (at
    most a while, so that a teardown that waits for the call ends in a failure, not a hang). */
class HostThreadHold
{
public:
    void arm() { mArmed = true; }

    /** Inside the host object's call. */
    void pass() const
    {
        if (! mArmed.exchange (false))
            return;
        mBegan.set_value();
        mFree.wait_for (std::chrono::seconds (30));
    }

    /** Whether the held call began (waits a few seconds). */
    bool began() { return mBeganFuture.wait_for (std::chrono::seconds (5)) == std::future_status::ready; }

    /** The host's thread is free: the held call goes on. */
    void letGo() { std::call_once (mOnce, [this] { mGo.set_value(); }); }

private:
    mutable std::atomic<bool> mArmed { false };
    mutable std::promise<void> mBegan;
    std::future<void> mBeganFuture { mBegan.get_future() };
    std::promise<void> mGo;
    std::shared_future<void> mFree { mGo.get_future().share() };
    std::once_flag mOnce;
};

class HeldContainer : public AAXHarnessViewContainer
{
public:
    using AAXHarnessViewContainer::AAXHarnessViewContainer;

    AAX_Result GetModifiers (uint32_t* modifiers) const override
    {
        hold.pass();
        return AAXHarnessViewContainer::GetModifiers (modifiers);
    }

    AAX_Result SetViewSize (const AAX_Point& size) override
    {
        hold.pass();
        return AAXHarnessViewContainer::SetViewSize (size);
    }

    HostThreadHold hold;
};

class HeldController : public AAXHarnessController
{
public:
    using AAXHarnessController::AAXHarnessController;

    AAX_Result GetSampleRate (float* rate) const override
    {
        hold.pass();
        return AAXHarnessController::GetSampleRate (rate);
    }

    AAX_Result GetInputStemFormat (AAX_EStemFormat* format) const override
    {
        hold.pass();
        return AAXHarnessController::GetInputStemFormat (format);
    }

    HostThreadHold hold;
};

class HeldTransport : public AAXHarnessTransport
{
public:
    AAX_Result GetCurrentTempo (double* tempo) const override
    {
        hold.pass();
        return AAXHarnessTransport::GetCurrentTempo (tempo);
    }

    HostThreadHold hold;
};
} // namespace

// The view's call into the host's container, controller or transport is in progress on our message
// thread when the host uninitialises and deletes the editor, and the host holds that call until its
// own thread, the one taking the editor down, is free (a host that runs such calls on its UI
// thread). The teardown waits for none of it: not the cut-off, not taking the container away (the
// message thread, inside the host's call, cannot take that up). Once the host's call returns, the
// view reads nothing of the deleted editor and calls the host no more: a click whose modifiers were
// held does not reach the container. The host gives the editor a controller and transport of their
// own here, so that only the view's calls meet the held one.
TEST_F (KXShellAAXEditorThreads, AViewCallTheHostHoldsForItsOwnThreadHoldsNoTeardown)
{
    ASSERT_TRUE (displayPrepared);
    enum class Held
    {
        container,
        controller,
        transport
    };
    struct Row
    {
        const char* name;
        Held held;
        std::function<void (KXShell_GUI&, juce::Component&)> access;
    };
    const Row rows[] = {
        { "the container's resize", Held::container, [] (KXShell_GUI& view, juce::Component&) { view.setViewContainerSize (464, 718); } },
        { "the container's modifiers for a parameter click", Held::container,
          [] (KXShell_GUI& view, juce::Component& component) {
              view.handleParameterMouseDown (kDriveId, clickOn (component, juce::ModifierKeys::rightButtonModifier, { 30.0f, 120.0f }));
          } },
        { "the controller's sample rate", Held::controller, [] (KXShell_GUI& view, juce::Component&) { view.getSampleRate(); } },
        { "the controller's stem format", Held::controller, [] (KXShell_GUI& view, juce::Component&) { view.getNumInputChannels(); } },
        { "the transport's tempo", Held::transport, [] (KXShell_GUI& view, juce::Component&) { view.getTempo(); } },
    };
    const int usesBefore = lookAndFeelUses();
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        auto inserted = std::make_unique<WatchedInsert> (environment, group.get());
        HeldController controller (AAX_eStemFormat_Stereo, AAX_eStemFormat_Stereo, 48000.0f);
        HeldTransport transport;
        auto gui = std::unique_ptr<AAX_IEffectGUI> (static_cast<AAX_IEffectGUI*> (KXShell_AAX_GUI::Create()));
        ASSERT_EQ (gui->Initialize (&controller, inserted->effect.get(), &transport), AAX_SUCCESS);
        HostWindow window;
        HeldContainer container (AAX_eViewContainer_Type_HWND, window.handle());
        ASSERT_EQ (gui->SetViewContainer (&container), AAX_SUCCESS);
        KXShell_GUI* view = nullptr;
        juce::Component* component = nullptr;
        ASSERT_TRUE (runOnMessageThread ([&] {
            auto* shown = dynamic_cast<KXShell_AAX_GUI&> (*gui).getViewComponent();
            component = shown;
            view = shown != nullptr ? shown->getEditor() : nullptr;
        }));
        ASSERT_NE (view, nullptr);

        HostThreadHold& hold = row.held == Held::container ? container.hold : row.held == Held::controller ? controller.hold : transport.hold;
        hold.arm();
        KXEditorThreadCalls::run ([&row, view, component] { row.access (*view, *component); });
        ASSERT_TRUE (hold.began()) << "the view's call never reached the host";

        // The host's thread takes the editor down; once free, it runs the call it held.
        auto teardown = std::async (std::launch::async, [&] {
            gui->Uninitialize();
            gui.reset();
            hold.letGo();
        });
        const auto inTime = std::chrono::milliseconds (KXShell_AAX_GUI::kHostCallWaitMs / 2);
        EXPECT_EQ (teardown.wait_for (inTime), std::future_status::ready) << "the teardown waited for the view's call in the host";
        hold.letGo(); // what waited for it goes on now
        ASSERT_EQ (teardown.wait_for (10s), std::future_status::ready) << "the teardown hangs";
        EXPECT_TRUE (flushMessageThread()); // the view's call ends, then the view goes
        const auto& heard = container.calls();
        EXPECT_TRUE (std::none_of (heard.begin(), heard.end(), [] (const std::string& call) { return call.rfind ("mouseDown", 0) == 0; }))
            << "the click went to the container though the editor was taken down during its modifiers";

        inserted->effect->Uninitialize();
        inserted->automation.setEffect (nullptr);
        inserted->effect.reset();
        EXPECT_TRUE (flushMessageThread());
    }
    EXPECT_EQ (lookAndFeelUses(), usesBefore) << "a view left behind";
}
