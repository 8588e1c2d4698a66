#include "shell/editors/aax/KXShell_AAX_GUI.h"

#include "shell/editors/aax/IKXAAXEditorAdapter.h"
#include "shell/editors/aax/KXAAXViewHost.h"
#include "core/model/IQRAPlugIn.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "shell/editors/KXEditorThreadCalls.h"
#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/KXEmbeddedWindow.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_ViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

KXShell_AAX_GUI::KXShell_AAX_GUI() : mViewHost (std::make_shared<KXAAXViewHost> (*this))
{
    acquireSharedTooltipWindow();
}

KXShell_AAX_GUI::~KXShell_AAX_GUI()
{
    releaseSharedTooltipWindow();
    letViewGo();
}

void KXShell_AAX_GUI::letViewGo()
{
    // Cut first: from here on the view reaches nothing of this object, however long the message
    // thread takes to delete it. The deletion holds the view host; when no message thread takes
    // it, the view goes with the host here.
    mViewHost->cutOff();
    KXEditorThreadCalls::run ([host = mViewHost] { host->deleteView(); });
}

AAX_Result KXShell_AAX_GUI::Uninitialize()
{
    // The view's periodic work reaches the effect through the pointers the base class clears
    // here: it is cut off from them before, and goes on the message thread whenever that comes.
    mViewHost->cutOff();
    const AAX_Result result = AAX_CEffectGUI::Uninitialize();
    letViewGo();
    return result;
}

void* KXShell_AAX_GUI::Create()
{
    return static_cast<AAX_IEffectGUI*> (new KXShell_AAX_GUI());
}

IKXAAXEditorAdapter* KXShell_AAX_GUI::getShellParameters() const
{
    return dynamic_cast<IKXAAXEditorAdapter*> (GetEffectParameters());
}

KXShell_ViewComponent* KXShell_AAX_GUI::getViewComponent() const
{
    return mViewHost->getViewComponent();
}

KXShell_AAX_GUI::IdText KXShell_AAX_GUI::toIdText (uint32_t code)
{
    return { { (char) (code >> 24), (char) (code >> 16), (char) (code >> 8), (char) code, 0 } };
}

uint32_t KXShell_AAX_GUI::getAAXModifiers (const juce::MouseEvent& event)
{
    return event.mods.isRightButtonDown() ? AAX_eModifiers_SecondaryButton : 0u;
}

void KXShell_AAX_GUI::runOnMessageThread (std::function<void (KXAAXViewHost&)> fn) const
{
    KXEditorThreadCalls::run ([host = mViewHost, fn = std::move (fn)] { fn (*host); });
}

bool KXShell_AAX_GUI::runOnMessageThreadAndWait (std::function<void (KXAAXViewHost&)> fn) const
{
    return KXEditorThreadCalls::runAndWait ([host = mViewHost, fn = std::move (fn)] { fn (*host); }, kHostCallWaitMs);
}

//==============================================================================
void KXShell_AAX_GUI::CreateViewContents()
{
    // Initialised again after an Uninitialize: a view host of its own.
    if (mViewHost->isCutOff())
        mViewHost = std::make_shared<KXAAXViewHost> (*this);
    // The effect keeps its instance for the view until the message thread deleted it.
    if (auto* parameters = getShellParameters())
        parameters->editorViewMade();
    // A creation that runs after the host stopped waiting and let the editor go builds nothing.
    runOnMessageThreadAndWait ([] (KXAAXViewHost& host) {
        if (! host.isCutOff() && host.getViewComponent() == nullptr)
            host.createViewComponent();
    });
}

void KXShell_AAX_GUI::CreateViewContainer()
{
    if (GetViewContainerType() != AAX_eViewContainer_Type_HWND)
        return;
    void* handle = GetViewContainerPtr();
    if (handle == nullptr)
        return;
    runOnMessageThreadAndWait ([handle] (KXAAXViewHost& host) {
        auto* view = host.getViewComponent();
        if (view == nullptr || host.isCutOff())
            return;
        host.takeViewOut();
        view->setTopLeftPosition (0, 0);
        host.embedding = std::make_unique<KXEditorEmbedding> (*view, reinterpret_cast<uintptr_t> (handle));
        host.embeddedWindow = host.embedding->getHolderWindow();
        view->onHostWindowHiddenChanged = [&host] (bool hidden) {
            if (host.embedding != nullptr)
                host.embedding->setContentShown (! hidden);
        };
        view->setHostWindow (reinterpret_cast<uintptr_t> (handle));
        view->grabKeyboardFocus();
    });
}

void KXShell_AAX_GUI::DeleteViewContainer()
{
    // A message thread inside a call the view made into the host (a resize the host may hold
    // until this thread is free) takes nothing up before that call ends: the window is rescued at
    // once, as when the wait runs out.
    const bool heldByHost = ! KXEditorThreadCalls::isMessageThread() && mViewHost->isInHostCall();
    const bool done = ! heldByHost && runOnMessageThreadAndWait ([] (KXAAXViewHost& host) {
        if (auto* view = host.getViewComponent())
        {
            view->setHostWindow (0);
            view->closeOpenedWindows();
        }
        host.takeViewOut();
        host.embeddedWindow = 0;
    });
    if (! done)
        KXEmbeddedWindow::rescue (mViewHost->embeddedWindow.exchange (0));
}

