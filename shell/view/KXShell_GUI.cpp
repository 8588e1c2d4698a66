/*
 * Holds the shared part of an editor object: who deletes the view, and how a parameter id becomes
 * an index. mView and mOwnsView change together, so a view passed to setViewComponent is left to
 * its owner. The static helpers work on their arguments alone and touch no member.
 */
#include "shell/view/KXShell_GUI.h"

#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "shell/view/IKXEditorAdapter.h"
#include "shell/view/KXShell_ViewComponent.h"

KXShell_GUI::~KXShell_GUI()
{
    if (mOwnsView)
        delete mView;
}

KXShell_ViewComponent* KXShell_GUI::createViewComponent()
{
    mView = new KXShell_ViewComponent (this);
    mOwnsView = true;
    return mView;
}

void KXShell_GUI::setViewComponent (KXShell_ViewComponent* view)
{
    if (mOwnsView)
        delete mView;
    mView = view;
    mOwnsView = false;
}

void KXShell_GUI::allParametersChanged()
{
    // The pointer is loaded once into a local, so a null stored by another thread after the test
    // cannot reach the call.
    if (auto* adapter = mAdapter.load())
        adapter->allParametersChanged();
}

bool KXShell_GUI::handleParameterMouseDown (uint32_t, const juce::MouseEvent&)
{
    return false;
}

uint32_t KXShell_GUI::resolveParameterIndex (IQRAPlugIn* plugIn, uint32_t parameterId)
{
    constexpr uint32_t kNone = 0xFFFFFFFF;
    if (plugIn == nullptr)
        return kNone;
    // A result of -1 turns into 0xFFFFFFFF in the cast and so equals kNone. With 10 parameters, an
    // unknown id of 3 then passes as index 3, while 10 gives kNone.
    const auto index = static_cast<uint32_t> (plugIn->findParameterIndex (parameterId));
    if (index != kNone)
        return index;
    const auto count = plugIn->getNumParameters();
    return count > 0 && parameterId < static_cast<uint32_t> (count) ? parameterId : kNone;
}

void KXShell_GUI::showParameterInUI (KXShell_ViewComponent* view, IQRAPlugIn* plugIn, uint32_t parameterId, std::optional<double> value)
{
    if (view == nullptr || plugIn == nullptr)
        return;
    auto* ui = view->getHolder().getPlugInUI();
    if (ui == nullptr)
        return;
    const int32_t index = plugIn->findParameterIndex (parameterId);
    // -1 would tell the UI that every parameter changed, which an unknown id does not mean.
    if (index < 0)
        return;
    ui->parameterChanged (index, value.has_value() ? *value : plugIn->getParameterValue (index));
}
