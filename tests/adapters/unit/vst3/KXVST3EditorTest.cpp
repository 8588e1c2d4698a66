#include "core/messaging/KXMessageThread.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "shell/editors/vst3/KXVST3Editor.h"
#include "shell/editors/vst3/KXVST3RunLoopDriver.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "support/ButtonPress.h"
#include "support/DisplayPreparation.h"
#include "support/FreeElsewhere.h"
#include "support/GuiTestHelpers.h"
#include "support/MessageThreadHelpers.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/DriveValueEntry.h"
#include "tests/adapters/unit/vst3/KXVST3EditorFakes.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

using namespace KXVst3Test;

namespace
{
using KXTest::clickOn;
using KXTest::displayPrepared;

using KXTest::Product::kDriveId;

/** One effect with a component handler and a host window; the editor view made on the host's
    UI thread. */
struct EditorFixture
{
    explicit EditorFixture (bool withRunLoop) : host (owned (new FakeEditorHost (withRunLoop)))
    {
        effect->setComponentHandler (handler);
        effect.setup (44100.0, 64);
    }

    ~EditorFixture()
    {
        if (view != nullptr)
            host->call ([this] { view = nullptr; });
        effect->setComponentHandler (nullptr);
    }

    KXVST3Editor* editor() const { return static_cast<KXVST3Editor*> (view.get()); }

    void open()
    {
        ASSERT_TRUE (host->call ([this] {
            view = owned (effect->createView ("editor"));
            ASSERT_NE (view, nullptr);
            view->setFrame (host);
            ViewRect size;
            sizeResult = view->getSize (&size);
            firstSize = size;
            attachResult = view->attached (host->parentWindow(), "X11EmbedWindowID");
            messageThreadAfterAttach = KXPortableMessageDispatcher::isMessageThread();
        }));
    }

    void close()
    {
        ASSERT_TRUE (host->call ([this] {
            view->removed();
            view->setFrame (nullptr);
            view = nullptr;
        }));
    }

    /** Lets go of a view the test removed itself. */
    void releaseRemoved()
    {
        ASSERT_TRUE (host->call ([this] {
            view->setFrame (nullptr);
            view = nullptr;
        }));
    }

    EffectHolder effect;
    IPtr<RecordingHandler> handler = owned (new RecordingHandler());
    IPtr<FakeEditorHost> host;
    IPtr<IPlugView> view;
    tresult sizeResult = kResultFalse;
    tresult attachResult = kResultFalse;
    ViewRect firstSize;
    bool messageThreadAfterAttach = false;
};
} // namespace

TEST (Vst3Editor, OffersItsViewForTheEditorNameAndEmbedsInX11Windows)
{
    EffectHolder effect;
    EXPECT_EQ (effect->createView (nullptr), nullptr);
    EXPECT_EQ (effect->createView ("other"), nullptr);
    auto view = owned (effect->createView ("editor"));
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view->isPlatformTypeSupported ("X11EmbedWindowID"), kResultOk);
    for (const char* other : { "HWND", "x11embedwindowid", "X11EmbedWindowIDs", "NSView", "" })
        EXPECT_EQ (view->isPlatformTypeSupported (other), kResultFalse) << other;
    EXPECT_EQ (view->isPlatformTypeSupported (nullptr), kResultFalse);
    EXPECT_EQ (view->attached (nullptr, "X11EmbedWindowID"), kResultFalse);
    EXPECT_EQ (view->attached (reinterpret_cast<void*> (1), "HWND"), kResultFalse);
    EXPECT_EQ (view->canResize(), kResultFalse);
    EXPECT_EQ (view->getSize (nullptr), kResultFalse);

    {
        FUnknownPtr<IPlugViewContentScaleSupport> scale (view);
        ASSERT_TRUE (scale);
        EXPECT_EQ (scale->setContentScaleFactor (2.0f), kResultFalse);
        FUnknownPtr<IParameterFinder> finder (view);
        EXPECT_TRUE (finder);
    }
    view = nullptr;
    EXPECT_TRUE (eventually ([] { return getNumLiveVST3Editors() == 0; }));
}

