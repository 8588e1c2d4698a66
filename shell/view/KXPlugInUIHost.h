#pragma once

#include "shell/view/IKXPlugInUIHost.h"

/**
    The base implementation of IKXPlugInUIHost: keeps the shown UI and the largest content size
    the host can give (32767 x 32767 at start). Message thread.
*/
class KXPlugInUIHost : public IKXPlugInUIHost
{
public:
    /** The placeholder rectangle asked for when no UI is shown: 300 x 1. */
    static constexpr KXRect kPlaceholderBounds { 14, 0, 300, 15 };

    /** Room the host keeps below the editor: the usable height is the available height less
        this and the header. */
    static constexpr int kReservedHeight = 105;

    /** The usable size is stored; the UI hears of it only when it shrank in either direction. */
    void setAvailableSize (int width, int height) override;
    void getAvailableSize (int& width, int& height) override;

    /** Hands the old UI its host back (null), installs ui and builds it when not built yet. */
    void setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex) override;
    void clearPlugInUI() override;
    IKXPlugInUI* getPlugInUI() override { return mUI; }
    bool setPlugInUIBounds (const KXRect&) override { return false; }
    void setHelpEnabled (bool) override {}
    void parameterChanged (int, double) override {}
    void setContentInset (int) override {}
    int getHeaderHeight() override { return 0; }

private:
    IKXPlugInUI* mUI = nullptr;
    int mMaxWidth = 32767;
    int mMaxHeight = 32767;
};
