#pragma once

#include "shell/panels/KXStoredUIValues.h"
#include "shell/view/KXActionTextButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class IKXPlugInUI;
class KXPluginLogoView;

/** A check box that calls back with itself when clicked. */
class KXCheckbox : public juce::ToggleButton
{
public:
    std::function<void (KXCheckbox*)> onClicked;

protected:
    void clicked() override
    {
        if (onClicked)
            onClicked (this);
    }
};

/** A slider that calls back with itself when its value changed. */
class KXSlider : public juce::Slider
{
public:
    std::function<void (KXSlider*)> onChanged;
    void valueChanged() override
    {
        if (onChanged)
            onChanged (this);
    }
};

/** A group or one preference in the preferences tree. */
class PrefsItem : public juce::TreeViewItem
{
public:
    /** A group (entry null) or an entry of ui's list. */
    PrefsItem (bool isGroup, juce::String name, juce::String label, KXStoredUIEntry* entry, IKXPlugInUI* ui);

    bool mightContainSubItems() override { return mIsGroup; }
    juce::String getUniqueName() const override { return mName; }
    void paintItem (juce::Graphics&, int width, int height) override;
    std::unique_ptr<juce::Component> createItemComponent() override;

    /** The label column and the control right of it. */
    class ItemComp : public juce::Component
    {
    public:
        ItemComp (float labelColumnFactor, std::unique_ptr<juce::Component> control);
        void resized() override;
        juce::Component* getControl() const { return mControl.get(); }

    private:
        float mLabelColumnFactor;
        std::unique_ptr<juce::Component> mControl;
    };

private:
    /** Stores the control's value in the entry, then tells the UI. */
    void apply();

    bool mIsGroup;
    juce::String mName;
    juce::String mLabel;
    KXStoredUIEntry* mEntry;
    IKXPlugInUI* mPlugInUI;
    float mLabelColumnFactor = 7.0f;
};

/** The invisible root of the preferences tree. */
class ContainerItem : public juce::TreeViewItem
{
public:
    bool mightContainSubItems() override { return true; }
    juce::String getUniqueName() const override { return "root"; }
};

/** The Preferences pane: the UI's preference list as a tree of controls, and a reset button. */
class KXPluginLogoView_Prefs : public juce::Component
{
public:
    explicit KXPluginLogoView_Prefs (KXPluginLogoView& logoView);
    ~KXPluginLogoView_Prefs() override;

    juce::TreeView& getTree() { return mTree; }
    KXActionTextButton& getResetButton() { return mResetButton; }

private:
    void fillTree();

    KXPluginLogoView& mLogoView;
    KXStoredUIValueList* mPreferences = nullptr;
    std::unique_ptr<ContainerItem> mRoot;
    juce::TreeView mTree { "prefs-tree" };
    KXActionTextButton mResetButton { "Reset Prefs to Factory Default" };
};
