#include "core/messaging/KXMessageThread.h"
#include "core/model/IQRAPlugIn.h"
#include "shell/editors/vst2/KXShellVSTEffectEditor.h"
#include "shell/editors/vst2/KXShell_VST_GUI.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "support/DisplayPreparation.h"
#include "support/Eventually.h"
#include "support/GuiTestHelpers.h"
#include "support/HeldEditorCall.h"
#include "support/HostUIThread.h"
#include "support/HostWindow.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/DriveValueEntry.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <future>
#include <thread>

using namespace KXTest;

namespace
{
using KXTest::displayPrepared;
using KXTest::Product::kDriveId;

VstIntPtr dispatch (KXShellVST& effect, int opcode, void* ptr = nullptr)
{
    return effect.getAeffect()->dispatcher (effect.getAeffect(), opcode, 0, 0, ptr, 0.0f);
}

/** An effect, its editor and a host GUI thread that idles the editor and owns the window. */
struct Vst2Editor
{
    Vst2Editor()
    {
        ui.call ([this] { window = std::make_unique<HostWindow>(); });
        idled = effect.get();
        ui.setIdle ([this] {
            if (auto* target = idled.load())
                dispatch (*target, effEditIdle);
        });
    }

    ~Vst2Editor()
    {
        ui.call ([this] {
            idled = nullptr;
            effect.reset();
            window.reset();
        });
    }

    KXShellVSTEffectEditor& editor() const { return *static_cast<KXShellVSTEffectEditor*> (effect->getEditor()); }

    void open()
    {
        ASSERT_TRUE (ui.call ([this] {
            ERect* rect = nullptr;
            rectResult = dispatch (*effect, effEditGetRect, &rect);
            if (rect != nullptr)
                size = { rect->right - rect->left, rect->bottom - rect->top };
            openResult = dispatch (*effect, effEditOpen, window->handle());
            messageThreadAfterOpen = KXPortableMessageDispatcher::isMessageThread();
        }));
    }

    void close()
    {
        ASSERT_TRUE (ui.call ([this] { dispatch (*effect, effEditClose); }));
    }

    FakeHost host;
    HostUIThread ui;
    std::unique_ptr<HostWindow> window;
    std::unique_ptr<KXShellVST> effect = makeEffect (host);
    std::atomic<KXShellVST*> idled { nullptr }; // what the host's idle reaches, on its thread
    VstIntPtr rectResult = 0, openResult = 0;
    std::pair<int, int> size;
    bool messageThreadAfterOpen = false;
};
} // namespace

TEST (Vst2Editor, TheEffectHasAnEditorOfTheProductPanelSize)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    EXPECT_NE (e.effect->getAeffect()->flags & effFlagsHasEditor, 0);
    e.open();
    EXPECT_EQ (e.rectResult, 1);
    EXPECT_EQ (e.size, std::make_pair (618, 414));
    EXPECT_EQ (e.openResult, 1);
    EXPECT_TRUE (e.messageThreadAfterOpen);
    EXPECT_TRUE (eventually ([&] {
        int children = 0;
        e.ui.call ([&] { children = e.window->childCount(); });
        return children == 1;
    }));

    // Close then open again: the same view comes back at (0, 0).
    KXShell_ViewComponent* view = nullptr;
    e.ui.call ([&] { view = e.editor().getViewComponent(); });
    e.close();
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    e.open();
    KXShell_ViewComponent* again = nullptr;
    juce::Point<int> position;
    e.ui.call ([&] {
        again = e.editor().getViewComponent();
        position = again->getPosition();
    });
    EXPECT_EQ (again, view);
    EXPECT_EQ (position, juce::Point<int> (0, 0));
    e.close();
}

