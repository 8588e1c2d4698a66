/*
 * Builds, lays out and refreshes the bar above an editor, and turns its clicks into calls on the
 * attached UI or on that UI's plug-in. Attaching goes through setPlugInUI, which drops the old
 * UI's blend pane, logo panel and preset library before it reads state from the new one and lays
 * the controls out again. Changes come back through parameterChanged, which updates the control
 * concerned or the modified and Compare state, then the undo and snapshot controls. mUI is null
 * before the first attach and after a detach, so the handlers that call it test it at the time of
 * the click.
 */
#include "shell/view/KXShellPlugInViewHeader.h"

#include "core/model/IKXParameterController.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetManager.h"
#include "core/presets/library/KXGenericPresetFilter.h"
#include "core/presets/library/PortableDirectoryIterator.h"
#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"
#include "shell/panels/KXCallOutBox.h"
#include "shell/panels/KXPluginCheckForUpdateService.h"
#include "shell/panels/KXPluginLogoView.h"
#include "shell/view/IKXPlugInUIHost.h"
#include "shell/view/KXSnapshotBlendParameterProxy.h"
#include "widgets/drawing/KXDrawingFunctions.h"
#include "widgets/theme/KXTheme.h"

#include <cmath>
#include <utility>

namespace
{
// Used in both directions: the oversampling menu writes this parameter, and parameterChanged
// recognises it to move the menu's selection.
constexpr uint32_t kOversamplingId = KXFourCC ("sOSe");

/** The pill settings shared by the arrow and undo/redo buttons. */
void setUpIconPill (KXPillToggleButton& pill, KXTrackedMultistateButtonWidget::CustomPainter painter, int squareCorners)
{
    pill.setCustomPainter (std::move (painter));
    pill.setInset (0);
    pill.setFlatStyle (true);
    pill.setMomentary (true);
    pill.setSquareCorners (squareCorners);
}
} // namespace

KXShellPlugInViewHeader::KXShellPlugInViewHeader()
{
    mLogo.setImage ("KXLogo_Vertical_NoText_small.png", false);
    // The change from an empty size already runs resized, and so layoutControls, while mUI is
    // still null and most controls are not yet added. The layout must therefore cope with both.
    setBounds (0, 0, 100, kHeight);
    setUpCommandMenu();
    setUpButtons();
    // Nothing can be applied without a UI, so the preset side, Compare and Bypass start disabled;
    // setPlugInUI enables them.
    mCommandMenu.setEnabled (false);
    mPresetReadout.setEnabled (false);

    mCompareButton.setClickingTogglesState (true);
    mCompareButton.setEnabled (false);
    mCompareButton.setWantsKeyboardFocus (false);
    addAndMakeVisible (mCompareButton);

    mBypassButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffffd93e));
    mBypassButton.setColour (juce::TextButton::textColourOnId, juce::Colours::black);
    mBypassButton.setTooltip ("Bypass Plugin Processing");
    mBypassButton.setClickingTogglesState (true);
    mBypassButton.setEnabled (false);
    mBypassButton.setWantsKeyboardFocus (false);
    mBypassButton.setAction ([this] {
        if (mUI != nullptr)
            mUI->setBypassed (mBypassButton.getToggleState());
    });
    addAndMakeVisible (mBypassButton);
    addAndMakeVisible (mLogo);

    layoutControls();
    // Holds because paint fills the entire bar; JUCE then skips drawing what lies behind it.
    setOpaque (true);
    mLogo.setTooltip ("Click to show Plugin Preferences, About Box/Version Info/Links, and available Updates/Release Notes");
    mLogo.setMouseDownHandler ([this] (const juce::MouseEvent&) { toggleLogoView(); });
}

//==============================================================================
namespace
{
// The search starts at the parent, not at c itself, and returns the nearest host. It gives null
// while the bar is not inside one, so callers test the result.
IKXPlugInUIHost* findUIHost (juce::Component& c)
{
    for (auto* p = c.getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* host = dynamic_cast<IKXPlugInUIHost*> (p))
            return host;
    return nullptr;
}
} // namespace