TEST (Vst3Editor, ARunLoopHostDrivesTheEditorWhileAttachedAndGetsItsSize)
{
    ASSERT_TRUE (displayPrepared);
    {
        EditorFixture f (true);
        f.open();
        EXPECT_EQ (f.sizeResult, kResultOk);
        EXPECT_EQ (f.attachResult, kResultOk);
        EXPECT_TRUE (f.messageThreadAfterAttach);
        // The product panel at 100 % under the 80-pixel header strip.
        EXPECT_EQ (f.firstSize.getWidth(), 618);
        EXPECT_EQ (f.firstSize.getHeight(), 414);
        EXPECT_TRUE (KX::KXMessageThread::isHostDriven());
        EXPECT_GT (f.host->handlerCount(), 0u);

        // The content is a child window of the host's window, of the size getSize answered:
        // the host made its window that size, so there is nothing to ask it.
        EXPECT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
        EXPECT_TRUE (f.host->call ([] {})); // a pending request would have gone out by now
        EXPECT_TRUE (f.host->resizes().empty());
        int viewHeight = 0;
        f.host->call ([&] { viewHeight = f.editor()->getViewComponent()->getHeight(); });
        EXPECT_EQ (f.firstSize.getHeight(), viewHeight);

        f.close();
        EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
        // The host removes one registration per unregister call: every one of ours is gone.
        EXPECT_EQ (f.host->handlerCount(), 0u);
        EXPECT_EQ (f.host->timerCount(), 0u);
    }
    EXPECT_TRUE (eventually ([] { return getNumLiveVST3Editors() == 0; }));
}

TEST (Vst3Editor, AHostWithoutARunLoopKeepsOurMessageThread)
{
    ASSERT_TRUE (displayPrepared);
    {
        EditorFixture f (false);
        f.open();
        EXPECT_EQ (f.sizeResult, kResultOk);
        EXPECT_EQ (f.attachResult, kResultOk);
        EXPECT_FALSE (f.messageThreadAfterAttach);
        EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
        EXPECT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
        f.close();
    }
    EXPECT_TRUE (eventually ([] { return getNumLiveVST3Editors() == 0; }));
}

// The host attaches while our message thread is busy waiting for that host: attached must
// come back, and the editor appears once our thread is free.
TEST (Vst3EditorThreads, AttachingWhileOurThreadWaitsForTheHostDoesNotDeadlock)
{
    ASSERT_TRUE (displayPrepared);
    {
        EditorFixture f (true);
        std::promise<void> attachedReturned;
        auto returned = attachedReturned.get_future().share();
        juce::MessageManager::callAsync ([returned] { returned.wait(); });
        f.open();
        attachedReturned.set_value();
        EXPECT_EQ (f.attachResult, kResultOk);
        EXPECT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
        EXPECT_TRUE (eventually ([] { return KX::KXMessageThread::isHostDriven(); }));
        f.close();
        EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    }
    EXPECT_TRUE (eventually ([] { return getNumLiveVST3Editors() == 0; }));
}

TEST (Vst3Editor, EditsFromTheViewReachTheHostAsOneGesture)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.open();
    IQRAPlugIn* plugIn = f.effect->getPlugIn();
    const int32 index = plugIn->findParameterIndex (kDriveId);
    ASSERT_GE (index, 0);
    double refreshed = -1.0;
    ASSERT_TRUE (f.host->call ([&] {
        auto* controller = f.editor()->getViewComponent()->getParameterController();
        controller->touchParameter (kDriveId);
        controller->notifyParameterChanged (kDriveId, 6.0, nullptr);
        controller->releaseParameter (kDriveId);
        refreshed = controller->getParameterValue (kDriveId);
    }));
    const auto edits = f.handler->edits();
    ASSERT_EQ (edits.size(), 3u);
    EXPECT_EQ (edits[0].kind, 'b');
    EXPECT_EQ (edits[1].kind, 'p');
    EXPECT_EQ (edits[2].kind, 'e');
    for (const auto& e : edits)
        EXPECT_EQ (e.id, static_cast<ParamID> (index));
    EXPECT_DOUBLE_EQ (edits[1].value, plugIn->parameterValueToNormalized (index, 6.0));
    EXPECT_DOUBLE_EQ (refreshed, edits[1].value);
    EXPECT_DOUBLE_EQ (plugIn->getParameterValue (index), 6.0);
    f.close();
}

TEST (Vst3Editor, AHostThatPadsTheAskedSizeGetsTheAskedSize)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.open();
    juce::Rectangle<int> padded, other;
    ASSERT_TRUE (f.host->call ([&] {
        auto* editor = f.editor();
        editor->setViewContainerSize (400, 700); // the fake host answers with the same size
        ViewRect r (0, 0, 701, 401);
        editor->onSize (&r);
        padded = editor->getContentWrapper()->getBounds();
        ViewRect r2 (0, 0, 703, 400);
        editor->onSize (&r2);
        other = editor->getContentWrapper()->getBounds();
    }));
    EXPECT_EQ (padded, juce::Rectangle<int> (0, 0, 700, 400));
    EXPECT_EQ (other, juce::Rectangle<int> (0, 0, 703, 400));
    f.close();
}

