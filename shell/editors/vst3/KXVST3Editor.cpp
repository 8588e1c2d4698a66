#include "shell/editors/vst3/KXVST3Editor.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/KXPostedWorkGuard.h"
#include "core/model/IQRAPlugIn.h"
#include "shell/editors/KXEditorThreadCalls.h"
#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/editors/vst3/KXVST3RunLoopDriver.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_ViewComponent.h"
#include "widgets/base/KXWidget.h"

#include "pluginterfaces/vst/ivstcontextmenu.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace
{
std::atomic<int> gLiveEditors { 0 };

// The live editors, for a module exit that finds some still held.
struct LiveEditors
{
    std::mutex lock;
    std::vector<KXVST3Editor*> editors;
};

LiveEditors& liveEditors()
{
    static auto* s = new LiveEditors; // never destroyed: a view may be released at exit, after our statics
    return *s;
}

bool isLive (KXVST3Editor* editor)
{
    auto& live = liveEditors();
    std::lock_guard<std::mutex> guard (live.lock);
    return std::find (live.editors.begin(), live.editors.end(), editor) != live.editors.end();
}

bool isMessageThread()
{
    return KXEditorThreadCalls::isMessageThread();
}

// Hosts that place their window only after attaching and need one more layout pass then.
bool hostNeedsDelayedRelayout()
{
    const juce::PluginHostType host;
    return host.isWavelab() || host.isDaVinciResolve() || host.isDigitalPerformer();
}
} // namespace

int getNumLiveVST3Editors()
{
    return gLiveEditors.load();
}

//==============================================================================
class KXVST3Editor::ContentWrapperComponent : public juce::Component
{
public:
    explicit ContentWrapperComponent (KXVST3Editor& owner) : mOwner (owner)
    {
        mView.reset (createShellViewComponent (&owner));
        setOpaque (true);
        setBroughtToFrontOnMouseClick (true);
        setVisible (true);
        addAndMakeVisible (mView.get());
        setBounds (mView->getBounds());
        // The view's host calls (parameter changes, control search) find it through the editor.
        owner.setViewComponent (mView.get());
    }

    ~ContentWrapperComponent() override
    {
        juce::PopupMenu::dismissAllActiveMenus();
        mOwner.setViewComponent (nullptr);
        mView.reset();
    }

    KXShell_ViewComponent* getView() const { return mView.get(); }

    void paint (juce::Graphics& g) override { g.fillAll (juce::Colour (0xFF000000)); }

    void childBoundsChanged (juce::Component*) override { mOwner.resizeHostWindow(); }

private:
    KXVST3Editor& mOwner;
    std::unique_ptr<KXShell_ViewComponent> mView;
};

//==============================================================================
KXVST3Editor::KXVST3Editor (IKXVST3EditorAdapter* adapter)
    : EditorView (adapter->getEditController(), nullptr), mAdapter (adapter)
{
    mAdapter->getEditController()->addRef();
    setEditorAdapter (adapter);
    acquireSharedTooltipWindow();
    ++gLiveEditors;
    auto& live = liveEditors();
    std::lock_guard<std::mutex> guard (live.lock);
    live.editors.push_back (this);
}

KXVST3Editor::~KXVST3Editor()
{
    {
        auto& live = liveEditors();
        std::lock_guard<std::mutex> guard (live.lock);
        live.editors.erase (std::remove (live.editors.begin(), live.editors.end(), this), live.editors.end());
    }
    if (mUnloaded.load())
    {
        // Released after the module exit, JUCE stopped (or stopping) and the run loop let go:
        // content that could not be deleted in time stays as it is, JUCE's objects are gone.
        (void) mEmbedding.release();
        (void) mContentWrapper.release();
        --gLiveEditors;
        // At exit() after our statics the effect must not die now: its release knows
        // (KXLibraryPin::isExiting).
        mAdapter->getEditController()->release();
        return;
    }
    // A host that releases the view without removing it first.
    stopTimer();
    cancelPendingUpdate();
    ++mAttachment;
    if (! isMessageThread())
        leaveRunLoop();
    takeContentOut();
    leaveRunLoop();
    if (mHoldsTooltipUse.exchange (false))
        releaseSharedTooltipWindow();
    mContentWrapper.reset();
    mAdapter->getEditController()->release();
    --gLiveEditors;
}