void KXShellPlugInViewHeader::toggleLogoView()
{
    if (mLogoView != nullptr)
    {
        closeLogoView();
        return;
    }
    // The view has to exist before the host can be asked to make room, because the inset is the
    // view's own panel width.
    mLogoView = std::make_unique<KXPluginLogoView> (mUI);
    if (auto* host = findUIHost (*this))
        host->setContentInset (mLogoView->getPanelWidth());
    mLogoView->setCloseHandler ([this] { closeLogoView(); });
}

void KXShellPlugInViewHeader::closeLogoView()
{
    // The member is emptied before the view is deleted, so a nested call during the deletion finds
    // null and returns. The same test makes a call with no open panel harmless to the host's
    // inset.
    auto view = std::move (mLogoView);
    if (view == nullptr)
        return;
    view.reset();
    if (auto* host = findUIHost (*this))
        host->setContentInset (0);
    // Reaches the UI only if it is itself a component; JUCE then passes the change down through
    // all its children. With mUI null the cast gives null and nothing is sent.
    if (auto* component = dynamic_cast<juce::Component*> (mUI))
        component->sendLookAndFeelChange();
}

const KXProductInfo& KXShellPlugInViewHeader::getProductInfo()
{
    // Without a UI or a plug-in type the record is returned as the last call left it, or empty if
    // there was none. Callers get a reference to shared data, so a call on another bar changes
    // what they see.
    static KXProductInfo info;
    if (auto* type = mUI != nullptr ? mUI->getPlugInType() : nullptr)
    {
        const auto text = [] (const std::string& s) { return juce::String::fromUTF8 (s.c_str()); };
        info.product = text (type->getProductName());
        info.productCode = text (type->getProductCode());
        info.productGroup = text (type->getProductGroup());
        info.productSubgroup = text (type->getProductSubgroup());
        info.version = text (type->getVersionString());
        info.build = (uint32_t) type->getBuildNumber();
    }
    return info;
}

void KXShellPlugInViewHeader::updateCheckFinished (KXPluginCheckForUpdateService& service)
{
    // The dot is only ever switched on here; a later result without an update leaves it showing.
    if (service.isUpdateAvailable())
        mLogo.setCornerDotColour (juce::Colour (0xffff0000));
}

KXShellPlugInViewHeader::~KXShellPlugInViewHeader()
{
    // Pairs with the getInstance (this) call in setPlugInUI.
    KXPluginCheckForUpdateService::clearClient (this);
    // Not closeLogoView: the view that holds this bar may be half destroyed already.
    mLogoView.reset();
    closeBlendPane();
    // Only the boxes this bar opened: other editors of the process keep theirs.
    for (auto& content : mBoxContents)
        if (content != nullptr)
            if (auto* box = content->findParentComponentOfClass<juce::CallOutBox>())
                box->dismiss();
}

void KXShellPlugInViewHeader::closeBoxes()
{
    closeBlendPane();
    // The list is swapped for an empty one before the first box closes, so mBoxContents itself is
    // not being walked if closing a box leads back into this bar. A null entry belongs to a box
    // that has already gone.
    for (auto& content : std::exchange (mBoxContents, {}))
        if (content != nullptr)
            if (auto* box = content->findParentComponentOfClass<juce::CallOutBox>())
                KXCallOutBox::closeNow (*box);
}

void KXShellPlugInViewHeader::keepBox (juce::Component* content)
{
    // Entries turn null when their content is deleted; dropping them at each addition keeps the
    // list from growing with every box opened.
    mBoxContents.erase (std::remove_if (mBoxContents.begin(), mBoxContents.end(), [] (auto& c) { return c == nullptr; }), mBoxContents.end());
    mBoxContents.emplace_back (content);
}