TEST (Vst3Editor, ALatencyChangeRestartsTheComponentOnce)
{
    EditorFixture f (true);
    auto view = owned (f.effect->createView ("editor"));
    auto* editor = static_cast<KXVST3Editor*> (view.get());
    IQRAPlugIn* plugIn = f.effect->getPlugIn();
    const int32 os = plugIn->findParameterIndex (0x734F5365); // 'sOSe'
    ASSERT_GE (os, 0);
    const size_t before = f.handler->restarts().size();
    {
        // The value change asks our message thread to tell the host its news at once; held, it
        // and the editor's report reach the host as one restart, whichever of them comes first.
        KXTest::MessageThreadBlocker blocker;
        plugIn->setParameterValue (os, 1.0, false);
        ASSERT_GT (plugIn->getLatencySamples(), 0u);
        editor->updateLatency();
    }
    // No view attached, no run loop in the host context: the latency goes from our message thread,
    // the new value with the host's next UI call.
    const auto latencyRestarts = [&] {
        const auto restarts = f.handler->restarts();
        return countRestartsWith (std::vector<int32> (restarts.begin() + long (before), restarts.end()), KXShellVST3::kLatencyChangedFlag);
    };
    ASSERT_TRUE (deliverPending (*f.effect.effect));
    EXPECT_EQ (latencyRestarts(), 1u);
    // The latency the host was told is not told again.
    editor->updateLatency();
    ASSERT_TRUE (deliverPending (*f.effect.effect));
    EXPECT_EQ (latencyRestarts(), 1u);
    f.effect->getParamNormalized (0);
    ASSERT_TRUE (deliverPending (*f.effect.effect));
    EXPECT_EQ (latencyRestarts(), 1u);
    view = nullptr;
}

// What plug-in validators do: open and close the editor many times while audio runs, with two
// instances at once.
TEST (Vst3EditorThreads, OpenAndClose50TimesWhileProcessingWithTwoInstances)
{
    ASSERT_TRUE (displayPrepared);
    {
        EditorFixture a (true), b (true);
        std::atomic<bool> stop { false };
        std::thread audio ([&] {
            AudioFixture blockA (2, 64), blockB (2, 64);
            while (! stop)
            {
                a.effect->process (blockA.data);
                b.effect->process (blockB.data);
                std::this_thread::sleep_for (std::chrono::microseconds (200));
            }
        });
        a.effect->setActive (true);
        b.effect->setActive (true);
        for (int round = 0; round < 50; ++round)
        {
            a.open();
            b.open();
            ASSERT_EQ (a.attachResult, kResultOk);
            ASSERT_EQ (b.attachResult, kResultOk);
            b.close();
            a.close();
        }
        stop = true;
        audio.join();
        EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    }
    EXPECT_TRUE (eventually ([] { return getNumLiveVST3Editors() == 0; }));
}

// The zoom choice: the panel at 150 % asks the host for its new size (header strip included)
// and keeps the choice in the user's preferences, which the tests keep in the build tree.
#include "core/model/IKXPlugInUI.h"
#include "core/support/KXPreferences.h"

TEST (Vst3Editor, A150PercentZoomAsksTheHostForItsSizeAndIsStored)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.open();
    juce::String stored;
    juce::File file;
    ASSERT_TRUE (f.host->call ([&] {
        auto* ui = f.editor()->getViewComponent()->getPlugInUI();
        ASSERT_NE (ui, nullptr);
        ui->setMagnification (150);
        file = getGlobalPreferences()->getFile();
        stored = file.loadFileAsString();
    }));
    // One request with the final size, on the host's UI thread, while getSize still answers
    // the size the host had agreed to.
    ASSERT_TRUE (eventually ([&] { return f.host->resizes().size() == 1; }));
    EXPECT_TRUE (f.host->call ([] {}));
    ASSERT_EQ (f.host->resizes().size(), 1u);
    EXPECT_EQ (f.host->resizes().back(), std::make_pair (927, 581));
    EXPECT_EQ (f.host->sizesDuringResize().back(), std::make_pair (618, 414));
    ViewRect agreed;
    ASSERT_TRUE (f.host->call ([&] { f.view->getSize (&agreed); }));
    EXPECT_EQ (std::make_pair (agreed.getWidth(), agreed.getHeight()), std::make_pair (927, 581));
    EXPECT_TRUE (stored.contains ("WQKL_SML")) << stored;
    EXPECT_EQ (getGlobalPreferences()->getIntValue ("WQKL_SML"), 150);
    if (const char* home = std::getenv ("XDG_CONFIG_HOME"))
        EXPECT_TRUE (file.isAChildOf (juce::File (home))) << file.getFullPathName();

    ASSERT_TRUE (f.host->call ([&] { f.editor()->getViewComponent()->getPlugInUI()->setMagnification (100); }));
    ASSERT_TRUE (eventually ([&] { return f.host->resizes().size() == 2; }));
    EXPECT_EQ (f.host->resizes().back(), std::make_pair (618, 414));
    EXPECT_EQ (f.host->sizesDuringResize().back(), std::make_pair (927, 581));
    EXPECT_TRUE (f.host->resizesOnUIThreadOnly());
    juce::Rectangle<int> wrapper;
    ASSERT_TRUE (f.host->call ([&] { wrapper = f.editor()->getContentWrapper()->getBounds(); }));
    EXPECT_EQ (wrapper, juce::Rectangle<int> (0, 0, 618, 414));
    f.close();
}

