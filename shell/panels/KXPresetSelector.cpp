/*
 * Lets the user browse a target's presets by category, folder and filter text, hear them, and then
 * apply or cancel. A change of category, folder or filter leads to rebuildPresetRows, which keeps
 * mSelection if it is still listed; a picked row sets mSelection and goes through handleSelection,
 * which may load it at once. The target's state and location are saved at opening so that cancel()
 * can put them back. The lists report changes made by code as well as by the user, so
 * mUpdatingLists is set around the code's own updates to keep them from counting as picks.
 */
#include "shell/panels/KXPresetSelector.h"

#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetManager.h"
#include "core/support/KXPreferences.h"
#include "shell/panels/KXCallOutBox.h"
#include "widgets/base/KXTypingFocus.h"
#include "widgets/theme/KXTheme.h"

#include <algorithm>

namespace
{
constexpr const char* kAuditionKey = "auto_apply_selected_preset";
constexpr uint32_t kNoFolderRow = 0xFFFFFFFE;

/** A strip of at most `amount` from one side of r, which loses it. */
juce::Rectangle<int> takeTop (juce::Rectangle<int>& r, int amount) { return r.removeFromTop (juce::jmin (amount, r.getHeight())); }
juce::Rectangle<int> takeBottom (juce::Rectangle<int>& r, int amount) { return r.removeFromBottom (juce::jmin (amount, r.getHeight())); }
juce::Rectangle<int> takeLeft (juce::Rectangle<int>& r, int amount) { return r.removeFromLeft (juce::jmin (amount, r.getWidth())); }
} // namespace

//==============================================================================
class KXPresetSelector::ListModel : public juce::ListBoxModel
{
public:
    // One class serves both lists; presets tells them apart, so that double click and Return apply
    // from the preset list and do nothing in the folder list.
    ListModel (KXPresetSelector& owner, bool presets) : mOwner (owner), mPresets (presets) {}

    int getNumRows() override { return (int) rows.size(); }

    void paintListBoxItem (int row, juce::Graphics& g, int width, int height, bool selected) override
    {
        if (row < 0 || row >= getNumRows())
            return;
        if (selected)
            g.fillAll (mOwner.mPresetList.findColour (juce::TextEditor::highlightColourId, true));
        const auto& r = rows[(size_t) row];
        int removed = 0;
        // Leading blanks in a name set its depth: each one moves the text 8 pixels, so two give an
        // indent of 2 * 8 + 4 = 20. The blanks themselves aren't drawn.
        while (removed < r.name.length() && juce::CharacterFunctions::isWhitespace (r.name[removed]))
            ++removed;
        const int indent = 8 * removed + 4;
        g.setColour (juce::Colours::black);
        g.drawText (r.name.substring (removed), indent, 0, juce::jmax (0, width - indent - 16), height, juce::Justification::centredLeft, true);
        if (r.arrow)
        {
            const float w = (float) width, h2 = (float) (height / 2);
            g.drawLine (w - 8.0f, h2 - 4.0f, w - 4.0f, h2, 1.0f);
            g.drawLine (w - 8.0f, h2 + 4.0f, w - 4.0f, h2, 1.0f);
            g.drawLine (w - 8.0f, h2 - 4.0f, w - 8.0f, h2 + 4.0f, 1.0f);
        }
    }

    // A click that also changes the selection reaches rowChosen twice, here and through
    // selectedRowsChanged. Both are needed: a click on a row that is already selected changes
    // nothing and arrives just here.
    void listBoxItemClicked (int row, const juce::MouseEvent&) override { mOwner.rowChosen (mPresets, row); }

    void listBoxItemDoubleClicked (int, const juce::MouseEvent&) override
    {
        if (mPresets)
            mOwner.apply();
    }

    void selectedRowsChanged (int row) override
    {
        if (row != -1)
            mOwner.rowChosen (mPresets, row);
    }

    void returnKeyPressed (int) override
    {
        if (mPresets)
            mOwner.apply();
    }

    juce::String getTooltipForRow (int row) override { return row >= 0 && row < getNumRows() ? rows[(size_t) row].name : juce::String(); }

    /** The widest name in the default font, plus room for the indent and the arrow. */
    int getIdealWidth() const
    {
        const juce::Font font;
        int widest = 0;
        for (const auto& r : rows)
            widest = juce::jmax (widest, juce::roundToInt (font.getStringWidthFloat (r.name)));
        return widest + 36;
    }