// The editor object lives as long as the effect, and the view from the host's first size
// request on: while the editor is closed neither holds the shared tooltip window (whose JUCE
// timers follow the pointer over the whole screen) nor ticks.
TEST (Vst2Editor, AClosedEditorHoldsNoTooltipWindowAndItsViewDoesNotTick)
{
    ASSERT_TRUE (displayPrepared);
    const int before = getSharedTooltipWindowUseCount();
    Vst2Editor e;
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before) << "an effect without an open editor holds the tooltip window";

    ASSERT_TRUE (e.ui.call ([&] {
        ERect* rect = nullptr;
        dispatch (*e.effect, effEditGetRect, &rect);
    }));
    bool ticking = true;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { ticking = e.editor().getViewComponent()->isTicking(); }));
    EXPECT_FALSE (ticking) << "a view made for a size request ticks";
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before);

    e.open();
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before + 1);
    ASSERT_TRUE (e.ui.call ([&] { ticking = e.editor().getViewComponent()->isTicking(); }));
    EXPECT_TRUE (ticking);

    e.close();
    EXPECT_EQ (getSharedTooltipWindowUseCount(), before);
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { ticking = e.editor().getViewComponent()->isTicking(); }));
    EXPECT_FALSE (ticking) << "a closed editor's view ticks";
}

TEST (Vst2Editor, AHostThatRefusesToResizeGetsItsWindowResizedByTheChange)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    e.open();
    int before = 0, beforeHeight = 0, after = 0, afterHeight = 0;
    bool pendingAfterResize = false;
    e.ui.call ([&] {
        e.window->getSize (before, beforeHeight);
        e.editor().getGUI()->setViewContainerSize (414 + 50, 618 + 100);
        pendingAfterResize = e.editor().isBoundsPending();
        e.window->getSize (after, afterHeight);
    });
    EXPECT_TRUE (pendingAfterResize);
    EXPECT_EQ (after - before, 100);
    EXPECT_EQ (afterHeight - beforeHeight, 50);
    const auto sizes = e.host.callsOf (audioMasterSizeWindow);
    ASSERT_FALSE (sizes.empty());
    EXPECT_EQ (sizes.back().index, 718);
    EXPECT_EQ (sizes.back().value, 464);
    EXPECT_TRUE (eventually ([&] {
        bool pending = true;
        e.ui.call ([&] { pending = e.editor().isBoundsPending(); });
        return ! pending;
    }));
    e.close();
}

TEST (Vst2Editor, EditsReachTheHostAndAnUnknownIdIsNotSent)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    e.open();
    const int32_t index = e.effect->getPlugIn()->findParameterIndex (kDriveId);
    e.host.clear();
    e.ui.call ([&] {
        auto* controller = e.editor().getViewComponent()->getParameterController();
        controller->touchParameter (kDriveId);
        controller->notifyParameterChanged (kDriveId, 6.0, nullptr);
        controller->releaseParameter (kDriveId);
        controller->notifyParameterChanged (0x6E6F6E65, 1.0, nullptr); // 'none'
        // Made outside a call of the host's: the host hears them in its next one.
        dispatch (*e.effect, effEditIdle);
    });
    for (const int32_t opcode : { audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit })
        for (const auto& call : e.host.callsOf (opcode))
        {
            EXPECT_TRUE (call.insideHostCall);
            EXPECT_EQ (call.thread, e.ui.getId());
        }
    const auto begins = e.host.callsOf (audioMasterBeginEdit);
    const auto automates = e.host.callsOf (audioMasterAutomate);
    const auto ends = e.host.callsOf (audioMasterEndEdit);
    ASSERT_EQ (begins.size(), 1u);
    ASSERT_EQ (automates.size(), 1u);
    ASSERT_EQ (ends.size(), 1u);
    EXPECT_EQ (begins[0].index, index);
    EXPECT_EQ (automates[0].index, index);
    EXPECT_FLOAT_EQ (automates[0].opt, (float) e.effect->getPlugIn()->parameterValueToNormalized (index, 6.0));
    e.close();
}