//==============================================================================
// A right click on a control asks a host that offers IComponentHandler3 for its parameter menu.
#include "pluginterfaces/vst/ivstcontextmenu.h"

namespace
{
class RecordingMenu : public FObject, public IContextMenu
{
public:
    int32 PLUGIN_API getItemCount() override { return 0; }
    tresult PLUGIN_API getItem (int32, Item&, IContextMenuTarget**) override { return kResultFalse; }
    tresult PLUGIN_API addItem (const Item&, IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API removeItem (const Item&, IContextMenuTarget*) override { return kResultOk; }
    tresult PLUGIN_API popup (UCoord x, UCoord y) override
    {
        popups.emplace_back (x, y);
        return kResultOk;
    }
    OBJ_METHODS (RecordingMenu, FObject)
    DEFINE_INTERFACES
        DEF_INTERFACE (IContextMenu)
    END_DEFINE_INTERFACES (FObject)
    REFCOUNT_METHODS (FObject)

    std::vector<std::pair<int, int>> popups;
};

class MenuHandler : public RecordingHandler, public IComponentHandler3
{
public:
    IContextMenu* PLUGIN_API createContextMenu (IPlugView* view, const ParamID* id) override
    {
        asked.push_back ({ view, id != nullptr ? *id : 0xFFFFFFFFu });
        menu->addRef();
        return menu;
    }
    tresult PLUGIN_API queryInterface (const TUID iid, void** obj) override
    {
        QUERY_INTERFACE (iid, obj, IComponentHandler3::iid, IComponentHandler3)
        return RecordingHandler::queryInterface (iid, obj);
    }
    uint32 PLUGIN_API addRef() override { return RecordingHandler::addRef(); }
    uint32 PLUGIN_API release() override { return RecordingHandler::release(); }

    IPtr<RecordingMenu> menu = owned (new RecordingMenu());
    std::vector<std::pair<IPlugView*, ParamID>> asked;
};

} // namespace

TEST (Vst3Editor, ARightClickOpensTheHostsParameterMenu)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    auto handler = owned (new MenuHandler());
    f.effect->setComponentHandler (handler);
    f.open();
    bool left = true, right = false;
    ASSERT_TRUE (f.host->call ([&] {
        auto& view = *f.editor()->getViewComponent();
        left = f.editor()->handleParameterMouseDown (kDriveId, clickOn (view, juce::ModifierKeys::leftButtonModifier, { 30.0f, 120.0f }));
        right = f.editor()->handleParameterMouseDown (kDriveId, clickOn (view, juce::ModifierKeys::rightButtonModifier, { 30.0f, 120.0f }));
    }));
    EXPECT_FALSE (left);
    EXPECT_TRUE (right);
    ASSERT_EQ (handler->asked.size(), 1u);
    EXPECT_EQ (handler->asked[0].first, f.view.get());
    EXPECT_EQ (handler->asked[0].second, (ParamID) f.effect->getPlugIn()->findParameterIndex (kDriveId));
    ASSERT_EQ (handler->menu->popups.size(), 1u);
    EXPECT_EQ (handler->menu->popups[0], std::make_pair (30, 120));
    f.close();
    f.effect->setComponentHandler (nullptr);
}

//==============================================================================
namespace
{
/** A host whose other threads wait for the instance's parameter lock (a value set from its
    automation) while they hold a lock its handler takes too: each call its UI thread hears (an
    edit, a restart, a dirty mark) asks another thread to take that lock, which comes free only
    when no caller up the stack holds it. */
class LockProbingHandler : public RecordingHandler
{
public:
    explicit LockProbingHandler (std::recursive_mutex& parameterLock) : mParameterLock (parameterLock) {}

    tresult PLUGIN_API beginEdit (ParamID id) override
    {
        probe (mEdits);
        return RecordingHandler::beginEdit (id);
    }
    tresult PLUGIN_API performEdit (ParamID id, ParamValue value) override
    {
        probe (mEdits);
        return RecordingHandler::performEdit (id, value);
    }
    tresult PLUGIN_API endEdit (ParamID id) override
    {
        probe (mEdits);
        return RecordingHandler::endEdit (id);
    }
    tresult PLUGIN_API restartComponent (int32 flags) override
    {
        probe (mRestarts);
        return RecordingHandler::restartComponent (flags);
    }
    tresult PLUGIN_API setDirty (TBool state) override
    {
        probe (mDirtyMarks);
        return RecordingHandler::setDirty (state);
    }