    // What folder means depends on the list. In the folder list it is the folder's index plus 1,
    // with 0 for "All"; in the preset list it is the category in the upper 16 bits and the
    // folder's index in the lower 16.
    std::vector<Row> rows;

private:
    KXPresetSelector& mOwner;
    bool mPresets;
};

//==============================================================================
KXPresetSelector::KXPresetSelector (IKXPresetTarget& target, int maxWidth, int maxHeight)
    : mTarget (target)
{
    if (auto* component = dynamic_cast<juce::Component*> (&target))
    {
        // Together these two let getLiveTarget tell a target that was never a component from one
        // whose component is gone.
        mTargetComponent = component;
        mTargetIsComponent = true;
    }
    // Taken before anything can be auditioned, so it holds what the user had when the browser
    // opened.
    mSavedState = mTarget.capturePreset();
    mCategoriesModel = std::make_unique<ListModel> (*this, false);
    mPresetsModel = std::make_unique<ListModel> (*this, true);

    int width = 628, height = 400;
    // A limit of 0 means no limit.
    if (maxWidth > 0)
        width = juce::jmin (width, maxWidth);
    if (maxHeight > 0)
        height = juce::jmin (height, maxHeight);
    setBounds (0, 0, width, height);

    // Refreshed before the categories, folders and presets are read below. A target without a
    // manager gets empty lists.
    mManager = mTarget.getPresetManager();
    if (mManager != nullptr)
        mManager->refresh();

    auto inner = getLocalBounds().reduced (8);
    auto buttonRow = takeBottom (inner, 22);
    const auto filterRow = takeTop (inner, 22);
    takeTop (inner, 8);
    takeBottom (inner, 8);
    // At the full 628 by 400, inner is 612 wide and a column is 600 / 5 + 40 = 160. This is a
    // starting width: layOutLists later fits the lists to their names and keeps the heights set
    // here.
    const int column = (inner.getWidth() - 12) / 5 + 40;
    mFilterBox.setBounds (filterRow);

    if (mManager != nullptr)
        for (uint32_t c = 0; c < mManager->getNumCategories(); ++c)
            mCategorySelector.addSegment (juce::String::fromUTF8 (mManager->getCategoryName (c).c_str()), false);
    mCategorySelector.setSelectionCallback ([this] (int category) { chooseCategory (category); });
    mCategorySelector.setBounds (takeTop (inner, 22));
    mCategorySelector.setSelectedSegment (0);
    takeTop (inner, 8);
    mCategoryList.setBounds (takeLeft (inner, column));
    takeLeft (inner, 4);
    mPresetList.setBounds (takeLeft (inner, column));

    mAuditionToggle.setBounds (buttonRow.getX(), buttonRow.getY(), 0, buttonRow.getHeight());
    mAuditionToggle.changeWidthToFitText();
    const int applyWidth = mApplyButton.getBestWidthForHeight (buttonRow.getHeight());
    mApplyButton.setBounds (buttonRow.removeFromRight (juce::jmin (applyWidth, buttonRow.getWidth())));
    const int cancelWidth = mCancelButton.getBestWidthForHeight (buttonRow.getHeight());
    mCancelButton.setBounds (mApplyButton.getX() - 8 - cancelWidth, mApplyButton.getY(), cancelWidth, mApplyButton.getHeight());

    for (juce::Component* c : std::initializer_list<juce::Component*> { &mCategoryList, &mPresetList, &mFilterBox, &mCategorySelector,
                                                                         &mAuditionToggle, &mCancelButton, &mApplyButton })
        addAndMakeVisible (c);

    auto* preferences = getApplicationPreferences();
    mAuditionToggle.setToggleState (preferences != nullptr && preferences->getBoolValue (kAuditionKey, false), juce::dontSendNotification);
    mApplyButton.onClick = [this] { apply(); };
    mCancelButton.onClick = [this] { cancel(); };
    mAuditionToggle.onClick = [this] {
        if (auto* prefs = getApplicationPreferences())
            prefs->setValue (kAuditionKey, mAuditionToggle.getToggleState());
    };

    mFilterBox.setTextToShowWhenEmpty ("Filter", juce::Colours::black.withAlpha (0.25f));
    mFilterBox.addListener (this);

    setColour (juce::ToggleButton::textColourId, getContrastColour());
    setColour (juce::Label::textColourId, getContrastColour());
    mAuditionToggle.setColour (juce::ToggleButton::textColourId, getContrastColour());

    selectInitialPreset();
    // selectInitialPreset may set mSelection while the lists' notices are being ignored, so the
    // button is brought up to date here.
    setApplyEnabled (mSelection.mValid != 0);

    // Return and Escape have to work whichever child has the focus, so this must follow the adding
    // of the children.
    for (auto* child : getChildren())
        child->addKeyListener (this);
    addKeyListener (this);
}