void KXVST3Editor::letGoBeforeUnload()
{
    // JUCE's part on its message thread, where the deletions of editors run too: an editor
    // found live there stays alive while this runs. From the end of the wait on, a late
    // release deletes an editor on the host's thread: a drop that began has ended by then (the
    // guard's end waits for it), and one that had not begun never runs.
    {
        KXPostedWorkGuard<LiveEditors> drop { liveEditors() };
        KXEditorThreadCalls::runAndWait ([work = drop.getHandle()] {
            work.run ([] (LiveEditors& live) {
                std::vector<KXVST3Editor*> editors;
                {
                    std::lock_guard<std::mutex> guard (live.lock);
                    editors = live.editors;
                }
                for (auto* editor : editors)
                    if (isLive (editor))
                        editor->dropContentForUnload();
            });
        }, kHostCallWaitMs);
    }

    // The run loop on the host's thread, as removed does. A deletion posted before waits here.
    auto& live = liveEditors();
    std::lock_guard<std::mutex> guard (live.lock);
    for (auto* editor : live.editors)
    {
        editor->mUnloaded = true;
        editor->leaveRunLoop();
    }
}

void KXVST3Editor::dropContentForUnload()
{
    mUnloaded = true;
    stopTimer();
    cancelPendingUpdate();
    ++mAttachment;
    mRelayoutDue = false;
    mResizePending = false;
    takeContentOut();
    mEmbeddedWindow = 0;
    mContentWrapper.reset();
    if (mHoldsTooltipUse.exchange (false))
        releaseSharedTooltipWindow();
}

void KXVST3Editor::leaveRunLoop()
{
    if (mRunLoop == nullptr)
        return;
    KX::KXVST3RunLoopDriver::viewRemoved (mRunLoop, mHostDriving);
    mRunLoop = nullptr;
    mHasRunLoop = false;
    mHostDriving = false;
}

uint32 PLUGIN_API KXVST3Editor::release()
{
    // The count the atomic step produced, not a second (unsynchronised) read of it.
    const int32 left = FUnknownPrivate::atomicAdd (refCount, -1);
    if (left != 0)
        return static_cast<uint32> (left);

    refCount = -1000;
    // After the module exit nothing is posted: the loop is gone, and at exit() so is the
    // dispatcher.
    if (! isMessageThread() && ! mUnloaded.load())
    {
        // Components and timers belong to the message thread: the deletion goes there.
        auto* self = this;
        if (KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage ([self] { delete self; })) != nullptr)
            return 0;
    }
    delete this;
    return 0;
}

//==============================================================================
void KXVST3Editor::runOnMessageThread (std::function<void (KXVST3Editor&)> fn)
{
    IPtr<KXVST3Editor> self (this);
    KXEditorThreadCalls::run ([self, fn = std::move (fn)] { fn (*self); });
}

bool KXVST3Editor::runOnMessageThreadAndWait (std::function<void (KXVST3Editor&)> fn)
{
    IPtr<KXVST3Editor> self (this);
    return KXEditorThreadCalls::runAndWait ([self, fn = std::move (fn)] { fn (*self); }, kHostCallWaitMs);
}

void KXVST3Editor::ensureContent()
{
    if (mContentWrapper == nullptr && ! mUnloaded.load())
    {
        mContentWrapper = std::make_unique<ContentWrapperComponent> (*this);
        resizeHostWindow();
    }
}

juce::Component* KXVST3Editor::getContentWrapper() const
{
    return mContentWrapper.get();
}

//==============================================================================
tresult PLUGIN_API KXVST3Editor::isPlatformTypeSupported (FIDString type)
{
    return type != nullptr && std::strcmp (type, kPlatformType) == 0 ? kResultOk : kResultFalse;
}

