#pragma once

#include "core/presets/library/KXPresetLocation.h"
#include "shell/panels/IKXPresetTarget.h"
#include "shell/panels/IKXPluginCheckForUpdateServiceClient.h"
#include "shell/view/KXActionTextButton.h"
#include "shell/view/KXPopupCommandMenu.h"
#include "widgets/buttons/KXGearButton.h"
#include "widgets/buttons/KXHelpToggleButton.h"
#include "widgets/buttons/KXPillToggleButton.h"
#include "widgets/buttons/KXRadioSelector.h"
#include "widgets/decor/KXImageWidget.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"
#include "widgets/menus/KXPaneSelectorButton.h"
#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

class IKXParameterController;
class IKXPlugInUI;
class IQRAPlugIn;
class KXGenericPreset;
class KXGenericPresetFilter;
class KXGenericPresetManager;
class KXPluginLogoView;
class KXSnapshotBlendParameterProxy;

/**
    The bar across the top of every editor: logo, A/B snapshots, undo and redo, help, display
    mode, magnification and oversampling on the top row, Compare and Bypass at its right end;
    the preset command menu, previous/next preset and the current preset's name below.

    Everything it does to the plug-in goes through the attached plug-in UI; without one its
    buttons show and do nothing. Attaching a UI makes the preset library the preset side works
    on. No exception leaves the bar: a UI it cannot serve presets for is logged and its preset
    side stays disabled. Message thread only.
*/
class KXShellPlugInViewHeader : public juce::Component, public KXColorSource, public IKXPresetTarget,
                                public IKXPluginCheckForUpdateServiceClient
{
public:
    static constexpr int kHeight = 80;

    KXShellPlugInViewHeader();

    /** Dismisses the call-out boxes this bar opened. */
    ~KXShellPlugInViewHeader() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Theme colour 0. */
    juce::Colour getColour() const override;

    /** The narrowest width at which every control fits. */
    int getMinimumWidth();

    /** Attaches the bar to a UI (null detaches); the same UI again changes nothing. */
    void setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex);
    void setParameterController (IKXParameterController* controller) { mParameterController = controller; }

    /** One parameter changed (index -1: all of them). */
    void parameterChanged (int index, double value);

    IKXPlugInUI* getPlugInUI() const { return mUI; }

    /** The plug-in's controller when there is one, else the editor's. */
    IKXParameterController* getParameterController() const;

    //==============================================================================
    /** @name Presets */
    juce::String getCurrentPresetName();
    void refreshPresetDisplay();
    void stepPreset (int direction);
    void selectPreset (const KXPresetLocation& location) override;
    KXPresetLocation getCurrentPresetLocation() const override;

    /** The preset browser, its arrow pointing at clickOnScreen (where the current preset's
        name was clicked, in screen coordinates). */
    void showPresetBrowser (juce::Point<int> clickOnScreen);
    std::unique_ptr<KXGenericPreset> capturePreset() override;
    void applyPreset (const KXGenericPreset& state) override;
    void saveParameters();
    void saveParametersAs();
    void savePresetAs (const juce::String& name, uint32_t folderIndex);
    std::vector<KXMenuItem> getUserCategoryItems();
    void createCategory();
    void renamePreset();
    void deletePreset();
    void deleteCategory();
    void copyParameters();
    bool canPaste();
    void pasteParameters();
    void restoreFactoryDefault();
    void revealPreset();

    /** Whether the settings differ from the preset they came from. */
    bool isModified();

    /** The preset the settings are compared with; an empty record when there is none. */
    std::unique_ptr<KXGenericPreset> getReferencePreset();

    //==============================================================================
    /** @name A/B snapshots, Compare and blend */
    /** The selector's value listener: asserts (or, with Alt, stores into) the chosen snapshot. */
    void snapshotSelected();

    /** Copies the active snapshot into the other one. */
    void copyActiveSnapshot();

    /** Makes the blend of A and B the active state and opens the blend pane pointing at area
        (in this bar's coordinates); nothing unless both snapshots hold settings. */
    void openBlendPane (juce::Rectangle<int> area);

    /** Compare's action: between the edited settings and the preset they came from. */
    void toggleCompare();

    /** The proxy of the open blend pane; null while none is open. */
    KXSnapshotBlendParameterProxy* getBlendProxy() const { return mBlendProxy; }
    juce::Component* getBlendPane() const { return mBlendPane.getComponent(); }

    /** Called by the proxy as it goes. */
    void blendProxyGone (KXSnapshotBlendParameterProxy* proxy);

    /** Detaches the open blend pane's proxy (ending an edit left open) and dismisses its box. */
    void closeBlendPane();

    /** Closes the call-out boxes this bar opened at once (the blend pane's edit is ended first):
        their windows are hidden now, and no browser or dialog applies anything. For the editor
        closing; other editors of the process keep theirs. */
    void closeBoxes();

    //==============================================================================
    /** @name Refreshing */
    void refreshUndoAndSnapshotState();
    void refreshCompareState();
    void refreshSnapshotControls();

    //==============================================================================
    /** @name Parts, for the shell and tests */
    KXGenericPresetManager* getPresetManager() const override { return mPresetManager.get(); }
    KXImageWidget& getLogo() { return mLogo; }
    KXActionTextButton& getBypassButton() { return mBypassButton; }
    KXPopupCommandMenu& getCommandMenu() { return mCommandMenu; }
    KXCurrentPresetReadout& getPresetReadout() { return mPresetReadout; }
    KXActionTextButton& getCompareButton() { return mCompareButton; }
    KXPillToggleButton& getPreviousButton() { return mPreviousButton; }
    KXPillToggleButton& getNextButton() { return mNextButton; }
    KXPillToggleButton& getUndoButton() { return mUndoButton; }
    KXPillToggleButton& getRedoButton() { return mRedoButton; }
    KXRadioSelector& getSnapshotSelector() { return mSnapshotSelector; }
    KXPillToggleButton& getCopyButton() { return mCopyButton; }
    KXPillToggleButton& getBlendButton() { return mBlendButton; }
    KXHelpToggleButton& getHelpButton() { return mHelpButton; }
    KXFlatPopupMenuWidget& getZoomMenu() { return mZoomMenu; }
    KXFlatPopupMenuWidget& getOversamplingMenu() { return mOversamplingMenu; }
    KXPaneSelectorButton& getDisplayModeButton() { return mDisplayModeButton; }
    KXGearButton& getGearButton() { return mGearButton; }

    //==============================================================================
    /** @name Logo panel and update check */
    /** Opens the logo panel over the UI, or closes the open one. */
    void toggleLogoView();
    void closeLogoView();
    KXPluginLogoView* getLogoView() const { return mLogoView.get(); }

    /** The product the update check names: one record for every bar of the process, refilled
        from the attached UI's plug-in type. */
    const KXProductInfo& getProductInfo() override;

    /** Marks the logo with a red dot when an update is available. */
    void updateCheckFinished (KXPluginCheckForUpdateService& service) override;

    /** Where the preset dialogs point: the readout on screen. */
    juce::Rectangle<int> getDialogArea() const;

    /** The parameter clipboard shared by every bar of the process (null when empty). */
    static KXGenericPreset* getClipboardPreset();

    /** Empties that clipboard (message thread; tests start from a clean one). */
    static void clearClipboardPreset();

