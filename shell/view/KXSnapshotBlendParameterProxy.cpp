/*
 * Connects a blend control to the snapshot blend of the UI that the header showed when the proxy
 * was made. Reads, edits and gestures first go through getLiveUI, so they fall back or do nothing
 * once the header is gone or shows another UI. Edits use the blend parameter when the instance has
 * one, and the instance's own blend setter otherwise.
 */
#include "shell/view/KXSnapshotBlendParameterProxy.h"

#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"
#include "shell/view/KXShellPlugInViewHeader.h"

KXSnapshotBlendParameterProxy::KXSnapshotBlendParameterProxy (KXShellPlugInViewHeader& header)
    : mHeader (&header),
      mPlugInUI (header.getPlugInUI())
{
    if (auto* plugIn = getLivePlugIn())
    {
        const int32_t index = plugIn->findParameterIndex (KXFourCC ("abBl"));
        mBlendIndex = index < 0 ? 0xFFFFFFFF : (uint32_t) index;
    }
}

KXSnapshotBlendParameterProxy::~KXSnapshotBlendParameterProxy()
{
    if (auto* header = mHeader.getComponent())
        header->blendProxyGone (this);
}

IKXPlugInUI* KXSnapshotBlendParameterProxy::getLiveUI() const
{
    // The remembered pointer is only compared until the header confirms that it still shows that
    // UI, so a deleted UI is not dereferenced.
    auto* header = mHeader.getComponent();
    return header != nullptr && mPlugInUI != nullptr && header->getPlugInUI() == mPlugInUI ? mPlugInUI : nullptr;
}

IQRAPlugIn* KXSnapshotBlendParameterProxy::getLivePlugIn() const
{
    auto* ui = getLiveUI();
    return ui != nullptr ? ui->getPlugIn() : nullptr;
}

double KXSnapshotBlendParameterProxy::getValue()
{
    auto* plugIn = getLivePlugIn();
    // Without a live instance the control rests in the middle, at 0.5.
    return plugIn != nullptr ? (double) plugIn->getSnapshotBlend (0) : 0.5;
}

void KXSnapshotBlendParameterProxy::setValue (double value)
{
    auto* ui = getLiveUI();
    if (ui == nullptr)
        return;
    if (mBlendIndex != 0xFFFFFFFF)
        ui->setParameterFromUI ((int) mBlendIndex, value);
    else if (auto* plugIn = ui->getPlugIn())
        plugIn->setSnapshotBlend ((float) value, (float) value);
}

void KXSnapshotBlendParameterProxy::beginEdit()
{
    auto* ui = getLiveUI();
    // A second begin during an open edit is ignored, so one drag makes one undo group and one
    // gesture.
    if (ui == nullptr || mEditOpen)
        return;
    mEditOpen = true;
    if (auto* plugIn = ui->getPlugIn())
        plugIn->beginUndoGroup();
    if (mBlendIndex != 0xFFFFFFFF)
        ui->beginParameterGesture ((int) mBlendIndex);
}

void KXSnapshotBlendParameterProxy::endEdit()
{
    auto* ui = getLiveUI();
    if (ui == nullptr || ! mEditOpen)
        return;
    mEditOpen = false;
    // Closes in the reverse order of beginEdit, so the gesture ends inside its undo group.
    if (mBlendIndex != 0xFFFFFFFF)
        ui->endParameterGesture ((int) mBlendIndex);
    if (auto* plugIn = ui->getPlugIn())
        plugIn->endUndoGroup();
}

void KXSnapshotBlendParameterProxy::setChangeCallback (std::function<void (double)> callback)
{
    mChangeCallback = std::move (callback);
}

void KXSnapshotBlendParameterProxy::blendChanged (double value)
{
    if (mChangeCallback)
        mChangeCallback (value);
}

void KXSnapshotBlendParameterProxy::detach()
{
    // Must come before the pointers are cleared: endEdit needs the live UI to close an open
    // gesture and undo group. Afterwards the destructor no longer notifies the header.
    endEdit();
    mHeader = nullptr;
    mPlugInUI = nullptr;
}
