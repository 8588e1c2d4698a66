#include "shell/editors/vst2/KXShellVSTEffectEditor.h"

#include "adapters/vst2/KXShellVSTEffectBase.h"
#include "core/messaging/KXMessageThread.h"
#include "shell/editors/KXEditorThreadCalls.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/vst2/KXShell_VST_GUI.h"
#include "shell/view/KXShell_ViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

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

KXShellVSTEffectEditor::KXShellVSTEffectEditor (KXShellVSTEffectBase* effect)
    : AEffEditor (effect), mEffect (effect), mGUI (std::make_unique<KXShell_VST_GUI> (this, effect))
{
}

KXShellVSTEffectEditor::~KXShellVSTEffectEditor()
{
    mSelf.reset();
    if (isOpen())
        close();

    // The view's UI belongs to the effect's instance, which dies right after the editor: the
    // view goes first, on the message thread.
    auto view = std::move (mView);
    auto* gui = mGUI.get();
    if (view != nullptr && ! KXEditorThreadCalls::runAndWait ([&view] { view.reset(); }, kDestroyWaitMs))
    {
        // The message thread is stuck: cut the view off from the effect and let it go later.
        gui->detach();
        auto orphan = std::make_shared<std::unique_ptr<KXShell_ViewComponent>> (std::move (view));
        auto orphanGUI = std::make_shared<std::unique_ptr<KXShell_VST_GUI>> (std::move (mGUI));
        KXEditorThreadCalls::run ([orphan, orphanGUI] { orphan->reset(); orphanGUI->reset(); });
    }
}

void KXShellVSTEffectEditor::ensureView()
{
    if (mView != nullptr)
        return;
    mView.reset (createShellViewComponent (mGUI.get()));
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
    int width = 0, height = 0;
    const bool made = KXEditorThreadCalls::runAndWait ([&] {
        ensureView();
        width = mView->getWidth();
        height = mView->getHeight();
    }, kHostCallWaitMs);
    if (! made)
    {
        *rect = nullptr;
        return false;
    }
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
    if (! mDriving)
    {
        mDriving = true;
        KX::KXMessageThread::beginHostDriving (kTakeOverWaitMs);
    }
    // Asked, as hosts expect, though the view does nothing with the answer.
    if (mEffect != nullptr)
        mEffect->hostSendsTimeInfo();
    std::weak_ptr<KXShellVSTEffectEditor*> self = mSelf;
    KXEditorThreadCalls::run ([self, parentWindow] {
        if (auto alive = self.lock())
            (*alive)->embed (parentWindow);
    });
    return true;
}

void KXShellVSTEffectEditor::embed (void* parent)
{
    if (getSystemWindow() != parent)
        return; // closed (or opened elsewhere) before this ran
    ensureView();
    mView->setTopLeftPosition (0, 0);
    mView->addToDesktop (0, parent);
    mView->setVisible (true);
    if (auto* peer = mView->getPeer())
        mEmbeddedWindow = reinterpret_cast<uintptr_t> (peer->getNativeHandle());
}

bool KXShellVSTEffectEditor::takeOffDesktop()
{
    // The host may destroy its window once close returns: the content must be out of it.
    const bool done = KXEditorThreadCalls::runAndWait ([this] {
        if (mView != nullptr)
            mView->removeFromDesktop();
        mEmbeddedWindow = 0;
    }, kHostCallWaitMs);
    if (! done)
        KXEmbeddedWindow::rescue (mEmbeddedWindow.exchange (0));
    return done;
}

void KXShellVSTEffectEditor::close()
{
    takeOffDesktop();
    AEffEditor::close();
    if (mDriving)
    {
        mDriving = false;
        KX::KXMessageThread::endHostDriving();
    }
}

void KXShellVSTEffectEditor::idle()
{
    KX::KXMessageThread::pump ([this] {
        KX::KXMessageThread::dispatchPendingMessages();
        if (mBoundsPending && mView != nullptr)
            if (auto* peer = mView->getPeer())
            {
                peer->updateBounds();
                mBoundsPending = false;
            }
    });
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
    if (mView != nullptr && mEffect != nullptr)
    {
        if (! mEffect->sizeWindow (width, height) && getSystemWindow() != nullptr)
            KXEmbeddedWindow::resizeBy (reinterpret_cast<uintptr_t> (getSystemWindow()), width - mLastWidth, height - mLastHeight);
        mBoundsPending = true;
    }
    mLastWidth = width;
    mLastHeight = height;
}