tresult PLUGIN_API KXVST3Editor::attached (void* parent, FIDString type)
{
    if (parent == nullptr || isPlatformTypeSupported (type) != kResultOk || mUnloaded.load())
        return kResultFalse;

    if (mRunLoop == nullptr && plugFrame != nullptr)
    {
        Linux::IRunLoop* loop = nullptr;
        if (plugFrame->queryInterface (Linux::IRunLoop::iid, reinterpret_cast<void**> (&loop)) == kResultOk && loop != nullptr)
        {
            mRunLoop = owned (loop);
            mHasRunLoop = true;
            mHostDriving = KX::KXVST3RunLoopDriver::viewAttached (loop) != KX::KXMessageThread::HostDriving::refused;
        }
    }

    systemWindow = parent;
    const uint64_t attachment = ++mAttachment;
    runOnMessageThread ([parent, attachment] (KXVST3Editor& editor) { editor.embed (parent, attachment); });
    // Embedding may have opened JUCE's X connection: the host's loop watches it from now on.
    if (mRunLoop != nullptr)
        KX::KXVST3RunLoopDriver::refreshDescriptors();
    attachedToParent();
    return kResultOk;
}

void KXVST3Editor::embed (void* parent, uint64_t attachment)
{
    // Posted while our thread was busy, and the host removed the view (and may have destroyed
    // its window) before it ran.
    if (mAttachment.load() != attachment || mUnloaded.load())
        return;
    ensureContent();
    takeContentOut();
    mContentWrapper->setTopLeftPosition (0, 0);
    mEmbedding = std::make_unique<KXEditorEmbedding> (*mContentWrapper, reinterpret_cast<uintptr_t> (parent));
    mEmbeddedWindow = mEmbedding->getHolderWindow();
    auto* view = mContentWrapper->getView();
    view->onHostWindowHiddenChanged = [this] (bool hidden) {
        if (mEmbedding != nullptr)
            mEmbedding->setContentShown (! hidden);
    };
    view->setHostWindow (reinterpret_cast<uintptr_t> (parent));
    if (hostNeedsDelayedRelayout())
    {
        mRelayoutDue = true;
        startTimer (kRelayoutDelayMs);
    }
}

void KXVST3Editor::takeContentOut()
{
    mEmbedding.reset();
    if (mContentWrapper != nullptr)
        mContentWrapper->removeFromDesktop();
}

void KXVST3Editor::takeOffDesktop()
{
    // The host may destroy its window as soon as removed returns: the content must be out of
    // it by then.
    const bool done = runOnMessageThreadAndWait ([] (KXVST3Editor& editor) {
        editor.stopTimer();
        editor.mRelayoutDue = false;
        if (editor.mContentWrapper != nullptr)
        {
            editor.mContentWrapper->getView()->setHostWindow (0);
            editor.mContentWrapper->getView()->closeOpenedWindows();
        }
        editor.takeContentOut();
        editor.mEmbeddedWindow = 0;
    });
    if (! done)
        KXEmbeddedWindow::rescue (mEmbeddedWindow.exchange (0));
}

tresult PLUGIN_API KXVST3Editor::removed()
{
    ++mAttachment;
    if (mUnloaded.load())
        return CPluginView::removed(); // its content and its run loop went with the module
    // Removed from another thread than the one driving JUCE: JUCE goes back to our thread
    // first, so that taking the content off does not wait for a host thread that may be
    // waiting for this call.
    if (! isMessageThread())
        leaveRunLoop();
    takeOffDesktop();
    const tresult result = CPluginView::removed();
    leaveRunLoop();
    return result;
}

tresult PLUGIN_API KXVST3Editor::getSize (ViewRect* size)
{
    if (size == nullptr)
        return kResultFalse;

    if (mAgreedWidth.load() == 0)
    {
        // The first answer: the content's own size, which the host then agrees to.
        if (isMessageThread())
            ensureContent();
        else if (mContentWidth.load() == 0
                 && ! runOnMessageThreadAndWait ([] (KXVST3Editor& editor) { editor.ensureContent(); }))
            return kResultFalse;
        int expected = 0;
        if (mAgreedWidth.compare_exchange_strong (expected, mContentWidth.load()))
            mAgreedHeight = mContentHeight.load();
    }

    *size = ViewRect (0, 0, mAgreedWidth.load(), mAgreedHeight.load());
    return kResultOk;
}