    /** Calls of one kind: how many came, and how many while the parameter lock stayed taken (for
        a second: a tick may hold it a moment, the calling thread for good). */
    struct Probed
    {
        std::atomic<int> heard { 0 };
        std::atomic<int> underLock { 0 };
    };
    const Probed& probedEdits() const { return mEdits; }
    const Probed& probedRestarts() const { return mRestarts; }
    const Probed& probedDirtyMarks() const { return mDirtyMarks; }

    /** Counts from now on. */
    void startProbing() { mProbing = true; }

private:
    void probe (Probed& kind)
    {
        if (! mProbing)
            return;
        ++kind.heard;
        const bool free = eventually ([this] { return KXTest::isFreeElsewhere (mParameterLock); }, std::chrono::seconds (1));
        if (! free)
            ++kind.underLock;
    }

    std::recursive_mutex& mParameterLock;
    std::atomic<bool> mProbing { false };
    Probed mEdits, mRestarts, mDirtyMarks;
};
} // namespace

// The header's undo and redo put a value back through the editor while the instance holds its
// parameter lock: the host hears each step as a gesture on its UI thread once the lock is let go,
// in the order made, and an edit made at once afterwards comes after them. What the steps change
// besides (the state to save, the latency of an O/S step) reaches the host's handler there too.
TEST (Vst3EditorThreads, UndoAndRedoReachTheHostOnItsUIThreadInOrderWithNoLockOfOursHeld)
{
    ASSERT_TRUE (displayPrepared);
    using KXTest::Product::kOversamplingId;
    struct Case
    {
        const char* name;
        uint32_t parameter;
        bool latencyMoves; // the steps change the latency: the host hears restarts
    };
    const Case cases[] = { { "Drive", kDriveId, false }, { "O/S", kOversamplingId, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorFixture f (true);
        IQRAPlugIn* plugIn = f.effect->getPlugIn();
        auto* values = dynamic_cast<QRAPlugIn&> (*plugIn).getParameterValues();
        ASSERT_NE (values, nullptr);
        auto handler = owned (new LockProbingHandler (values->getParameterLock()));
        f.effect->setComponentHandler (handler);
        f.open();
        const int32 index = plugIn->findParameterIndex (c.parameter);
        ASSERT_GE (index, 0);
        const double before = plugIn->getParameterValue (index);
        // Two values apart from the first and from each other: Drive in dB, O/S a step of 0..2.
        const double dragged = c.parameter == kDriveId ? before + 3.0 : (before == 2.0 ? 0.0 : 2.0);
        const double draggedAfter = c.parameter == kDriveId ? before + 5.0 : 3.0 - before - dragged;
        ASSERT_NE (draggedAfter, before);
        ASSERT_NE (draggedAfter, dragged);
        const auto normalized = [&] (double plain) { return plugIn->parameterValueToNormalized (index, plain); };

        // The step to take back: a drag, which the host hears at once.
        ASSERT_TRUE (f.host->call ([&] { f.editor()->getViewComponent()->getPlugInUI()->performParameterChange (index, dragged); }));
        const size_t afterDrag = handler->edits().size();
        ASSERT_GE (afterDrag, 3u);
        ASSERT_TRUE (f.host->call ([] {})); // what the drag asked of the host's UI thread has come
        const int restartsBefore = int (handler->restarts().size());
        handler->startProbing();

        const auto press = [&] (KXPillToggleButton& button) {
            ASSERT_TRUE (button.isEnabled());
            KXTest::press (button);
        };
        auto& header = f.editor()->getViewComponent()->getHeader();
        ASSERT_TRUE (f.host->call ([&] {
            header.refreshUndoAndSnapshotState();
            press (header.getUndoButton());
        }));
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (index), before);
        ASSERT_TRUE (f.host->call ([&] {
            header.refreshUndoAndSnapshotState();
            press (header.getRedoButton());
            // A drag right after, before the host's run loop turns.
            f.editor()->getViewComponent()->getPlugInUI()->performParameterChange (index, draggedAfter);
        }));
        EXPECT_DOUBLE_EQ (plugIn->getParameterValue (index), draggedAfter);
        ASSERT_TRUE (eventually ([&] { return handler->edits().size() >= afterDrag + 9; }));
        EXPECT_TRUE (f.host->call ([] {})); // anything else on its way has come by now

        // Each step a gesture of its own (a value the editor and the instance both report is
        // heard twice, the same), in the order made, all on the host's UI thread.
        const auto edits = handler->edits();
        const auto threads = handler->editThreads();
        struct Gesture
        {
            const char* name;
            double value;
        };
        const Gesture gestures[] = { { "undo", normalized (before) }, { "redo", normalized (dragged) }, { "drag after", normalized (draggedAfter) } };
        size_t k = afterDrag;
        for (const auto& g : gestures)
        {
            SCOPED_TRACE (g.name);
            ASSERT_LT (k, edits.size());
            EXPECT_EQ (edits[k].kind, 'b');
            ++k;
            int heard = 0;
            for (; k < edits.size() && edits[k].kind == 'p'; ++k, ++heard)
                EXPECT_DOUBLE_EQ (edits[k].value, g.value);
            EXPECT_GE (heard, 1);
            ASSERT_LT (k, edits.size());
            EXPECT_EQ (edits[k].kind, 'e');
            ++k;
        }
        EXPECT_EQ (k, edits.size()) << "more edits than the three gestures";
        for (size_t i = afterDrag; i < edits.size(); ++i)
        {
            EXPECT_EQ (edits[i].id, static_cast<ParamID> (index)) << i;
            EXPECT_EQ (threads[i], f.host->uiThread()) << i;
        }
        EXPECT_EQ (handler->probedEdits().heard.load(), int (edits.size() - afterDrag));
        EXPECT_EQ (handler->probedEdits().underLock.load(), 0) << "the host heard edits while our parameter lock was held";

        // The state to save changed: a dirty mark; a latency that moved: restarts. Neither from
        // under the lock.
        EXPECT_TRUE (eventually ([&] { return handler->probedDirtyMarks().heard.load() >= 1; })) << "no dirty mark after the steps";
        if (c.latencyMoves)
            EXPECT_TRUE (eventually ([&] { return handler->probedRestarts().heard.load() >= 1; })) << "no restart for the latency";
        EXPECT_TRUE (f.host->call ([] {}));
        EXPECT_EQ (handler->probedRestarts().heard.load(), int (handler->restarts().size()) - restartsBefore);
        EXPECT_EQ (handler->probedRestarts().underLock.load(), 0) << "of " << handler->probedRestarts().heard.load() << " restarts";
        EXPECT_EQ (handler->probedDirtyMarks().underLock.load(), 0) << "of " << handler->probedDirtyMarks().heard.load() << " dirty marks";
        f.close();
        f.effect->setComponentHandler (nullptr);
    }
}

