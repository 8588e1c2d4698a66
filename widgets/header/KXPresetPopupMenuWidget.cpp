/*
 * Keeps the selected index, the caption and the loaded preset in step, whether a choice comes from
 * the popup menu or from selectPresetIndex. A preset read from the library is offered to the
 * controller for adoption and then owned here as the reference copy. Painting does more than draw:
 * it captures the current settings, compares them with that reference, and from the result sets
 * the modified look and the Compare button's state. A compare swap parks the user's settings in a
 * second preset, which lives until another preset is loaded or the settings are edited during the
 * comparison.
 */
#include "widgets/header/KXPresetPopupMenuWidget.h"

#include "core/menu/KXNativePopupMenu.h"
#include "core/model/IKXParameterController.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/library/KXPresetItem.h"
#include "core/presets/library/KXPresetPaths.h"
#include "core/presets/library/PortableDirectoryIterator.h"
#include "widgets/header/KXHeaderBarCompareButton.h"
#include "widgets/header/KXNativePopupMenuTarget.h"

#include <filesystem>

KXPresetPopupMenuWidget::KXPresetPopupMenuWidget() : mPresetManager (createPortableDirectoryIterator, nullptr) {}

KXPresetPopupMenuWidget::~KXPresetPopupMenuWidget() = default;

void KXPresetPopupMenuWidget::resetCompare()
{
    if (mCompareButton != nullptr)
    {
        mCompareActive = false;
        mCompareButton->setParameterValue (0.0, 0, false);
    }
}

void KXPresetPopupMenuWidget::setLoadedPreset (KXGenericPreset* p)
{
    // Resetting the unique_ptr with the pointer it already holds would delete the preset still in
    // use, so the same pointer is left alone, and the kept settings with it.
    if (p == mLoadedPreset.get())
        return;
    mCompareActive = false;
    mKeptPreset.reset();
    mLoadedPreset.reset (p);
}

// An index outside the known ranges leaves selection, caption and loaded preset as they were, but
// still ends a comparison and repaints.
void KXPresetPopupMenuWidget::selectPresetIndex (int index, bool apply)
{
    auto* controller = getParameterController();
    if (index == -1)
    {
        mText = "<select preset>";
        mSelectedIndex = -1;
        setLoadedPreset (nullptr);
    }
    else if (index == -2)
    {
        mText = "Factory Default";
        if (apply && controller != nullptr)
            controller->restoreFactoryDefault();
        mSelectedIndex = -2;
        // This widget takes ownership of the preset the controller returns here, as it does of
        // every preset passed to setLoadedPreset.
        setLoadedPreset (controller != nullptr ? controller->getFactoryDefaultPreset() : nullptr);
    }
    else if (index >= 0 && (uint32_t) index < mPresetManager.getNumPresets())
    {
        mSelectedIndex = index;
        if (auto* item = mPresetManager.getPresetAt ((uint32_t) index))
            mText = item->getName();
        // Reads mSelectedIndex, so the index must be stored before this call.
        loadSelectedPreset();
        if (apply && controller != nullptr)
            controller->loadPreset (mLoadedPreset.get(), true);
    }
    resetCompare();
    repaint();
}

void KXPresetPopupMenuWidget::clearSelection()
{
    selectPresetIndex (-1, false);
}

void KXPresetPopupMenuWidget::loadSelectedPreset()
{
    auto* data = mPresetManager.loadPresetAt ((uint32_t) mSelectedIndex);
    auto* controller = getParameterController();
    KXGenericPreset* p = controller != nullptr ? controller->adoptPreset (data) : nullptr;
    // With no controller, or one that adopts nothing, the widget stores its own copy of the
    // library's data. If the library gave nothing either, the loaded preset becomes null.
    if (p == nullptr && data != nullptr)
        p = new KXGenericPreset (*data);
    setLoadedPreset (p);
    if (controller != nullptr)
        controller->loadPreset (mLoadedPreset.get(), false);
    repaint();
}

void KXPresetPopupMenuWidget::swapForCompare (bool showPreset)
{
    auto* controller = getParameterController();
    // paint captures the current settings and may drop the kept preset, so it is held off until
    // both halves of the swap are done.
    mBusy = true;
    if (controller != nullptr)
    {
        if (showPreset)
        {
            mKeptPreset.reset (controller->captureCurrentPreset());
            controller->restorePreset (mLoadedPreset.get());
        }
        else
        {
            // The kept preset is not released here; while it exists, paint leaves the Compare
            // button enabled so the user can switch again.
            controller->restorePreset (mKeptPreset.get());
        }
    }
    mBusy = false;
    mCompareActive = showPreset;
}

