#include "shell/editors/aax/KXAAXViewHost.h"

#include "shell/editors/KXEditorEmbedding.h"
#include "shell/editors/aax/KXShell_AAX_GUI.h"
#include "shell/view/KXShell_ViewComponent.h"

KXAAXViewHost::KXAAXViewHost (KXShell_AAX_GUI& editor) : mEditor (editor)
{
    mReach.open();
}

KXAAXViewHost::~KXAAXViewHost() = default;

void KXAAXViewHost::cutOff()
{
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

void KXAAXViewHost::takeViewOut()
{
    embedding.reset();
    if (auto* view = getViewComponent())
        view->removeFromDesktop();
}

void KXAAXViewHost::deleteView()
{
    takeViewOut();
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
    return reach (false, [=] (KXShell_AAX_GUI& editor) { return editor.setViewContainerSize (height, width); });
}

void KXAAXViewHost::setTooltipsEnabled (bool enabled)
{
    reach ([=] (KXShell_AAX_GUI& editor) { editor.setTooltipsEnabled (enabled); });
}

double KXAAXViewHost::getSampleRate()
{
    return reach (44100.0, [] (KXShell_AAX_GUI& editor) { return editor.getSampleRate(); });
}

double KXAAXViewHost::getTempo()
{
    return reach (120.0, [] (KXShell_AAX_GUI& editor) { return editor.getTempo(); });
}

int KXAAXViewHost::getNumInputChannels()
{
    return reach (0, [] (KXShell_AAX_GUI& editor) { return editor.getNumInputChannels(); });
}

int KXAAXViewHost::getNumOutputChannels()
{
    return reach (0, [] (KXShell_AAX_GUI& editor) { return editor.getNumOutputChannels(); });
}

bool KXAAXViewHost::handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event)
{
    return reach (false, [&] (KXShell_AAX_GUI& editor) { return editor.handleParameterMouseDown (parameterId, event); });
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