//==============================================================================
// Hosts that select every descriptor for writing call our handlers all the time: that must not
// make us dispatch all the time.
TEST (Vst3EditorThreads, AHostCallingTheHandlersAllTheTimeDoesNotMakeUsDispatch)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.host->runLoop().setCallWhenWritable (true);
    f.open();
    ASSERT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
    const int callsBefore = f.host->runLoop().getCalls();
    const auto pumpsBefore = KX::KXMessageThread::getPumpCount();
    std::this_thread::sleep_for (std::chrono::milliseconds (300));
    const int calls = f.host->runLoop().getCalls() - callsBefore;
    const auto pumps = static_cast<int> (KX::KXMessageThread::getPumpCount() - pumpsBefore);
    // The panel's own tick still dispatches a few times; the host's calls are many more.
    EXPECT_GT (calls, 200);
    EXPECT_LT (pumps * 10, calls) << pumps << " dispatches for " << calls << " host calls";
    f.close();
}

// The host removes the view from another thread while its UI thread (which drives JUCE) is busy
// waiting: JUCE goes back to our thread and the content leaves the host's window.
TEST (Vst3EditorThreads, RemovedFromAnotherThreadWhileTheUIThreadWaitsHandsBack)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.open();
    ASSERT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
    ASSERT_TRUE (KX::KXMessageThread::isHostDriven());

    std::promise<void> removedReturned, hostWaits;
    auto returned = removedReturned.get_future().share();
    std::thread busyHost ([&] {
        f.host->call ([returned, &hostWaits] {
            hostWaits.set_value();
            returned.wait();
        }, std::chrono::seconds (30));
    });
    // The UI thread waits outside any pump of ours from here on (a fixed sleep let a slow pump,
    // still running on it, take the hand-back past removed's return).
    hostWaits.get_future().wait();
    const auto result = f.view->removed();
    const bool drivenAfter = KX::KXMessageThread::isHostDriven();
    removedReturned.set_value();
    busyHost.join();

    EXPECT_EQ (result, kResultOk);
    EXPECT_FALSE (drivenAfter);
    // Asked of the host's (now free) thread: the content left when removed returned.
    EXPECT_EQ (f.host->childWindowCount(), 0u);
    EXPECT_EQ (f.host->handlerCount(), 0u);
    f.releaseRemoved();
}

