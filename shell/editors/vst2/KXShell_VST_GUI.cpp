/*
 * Carries the view's requests to the VST2 effect and editor, and parameter changes from the host
 * back to the view. Calls that need the effect or the editor load its pointer once into a local,
 * so the null check and the use see the same pointer. With the pointer null they do nothing or
 * answer a default. The instance is asked of the effect on each call, since the effect may replace
 * it.
 */
#include "shell/editors/vst2/KXShell_VST_GUI.h"

#include "core/model/IQRAPlugIn.h"
#include "shell/editors/vst2/IKXVST2EditorAdapter.h"
#include "shell/editors/vst2/KXShellVSTEffectEditor.h"
#include "shell/view/KXSharedTooltipWindow.h"
#include "shell/view/KXShell_ViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

KXShell_VST_GUI::KXShell_VST_GUI (KXShellVSTEffectEditor* editor, IKXVST2EditorAdapter* effect)
    : mEditor (editor), mEffect (effect)
{
    setEditorAdapter (effect);
}

KXShell_VST_GUI::~KXShell_VST_GUI() = default;

void KXShell_VST_GUI::updateLatency()
{
    auto* effect = mEffect.load();
    auto* plugIn = getPlugIn();
    if (effect != nullptr && plugIn != nullptr)
        effect->announceLatency (plugIn->getLatencySamples());
}

IQRAPlugIn* KXShell_VST_GUI::getPlugIn()
{
    auto* effect = mEffect.load();
    return effect != nullptr ? effect->getPlugIn() : nullptr;
}

// Height comes first here, but resizeHostWindow takes width first. True means only that an editor
// was there to ask, not that the host agreed to the size.
bool KXShell_VST_GUI::setViewContainerSize (int height, int width)
{
    auto* editor = mEditor.load();
    if (editor == nullptr)
        return false;
    editor->resizeHostWindow (width, height);
    return true;
}

void KXShell_VST_GUI::setTooltipsEnabled (bool enabled)
{
    setSharedTooltipsEnabled (enabled);
}

double KXShell_VST_GUI::getSampleRate()
{
    auto* effect = mEffect.load();
    return effect != nullptr ? effect->getHostSampleRate() : 44100.0;
}

double KXShell_VST_GUI::getTempo()
{
    // getPositionAndTempo leaves both untouched when the host does not answer, so the tempo
    // returned is then 120.
    double position = 120.0, tempo = 120.0;
    if (auto* effect = mEffect.load())
        effect->getPositionAndTempo (position, tempo);
    return tempo;
}

int KXShell_VST_GUI::getNumInputChannels()
{
    auto* effect = mEffect.load();
    return effect != nullptr ? effect->getNumInputs() : 0;
}

int KXShell_VST_GUI::getNumOutputChannels()
{
    auto* effect = mEffect.load();
    return effect != nullptr ? effect->getNumOutputs() : 0;
}

void KXShell_VST_GUI::performParameterEdit (uint32_t parameterId, double value)
{
    auto* effect = mEffect.load();
    if (effect == nullptr)
        return;
    const VstInt32 index = effect->mapParameterIndex (parameterId);
    // An id that resolves to no parameter (no instance, an unknown id) is not sent on.
    if (index < 0)
        return;
    auto* plugIn = effect->getPlugIn();
    // The edit arrives as a plain value, while setParameterAutomated takes the host's normalised
    // one.
    const float normalized = plugIn != nullptr ? static_cast<float> (plugIn->parameterValueToNormalized (index, value)) : 0.0f;
    effect->setParameterAutomated (index, normalized);
}

void KXShell_VST_GUI::parameterChangedByHost (int parameterId, double)
{
    // The value passed in is ignored; only the id goes on.
    if (auto* editor = mEditor.load())
        showParameterInUI (editor->getViewComponent(), getPlugIn(), static_cast<uint32_t> (parameterId));
}

void KXShell_VST_GUI::beginEdit (uint32_t parameterId)
{
    if (auto* effect = mEffect.load())
        effect->beginParameterEdit (parameterId);
}

void KXShell_VST_GUI::endEdit (uint32_t parameterId)
{
    if (auto* effect = mEffect.load())
        effect->endParameterEdit (parameterId);
}
