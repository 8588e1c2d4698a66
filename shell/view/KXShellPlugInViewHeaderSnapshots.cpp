// KXShellPlugInViewHeader: the A/B snapshots, their copy, the blend pane and Compare.
#include "shell/view/KXShellPlugInViewHeader.h"

#include "core/model/IKXParameterController.h"
#include "core/model/IKXPlugInUI.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "shell/view/KXSnapshotBlendParameterProxy.h"
#include "widgets/blend/KXBlenderPane.h"

namespace
{
// Marks the active choice on both the A/B selector and the blend button. The two colours below are
// for the off state and tell a register that holds settings from one that holds none.
const juce::Colour kSelectedColour { 0xff518dcc };
const juce::Colour kPopulatedColour { 0xff444444 };
const juce::Colour kEmptyColour { 0xffd3d3d3 };

// Guards the loads in toggleCompare: a preset without the tag or without values is not worth
// loading, and the current settings stay instead.
bool holdsValues (const KXGenericPreset& preset)
{
    return preset.mTag == KXGenericPreset::kTag && ! preset.mValues.empty();
}
} // namespace

void KXShellPlugInViewHeader::setUpSnapshotControls()
{
    mSnapshotSelector.setFlatStyle (true);
    mSnapshotSelector.setCycleOnReselect (true);
    mSnapshotSelector.setMargin (0);
    mSnapshotSelector.setItemNames ({ "A", "B" });
    mSnapshotSelector.setItemTooltips (
        { "Select parameter snapshot A.\n - Click to assert settings (when not active, or assert register B when already active).\n - Alt-click to copy current settings to snapshot.",
          "Select parameter snapshot B.\n - Click to assert settings (when not active, or assert register A when already active).\n - Alt-click to copy current settings to snapshot." });
    // The parameter runs from 0 to 1, so its value is directly the register index: 0 is A and 1 is
    // B.
    mSnapshotSelector.setParameterMax (1.0, 0);
    mSnapshotSelector.setOnColour (kSelectedColour);
    mSnapshotSelector.valueListeners.push_back ([this] (KXWidget*) { snapshotSelected(); });
    addAndMakeVisible (mSnapshotSelector);

    mCopyButton.setInset (0);
    mCopyButton.setFlatStyle (true);
    mCopyButton.setName ("A > B");
    mCopyButton.setTooltip ("Copy parameters from active register to inactive register");
    mCopyButton.setMomentary (true);
    mCopyButton.setMouseUpHandler ([this] (KXTrackedMultistateButtonWidget*, bool pressed) {
        if (pressed)
            copyActiveSnapshot();
    });
    addAndMakeVisible (mCopyButton);

    mBlendButton.setInset (0);
    mBlendButton.setFlatStyle (true);
    mBlendButton.setName ("Blend");
    mBlendButton.setOnColour (kSelectedColour);
    mBlendButton.setActionOnly (true);
    // The press itself is always refused: the button shows on while the blend is the active
    // state (refreshUndoAndSnapshotState), not because it was clicked.
    mBlendButton.setMouseDownHandler ([this] (KXTrackedMultistateButtonWidget*) {
        openBlendPane (mBlendButton.getBounds());
        return false;
    });
    addAndMakeVisible (mBlendButton);
    mBlendButton.setTooltip ("Blend parameters between setting in the A/B snapshots");

    mCompareButton.setTooltip ("Toggle between preset and current settings");
    mCompareButton.setAction ([this] { toggleCompare(); });
}

// Runs on each change of the selector's value. It passes the choice to the plug-in, then sets the
// selector from the plug-in's answer, so the display follows the register that is really active.
void KXShellPlugInViewHeader::snapshotSelected()
{
    auto* plugIn = getPlugIn();
    if (mUI == nullptr || plugIn == nullptr)
        return;
    const int n = plugIn->getNumSnapshots();
    const int sel = (int) mSnapshotSelector.getDisplayedParameterValue (0);
    const auto coefficientsChanged = [this] {
        if (auto* controller = getParameterController())
            controller->coefficientsChanged();
    };
    if (sel >= 0 && n > sel)
    {
        // With Alt held, the mode is 2 and the register takes the current settings. Otherwise it
        // is 1 and the register's settings are asserted.
        plugIn->selectSnapshot (sel, juce::ModifierKeys::getCurrentModifiers().isAltDown() ? 2u : 1u);
        coefficientsChanged();
    }
    // Index -2 stands for the blend, and it counts as populated when both registers hold settings.
    // With 2 snapshots, only a selector value of 2 would reach this.
    if (plugIn->isSnapshotPopulated (-2) && sel == n)
    {
        // An option after the last snapshot stands for the blend (this bar's selector has none).
        plugIn->selectSnapshot (-2, 1);
        coefficientsChanged();
        openBlendPane (mSnapshotSelector.getBounds());
    }
    // The plug-in has the last word on the active register, so the selector is set back to what it
    // reports, whatever was clicked.
    mSnapshotSelector.setParameterValue (plugIn->getActiveSnapshot(), 0, false);
    // A register that takes the current values, or becomes the active one, changes the saved
    // state though no value may have changed.
    mUI->parameterChanged (-1, 0.0);
    refreshUndoAndSnapshotState();
    refreshPresetDisplay();
}