// attached posts the embedding to our busy thread and the host removes the view before it ran:
// the late embedding must not put the content into the host's (maybe destroyed) window.
TEST (Vst3EditorThreads, AnEmbeddingPostedBeforeRemovedIsDropped)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (false);
    ASSERT_TRUE (f.host->call ([&] {
        f.view = owned (f.effect->createView ("editor"));
        f.view->setFrame (f.host);
        ViewRect size;
        EXPECT_EQ (f.view->getSize (&size), kResultOk); // the content exists from here on
    }));
    std::promise<void> release;
    auto released = release.get_future().share();
    std::promise<void> busy;
    juce::MessageManager::callAsync ([released, &busy] {
        busy.set_value();
        released.wait();
    });
    busy.get_future().wait();
    ASSERT_TRUE (f.host->call ([&] {
        f.view->attached (f.host->parentWindow(), "X11EmbedWindowID");
        f.view->removed();
    }, std::chrono::seconds (30)));
    release.set_value();
    EXPECT_TRUE (KXTest::flushMessageThread());
    EXPECT_TRUE (KXTest::flushMessageThread());
    EXPECT_EQ (f.host->childWindowCount(), 0u);
    bool onDesktop = true, made = false;
    EXPECT_TRUE (KXTest::runOnMessageThread ([&] {
        auto* wrapper = f.editor()->getContentWrapper();
        made = wrapper != nullptr;
        onDesktop = made && wrapper->isOnDesktop();
    }));
    EXPECT_TRUE (made);
    EXPECT_FALSE (onDesktop);
    f.releaseRemoved();
}

// A host that unloads the module while a view is still attached (editorhost with two windows):
// its run loop keeps nothing of ours, and the view removed afterwards still hands JUCE back.
TEST (Vst3EditorThreads, TheModuleLeavingLetsGoOfTheHostsRunLoop)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.open();
    ASSERT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
    ASSERT_GT (f.host->handlerCount(), 0u);
    ASSERT_TRUE (f.host->call ([] { KX::KXVST3RunLoopDriver::forgetAllLoops(); }));
    EXPECT_EQ (f.host->handlerCount(), 0u);
    EXPECT_EQ (f.host->timerCount(), 0u);
    EXPECT_EQ (KX::KXVST3RunLoopDriver::getNumDrivenViews(), 0);
    f.close();
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    EXPECT_EQ (f.host->handlerCount(), 0u);
}

// The same host releases that view only after the module exit: the view lets go of its content
// and the run loop in the exit, makes nothing anew afterwards, and its late release frees the
// rest without JUCE and without the host's loop.
TEST (Vst3EditorThreads, AViewReleasedAfterTheModuleExitLetGoOfJuceAndTheRunLoopInTheExit)
{
    ASSERT_TRUE (displayPrepared);
    const int tooltipUses = getSharedTooltipWindowUseCount();
    EditorFixture f (true);
    f.open();
    ASSERT_TRUE (eventually ([&] { return f.host->childWindowCount() == 1; }));
    ASSERT_GT (f.host->handlerCount(), 0u);
    ASSERT_EQ (getSharedTooltipWindowUseCount(), tooltipUses + 1);

    ASSERT_TRUE (f.host->call ([] { KXVST3Editor::letGoBeforeUnload(); }));
    EXPECT_EQ (f.host->handlerCount(), 0u);
    EXPECT_EQ (f.host->timerCount(), 0u);
    EXPECT_EQ (KX::KXVST3RunLoopDriver::getNumDrivenViews(), 0);
    EXPECT_FALSE (KX::KXMessageThread::isHostDriven());
    EXPECT_EQ (f.host->childWindowCount(), 0) << "the content left the host's window in the exit";
    EXPECT_EQ (getSharedTooltipWindowUseCount(), tooltipUses);
    bool contentLeft = true;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { contentLeft = f.editor()->getContentWrapper() != nullptr; }));
    EXPECT_FALSE (contentLeft);

    ASSERT_TRUE (f.host->call ([&] {
        ViewRect size;
        EXPECT_EQ (f.view->getSize (&size), kResultOk) << "the size agreed before";
        EXPECT_EQ (size.getWidth(), f.firstSize.getWidth());
        EXPECT_EQ (f.view->attached (f.host->parentWindow(), "X11EmbedWindowID"), kResultFalse);
        EXPECT_EQ (f.view->removed(), kResultOk);
        // The last release, on the host's thread: no deletion is posted to a loop that is gone.
        f.view = nullptr;
        EXPECT_EQ (getNumLiveVST3Editors(), 0);
    }));
    EXPECT_EQ (f.host->handlerCount(), 0u);
    EXPECT_EQ (f.host->timerCount(), 0u);
    EXPECT_EQ (f.host->childWindowCount(), 0);
    EXPECT_EQ (getSharedTooltipWindowUseCount(), tooltipUses);
}

//==============================================================================
// A whole state the editor puts in place (a preset from the browser, the factory default) changes
// every parameter at once without an edit gesture: the host hears it as one restart with the
// values-changed flag, on its UI thread, and reads the new values when it does.
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/presets/KXGenericPreset.h"