KXPresetSelector::~KXPresetSelector()
{
    // Only Cancel takes an auditioned preset back: a box that closes because the user clicked
    // elsewhere or switched away leaves what they were listening to.
    mFilterBox.removeListener (this);
    // The list boxes hold plain pointers to the models and must drop them before the models are
    // deleted.
    mCategoryList.setModel (nullptr);
    mPresetList.setModel (nullptr);
}

KXPresetSelector* KXPresetSelector::showInCallOutBox (IKXPresetTarget& target, juce::Rectangle<int> area, juce::Component* parent)
{
    // A 500 by 300 parent allows 452 by 268. The floor of 1 matters because 0 would mean no limit,
    // and a tiny parent would get the full size.
    const int maxWidth = parent != nullptr ? juce::jmax (1, parent->getWidth() - 48) : 0;
    const int maxHeight = parent != nullptr ? juce::jmax (1, parent->getHeight() - 32) : 0;
    auto selector = std::make_unique<KXPresetSelector> (target, maxWidth, maxHeight);
    auto* made = selector.get();
    area = { area.getX() + 8, area.getY() + 4, juce::jmax (0, area.getWidth() - 16), juce::jmax (0, area.getHeight() - 8) };
    KXCallOutBox::launchOwned (std::move (selector), area, parent, true);
    // The selector now belongs to the call-out box; the pointer is valid only as long as the box
    // keeps it.
    return made;
}

IKXPresetTarget* KXPresetSelector::getLiveTarget() const
{
    // Null once a component target has been deleted, so callers ask again before each use instead
    // of keeping the result.
    return ! mTargetIsComponent || mTargetComponent != nullptr ? &mTarget : nullptr;
}

juce::Colour KXPresetSelector::getColour() const { return KXTheme::getInstance().getColour (2); }

const std::vector<KXPresetSelector::Row>& KXPresetSelector::getFolderRows() const { return mCategoriesModel->rows; }
const std::vector<KXPresetSelector::Row>& KXPresetSelector::getPresetRows() const { return mPresetsModel->rows; }

//==============================================================================
void KXPresetSelector::selectInitialPreset()
{
    // Stays set for the whole method, so the rows selected here are not taken as picks and the
    // current preset isn't loaded again.
    const juce::ScopedValueSetter<bool> updating (mUpdatingLists, true);
    mCategoryList.setModel (mCategoriesModel.get());
    mPresetList.setModel (mPresetsModel.get());
    rebuildFolderRows();
    rebuildPresetRows();

    // Kept for cancel(), which returns to this location.
    mSavedLocation = mTarget.getCurrentPresetLocation();
    const auto r = mManager != nullptr ? mManager->locatePreset (0, mSavedLocation) : KXPresetLocation {};
    // An unknown current preset opens the browser on "All" with nothing selected.
    if (r.mValid == 0)
    {
        mCategoryList.selectRow (0);
        mPresetList.deselectAllRows();
        recomputeFolderSet();
        return;
    }
    // Row 0 is "All", so folder 3 of category 0 is row 4.
    if (r.mIdHigh != kNoFolderRow)
        mCategoryList.selectRow ((int) r.mIdHigh + 1);
    // Called directly because rowChosen ignores the selection just made. It narrows the preset
    // rows to that folder, so the search below has to come after it.
    recomputeFolderSet();
    const auto& rows = mPresetsModel->rows;
    // The rows are sorted by name, so the position can't be worked out from the item number; both
    // folder and item must match.
    const auto found = std::find_if (rows.begin(), rows.end(), [&r] (const Row& row) { return row.folder == r.mIdHigh && row.item == r.mIdLow; });
    if (found == rows.end())
    {
        mPresetList.deselectAllRows();
        return;
    }
    mSelection = { found->folder, found->item, 1, 0 };
    mPresetList.selectRow ((int) (found - rows.begin()));
}

void KXPresetSelector::chooseCategory (int category)
{
    if (category == mCategory)
        return;
    mCategory = category;
    // The set holds folder indices of the old category, which would mean other folders in the new
    // one. Empty means no restriction.
    mFolders.clear();
    rebuildFolderRows();
    rebuildPresetRows();
}

