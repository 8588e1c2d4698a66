#include "shell/editors/vst2/KXShellVSTEffectEditor.h"

#include "shell/editors/vst2/IKXVST2EditorAdapter.h"
#include "core/messaging/KXMessageThread.h"
#include "shell/editors/KXEditorThreadCalls.h"
#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/vst2/KXShell_VST_GUI.h"
#include "shell/editors/vst2/KXVST2EditorKeys.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_ViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <utility>

namespace
{
short toShort (int value)
{
    return static_cast<short> (juce::jlimit (-32768, 32767, value));
}

// How long the editor's destruction waits for the message thread before it gives up on
// deleting the view there.
constexpr int kDestroyWaitMs = 10000;
} // namespace

KXShellVSTEffectEditor::KXShellVSTEffectEditor (IKXVST2EditorAdapter* effect)
    : AEffEditor (effect->getEditedEffect()), mEffect (effect), mGUI (std::make_unique<KXShell_VST_GUI> (this, effect)),
      mKeys (std::make_unique<KXVST2EditorKeys>())
{
}

KXShellVSTEffectEditor::~KXShellVSTEffectEditor()
{
    if (isOpen())
        close();
    // Work handed over earlier and still running (a rectangle asked for from another thread,
    // whose wait gave up) ends first; nothing handed over reaches the editor afterwards.
    mPostedWork.detach();

    // The view's UI belongs to the effect's instance, which dies right after the editor: the
    // view goes first, on the message thread, and the GUI it talks to after it. The call holds
    // them itself: one that has not begun when the wait gives up never runs, and the parts are
    // deleted on the message thread later.
    struct Parts
    {
        std::unique_ptr<KXEditorEmbedding> embedding;
        std::unique_ptr<KXShell_ViewComponent> view;
        std::unique_ptr<KXShell_VST_GUI> gui;
    };
    auto parts = std::make_shared<Parts>();
    parts->embedding = std::move (mEmbedding);
    parts->view = std::move (mView);
    parts->gui = std::move (mGUI);
    const auto deleteParts = [] (Parts& p) {
        p.embedding.reset();
        p.view.reset();
        p.gui.reset();
    };
    bool deleted = false;
    {
        // A deletion that began ends before the scope does, even one the wait gave up on.
        KXPostedWorkGuard<Parts> handOver { *parts };
        deleted = KXEditorThreadCalls::runAndWait ([work = handOver.getHandle(), deleteParts] { work.run (deleteParts); }, kDestroyWaitMs);
    }
    if (! deleted && parts->gui != nullptr)
    {
        // The message thread is stuck: the parts are still whole and nothing else holds them.
        // The view is cut off from the effect and the editor, then deleted on the message
        // thread whenever it comes free.
        parts->gui->detach();
        KXEditorThreadCalls::run ([parts, deleteParts] { deleteParts (*parts); });
    }
}

void KXShellVSTEffectEditor::ensureView()
{
    if (mView != nullptr)
        return;
    mView.reset (createShellViewComponent (mGUI.get()));
    // Made for a size request, perhaps long before the editor opens (or never): it ticks only
    // while it is shown.
    mView->setTicking (false);
    if (mLastWidth == 0 && mLastHeight == 0)
    {
        mLastWidth = mView->getWidth();
        mLastHeight = mView->getHeight();
    }
}

bool KXShellVSTEffectEditor::getRect (ERect** rect)
{
    if (rect == nullptr)
        return false;
    // The call may run after the wait gave up: it writes only into what it holds.
    auto size = std::make_shared<std::pair<std::atomic<int>, std::atomic<int>>>();
    const bool made = KXEditorThreadCalls::runAndWait ([work = mPostedWork.getHandle(), size] {
        work.run ([&size] (KXShellVSTEffectEditor& editor) {
            editor.ensureView();
            size->first = editor.mView->getWidth();
            size->second = editor.mView->getHeight();
        });
    }, kHostCallWaitMs);
    if (! made || size->first.load() == 0)
    {
        *rect = nullptr;
        return false;
    }
    const int width = size->first.load(), height = size->second.load();
    mRect.top = 0;
    mRect.left = 0;
    mRect.bottom = toShort (height);
    mRect.right = toShort (width);
    mLastWidth = width;
    mLastHeight = height;
    *rect = &mRect;
    return true;
}

bool KXShellVSTEffectEditor::open (void* parentWindow)
{
    AEffEditor::open (parentWindow);
    if (! mHoldsTooltipUse.exchange (true))
        acquireSharedTooltipWindow();
    if (! mDriving)
        mDriving = KX::KXMessageThread::beginHostDriving (kTakeOverWaitMs) != KX::KXMessageThread::HostDriving::refused;
    // Asked, as hosts expect, though the view does nothing with the answer.
    if (mEffect != nullptr)
        mEffect->hostSendsTimeInfo();
    KXEditorThreadCalls::run ([work = mPostedWork.getHandle(), parentWindow] {
        work.run ([parentWindow] (KXShellVSTEffectEditor& editor) { editor.embed (parentWindow); });
    });
    return true;
}