TEST (Vst2Editor, TempoAndLatencyAnswers)
{
    FakeHost host;
    auto effect = makeEffect (host);
    auto* gui = static_cast<KXShellVSTEffectEditor*> (effect->getEditor())->getGUI();
    EXPECT_EQ (gui->getTempo(), 120.0); // no time information from this host
    host.giveTimeInfo (98.0, 0.0);
    EXPECT_EQ (gui->getTempo(), 98.0);
    EXPECT_EQ (gui->getNumInputChannels(), effect->getNumInputs());
    EXPECT_EQ (gui->refreshParameter (kDriveId), 0.0);

    host.clear();
    gui->updateLatency(); // the host already has this delay
    EXPECT_TRUE (host.callsOf (KXVST2::audioMasterIOChanged).empty());
}

// What plug-in validators do: open and close many times while audio runs, two instances.
TEST (Vst2EditorThreads, OpenAndClose50TimesWhileProcessingWithTwoInstances)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor a;
    std::unique_ptr<KXShellVST> second = makeEffect (a.host);
    std::atomic<bool> stop { false };
    std::thread audio ([&] {
        std::vector<float> in (64, 0.1f), out (64);
        float* ins[2] = { in.data(), in.data() };
        float* outs[2] = { out.data(), out.data() };
        while (! stop)
        {
            a.effect->processReplacing (ins, outs, 64);
            second->processReplacing (ins, outs, 64);
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }
    });
    for (int round = 0; round < 50; ++round)
    {
        a.open();
        ASSERT_EQ (a.openResult, 1);
        ASSERT_TRUE (a.ui.call ([&] {
            ERect* rect = nullptr;
            dispatch (*second, effEditGetRect, &rect);
            dispatch (*second, effEditOpen, a.window->handle());
            dispatch (*second, effEditIdle);
            dispatch (*second, effEditClose);
        }));
        a.close();
    }
    stop = true;
    audio.join();
    a.ui.call ([&] { second.reset(); });
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
}

//==============================================================================
// Hosts that open the editor on their UI thread and close it (or the whole effect) from another
// thread, while the UI thread is busy: each call comes back at once, and JUCE goes back to our
// thread.
TEST (Vst2EditorThreads, ClosingFromAnotherThreadWhileTheUIThreadWaitsHandsBack)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    e.open();
    ASSERT_TRUE (eventually ([&] { return e.window->childCount() == 1; }));
    ASSERT_TRUE (KX::KXMessageThread::isHostDriven());

    std::promise<void> done, hostWaits;
    auto finished = done.get_future().share();
    std::thread busyHost ([&] {
        e.ui.call ([finished, &hostWaits] {
            hostWaits.set_value();
            finished.wait();
        }, std::chrono::seconds (60));
    });
    // The UI thread waits outside any pump of ours from here on.
    hostWaits.get_future().wait();

    const auto start = std::chrono::steady_clock::now();
    dispatch (*e.effect, effEditClose);
    const auto closeTook = std::chrono::steady_clock::now() - start;
    const bool drivenAfterClose = KX::KXMessageThread::isHostDriven();
    const int childrenAfterClose = e.window->childCount();
    // The effect goes too, its editor with it.
    e.idled = nullptr;
    e.effect.reset();
    done.set_value();
    busyHost.join();

    EXPECT_FALSE (drivenAfterClose);
    EXPECT_EQ (childrenAfterClose, 0);
    // Not a measure of speed: the close must not sit out the limit of a wait for the busy thread.
    EXPECT_LT (closeTook, std::chrono::milliseconds (KXShellVSTEffectEditor::kHostCallWaitMs));
}

