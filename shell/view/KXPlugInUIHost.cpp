#include "shell/view/KXPlugInUIHost.h"

#include "core/model/IKXPlugInUI.h"

#include <algorithm>

void KXPlugInUIHost::setAvailableSize (int width, int height)
{
    // Signed and clamped: a host window smaller than the reserved room gives no usable height,
    // never a huge one.
    const int usableWidth = std::max (0, width);
    const int usableHeight = std::max (0, height - kReservedHeight - getHeaderHeight());
    const bool grewOrSame = mMaxWidth <= usableWidth && mMaxHeight <= usableHeight;
    mMaxWidth = usableWidth;
    mMaxHeight = usableHeight;
    if (! grewOrSame && mUI != nullptr)
        mUI->availableSizeChanged();
}

void KXPlugInUIHost::getAvailableSize (int& width, int& height)
{
    width = mMaxWidth;
    height = mMaxHeight;
}

void KXPlugInUIHost::setPlugInUI (IKXPlugInUI* ui, void*, int)
{
    if (ui == mUI)
        return;
    if (mUI != nullptr)
        mUI->setUIHost (nullptr);
    mUI = ui;
    if (ui == nullptr)
    {
        setPlugInUIBounds (kPlaceholderBounds);
        return;
    }
    ui->setUIHost (this);
    if (ui->isBuilt())
        return;
    ui->buildUI();
    // No UI of this system keeps stored UI values: a fresh UI reads every parameter.
    if (ui->getStoredUIValues() == nullptr)
    {
        ui->refreshAllParameters();
        return;
    }
    ui->refreshAllParameters();
}

void KXPlugInUIHost::clearPlugInUI()
{
    if (mUI == nullptr)
        return;
    mUI->setUIHost (nullptr);
    mUI = nullptr;
    setPlugInUIBounds (kPlaceholderBounds);
}