void KXPresetSelector::rebuildFolderRows()
{
    auto& rows = mCategoriesModel->rows;
    rows.clear();
    if (mManager != nullptr)
    {
        rows.push_back ({ "All", true, 0, 0 });
        const auto category = (uint32_t) mCategory;
        // The manager takes category and folder in one number: folder 3 of category 1 is 1 << 16 |
        // 3 = 65539. The row stores i + 1 because 0 marks "All".
        for (uint32_t i = 0; i < mManager->getNumFolders (category); ++i)
            rows.push_back ({ juce::String::fromUTF8 (mManager->getFolderName (category << 16 | i).c_str()), true, i + 1, 0 });
    }
    const juce::ScopedValueSetter<bool> updating (mUpdatingLists, true);
    mCategoryList.updateContent();
    mCategoryList.repaint();
}

void KXPresetSelector::recomputeFolderSet()
{
    std::set<uint32_t> folders;
    const auto selected = mCategoryList.getSelectedRows();
    // With "All" among the selected rows, or nothing selected, the set stays empty and every
    // folder is listed. Rows 2 and 4 give the folders 1 and 3.
    if (! selected.contains (0))
        for (int i = 0; i < selected.size(); ++i)
        {
            const int row = selected[i];
            if (row > 0 && row < (int) mCategoriesModel->rows.size())
                folders.insert (mCategoriesModel->rows[(size_t) row].folder - 1);
        }
    // The preset rows are rebuilt only when the set differs, so a second notice of the same click
    // costs little.
    if (folders != mFolders)
    {
        mFolders = std::move (folders);
        rebuildPresetRows();
    }
    layOutLists();
}

void KXPresetSelector::rebuildPresetRows()
{
    auto& rows = mPresetsModel->rows;
    rows.clear();
    bool selectionListed = false;
    if (mManager != nullptr)
    {
        const auto category = (uint32_t) mCategory;
        for (uint32_t f = 0; f < mManager->getNumFolders (category); ++f)
        {
            if (! mFolders.empty() && mFolders.count (f) == 0)
                continue;
            const uint32_t folder = category << 16 | f;
            for (uint32_t j = 0; j < mManager->getFolderSize (folder); ++j)
            {
                const auto name = juce::String::fromUTF8 (mManager->getPresetName ((int32_t) folder, j).c_str());
                // Presets without a name are left out; the filter matches anywhere in the name,
                // whatever the case.
                if (name.isEmpty() || (mFilter.isNotEmpty() && ! name.containsIgnoreCase (mFilter)))
                    continue;
                rows.push_back ({ name, false, folder, j });
                // Notes whether the selected preset survives the new folder set and filter.
                selectionListed = selectionListed || (mSelection.mValid != 0 && mSelection.mIdHigh == folder && mSelection.mIdLow == j);
            }
        }
        // Stable, so presets with equal names keep their folder and item order.
        std::stable_sort (rows.begin(), rows.end(), [] (const Row& a, const Row& b) { return a.name.compareIgnoreCase (b.name) < 0; });
    }
    // A selection that is no longer listed is dropped, so Apply can't load a preset the user
    // doesn't see. Clearing the filter afterwards doesn't bring it back.
    if (! selectionListed)
        mSelection = { 0xFFFFFFFF, 0xFFFFFFFF, 0, 0 };
    // Just updates the Apply button: false keeps a rebuild from auditioning anything.
    handleSelection (false);

    const juce::ScopedValueSetter<bool> updating (mUpdatingLists, true);
    mPresetList.updateContent();
    // Sorting and filtering move the rows, so the old row number may now stand for another preset.
    // The selection is found again by folder and item.
    mPresetList.deselectAllRows();
    for (size_t i = 0; i < rows.size(); ++i)
        if (mSelection.mValid != 0 && rows[i].folder == mSelection.mIdHigh && rows[i].item == mSelection.mIdLow)
            mPresetList.selectRow ((int) i);
    mPresetList.repaint();
}

void KXPresetSelector::layOutLists()
{
    mCategoryList.setVisible (true);
    mPresetList.setVisible (true);
    mCategoryList.setSize (mCategoriesModel->getIdealWidth(), mCategoryList.getHeight());
    // The folder list takes the width of its longest name and the preset list the rest, up to
    // Apply's right edge. At full size that edge is 620: a folder list from 8 to 144 leaves 148 to
    // 620, which is 472 pixels. The buttons must therefore be placed before the first call.
    const int left = mCategoryList.getRight() + 4;
    mPresetList.setBounds (left, mPresetList.getY(), juce::jmax (0, mApplyButton.getRight() - left), mPresetList.getHeight());
}