void KXPresetPopupMenuWidget::mouseDown (const juce::MouseEvent& e)
{
    const int parameter = getParameterIndex (0);
    // A controller that takes the click for the bound parameter stops the menu from opening.
    if (parameter != -1 && offerMouseDownToController (parameter, e))
        return;

    std::error_code error;
    // The error_code overload keeps a failure from throwing; the menu opens whether or not the
    // folder could be made.
    std::filesystem::create_directories (getUserPresetsFolder ({}), error);

    KXNativePopupMenuTarget target (std::make_unique<KXNativePopupMenu> (this));
    mMenuOpen = true;
    repaint();

    auto& menu = target.getMenu();
    menu.addItem ((int32_t) kCurrentItem, mSelectedIndex == -1 ? juce::String ("Manual Setting") : juce::String::fromUTF8 (mText.c_str()), true, true);
    menu.addSeparator();
    menu.addItem ((int32_t) kFactoryDefaultItem, "Set to Factory Default", true, false);
    menu.addSeparator();
    // Preset ids are flat index + 1, which leaves 0 free to mean that nothing was picked; the two
    // fixed items use very large ids, far from those numbers.
    PresetPopupMenuBuilder (&mPresetManager).build (target);

    // The menu is modal: the widget may be gone when it returns.
    juce::Component::SafePointer<KXPresetPopupMenuWidget> self (this);
    const int32_t r = menu.show ((int32_t) kCurrentItem);
    if (self == nullptr)
        return;

    if (r > 0)
    {
        if ((uint32_t) r == kFactoryDefaultItem)
        {
            auto* controller = getParameterController();
            mText = "Factory Default";
            if (controller != nullptr)
                controller->restoreFactoryDefault();
            mSelectedIndex = -2;
            setLoadedPreset (controller != nullptr ? controller->getFactoryDefaultPreset() : nullptr);
            resetCompare();
            repaint();
        }
        else if ((uint32_t) r != kCurrentItem)
        {
            // Item 3 selects library index 2.
            selectPresetIndex (r - 1, true);
        }
        setParameterValueAt (0, r - 1, true);
    }
    mMenuOpen = false;
    repaint();
}

void KXPresetPopupMenuWidget::paint (juce::Graphics& g)
{
    if (mBusy)
        return;

    drawBarBackground (*this, g, getBarColour(), mMenuOpen);

    auto* controller = getParameterController();
    bool modified = false;
    // The captured preset belongs to this block and is freed after the comparison. Without a
    // loaded preset or a controller, nothing counts as modified.
    if (mLoadedPreset != nullptr && controller != nullptr)
        if (std::unique_ptr<KXGenericPreset> current { controller->captureCurrentPreset() })
            modified = ! KXGenericPresetManager::arePresetsEqual (*mLoadedPreset, *current, nullptr, controller->getPresetComparator());

    if (mCompareButton != nullptr)
    {
        if (mKeptPreset != nullptr)
        {
            // During a comparison the settings should equal the loaded preset. A difference means
            // they were edited since the swap, so the comparison ends and the kept settings are
            // given up.
            if (mCompareActive && modified)
            {
                mCompareActive = false;
                mCompareButton->setParameterValue (0.0, 0, false);
                mKeptPreset.reset();
            }
            mCompareButton->setEnabled (true);
        }
        else
        {
            // With nothing kept, Compare is only useful once the settings differ from the preset.
            mCompareButton->setEnabled (modified);
        }
        mCompareButton->repaint();
    }

    drawBarCaption (g, juce::String::fromUTF8 (mText.c_str()), mMenuOpen, modified);

    const float u = (float) getHeight() / 22.0f;
    // Places the arrows 6 pixels past the end of a centred caption: width 200 and text width 80
    // give 140 + 6 = 146.
    const float x = ((float) getWidth() + getTextWidth()) / 2.0f + 6.0f;
    const float cy = (float) getHeight() / 2.0f;
    juce::Path arrows;
    arrows.addTriangle (x, cy - 5 * u + 1.2f * u, x - 4 * u, cy - u + 1.2f * u, x + 4 * u, cy - u + 1.2f * u);
    arrows.addTriangle (x, cy + 5 * u + 1.2f * u, x - 4 * u, cy + u + 1.2f * u, x + 4 * u, cy + u + 1.2f * u);
    g.fillPath (arrows); // in the caption's colour

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.drawRect (getLocalBounds(), 2);
    }
}