void KXShellPlugInViewHeader::setUpButtons()
{
    setUpIconPill (mPreviousButton, [] (juce::Graphics& g, juce::Rectangle<int> r, unsigned) { drawPreviousArrowIcon (g, r); }, 10);
    setUpIconPill (mNextButton, [] (juce::Graphics& g, juce::Rectangle<int> r, unsigned) { drawNextArrowIcon (g, r); }, 5);
    // Minus one steps backwards through the preset list and plus one forwards, both through the
    // same stepPreset.
    mPreviousButton.setMouseDownHandler ([this] (KXTrackedMultistateButtonWidget*) { stepPreset (-1); return true; });
    mNextButton.setMouseDownHandler ([this] (KXTrackedMultistateButtonWidget*) { stepPreset (1); return true; });
    addAndMakeVisible (mPreviousButton);
    addAndMakeVisible (mNextButton);

    mPresetReadout.setName ("Preset");
    mPresetReadout.setMouseDownHandler ([this] (const juce::MouseEvent& e) { showPresetBrowser (e.getScreenPosition()); });
    addAndMakeVisible (mPresetReadout);
    mPreviousButton.setTooltip ("Switch to previous preset in preset list");
    mNextButton.setTooltip ("Switch to next preset in preset list");
    mPresetReadout.setTooltip ("Popup Preset Selector Browser");

    mUndoButton.setName ("U");
    setUpIconPill (mUndoButton, [] (juce::Graphics& g, juce::Rectangle<int> r, unsigned) { drawUndoIcon (g, r); }, 10);
    mUndoButton.setPainterBackground (false);
    mRedoButton.setName ("R");
    setUpIconPill (mRedoButton, [] (juce::Graphics& g, juce::Rectangle<int> r, unsigned) { drawRedoIcon (g, r); }, 5);
    mRedoButton.setPainterBackground (false);
    // Copied into both handlers below, so it may capture this but no local by reference. Without a
    // plug-in it does nothing, yet still returns true.
    const auto undoRedo = [this] (bool undo) {
        if (auto* plugIn = getPlugIn())
        {
            if (undo)
                plugIn->undo();
            else
                plugIn->redo();
            // An undo or redo can change whether the other is possible, the menu texts used as
            // tooltips, and the active snapshot, so all are read again from the plug-in.
            refreshUndoAndSnapshotState();
            refreshPresetDisplay();
        }
        return true;
    };
    mUndoButton.setMouseDownHandler ([undoRedo] (KXTrackedMultistateButtonWidget*) { return undoRedo (true); });
    mRedoButton.setMouseDownHandler ([undoRedo] (KXTrackedMultistateButtonWidget*) { return undoRedo (false); });
    addAndMakeVisible (mUndoButton);
    addAndMakeVisible (mRedoButton);

    // Added as children but left invisible: layoutControls shows each one only if the attached UI
    // offers the feature.
    for (juce::Component* hidden : std::initializer_list<juce::Component*> { &mHelpButton, &mZoomMenu, &mOversamplingMenu, &mDisplayModeButton, &mGearButton })
        addChildComponent (hidden);
    mZoomMenu.setTooltip ("Set UI Magnification Factor");
    mOversamplingMenu.setTooltip ("Set Oversample Ratio for DSP");
    mGearButton.setTooltip ("Show Advanced Parameters UI");
    mDisplayModeButton.setTooltip ("UI Display Mode: Click to cycle through display modes/pane visibility");
    mHelpButton.setTooltip ("Help Button: When enabled, tooltips will be displayed for elements that have help available. You can also hold "
                            "the ? or Help button on your keyboard at any time to pop help up for the element under the mouse pointer.");

    // The item value is the percentage that layoutControls stored with the text, so choosing
    // "150%" passes 150.
    mZoomMenu.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool pressed) {
        if (pressed && mUI != nullptr)
            mUI->setMagnification ((int) mZoomMenu.getSelectedItemValue());
    });
    mOversamplingMenu.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool pressed) {
        if (! pressed || mUI == nullptr)
            return;
        // The value is the exponent and not the ratio: choosing "4x" sends 2. The latency is read
        // only after this, since the oversampling ratio can affect it.
        mUI->setParameterFromUIById (kOversamplingId, mOversamplingMenu.getSelectedItemValue());
        auto* controller = getParameterController();
        if (controller != nullptr && getPlugIn() != nullptr)
            controller->updateLatency (getPlugIn()->getLatencySamples());
    });
    mDisplayModeButton.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool pressed) {
        if (pressed && mUI != nullptr)
            mUI->setDisplayMode ((int) mDisplayModeButton.getDisplayedParameterValue (0));
    });
    mGearButton.setMouseDownHandler ([this] (const juce::MouseEvent&) {
        if (mUI != nullptr)
            mUI->showAdvancedUI();
    });

    setUpSnapshotControls();
}

