/*
 * Shows the UI's stored preferences as a tree of groups and controls. fillTree makes one item per
 * group and entry, and each entry item keeps a pointer into the UI's own list, so the entries must
 * stay where they are while the items exist. The tree asks an item for its control, the control
 * starts from the entry's value, and its callback writes the entry before apply() passes it to the
 * UI. Controls don't follow later changes to an entry, which is why a reset rebuilds the tree.
 */
#include "shell/panels/KXPluginLogoView_Prefs.h"

#include "core/model/IKXPlugInUI.h"
#include "shell/panels/KXPluginLogoView.h"
#include "widgets/colour/KXColorSwatchWidget.h"
#include "widgets/menus/KXFlatPopupMenuWidget.h"
#include "widgets/menus/KXMenuItem.h"
#include "widgets/theme/KXColorSource.h"

PrefsItem::PrefsItem (bool isGroup, juce::String name, juce::String label, KXStoredUIEntry* entry, IKXPlugInUI* ui)
    : mIsGroup (isGroup), mName (std::move (name)), mLabel (std::move (label)), mEntry (entry), mPlugInUI (ui)
{
}

void PrefsItem::paintItem (juce::Graphics& g, int width, int height)
{
    auto* tree = getOwnerView();
    const auto* source = tree != nullptr ? KXColorSource::findAncestorSource (*tree) : nullptr;
    // Contrasts with the nearest colour source above the tree, so the text stays readable on the
    // panel's background; black stands in when there is none.
    g.setColour ((source != nullptr ? source->getColour() : juce::Colours::black).contrasting (1.0f));
    g.setFont ((float) height * 0.75f);
    if (mIsGroup)
        g.drawText (mLabel, 0, 0, width, height, juce::Justification::centredLeft);
    else
        g.drawText (mLabel + ":", 0, 0, (int) ((float) getItemHeight() * mLabelColumnFactor), height, juce::Justification::centredRight);
}

void PrefsItem::apply()
{
    // The control's callback has already written the entry, so this just hands it over. Without a
    // UI the entry still changes, but nobody is told.
    if (mPlugInUI != nullptr && mEntry != nullptr)
        mPlugInUI->applyStoredUIValue (mEntry, true);
}

std::unique_ptr<juce::Component> PrefsItem::createItemComponent()
{
    if (mIsGroup || mEntry == nullptr)
        return nullptr;
    const int ih = getItemHeight();
    const int w = getOwnerView() != nullptr ? getOwnerView()->getWidth() : 0;
    // The width of the label column. With JUCE's default item height of 20 it is 20 * 7 = 140, and
    // ItemComp then puts the control at x = 148.
    const int l = (int) ((float) ih * mLabelColumnFactor);
    std::unique_ptr<juce::Component> control;
    switch (mEntry->type)
    {
        case KXStoredUIEntry::kSwitch:
        {
            auto box = std::make_unique<KXCheckbox>();
            box->setToggleState (mEntry->getSwitch(), juce::dontSendNotification);
            box->setBounds (4, 4, ih - 8, ih - 8);
            // The callback uses this item through a plain pointer, so the item has to outlive its
            // control. The same holds for the other controls here.
            box->onClicked = [this] (KXCheckbox* b) {
                mEntry->setSwitch (b->getToggleState());
                apply();
            };
            control = std::move (box);
            break;
        }
        case KXStoredUIEntry::kChoice:
        {
            auto menu = std::make_unique<KXFlatPopupMenuWidget>();
            std::vector<KXMenuItem> items;
            for (const auto& c : mEntry->choices)
                items.push_back ({ c.label.toStdString(), (double) c.value, {} });
            menu->setMenuItems (items);
            menu->setHorizontalTextAlignment (0);
            menu->setPillBackground (false);
            menu->setAlwaysShowArrow (true);
            menu->setParameterValue ((double) mEntry->value, 0, false);
            menu->setBounds (4, 0, w - l - 8, ih);
            menu->setValueChangedHandler ([this] (KXTrackedMultistateButtonWidget*, double index) {
                // The entry's value is unsigned: a negative index is stored as 0, where a plain
                // cast would turn -1 into 4294967295.
                mEntry->value = (uint32_t) std::max (0, (int) index);
                apply();
            });
            control = std::move (menu);
            break;
        }
        case KXStoredUIEntry::kNumber:
        {
            auto slider = std::make_unique<KXSlider>();
            // An entry without a real range leaves the slider on its default one. onChanged is set
            // after the range and value, so this setup can't reach apply().
            if (mEntry->maximum > mEntry->minimum)
                slider->setRange (mEntry->minimum, mEntry->maximum);
            slider->setValue (mEntry->getNumber(), juce::dontSendNotification);
            slider->setBounds (4, 0, w - l - 72, ih);
            slider->onChanged = [this] (KXSlider* s) {
                mEntry->setNumber ((float) s->getValue());
                apply();
            };
            control = std::move (slider);
            break;
        }
        case KXStoredUIEntry::kColour:
        {
            auto swatch = std::make_unique<KXColorSwatchWidget> (juce::Colour (mEntry->value));
            swatch->setBounds (4, 4, ih - 8, ih - 8);
            swatch->setChangeCallback ([this] (KXColorSwatchWidget* s) {
                mEntry->value = s->getColour().getARGB();
                apply();
            });
            control = std::move (swatch);
            break;
        }
        default:
            // ItemComp dereferences its control, so an entry of another type gets an empty
            // component instead of null.
            control = std::make_unique<juce::Component>();
            break;
    }
    return std::make_unique<ItemComp> (mLabelColumnFactor, std::move (control));
}