void KXShellVSTEffectEditor::embed (void* parent)
{
    if (getSystemWindow() != parent)
        return; // closed (or opened elsewhere) before this ran
    ensureView();
    takeViewOut();
    mView->setTopLeftPosition (0, 0);
    mEmbedding = std::make_unique<KXEditorEmbedding> (*mView, reinterpret_cast<uintptr_t> (parent));
    mEmbeddedWindow = mEmbedding->getHolderWindow();
    mView->setTicking (true);
    mView->onHostWindowHiddenChanged = [this] (bool hidden) {
        if (mEmbedding != nullptr)
            mEmbedding->setContentShown (! hidden);
    };
    mView->setHostWindow (reinterpret_cast<uintptr_t> (parent));
}

void KXShellVSTEffectEditor::takeViewOut()
{
    mEmbedding.reset();
    if (mView != nullptr)
        mView->removeFromDesktop();
}

bool KXShellVSTEffectEditor::takeOffDesktop()
{
    // The host may destroy its window once close returns: the content must be out of it.
    const bool done = KXEditorThreadCalls::runAndWait ([work = mPostedWork.getHandle()] {
        work.run ([] (KXShellVSTEffectEditor& editor) {
            if (editor.mView != nullptr)
            {
                editor.mView->setHostWindow (0);
                editor.mView->closeOpenedWindows();
                editor.mView->setTicking (false);
            }
            editor.takeViewOut();
            editor.mKeys->reset();
            editor.mEmbeddedWindow = 0;
        });
    }, kHostCallWaitMs);
    if (! done)
        KXEmbeddedWindow::rescue (mEmbeddedWindow.exchange (0));
    return done;
}

void KXShellVSTEffectEditor::close()
{
    // Closed from another thread than the one driving JUCE: JUCE goes back to our thread first,
    // so that taking the content off does not wait for a host thread that may wait for us.
    if (! KXEditorThreadCalls::isMessageThread())
        stopDriving();
    takeOffDesktop();
    AEffEditor::close();
    stopDriving();
    if (mHoldsTooltipUse.exchange (false))
        releaseSharedTooltipWindow();
}

void KXShellVSTEffectEditor::stopDriving()
{
    if (std::exchange (mDriving, false))
        KX::KXMessageThread::endHostDriving();
}

void KXShellVSTEffectEditor::idle()
{
    // What the pump dispatches may be the last wait of this editor's destruction on another
    // thread (a host that closes the effect there while it idles the editor here): after it,
    // the editor is reached through the guard only.
    KX::KXMessageThread::pump ([work = mPostedWork.getHandle()] {
        KX::KXMessageThread::dispatchPendingMessages();
        KXEmbeddedWindow::dispatchQueuedEvents();
        work.run ([] (KXShellVSTEffectEditor& editor) {
            if (editor.mBoundsPending && editor.mView != nullptr)
                if (auto* peer = editor.mView->getPeer())
                {
                    peer->updateBounds();
                    editor.mBoundsPending = false;
                }
        });
    });
}

bool KXShellVSTEffectEditor::onKeyDown (const KXVST2::VstKeyCode& key) { return handOverKey (key, true); }

bool KXShellVSTEffectEditor::onKeyUp (const KXVST2::VstKeyCode& key) { return handOverKey (key, false); }

bool KXShellVSTEffectEditor::handOverKey (const KXVST2::VstKeyCode& key, bool down)
{
    // The call may run after the wait gave up: it writes only into what it holds.
    auto used = std::make_shared<std::atomic<bool>> (false);
    KXEditorThreadCalls::runAndWait ([work = mPostedWork.getHandle(), key, down, used] {
        work.run ([&key, down, &used] (KXShellVSTEffectEditor& editor) {
            // Only into a view the host can see: a key before the content is in its window, or
            // after it left, goes nowhere.
            if (editor.mEmbedding == nullptr || editor.mView == nullptr)
                return;
            *used = down ? editor.mKeys->keyDown (*editor.mView, key) : editor.mKeys->keyUp (*editor.mView, key);
        });
    }, kHostCallWaitMs);
    return used->load();
}

void KXShellVSTEffectEditor::reloadPlugInUI()
{
    // Elsewhere the view's own tick notices the new instance within a frame.
    if (mView != nullptr && KXEditorThreadCalls::isMessageThread())
        mView->reloadPlugInUI();
}

void KXShellVSTEffectEditor::notifyParameterChanged (int index)
{
    if (mView != nullptr && KXEditorThreadCalls::isMessageThread())
        mView->parameterNotificationHook (index);
}

void KXShellVSTEffectEditor::resizeHostWindow (int width, int height)
{
    // The host hears of a new size on its own UI thread only (it drives JUCE while the editor
    // is open); before that, getRect answers the size.
    if (mView != nullptr && mEffect != nullptr && KX::KXMessageThread::isHostDriven() && KXEditorThreadCalls::isMessageThread())
    {
        if (! mEffect->sizeWindow (width, height) && getSystemWindow() != nullptr)
            KXEmbeddedWindow::resizeBy (reinterpret_cast<uintptr_t> (getSystemWindow()), width - mLastWidth, height - mLastHeight);
        mBoundsPending = true;
    }
    mLastWidth = width;
    mLastHeight = height;
}