void KXShellPlugInViewHeader::copyActiveSnapshot()
{
    auto* plugIn = getPlugIn();
    if (mUI == nullptr || plugIn == nullptr)
        return;
    const int from = (int) mSnapshotSelector.getDisplayedParameterValue (0);
    if (from < 0)
        return; // no active register (the blend): the button is disabled then
    // The exclusive or picks the other register: 0 gives 1 and 1 gives 0. This holds only for a
    // pair of registers.
    plugIn->copySnapshot (from, from ^ 1);
    mUI->parameterChanged (-1, 0.0); // the other register is saved with the state
    refreshPresetDisplay();
}

// Makes the blend active and shows its pane next to the given area, which is in this header's
// coordinates. Nothing happens until both registers are populated, as there would be nothing to
// blend between.
void KXShellPlugInViewHeader::openBlendPane (juce::Rectangle<int> area)
{
    auto* plugIn = getPlugIn();
    if (mUI == nullptr || plugIn == nullptr || ! plugIn->isSnapshotPopulated (-2))
        return;
    plugIn->selectSnapshot (-2, 1);
    if (auto* controller = getParameterController())
        controller->coefficientsChanged();

    // One pane at a time: a second click replaces the first.
    closeBlendPane();
    auto proxy = std::make_unique<KXSnapshotBlendParameterProxy> (*this);
    // The raw pointer is taken now because the move below empties proxy, and the header still
    // needs it to detach the proxy later.
    auto* made = proxy.get();
    std::unique_ptr<BlenderParameterProxy> handed = std::move (proxy);
    auto* parent = getParentComponent();
    // The pane is placed in its parent's coordinates, or in screen coordinates when this header
    // has no parent.
    const auto target = parent != nullptr ? parent->getLocalArea (this, area) : localAreaToGlobal (area);
    // Set before the pane is created, so a proxy that reports its end during that call or on
    // leaving this method is recognised by blendProxyGone and not left behind as a dangling
    // pointer.
    mBlendProxy = made;
    if (auto* pane = KXBlenderPane::create (handed, target, parent))
    {
        mBlendPane = pane;
        keepBox (pane);
    }
    refreshUndoAndSnapshotState();
}

void KXShellPlugInViewHeader::blendProxyGone (KXSnapshotBlendParameterProxy* proxy)
{
    // The comparison matters when one pane replaces another: a late notice from the old proxy must
    // not clear the pointer to the new one.
    if (mBlendProxy == proxy)
        mBlendProxy = nullptr;
}

void KXShellPlugInViewHeader::closeBlendPane()
{
    // The proxy is detached while its pointer is still held, before the pane that uses it is
    // closed.
    if (mBlendProxy != nullptr)
        mBlendProxy->detach();
    mBlendProxy = nullptr;
    // The pane may already be gone. The cast then yields null and the close is skipped, so this
    // can be called at any time, also when no pane was ever opened.
    if (auto* pane = dynamic_cast<KXBlenderPane*> (mBlendPane.getComponent()))
        pane->close();
    mBlendPane = nullptr;
}

void KXShellPlugInViewHeader::refreshSnapshotControls()
{
    auto* plugIn = getPlugIn();
    if (mUI == nullptr || plugIn == nullptr)
        return;
    const int n = plugIn->getNumSnapshots();
    for (int i = 0; i < n; ++i)
        mSnapshotSelector.setOptionOffColour (i, plugIn->isSnapshotPopulated (i) ? kPopulatedColour : kEmptyColour);

    const int sel = (int) mSnapshotSelector.getDisplayedParameterValue (0);
    // A register is active, so the button names the direction of the copy. It is enabled only if
    // the source register holds something.
    if (sel >= 0)
    {
        mCopyButton.setWidgetEnabled (plugIn->isSnapshotPopulated (sel));
        mCopyButton.setName (sel != 0 ? "B>A" : "A>B");
        mCopyButton.setTooltip (sel != 0 ? "Copy parameters from B register to A register" : "Copy parameters from A register to B register");
    }
    else
    {
        // A negative value means that neither register is active, as during a blend, so a copy
        // would have no source.
        mCopyButton.setName ("N/C");
        mCopyButton.setTooltip ("Copy parameters between registers (disabled because no active register selected)");
        mCopyButton.setWidgetEnabled (false);
    }
    mCopyButton.setVisible (true);

    const bool both = plugIn->isSnapshotPopulated (-2);
    mBlendButton.setOffColour (both ? kPopulatedColour : kEmptyColour);
    mBlendButton.setWidgetEnabled (both);
}

void KXShellPlugInViewHeader::toggleCompare()
{
    // Without generic presets this bar has no preset library (see attachPresetLibrary), so there
    // is no preset to compare with.
    if (mUI == nullptr || ! mUI->usesGenericPresets())
        return;
    // With the toggle on, the settings put aside earlier come back. With it off, the current ones
    // are put aside and the reference is loaded. Only the second path fills mComparedPreset.
    if (mCompareButton.getToggleState())
    {
        if (mComparedPreset != nullptr && holdsValues (*mComparedPreset))
            mUI->loadPreset (*mComparedPreset, true);
        return;
    }
    // Captured before the reference is loaded, since that load overwrites the very settings the
    // user will want back.
    auto compared = std::make_unique<KXGenericPreset>();
    mUI->getCurrentPreset (*compared);
    mComparedPreset = std::move (compared);
    const auto reference = getReferencePreset();
    if (holdsValues (*reference))
        mUI->loadPreset (*reference, true);
    mCompareEnabled = true;
    mCompareButton.setEnabled (true);
}

void KXShellPlugInViewHeader::forgetComparison()
{
    // Called wherever the reference itself changes, by saving, by selecting a preset or by
    // restoring the default. With nothing put aside, toggleCompare has nothing to bring back and
    // leaves the settings alone.
    mComparedPreset.reset();
}