juce::Colour KXShellPlugInViewHeader::getColour() const { return KXTheme::getInstance().getColour (0); }

void KXShellPlugInViewHeader::paint (juce::Graphics& g) { g.fillAll (getColour()); }

void KXShellPlugInViewHeader::resized() { layoutControls(); }

IQRAPlugIn* KXShellPlugInViewHeader::getPlugIn() const { return mUI != nullptr ? mUI->getPlugIn() : nullptr; }

IKXParameterController* KXShellPlugInViewHeader::getParameterController() const
{
    if (auto* plugIn = getPlugIn())
        if (auto* controller = plugIn->getParameterController())
            return controller;
    return mParameterController;
}

// Counts the top row with every optional control shown: 24 for the margins, half the height less 8
// for the logo, 405 for the fixed controls and their gaps, and 8 between Compare and Bypass. That
// is half the height plus 429 plus the two button widths, so 433 leaves 4 pixels spare. Change it
// together with the widths in layoutControls.
int KXShellPlugInViewHeader::getMinimumWidth()
{
    return getHeight() / 2 + 433 + mBypassButton.getBestWidthForHeight (18) + mCompareButton.getBestWidthForHeight (18);
}

//==============================================================================
void KXShellPlugInViewHeader::setPlugInUI (IKXPlugInUI* ui, void* context, int contextIndex)
{
    if (ui == mUI)
        return;
    // The pane acts on the UI it was opened for.
    closeBlendPane();
    // Settings held for Compare belong to the old UI and must not be carried over to the next one.
    forgetComparison();
    // Cleared before the panel closes so that closeLogoView sends no look-and-feel change to the
    // UI being left.
    mUI = nullptr;
    closeLogoView();
    mUI = ui;
    mContext = context;
    mContextIndex = contextIndex;

    // The old library goes before anything else can fail, so no half-attached state remains.
    mPresetManager.reset();
    // Reset after the manager, which was given a plain pointer to this filter.
    mPresetFilter.reset();
    mBypassButton.setEnabled (ui != nullptr);
    mCommandMenu.setEnabled (ui != nullptr);
    mPresetReadout.setEnabled (ui != nullptr);

    if (ui != nullptr)
    {
        KXPluginCheckForUpdateService::getInstance (this);
        // With dontSendNotification the button only shows the state; a click notification would
        // send it back to the UI as a bypass request.
        mBypassButton.setToggleState (ui->isBypassed(), juce::dontSendNotification);
        attachPresetLibrary();
        mDisplayModeButton.setTooltip (juce::String::fromUTF8 (ui->getDisplayModeTooltip().c_str()));
    }

    refreshPresetDisplay();
    const bool modified = isModified();
    // Assigned afresh here, whereas refreshCompareState only ever adds to it, so edits made under
    // the previous UI do not leave Compare enabled for this one.
    mCompareEnabled = modified;
    mCompareButton.setEnabled (mCompareEnabled);
    const bool nowModified = isModified();
    mCompareEnabled = mCompareEnabled || nowModified;
    mCompareButton.setEnabled (mCompareEnabled);
    mCompareButton.setToggleState (nowModified, juce::dontSendNotification);

    if (ui != nullptr)
        mDisplayModeButton.setParameterValue (ui->getDisplayMode(), 0, false);
    refreshUndoAndSnapshotState();
    // Which controls are visible, and so where the others sit, depends on the UI just attached.
    layoutControls();
}

