/*
 * Carries the view's requests to the editor and the host's objects, and answers with neutral
 * values once the link is cut. Calls into the editor's own code go through reach, which holds a
 * gate pass for the whole call. Calls on the host's container, controller or transport go through
 * callHost, which reads the object inside a pass and then steps out of it for the call. Both use
 * the one gate that cutOff closes, so taking the view out and deleting it still work after the
 * cut, as they touch only what this object owns.
 */
#include "shell/editors/aax/KXAAXViewHost.h"

#include "platform/aax/AAX_IController.h"
#include "platform/aax/AAX_ITransport.h"
#include "platform/aax/AAX_IViewContainer.h"
#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/aax/KXShell_AAX_GUI.h"
#include "shell/view/KXShell_ViewComponent.h"

#include <cstdio>

KXAAXViewHost::KXAAXViewHost (KXShell_AAX_GUI& editor) : mEditor (editor)
{
    // A gate starts shut; without this every request would get its neutral answer.
    mReach.open();
}

KXAAXViewHost::~KXAAXViewHost() = default;

void KXAAXViewHost::cutOff()
{
    // Set before the close, which may block: work on the message thread that checks isCutOff sees
    // the cut even while the host's thread is still waiting.
    mCutOff = true;
    mReach.close();
}

template <typename Result, typename Fn>
Result KXAAXViewHost::reach (Result neutral, Fn&& fn)
{
    const KXAAXCallGate::Pass pass (mReach);
    return pass ? fn (mEditor) : neutral;
}

template <typename Fn>
void KXAAXViewHost::reach (Fn&& fn)
{
    const KXAAXCallGate::Pass pass (mReach);
    if (pass)
        fn (mEditor);
}

template <typename Result, typename Object, typename Call>
Result KXAAXViewHost::callHost (Result neutral, Object* (AAX_CEffectGUI::*object)() const noexcept, Call&& call)
{
    KXAAXCallGate::Pass pass (mReach);
    // A shut gate and an object the editor does not have both end as null, so callers cannot tell
    // them apart.
    Object* target = pass ? (mEditor.*object)() : nullptr;
    if (target == nullptr)
        return neutral;
    // The host may hold this call until its own thread is free, and that thread may be cutting
    // this off: the cut does not wait for it, and after it nothing of the editor is read.
    const KXAAXCallGate::HostCall hostCall (pass);
    // Declared after the pass, hostCall is destroyed first: the thread is counted as inside again
    // before the pass ends and takes it off the count.
    return hostCall ? call (*target) : neutral;
}

bool KXAAXViewHost::isInHostCall() const
{
    return mReach.hasHostCallInProgress();
}

void KXAAXViewHost::takeViewOut()
{
    // The embedding was built on the view, so it goes while the view still exists.
    embedding.reset();
    if (auto* view = getViewComponent())
        view->removeFromDesktop();
}

void KXAAXViewHost::deleteView()
{
    takeViewOut();
    // With zero here, a later rescue from the host's thread finds no window to act on.
    embeddedWindow = 0;
    setViewComponent (nullptr);
}

//==============================================================================
void KXAAXViewHost::coefficientsChanged()
{
    reach ([] (KXShell_AAX_GUI& editor) { editor.coefficientsChanged(); });
}

IQRAPlugIn* KXAAXViewHost::getPlugIn()
{
    return reach<IQRAPlugIn*> (nullptr, [] (KXShell_AAX_GUI& editor) { return editor.getPlugIn(); });
}

bool KXAAXViewHost::setViewContainerSize (int height, int width)
{
    return callHost (false, &AAX_CEffectGUI::GetViewContainer, [=] (AAX_IViewContainer& container) {
        AAX_Point size;
        size.vert = static_cast<float> (height);
        size.horz = static_cast<float> (width);
        const AAX_Result result = container.SetViewSize (size);
        std::printf ("KXShell_AAX_GUI::setViewContainerSize result = %d\n", static_cast<int> (result));
        return result == AAX_SUCCESS;
    });
}

void KXAAXViewHost::setTooltipsEnabled (bool enabled)
{
    reach ([=] (KXShell_AAX_GUI& editor) { editor.setTooltipsEnabled (enabled); });
}

double KXAAXViewHost::getSampleRate()
{
    const float rate = callHost (0.0f, &AAX_CEffectGUI::GetController, [] (AAX_IController& controller) {
        float answer = 0.0f;
        controller.GetSampleRate (&answer);
        return answer;
    });
    // Zero stands for cut off, no controller, or a controller that wrote nothing; all fall back to
    // 44100.
    return rate == 0.0f ? 44100.0 : static_cast<double> (rate);
}

double KXAAXViewHost::getTempo()
{
    return callHost (120.0, &AAX_CEffectGUI::GetTransport, [] (AAX_ITransport& transport) {
        double tempo = 120.0;
        transport.GetCurrentTempo (&tempo);
        return tempo;
    });
}

int KXAAXViewHost::channelsOf (AAX_Result (AAX_IController::*stemFormat) (AAX_EStemFormat*) const)
{
    return callHost (0, &AAX_CEffectGUI::GetController, [stemFormat] (AAX_IController& controller) {
        AAX_EStemFormat format {};
        // The low 16 bits hold the channel count: 0x00010002 gives 2.
        return (controller.*stemFormat) (&format) == AAX_SUCCESS ? static_cast<int> (static_cast<uint32_t> (format) & 0xFFFF) : 0;
    });
}

int KXAAXViewHost::getNumInputChannels()
{
    return channelsOf (&AAX_IController::GetInputStemFormat);
}

int KXAAXViewHost::getNumOutputChannels()
{
    return channelsOf (&AAX_IController::GetOutputStemFormat);
}

bool KXAAXViewHost::handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event)
{
    // Two host calls, each on its own: the click goes to the host only while the view was not
    // cut off during the first.
    uint32_t modifiers = 0;
    // False here means only that the call was not made; if GetModifiers fails, the modifiers stay
    // as they were.
    if (! callHost (false, &AAX_CEffectGUI::GetViewContainer, [&modifiers] (AAX_IViewContainer& container) {
            container.GetModifiers (&modifiers);
            return true;
        }))
        return false;
    modifiers |= KXShell_AAX_GUI::getAAXModifiers (event);
    return callHost (false, &AAX_CEffectGUI::GetViewContainer, [&] (AAX_IViewContainer& container) {
        return container.HandleParameterMouseDown (KXShell_AAX_GUI::toIdText (parameterId).text, modifiers) == AAX_SUCCESS;
    });
}

void KXAAXViewHost::performParameterEdit (uint32_t parameterId, double value)
{
    reach ([=] (KXShell_AAX_GUI& editor) { editor.performParameterEdit (parameterId, value); });
}

double KXAAXViewHost::refreshParameter (uint32_t parameterId)
{
    return reach (0.0, [=] (KXShell_AAX_GUI& editor) { return editor.refreshParameter (parameterId); });
}

void KXAAXViewHost::beginEdit (uint32_t parameterId)
{
    reach ([=] (KXShell_AAX_GUI& editor) { editor.beginEdit (parameterId); });
}

void KXAAXViewHost::endEdit (uint32_t parameterId)
{
    reach ([=] (KXShell_AAX_GUI& editor) { editor.endEdit (parameterId); });
}