//==============================================================================
// A loaded machine: the message thread takes up what an editor handed over only after the
// host's call stopped waiting for it, and the host deletes the effect meanwhile. What was
// handed over never reaches the deleted editor, and the view goes on the message thread.
TEST (Vst2EditorThreads, WorkAWaitGaveUpOnNeverReachesADeletedEditor)
{
    ASSERT_TRUE (displayPrepared);
    const int usesBefore = lookAndFeelUses();

    // The rectangle, asked for from a thread that is not JUCE's: no view is built for it.
    {
        Vst2Editor e;
        HeldEditorCall held;
        ERect* rect = nullptr;
        EXPECT_EQ (dispatch (*e.effect, effEditGetRect, &rect), 0);
        EXPECT_EQ (rect, nullptr);
        ASSERT_TRUE (held.isHeld());
        // Stopped on the host's UI thread, so that no idle call is still inside the effect when
        // it goes: a host never deletes an effect while its other thread calls it.
        ASSERT_TRUE (e.ui.call ([&e] { e.idled = nullptr; }));
        e.effect.reset();
    }
    EXPECT_TRUE (flushMessageThread());
    EXPECT_EQ (lookAndFeelUses(), usesBefore);

    // The editor's deletion of its view, held past its wait: the view goes later, there.
    {
        Vst2Editor e;
        e.open();
        e.close();
        HeldEditorCall held;
        e.ui.call ([&] {
            e.idled = nullptr;
            e.effect.reset();
        });
        ASSERT_TRUE (held.isHeld());
    }
    EXPECT_TRUE (flushMessageThread());
    EXPECT_EQ (lookAndFeelUses(), usesBefore);
}

//==============================================================================
// While the editor is open the host's UI thread is JUCE's message thread, and JUCE's timers run
// only when the host idles the editor. A host that idles seldom or never still gets its
// automation applied and the processing watchdog served.
TEST (Vst2EditorThreads, AutomationAndTheWatchdogGoOnWhenTheHostNeverIdlesTheEditor)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    e.open();
    e.idled = nullptr; // from here on the host never calls effEditIdle
    ASSERT_TRUE (KX::KXMessageThread::isHostDriven());
    KXShellVST& effect = *e.effect;
    ASSERT_TRUE (e.ui.call ([&] {
        dispatch (effect, effOpen);
        effect.getAeffect()->dispatcher (effect.getAeffect(), effSetSampleRate, 0, 0, nullptr, 44100.0f);
        effect.getAeffect()->dispatcher (effect.getAeffect(), effSetBlockSize, 0, 64, nullptr, 0.0f);
    }));

    // Automation from the host's audio thread reaches the instance by itself.
    IQRAPlugIn* plugIn = effect.getPlugIn();
    const int32_t drive = plugIn->findParameterIndex (kDriveId);
    std::thread audio ([&] { effect.setParameter (drive, 0.75f); });
    audio.join();
    EXPECT_TRUE (eventually ([&] { return ! effect.hasPendingHostValues(); }));
    EXPECT_TRUE (eventually ([&] { return std::abs (plugIn->parameterValueToNormalized (drive, plugIn->getParameterValue (drive)) - 0.75) < 1.0e-6; }));
    EXPECT_FLOAT_EQ (effect.getParameter (drive), 0.75f);

    // Blocks stop coming: the watchdog asks the next block for a reset.
    std::vector<float> in (64, 0.1f), out (64);
    float* ins[2] = { in.data(), in.data() };
    float* outs[2] = { out.data(), out.data() };
    effect.processReplacing (ins, outs, 64);
    EXPECT_TRUE (eventually ([&] { return effect.isResetRequested(); }));
    EXPECT_TRUE (KX::KXMessageThread::isHostDriven()) << "the host drove JUCE throughout";

    e.idled = e.effect.get();
    e.close();
}

//==============================================================================
// A preset the editor loads changes values without an edit gesture: the host hears each changed
// value as an audioMasterAutomate, made in answer to its next call on its own thread (never from
// the editor's work, which may run outside any host call), and getParameter answers the preset's
// values by then. audioMasterUpdateDisplay alone tells most VST2 hosts nothing.
#include "core/model/IKXPlugInUI.h"
#include "core/presets/KXGenericPreset.h"

