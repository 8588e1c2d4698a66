/*
 * Passes each widget request on to the editor as one call, with mEditor used untested, so the
 * editor must be non-null for as long as requests can arrive.
 */
#include "shell/view/KXShellParameterController.h"

#include "shell/view/KXShell_GUI.h"

void KXShellParameterController::coefficientsChanged() { mEditor->coefficientsChanged(); }

// The sample count is dropped: the editor's own updateLatency takes no argument.
void KXShellParameterController::updateLatency (uint32_t) { mEditor->updateLatency(); }

bool KXShellParameterController::handleParameterMouseDown (uint32_t parameterId, const juce::MouseEvent& event)
{
    return mEditor->handleParameterMouseDown (parameterId, event);
}

// The source widget is ignored, so the editor cannot tell which control made the edit.
void KXShellParameterController::notifyParameterChanged (uint32_t parameterId, double value, KXWidget*)
{
    mEditor->performParameterEdit (parameterId, value);
}

double KXShellParameterController::getParameterValue (uint32_t parameterId)
{
    return mEditor->refreshParameter (parameterId);
}

void KXShellParameterController::touchParameter (uint32_t parameterId) { mEditor->beginEdit (parameterId); }

void KXShellParameterController::releaseParameter (uint32_t parameterId) { mEditor->endEdit (parameterId); }