AAX_Result KXShell_AAX_GUI::GetViewSize (AAX_Point* size) const
{
    if (size == nullptr)
        return AAX_ERROR_NULL_OBJECT;
    // The call may run on after the wait gave up: it writes only into what it holds.
    struct Answer
    {
        std::atomic<bool> hasView { false };
        std::atomic<int> width { 0 }, height { 0 };
    };
    auto answer = std::make_shared<Answer>();
    const bool done = runOnMessageThreadAndWait ([answer] (KXAAXViewHost& host) {
        if (auto* view = host.getViewComponent())
        {
            answer->width = view->getWidth();
            answer->height = view->getHeight();
            answer->hasView = true;
        }
    });
    if (! done || ! answer->hasView.load())
        return AAX_ERROR_NULL_OBJECT;
    size->horz = static_cast<float> (answer->width.load());
    size->vert = static_cast<float> (answer->height.load());
    return AAX_SUCCESS;
}

AAX_Result KXShell_AAX_GUI::NotificationReceived (AAX_CTypeID type, const void* data, uint32_t size)
{
    // Outside input: only a block that holds both floats, each finite, is read.
    if (type == kWindowSizeNotification && data != nullptr && size >= 2 * sizeof (float))
    {
        float vert = 0.0f, horz = 0.0f;
        std::memcpy (&vert, data, sizeof (float));
        std::memcpy (&horz, static_cast<const char*> (data) + sizeof (float), sizeof (float));
        if (std::isfinite (vert) && std::isfinite (horz) && std::fabs (vert) < 1.0e6f && std::fabs (horz) < 1.0e6f)
            runOnMessageThreadAndWait ([vert, horz] (KXAAXViewHost& host) {
                if (auto* view = host.getViewComponent())
                    view->setAvailableSize (static_cast<int> (horz), static_cast<int> (vert));
            });
    }
    std::printf ("KXShell_AAX_GUI::Notification(%d, %p, %d)\n", static_cast<int32_t> (type), data, static_cast<int> (size));
    return AAX_SUCCESS;
}

AAX_Result KXShell_AAX_GUI::TimerWakeup()
{
    if (KXEditorThreadCalls::isMessageThread())
        if (auto* view = getViewComponent())
            view->timerWakeupHook();
    return AAX_SUCCESS;
}

AAX_Result KXShell_AAX_GUI::ParameterUpdated (AAX_CParamID id)
{
    if (id == nullptr || std::strlen (id) < 4)
        return AAX_SUCCESS;
    const uint32_t code = (uint32_t (uint8_t (id[0])) << 24) | (uint32_t (uint8_t (id[1])) << 16)
                          | (uint32_t (uint8_t (id[2])) << 8) | uint32_t (uint8_t (id[3]));
    // The instance is reached through the view host (none once it is cut off); it is deleted on
    // the message thread, so it lives while this runs.
    runOnMessageThread ([code] (KXAAXViewHost& host) { KXShell_GUI::showParameterInUI (host.getViewComponent(), host.getPlugIn(), code); });
    return AAX_SUCCESS;
}

AAX_Result KXShell_AAX_GUI::SetControlHighlightInfo (AAX_CParamID id, bool highlighted, int32_t colour)
{
    if (id == nullptr)
        return AAX_SUCCESS;
    // The call may run on after the wait gave up: it reads and writes only what it holds.
    auto result = std::make_shared<std::atomic<int>> (0);
    runOnMessageThreadAndWait ([result, text = std::string (id), highlighted, colour] (KXAAXViewHost& host) {
        if (auto* view = host.getViewComponent())
            *result = view->setControlHighlight (text.c_str(), highlighted, colour);
    });
    return result->load();
}

//==============================================================================
void KXShell_AAX_GUI::coefficientsChanged()
{
    if (auto* parameters = getShellParameters())
        parameters->refreshCoefficients();
}

IQRAPlugIn* KXShell_AAX_GUI::getPlugIn()
{
    if (auto* parameters = getShellParameters())
        return parameters->getPlugIn();
    auto* other = GetEffectParameters();
    if (other == nullptr)
        return nullptr;
    IQRAPlugIn* plugIn = nullptr;
    uint32_t written = 0;
    if (other->GetCustomData (kPlugInDataBlock, sizeof (plugIn), &plugIn, &written) != AAX_SUCCESS || written != sizeof (plugIn))
        return nullptr;
    return plugIn;
}

void KXShell_AAX_GUI::setTooltipsEnabled (bool enabled)
{
    setSharedTooltipsEnabled (enabled);
}

void KXShell_AAX_GUI::performParameterEdit (uint32_t parameterId, double value)
{
    if (auto* parameters = getShellParameters())
        parameters->setParameterFromGUI (parameterId, value);
}

double KXShell_AAX_GUI::refreshParameter (uint32_t parameterId)
{
    auto* plugIn = getPlugIn();
    return plugIn != nullptr ? plugIn->getParameterValue (plugIn->findParameterIndex (parameterId)) : 0.0;
}

void KXShell_AAX_GUI::beginEdit (uint32_t parameterId)
{
    if (auto* parameters = GetEffectParameters())
        parameters->TouchParameter (toIdText (parameterId).text);
}

void KXShell_AAX_GUI::endEdit (uint32_t parameterId)
{
    if (auto* parameters = GetEffectParameters())
        parameters->ReleaseParameter (toIdText (parameterId).text);
}