void KXPresetSelector::rowChosen (bool presetList, int row)
{
    if (mUpdatingLists)
        return; // the browser's own selection, not the user's
    if (! presetList)
    {
        recomputeFolderSet();
        return;
    }
    const auto& rows = mPresetsModel->rows;
    if (row < 0 || row >= (int) rows.size())
        return;
    mSelection = { rows[(size_t) row].folder, rows[(size_t) row].item, 1, 0 };
    handleSelection (true);
}

void KXPresetSelector::chooseFolderRow (int row)
{
    // Relies on the list's selection notice to reach rowChosen.
    mCategoryList.selectRow (row);
}

void KXPresetSelector::choosePresetRow (int row)
{
    mPresetList.selectRow (row);
    // selectRow gives no notice for a row that is already selected, so the pick is reported
    // directly. If both arrive, handleSelection loads the preset once.
    rowChosen (true, row);
}

void KXPresetSelector::handleSelection (bool byUser)
{
    // Only a preset the user picks is auditioned, and a second notice of the same pick (a click
    // also changes the list's selection) loads it only once.
    if (byUser && mSelection.mValid != 0 && mAuditionToggle.getToggleState() && ! (mSelection == mAuditioned))
        if (auto* target = getLiveTarget())
        {
            target->selectPreset (mSelection);
            // Remembers just the latest audition, so going from one preset to another and back
            // loads the first one again. mChangedPreset tells cancel() that there is something to
            // undo.
            mAuditioned = mSelection;
            mChangedPreset = true;
        }
    setApplyEnabled (mSelection.mValid != 0);
}

void KXPresetSelector::setApplyEnabled (bool enabled)
{
    mApplyButton.setEnabled (enabled);
    if (enabled)
    {
        const juce::Colour blue (0xff2283f6);
        mApplyButton.setColour (juce::TextButton::buttonColourId, blue);
        mApplyButton.setColour (juce::TextButton::buttonOnColourId, blue.darker (0.4f));
        mApplyButton.setColour (juce::TextButton::textColourOffId, juce::Colours::white);
        mApplyButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
    else
    {
        // Alpha 0 leaves the disabled button without a visible fill.
        mApplyButton.setColour (juce::TextButton::buttonColourId, juce::Colour (0xffeeeeff).withAlpha ((juce::uint8) 0));
        mApplyButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (63, 154, 250));
        mApplyButton.setColour (juce::TextButton::textColourOffId, juce::Colours::black);
        mApplyButton.setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    }
}

//==============================================================================
void KXPresetSelector::apply()
{
    // Return with nothing selected has nothing to apply.
    if (mSelection.mValid == 0)
        return;
    // Loads the preset even if it was auditioned already. If the target is gone, the box simply
    // closes.
    if (auto* target = getLiveTarget())
        target->selectPreset (mSelection);
    mChangedPreset = true;
    // Gives up the way back, so a cancel() that still arrives before the box is gone restores
    // nothing.
    mSavedState.reset();
    close();
}

void KXPresetSelector::cancel()
{
    // Without an audition the target is left alone, not reloaded.
    if (mChangedPreset && mSavedState != nullptr)
        restoreOpeningState();
    mSavedState.reset();
    close();
}

void KXPresetSelector::restoreOpeningState()
{
    if (auto* target = getLiveTarget())
    {
        // The order matters: selecting the old location loads its preset, and the captured state
        // then goes on top, so it has the last word.
        target->selectPreset (mSavedLocation);
        target->applyPreset (*mSavedState);
    }
    mChangedPreset = false;
}

void KXPresetSelector::close()
{
    // JUCE's dismiss() posts a message instead of deleting the box at once, so the button or key
    // callback that led here can still finish. Outside a call-out box this does nothing.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

// JUCE asks key listeners before the component itself, so Return and Escape are handled here
// before the filter box sees them. False lets other keys go on to it.
bool KXPresetSelector::keyPressed (const juce::KeyPress& key, juce::Component*)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::returnKey)
    {
        apply();
        return true;
    }
    if (code == juce::KeyPress::escapeKey || (code == '.' && key.getModifiers().isCtrlDown()))
    {
        cancel();
        return true;
    }
    return false;
}

void KXPresetSelector::textEditorTextChanged (juce::TextEditor&)
{
    if (mFilterBox.getText() == mFilter)
        return;
    // Stored before the rebuild, which reads mFilter.
    mFilter = mFilterBox.getText();
    rebuildPresetRows();
}

void KXPresetSelector::parentHierarchyChanged()
{
    // This also runs when an ancestor changes, possibly before the box is on screen; the focus is
    // taken once the filter box is showing.
    if (getParentComponent() != nullptr && mFilterBox.isShowing())
        KXTypingFocus::grab (mFilterBox);
}