void KXShellPlugInViewHeader::attachPresetLibrary()
{
    auto* type = mUI->getPlugInType();
    if (! mUI->usesGenericPresets() || type == nullptr)
    {
        // Thrown by the original design; here it would cross the host's call, so the preset
        // side simply stays off.
        logMessage (1, "Error: Unimplemented Support for Presets that are not Generic\n");
        // Takes back what setPlugInUI enabled just before this call.
        mCommandMenu.setEnabled (false);
        mPresetReadout.setEnabled (false);
        return;
    }
    try
    {
        // Manager and filter are built as locals and stored only once the scan has succeeded, so
        // an exception part of the way leaves both members null.
        auto manager = std::make_unique<KXGenericPresetManager> (createPortableDirectoryIterator, nullptr);
        manager->setFolderName (type->getAlternateName1 (0));
        auto filter = std::make_unique<KXGenericPresetFilter> (type->getManufacturerCode(), type->getPlugInTypeCode(), KXGenericPreset::kIdentityMark);
        filter->setAcceptAnyIdentity1 (true);
        filter->setAcceptAnyIdentity2 (true);
        filter->setAcceptAnyIdentity3 (true);
        // The manager gets a plain pointer, so the filter has to outlive its use there. Moving the
        // unique_ptr into mPresetFilter below does not change the filter's address.
        manager->setFilter (filter.get());
        manager->rescan();
        mPresetFilter = std::move (filter);
        mPresetManager = std::move (manager);
    }
    catch (const std::exception& e)
    {
        logMessage (1, "Error: the preset library could not be opened: %s\n", e.what());
        mPresetManager.reset();
        mPresetFilter.reset();
    }
}

// A negative index, or a missing plug-in, skips the per-parameter part; the undo, snapshot and
// preset name refresh at the end is still called.
void KXShellPlugInViewHeader::parameterChanged (int index, double value)
{
    if (mUI == nullptr)
        return;
    auto* plugIn = getPlugIn();
    if (plugIn != nullptr && index >= 0)
    {
        // Bypass, blend and oversampling each update just their own control. They do not reach the
        // last branch, so changing one of them does not by itself re-evaluate the italics or
        // Compare.
        if (index == plugIn->getBypassParameterIndex())
            mBypassButton.setToggleState (mUI->isBypassed(), juce::dontSendNotification);
        else if (index == plugIn->findParameterIndex (KXFourCC ("abBl")))
        {
            // The blend value is shown only in the open pane; with no pane there is nothing to
            // update.
            if (mBlendProxy != nullptr)
                mBlendProxy->blendChanged (value);
        }
        else if (index == plugIn->findParameterIndex (kOversamplingId))
            mOversamplingMenu.selectItemNearestValue (mUI->getOversamplingExponent(), true);
        else
        {
            mPresetReadout.setModified (isModified());
            refreshCompareState();
        }
    }
    // Needed for every index, because the bypass, blend and oversampling branches do not refresh
    // the undo buttons themselves.
    refreshUndoAndSnapshotState();
}

void KXShellPlugInViewHeader::refreshUndoAndSnapshotState()
{
    auto* plugIn = getPlugIn();
    // Without a plug-in the buttons keep their last state and tooltips, and the preset name is not
    // refreshed either.
    if (plugIn == nullptr)
        return;
    mRedoButton.setWidgetEnabled (plugIn->canRedo());
    mRedoButton.setTooltip (juce::String::fromUTF8 (plugIn->getRedoMenuText().c_str()));
    mUndoButton.setWidgetEnabled (plugIn->canUndo());
    mUndoButton.setTooltip (juce::String::fromUTF8 (plugIn->getUndoMenuText().c_str()));
    const int active = plugIn->getActiveSnapshot();
    mSnapshotSelector.setParameterValue (active, 0, false);
    // An active snapshot of -2 stands for the blend, which lights this button; with any other
    // value it is off.
    mBlendButton.setParameterValue (active == -2 ? 1.0 : 0.0, 0, false);
    refreshPresetDisplay();
}