tresult PLUGIN_API KXVST3Editor::checkSizeConstraint (ViewRect* rect)
{
    if (rect == nullptr)
        return kInvalidArgument;
    // The editor has the sizes its zoom steps give, nothing in between: any other size is
    // corrected to the one it has.
    const int width = mContentWidth.load() > 0 ? mContentWidth.load() : mAgreedWidth.load();
    const int height = mContentHeight.load() > 0 ? mContentHeight.load() : mAgreedHeight.load();
    if (width <= 0 || height <= 0)
        return kResultFalse;
    rect->right = rect->left + width;
    rect->bottom = rect->top + height;
    return kResultTrue;
}

tresult PLUGIN_API KXVST3Editor::onSize (ViewRect* newSize)
{
    if (newSize == nullptr)
        return kResultFalse;
    rect = *newSize;
    mAgreedWidth = newSize->getWidth();
    mAgreedHeight = newSize->getHeight();
    const ViewRect copy = *newSize;
    runOnMessageThread ([copy] (KXVST3Editor& editor) { editor.applySize (copy); });
    return kResultOk;
}

void KXVST3Editor::applySize (const ViewRect& newRect)
{
    if (mContentWrapper == nullptr)
        return;
    // Hosts that round or pad the asked size by a pixel or two get the size asked for.
    const int dw = mRequestedRect.getWidth() - newRect.getWidth();
    const int dh = mRequestedRect.getHeight() - newRect.getHeight();
    const bool nearRequest = std::abs (dw) < 3 && std::abs (dh) < 3;
    const int width = nearRequest ? mRequestedRect.getWidth() : newRect.getWidth();
    const int height = nearRequest ? mRequestedRect.getHeight() : newRect.getHeight();
    mContentWrapper->setBounds (newRect.left, newRect.top, width, height);
    if (auto* peer = mContentWrapper->getPeer())
        peer->updateBounds();
}

void KXVST3Editor::timerCallback()
{
    stopTimer();
    if (std::exchange (mRelayoutDue, false))
    {
        ViewRect r;
        if (getSize (&r) == kResultOk)
            onSize (&r);
    }
    deliverResize();
}

void KXVST3Editor::handleAsyncUpdate()
{
    deliverResize();
}

bool KXVST3Editor::onHostThread() const
{
    return isMessageThread() && KX::KXMessageThread::isHostDriven();
}

void KXVST3Editor::deliverResize()
{
    if (! mResizePending.load())
        return;
    if (plugFrame == nullptr || mAgreedWidth.load() == 0)
    {
        // Not shown yet: the host asks getSize, which answers the content's size.
        mResizePending = false;
        return;
    }
    if (! onHostThread())
    {
        // A host without a run loop never lets us call it on its own thread: getSize answers
        // the agreed size until it asks again.
        if (! mHasRunLoop.load())
            mResizePending = false;
        else if (! isTimerRunning())
            startTimer (kResizeRetryMs);
        return;
    }
    mResizePending = false;
    ViewRect asked = mRequestedRect;
    if (asked.getWidth() == mAgreedWidth.load() && asked.getHeight() == mAgreedHeight.load())
        return;
    // The host resizes its window and calls onSize with what it agreed to; until then getSize
    // keeps answering the old size (a host compares the two and skips a resize it thinks done).
    if (plugFrame->resizeView (this, &asked) != kResultOk)
        return;
    if (juce::PluginHostType().isWavelab() && mContentWrapper != nullptr)
        mContentWrapper->setBounds (0, 0, asked.getWidth(), asked.getHeight());
}