private:
    IQRAPlugIn* getPlugIn() const;
    bool hasPresetLocation() const;
    void setCurrentPresetLocation (const KXPresetLocation& location);
    void setUpCommandMenu();
    void setUpButtons();
    void setUpSnapshotControls();
    void forgetComparison();
    void layoutControls();
    void attachPresetLibrary();
    void showAfterStringRequest (const juce::String& title, const juce::String& initialText, const juce::String& okText,
                                 std::function<void (const juce::String&)> onOk);
    void confirmThen (const juce::String& title, const juce::String& message, const juce::String& okText, std::function<void()> onOk);
    void forgetCurrentPreset();
    void keepBox (juce::Component* content);

    IKXPlugInUI* mUI = nullptr;
    void* mContext = nullptr;
    IKXParameterController* mParameterController = nullptr;
    int mContextIndex = -1;

    KXImageWidget mLogo;
    KXActionTextButton mBypassButton { "Bypass" };
    KXPopupCommandMenu mCommandMenu;
    KXCurrentPresetReadout mPresetReadout;
    KXActionTextButton mCompareButton { "Compare" };
    KXPillToggleButton mPreviousButton, mNextButton, mUndoButton, mRedoButton;
    KXRadioSelector mSnapshotSelector;
    KXPillToggleButton mCopyButton, mBlendButton;
    KXHelpToggleButton mHelpButton;
    KXFlatPopupMenuWidget mZoomMenu, mOversamplingMenu;
    KXPaneSelectorButton mDisplayModeButton;
    KXGearButton mGearButton;

    std::unique_ptr<KXGenericPresetFilter> mPresetFilter;
    std::unique_ptr<KXGenericPresetManager> mPresetManager;
    KXPaneRecord mPaneRecord;
    bool mCompareEnabled = false;
    std::unique_ptr<KXGenericPreset> mComparedPreset; // the edited settings while Compare shows the preset
    KXSnapshotBlendParameterProxy* mBlendProxy = nullptr;
    juce::Component::SafePointer<juce::Component> mBlendPane;

    std::unique_ptr<KXPluginLogoView> mLogoView;

    /** The call-out boxes this bar opened (their contents, which die with them). */
    std::vector<juce::Component::SafePointer<juce::Component>> mBoxContents;
};