void KXShellPlugInViewHeader::refreshCompareState()
{
    const bool modified = isModified();
    // Once enabled, Compare stays enabled even when the settings match the preset again. Showing
    // the preset through Compare makes them match, and the button must then still work to bring
    // the edited settings back.
    mCompareEnabled = mCompareEnabled || modified;
    mCompareButton.setEnabled (mCompareEnabled);
    mCompareButton.setToggleState (modified, juce::dontSendNotification);
    if (mUI != nullptr)
        mDisplayModeButton.setParameterValue (mUI->getDisplayMode(), 0, false);
    refreshUndoAndSnapshotState();
}

//==============================================================================
void KXShellPlugInViewHeader::layoutControls()
{
    // Each row is filled from the left: cx is the next free x and room the width still free, and
    // what one takes the other loses. At height 80, halfH is 40 and rowH 32, so the logo is 32 by
    // 32 at (12, 6). The std::max calls keep sizes from going negative in a bar smaller than its
    // margins.
    const auto b = getLocalBounds();
    const int x = b.getX(), y = b.getY(), w = b.getWidth(), h = b.getHeight();
    const int halfH = h / 2;
    const int rowH = std::max (0, halfH - 8);
    const int logoSize = std::min (rowH, std::max (0, w - 24));
    mLogo.setBounds (x + 12, y + 6, logoSize, rowH);

    int cx = x + 12 + logoSize;
    int room = std::max (0, w - 24) - logoSize;
    const auto gap = [&] (int g) {
        const int taken = std::min (room, g);
        cx += taken;
        room -= taken;
    };
    // Puts a control of size cw by ch after a gap of g. If room runs short the control keeps its
    // full size, centred on the narrower cell, so it overlaps its neighbours instead of shrinking:
    // with room 10 and cw 20 it starts 5 pixels left of cx. Height 20 in a 32 pixel row gives y +
    // 10.
    const auto place = [&] (juce::Component& c, int g, int cw, int ch) {
        gap (g);
        const int cell = std::min (room, cw);
        c.setBounds (cx + (cell - cw) / 2, y + 4 + (rowH - ch) / 2, cw, ch);
        cx += cell;
        room -= cell;
    };
    place (mSnapshotSelector, 8, 50, 20);
    place (mCopyButton, 8, 35, 20);
    place (mBlendButton, 8, 70, 20);
    place (mUndoButton, 8, 20, 20);
    place (mRedoButton, 4, 20, 20);

    auto* ui = mUI;
    const bool help = ui != nullptr && ui->hasHelp();
    // A feature the UI lacks takes no room, so the controls after it move left.
    mHelpButton.setVisible (help);
    if (help)
    {
        place (mHelpButton, 8, 20, 20);
        mHelpButton.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool) {
            if (mUI != nullptr)
                mUI->setHelpEnabled (mHelpButton.getDisplayedParameterValue (0) != 0.0);
        });
    }
    const bool modes = ui != nullptr && ui->hasDisplayModes();
    mDisplayModeButton.setVisible (modes);
    if (modes)
    {
        gap (8);
        // Rebuilt at each layout, since the entries come from the current UI. The button receives
        // a pointer to it, which is why the record is a member and not a local.
        mPaneRecord = {};
        if (const auto* record = ui->getExtensionRecord())
            for (const auto& entry : record->entries)
                mPaneRecord.items.push_back ({ entry.first, (double) entry.value, entry.second });
        mDisplayModeButton.setPane (&mPaneRecord);
        mDisplayModeButton.setNumStates (ui->getNumDisplayModes());
        mDisplayModeButton.setParameterValue (ui->getDisplayMode(), 0, true);
        place (mDisplayModeButton, 0, 20, 20);
    }
    const bool zoom = ui != nullptr && ui->hasMagnificationChoices();
    mZoomMenu.setVisible (zoom);
    if (zoom)
    {
        place (mZoomMenu, 8, 40, 20);
        mZoomMenu.setHorizontalTextAlignment (0);
        std::vector<KXMenuItem> items;
        for (int m : ui->getMagnificationChoices())
            items.push_back ({ std::to_string (m) + "%", (double) m, {} });
        mZoomMenu.setMenuItems (items);
        mZoomMenu.selectItemNearestValue (ui->getMagnification(), true);
    }
    // An exponent of 0 means no choice of ratio, and the menu is hidden.
    const int maxExponent = ui != nullptr ? ui->getMaxOversamplingExponent() : 0;
    mOversamplingMenu.setVisible (maxExponent > 0);
    if (maxExponent > 0)
    {
        place (mOversamplingMenu, 0, 70, 20);
        mOversamplingMenu.setHorizontalTextAlignment (0);
        // Each item pairs the ratio as text with its exponent as value: i = 3 gives 1 << 3, so
        // "8x" with value 3. "None" is exponent 0.
        std::vector<KXMenuItem> items { { "None", 0.0, {} } };
        // Exponents past 30 would overflow the ratio; no plug-in offers them.
        for (int i = 1; i <= std::min (maxExponent, 30); ++i)
            items.push_back ({ std::to_string (1 << i) + "x", (double) i, {} });
        mOversamplingMenu.setMenuItems (items);
        mOversamplingMenu.setName ("O/S: ");
        mOversamplingMenu.setNameInline (true);
        mOversamplingMenu.selectItemNearestValue (ui->getOversamplingExponent(), true);
    }

    // Takes width from the right end of what the left-hand controls left over, then a gap of up to
    // 8. With room 100 and a button 60 wide, 32 remain for the next. Unlike place, this narrows
    // the button when space is short, down to zero.
    const auto fromRight = [&] (juce::TextButton& button) {
        const int bw = std::min (room, button.getBestWidthForHeight (18));
        button.setBounds (cx + room - bw, y + 4 + (rowH - 18) / 2, bw, 18);
        room -= bw;
        room -= std::min (room, 8);
    };
    // Bypass goes first and so ends up outermost, with Compare to its left.
    fromRight (mBypassButton);
    fromRight (mCompareButton);

    // The second row starts over with its own cx and room. At height 80 it begins at y 42, and the
    // menu icon is centred in a cell as wide as the logo above it.
    const int y2 = y + halfH + 2;
    cx = x + 12;
    room = std::max (0, w - 24);
    int cell = std::min (room, rowH);
    mCommandMenu.setBounds (cx + (cell - 16) / 2, y2 + (rowH - 16) / 2, 16, 16);
    cx += cell;
    room -= cell;
    gap (8);
    cell = std::min (room, 25);
    mPreviousButton.setBounds (cx + (cell - 25) / 2 + 1, y2 + (rowH - 20) / 2, 25, 20);
    cx += cell;
    room -= cell;
    cell = std::min (room, 25);
    mNextButton.setBounds (cx + (cell - 25) / 2, y2 + (rowH - 20) / 2, 25, 20);
    cx += cell;
    room -= cell;
    gap (8);
    const bool gear = ui != nullptr && ui->hasAdvancedUI();
    mGearButton.setVisible (gear);
    if (gear)
    {
        // The gear is taken from the right end before the readout gets the rest. It is moved 8
        // pixels into the right margin, which leaves a gap of 8 beside the readout. In a bar 600
        // wide and 80 high, cx is 110 and room drops from 478 to 446, so the readout ends at 556
        // and the gear spans 564 to 596.
        const int s = std::min (room, rowH);
        room -= s;
        mGearButton.setBounds (cx + room + 8, y2 + 4, s, rowH);
    }
    // Last, because the preset name takes whatever width remains, possibly none.
    mPresetReadout.setBounds (cx, y2, room, rowH);
}