PrefsItem::ItemComp::ItemComp (float labelColumnFactor, std::unique_ptr<juce::Component> control)
    : mLabelColumnFactor (labelColumnFactor), mControl (std::move (control))
{
    addAndMakeVisible (*mControl);
}

void PrefsItem::ItemComp::resized()
{
    // Replaces the x given in createItemComponent; the y and the size set there stay.
    mControl->setTopLeftPosition ((int) ((float) getHeight() * mLabelColumnFactor + 8.0f), mControl->getY());
}

//==============================================================================
KXPluginLogoView_Prefs::KXPluginLogoView_Prefs (KXPluginLogoView& logoView) : mLogoView (logoView)
{
    setSize (logoView.getContentWidth(), logoView.getContentHeight());
    auto* ui = logoView.getPlugInUI();
    // The cast is unchecked: it relies on the UI handing out a KXStoredUIValueList. Without a UI
    // the tree stays empty.
    mPreferences = ui != nullptr ? static_cast<KXStoredUIValueList*> (ui->getStoredUIValues()) : nullptr;
    mRoot = std::make_unique<ContainerItem>();
    fillTree();
    mTree.setRootItemVisible (false);
    mTree.setDefaultOpenness (true);
    mTree.setRootItem (mRoot.get());

    auto r = getLocalBounds().reduced (8);
    auto bottom = r.removeFromBottom (24);
    const int width = mResetButton.getBestWidthForHeight (24);
    mResetButton.setBounds (bottom.getCentreX() - width / 2, bottom.getY(), width, 24);
    r.removeFromBottom (8);
    mTree.setBounds (r);
    // The reset has to come before fillTree, because the new controls read their values from the
    // entries as they are made.
    mResetButton.setAction ([this] {
        if (auto* plugInUI = mLogoView.getPlugInUI())
            plugInUI->resetPreferences();
        fillTree();
    });
    // One colour for the background and for odd and even rows, so the tree blends into the panel
    // without stripes.
    for (const int id : { juce::TreeView::backgroundColourId, juce::TreeView::oddItemsColourId, juce::TreeView::evenItemsColourId })
        mTree.setColour (id, logoView.getColour());
    addAndMakeVisible (mTree);
    addAndMakeVisible (mResetButton);
}

// The tree doesn't own its root item and must let go of it before mRoot deletes the items.
KXPluginLogoView_Prefs::~KXPluginLogoView_Prefs() { mTree.setRootItem (nullptr); }

void KXPluginLogoView_Prefs::fillTree()
{
    // Deletes the old items. The new ones below are owned by the item they are added to.
    mRoot->clearSubItems();
    if (mPreferences == nullptr)
        return;
    auto* ui = mLogoView.getPlugInUI();
    for (auto& group : *mPreferences)
    {
        auto* groupItem = new PrefsItem (true, group.name, group.name, nullptr, ui);
        for (auto& entry : group.entries)
            groupItem->addSubItem (new PrefsItem (false, entry.name, entry.label, &entry, ui));
        mRoot->addSubItem (groupItem);
    }
}