TEST (Vst3Editor, AWholeStateFromTheEditorRestartsTheHostOnceWithTheNewValues)
{
    ASSERT_TRUE (displayPrepared);
    struct Case
    {
        const char* name;
        void (*apply) (IKXPlugInUI& ui, const KXGenericPreset& saved);
    };
    const Case cases[] = {
        { "preset", [] (IKXPlugInUI& ui, const KXGenericPreset& saved) { ui.loadPreset (saved, 0); } },
        { "factory default", [] (IKXPlugInUI& ui, const KXGenericPreset&) {
              auto* snapshot = ui.createDefaultSnapshot();
              ASSERT_NE (snapshot, nullptr);
              ui.applySnapshot (snapshot, true);
              QRAPlugInSnapshot::destroy (snapshot);
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditorFixture f (true);
        f.open();
        IQRAPlugIn* plugIn = f.effect->getPlugIn();
        const int32 drive = plugIn->findParameterIndex (kDriveId);
        ASSERT_GE (drive, 0);
        const double defaultDrive = plugIn->getParameterValue (drive);

        // The saved state has Drive at 6; the current one has it elsewhere.
        KXGenericPreset saved;
        ASSERT_TRUE (f.host->call ([&] {
            auto* ui = f.editor()->getViewComponent()->getPlugInUI();
            ASSERT_NE (ui, nullptr);
            plugIn->setParameterValue (drive, 6.0, false);
            ui->getCurrentPreset (saved);
            plugIn->setParameterValue (drive, std::string (c.name) == "preset" ? defaultDrive : 6.0, false);
        }));
        const double expected = plugIn->parameterValueToNormalized (drive, std::string (c.name) == "preset" ? 6.0 : defaultDrive);
        ASSERT_NE (f.effect->getParamNormalized (static_cast<ParamID> (drive)), expected);
        // The set-up changed values by itself too: whatever it restarts comes before the count.
        const size_t afterSetUp = f.handler->restarts().size();
        (void) eventually ([&] { return f.handler->restarts().size() > afterSetUp; }, std::chrono::seconds (1));
        EXPECT_TRUE (f.host->call ([] {}));
        ASSERT_TRUE (KXTest::flushMessageThread());
        EXPECT_TRUE (f.host->call ([] {}));

        std::vector<double> readAtRestart;
        f.handler->onRestart = [&] { readAtRestart.push_back (f.effect->getParamNormalized (static_cast<ParamID> (drive))); };
        const size_t before = f.handler->restarts().size();
        ASSERT_TRUE (f.host->call ([&] { c.apply (*f.editor()->getViewComponent()->getPlugInUI(), saved); }));

        ASSERT_TRUE (eventually ([&] { return f.handler->restarts().size() > before; }));
        EXPECT_TRUE (f.host->call ([] {})); // a second restart would have come by now
        ASSERT_TRUE (KXTest::flushMessageThread());
        const auto restarts = f.handler->restarts();
        const auto threads = f.handler->restartThreadIds();
        ASSERT_EQ (restarts.size(), before + 1);
        EXPECT_EQ (restarts.back(), kParamValuesChanged);
        EXPECT_EQ (threads.back(), f.host->uiThread());
        ASSERT_EQ (readAtRestart.size(), 1u);
        EXPECT_DOUBLE_EQ (readAtRestart[0], expected);
        f.handler->onRestart = nullptr;
        f.close();
    }
}

TEST (Vst3Editor, RemovedClosesAValueEntryLeftOpenWithoutApplyingIt)
{
    ASSERT_TRUE (displayPrepared);
    EditorFixture f (true);
    f.open();
    IQRAPlugIn* plugIn = f.effect->getPlugIn();
    const int32 drive = plugIn->findParameterIndex (kDriveId);
    const double before = plugIn->getParameterValue (drive);
    bool typed = false;
    ASSERT_TRUE (f.host->call ([&] { typed = KXTest::DriveValueEntry::openAndType (*f.editor()->getViewComponent(), "34"); }));
    ASSERT_TRUE (typed);

    // Removed alone: the host keeps the view (and may attach it again), so its deletion cannot be
    // what closes the entry.
    ASSERT_TRUE (f.host->call ([&] { EXPECT_EQ (f.view->removed(), kResultOk); }));
    bool open = true;
    ASSERT_TRUE (KXTest::runOnMessageThread ([&] { open = KXTest::DriveValueEntry::isOpen (*f.editor()->getViewComponent()); }));
    EXPECT_FALSE (open);
    EXPECT_EQ (plugIn->getParameterValue (drive), before);
    EXPECT_TRUE (f.handler->edits().empty());
    f.releaseRemoved();
}