void KXVST3Editor::resizeHostWindow()
{
    auto* view = mContentWrapper != nullptr ? mContentWrapper->getView() : nullptr;
    if (view == nullptr)
        return;
    const int w = view->getWidth();
    const int h = view->getHeight();
    mContentWrapper->setSize (w, h);
    mContentWidth = w;
    mContentHeight = h;
    setViewContainerSize (h, w);
}

//==============================================================================
tresult PLUGIN_API KXVST3Editor::findParameter (int32 xPos, int32 yPos, Vst::ParamID& resultTag)
{
    auto* view = getViewComponent();
    if (view == nullptr || ! isMessageThread())
        return kResultFalse;
    auto* widget = dynamic_cast<KXWidget*> (view->getComponentAt (xPos, yPos));
    if (widget == nullptr)
        return kResultFalse;
    const int bound = widget->getParameterIndex (0);
    if (bound == -1)
        return kResultFalse;
    // Widgets are bound by four-character id; the host's tag is the parameter's index.
    const uint32_t index = resolveParameterIndex (getPlugIn(), static_cast<uint32_t> (bound));
    if (index == 0xFFFFFFFF)
        return kResultFalse;
    resultTag = index;
    return kResultOk;
}

//==============================================================================
void KXVST3Editor::updateLatency()
{
    // The adapter keeps the one record of what the host was told, whoever changed the latency.
    mAdapter->reportLatencyIfChanged();
}

IQRAPlugIn* KXVST3Editor::getPlugIn()
{
    return mAdapter->getPlugIn();
}

bool KXVST3Editor::setViewContainerSize (int height, int width)
{
    mRequestedRect = ViewRect (0, 0, width, height);
    // A zoom step changes the width and the height one after the other: the host is asked
    // once, for the final size, after the change.
    mResizePending = true;
    triggerAsyncUpdate();
    return true;
}

void KXVST3Editor::setTooltipsEnabled (bool enabled)
{
    setSharedTooltipsEnabled (enabled);
}

double KXVST3Editor::getSampleRate()
{
    return mAdapter->getSampleRate();
}

double KXVST3Editor::getTempo()
{
    return mAdapter->getTempo();
}

int KXVST3Editor::getNumInputChannels()
{
    return mAdapter->getMainBusChannelCount (true);
}

int KXVST3Editor::getNumOutputChannels()
{
    return mAdapter->getMainBusChannelCount (false);
}

bool KXVST3Editor::handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event)
{
    if (! event.mods.isRightButtonDown())
        return false;
    auto* handler = mAdapter->getHostHandler();
    if (handler == nullptr)
        return false;
    FUnknownPtr<Vst::IComponentHandler3> handler3 (handler);
    if (! handler3)
        return false;
    const Vst::ParamID index = resolveParameterIndex (getPlugIn(), parameterId);
    IPtr<Vst::IContextMenu> menu = owned (handler3->createContextMenu (this, &index));
    if (menu == nullptr)
        return false;
    const auto position = event.getEventRelativeTo (event.eventComponent->getTopLevelComponent()).getPosition();
    menu->popup (position.x, position.y);
    return true;
}

void KXVST3Editor::performParameterEdit (uint32_t parameterId, double value)
{
    mAdapter->performParameterEdit (parameterId, value);
}

void KXVST3Editor::parameterChangedByHost (int parameterId, double value)
{
    showParameterInUI (getViewComponent(), getPlugIn(), static_cast<uint32_t> (parameterId), value);
}

double KXVST3Editor::refreshParameter (uint32_t parameterId)
{
    auto* plugIn = getPlugIn();
    const uint32_t index = resolveParameterIndex (plugIn, parameterId);
    if (index == 0xFFFFFFFF)
        return 0.0;
    return plugIn->parameterValueToNormalized ((int32_t) index, plugIn->getParameterValue ((int32_t) index));
}

void KXVST3Editor::beginEdit (uint32_t parameterId)
{
    mAdapter->beginEditMapped ((int32_t) resolveParameterIndex (getPlugIn(), parameterId));
}

void KXVST3Editor::endEdit (uint32_t parameterId)
{
    mAdapter->endParameterEdit (parameterId);
}