TEST (Vst2Editor, APresetFromTheEditorIsAutomatedInTheHostsNextCall)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    e.open();
    KXShellVST& effect = *e.effect;
    IQRAPlugIn* plugIn = effect.getPlugIn();
    const int32_t drive = plugIn->findParameterIndex (kDriveId);
    ASSERT_GE (drive, 0);
    const double before = plugIn->getParameterValue (drive);
    const float expected = static_cast<float> (plugIn->parameterValueToNormalized (drive, 6.0));

    std::vector<float> readAtAutomate;
    e.host.onCall (audioMasterAutomate, [&] { readAtAutomate.push_back (effect.getParameter (drive)); });
    size_t automatesBeforeIdle = 1;
    ASSERT_TRUE (e.ui.call ([&] {
        auto* ui = e.editor().getViewComponent()->getPlugInUI();
        ASSERT_NE (ui, nullptr);
        KXGenericPreset preset;
        plugIn->setParameterValue (drive, 6.0, false);
        ui->getCurrentPreset (preset);
        plugIn->setParameterValue (drive, before, false);
        dispatch (effect, effEditIdle); // the host hears of these two first
        ASSERT_TRUE (eventually ([&] { return effect.getParameter (drive) != expected; }));
        e.host.clear();
        readAtAutomate.clear();

        // The editor's work here is no call of the host's: the host hears of it in its next one.
        ui->loadPreset (preset, 0);
        automatesBeforeIdle = e.host.callsOf (audioMasterAutomate).size();
        dispatch (effect, effEditIdle);
    }));
    EXPECT_TRUE (e.ui.call ([] {})); // more idles: a second automate would have come by now
    e.host.onCall (audioMasterAutomate, nullptr);

    EXPECT_EQ (automatesBeforeIdle, 0u);
    const auto automates = e.host.callsOf (audioMasterAutomate);
    ASSERT_EQ (automates.size(), 1u) << "only Drive changed";
    EXPECT_EQ (automates[0].index, drive);
    EXPECT_FLOAT_EQ (automates[0].opt, expected);
    EXPECT_EQ (automates[0].thread, e.ui.getId());
    EXPECT_TRUE (automates[0].insideHostCall);
    ASSERT_EQ (readAtAutomate.size(), 1u);
    EXPECT_FLOAT_EQ (readAtAutomate[0], expected);
    e.close();
}

TEST (Vst2Editor, ClosingTheEditorClosesAValueEntryLeftOpenWithoutApplyingIt)
{
    ASSERT_TRUE (displayPrepared);
    Vst2Editor e;
    e.open();
    IQRAPlugIn* plugIn = e.effect->getPlugIn();
    const int32_t drive = plugIn->findParameterIndex (kDriveId);
    const double before = plugIn->getParameterValue (drive);
    e.host.clear();
    bool typed = false;
    ASSERT_TRUE (e.ui.call ([&] { typed = DriveValueEntry::openAndType (*e.editor().getViewComponent(), "34"); }));
    ASSERT_TRUE (typed);

    // The same view comes back when the editor opens again: nothing of the entry may be left in
    // it, in the window or in the modal state that takes the keys.
    e.close();
    bool open = true;
    ASSERT_TRUE (runOnMessageThread ([&] { open = DriveValueEntry::isOpen (*e.editor().getViewComponent()); }));
    EXPECT_FALSE (open);
    EXPECT_EQ (plugIn->getParameterValue (drive), before);
    EXPECT_TRUE (e.host.callsOf (audioMasterAutomate).empty());

    e.open();
    ASSERT_TRUE (e.ui.call ([&] { open = DriveValueEntry::isOpen (*e.editor().getViewComponent()); }));
    EXPECT_FALSE (open);
    e.close();
}
