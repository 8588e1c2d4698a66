#pragma once

#include "core/presets/KXGenericPresetManager.h"
#include "widgets/header/KXHeaderBarWidget.h"

#include <memory>
#include <string>

class KXGenericPreset;
class KXHeaderBarCompareButton;

/**
    A header-bar preset selector with a preset library of its own: shows the chosen preset's
    name (italic once the settings differ from it) and pops up a system menu of every preset,
    arranged as the preset folders are, under "Manual Setting" / the current name and "Set to
    Factory Default".

    It reaches the plug-in only through the preset operations of its parameter controller
    (load, restore, capture, factory default), which a controller may leave empty; then it
    lists presets but loads and captures nothing. A linked Compare button
    (KXHeaderBarCompareButton) switches between the chosen preset and the kept settings.
*/
class KXPresetPopupMenuWidget : public KXHeaderBarWidget
{
public:
    static constexpr uint32_t kCurrentItem = 0x63757272; // 'curr'
    static constexpr uint32_t kFactoryDefaultItem = 0x66616344; // 'facD'

    KXPresetPopupMenuWidget();
    ~KXPresetPopupMenuWidget() override;

    /** -1 none, -2 the factory default, 0..presets - 1 a preset of the library; apply loads it
        into the plug-in. Any index resets a linked Compare button. */
    void selectPresetIndex (int index, bool apply);

    /** Takes p (null allowed); drops the kept and the previous loaded preset. */
    void setLoadedPreset (KXGenericPreset* p);

    /** Reads the selected preset from the library and hands it to the controller. */
    void loadSelectedPreset();

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    //==============================================================================
    KXGenericPresetManager& getPresetManager() { return mPresetManager; }
    int getSelectedIndex() const { return mSelectedIndex; }
    const std::string& getText() const { return mText; }
    KXGenericPreset* getLoadedPreset() const { return mLoadedPreset.get(); }
    KXGenericPreset* getKeptPreset() const { return mKeptPreset.get(); }
    bool isMenuOpen() const { return mMenuOpen; }
    bool isCompareActive() const { return mCompareActive; }

    /** Not owned; null unlinks. */
    void setCompareButton (KXHeaderBarCompareButton* button) { mCompareButton = button; }
    KXHeaderBarCompareButton* getCompareButton() const { return mCompareButton; }

    /** The Compare button's swap: showPreset keeps the current settings and restores the
        loaded preset; otherwise the kept settings come back. */
    void swapForCompare (bool showPreset);

    /** Shows "<select preset>" with nothing chosen (the preset's file went away). */
    void clearSelection();

private:
    void resetCompare();

    KXGenericPresetManager mPresetManager;
    std::unique_ptr<KXGenericPreset> mLoadedPreset;
    std::unique_ptr<KXGenericPreset> mKeptPreset;
    int32_t mSelectedIndex = -1;
    KXHeaderBarCompareButton* mCompareButton = nullptr;
    std::string mText = "<select preset>";
    bool mMenuOpen = false;
    bool mCompareActive = false;
    bool mBusy = false;
};
