#pragma once

#include "shell/panels/IKXPresetTarget.h"
#include "widgets/search/KXSearchTextEditor.h"
#include "widgets/search/KXSegmentedSelectorButton.h"
#include "widgets/theme/KXColorSource.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <set>
#include <vector>

/**
    The preset browser: category segments (all, factory, user), the folders of the category,
    the presets of the chosen folders filtered by the text typed, "Audition on select", Cancel
    and Apply, in a call-out box under the header bar.

    With auditioning on, a preset the user selects is loaded at once. Apply keeps the selection
    and closes. Cancel, Escape and Ctrl+"." put back the preset and the exact state from when the
    browser opened, unsaved edits included, when a preset was auditioned. A box closed any other
    way (a click outside it, the host losing the foreground, the editor closing) neither applies
    nor cancels: whatever was auditioned stays loaded. Lists rebuilt by the browser itself (a
    filter typed, a folder chosen) never load anything.

    The target is reached only while it lives (when it is a component, as the header bar is).
    Message thread only.
*/
class KXPresetSelector : public juce::Component, public juce::TextEditor::Listener, public juce::KeyListener, public KXColorSource
{
public:
    /** maxWidth, maxHeight: limits of the size, 0 for none. */
    KXPresetSelector (IKXPresetTarget& target, int maxWidth, int maxHeight);

    ~KXPresetSelector() override;

    /** Makes a browser for target and shows it in a call-out box pointing at area (inside
        parent, or on the desktop without one), which owns it. */
    static KXPresetSelector* showInCallOutBox (IKXPresetTarget& target, juce::Rectangle<int> area, juce::Component* parent);

    void apply();
    void cancel();

    using juce::Component::keyPressed; // the component's own overload stays visible beside the listener's
    bool keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent) override;
    void textEditorTextChanged (juce::TextEditor&) override;
    void parentHierarchyChanged() override;

    /** Theme colour 2. */
    juce::Colour getColour() const override;

    /** One row of either list: a folder (item unused) or a preset (folder index, item index). */
    struct Row
    {
        juce::String name;
        bool arrow = false;
        uint32_t folder = 0;
        uint32_t item = 0;
    };

    /** For the shell and tests. */
    const std::vector<Row>& getFolderRows() const;
    const std::vector<Row>& getPresetRows() const;
    juce::ListBox& getFolderList() { return mCategoryList; }
    juce::ListBox& getPresetList() { return mPresetList; }
    KXSearchTextEditor& getFilterBox() { return mFilterBox; }
    KXSegmentedSelectorButton& getCategorySelector() { return mCategorySelector; }
    juce::ToggleButton& getAuditionToggle() { return mAuditionToggle; }
    juce::TextButton& getApplyButton() { return mApplyButton; }
    juce::TextButton& getCancelButton() { return mCancelButton; }

    /** As a user's click on a row does. */
    void chooseFolderRow (int row);
    void choosePresetRow (int row);

private:
    class ListModel;
    friend class ListModel;

    void rowChosen (bool presetList, int row);
    void chooseCategory (int category);
    void rebuildFolderRows();
    void rebuildPresetRows();
    void recomputeFolderSet();
    void handleSelection (bool byUser);
    void layOutLists();
    void setApplyEnabled (bool enabled);
    void selectInitialPreset();
    void restoreOpeningState();
    void close();
    IKXPresetTarget* getLiveTarget() const;

    IKXPresetTarget& mTarget;
    juce::Component::SafePointer<juce::Component> mTargetComponent;
    bool mTargetIsComponent = false;
    std::unique_ptr<KXGenericPreset> mSavedState;
    KXPresetLocation mSavedLocation;
    juce::ListBox mCategoryList, mPresetList;
    KXSearchTextEditor mFilterBox;
    KXSegmentedSelectorButton mCategorySelector;
    std::unique_ptr<ListModel> mCategoriesModel, mPresetsModel;
    juce::ToggleButton mAuditionToggle { "Audition on select" };
    juce::TextButton mCancelButton { "Cancel" }, mApplyButton { "Apply" };
    KXGenericPresetManager* mManager = nullptr;
    bool mChangedPreset = false;

    int mCategory = 0;
    std::set<uint32_t> mFolders; // positions of the chosen folders; empty: every folder
    juce::String mFilter;
    KXPresetLocation mSelection { 0xFFFFFFFF, 0xFFFFFFFF, 0, 0 };
    KXPresetLocation mAuditioned;
    bool mUpdatingLists = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KXPresetSelector)
};
