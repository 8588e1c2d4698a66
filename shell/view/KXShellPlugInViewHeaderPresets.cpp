// The header bar's preset side: the command menu, stepping, the current preset's name, and the
// commands with their dialogs.
#include "shell/view/KXShellPlugInViewHeader.h"

#include "core/model/IKXPlugInUI.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "shell/panels/KXPresetSelector.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetManager.h"
#include "core/presets/library/KXPresetPaths.h"
#include "core/support/KXLog.h"
#include "shell/panels/KXConfirmDialog.h"
#include "shell/panels/KXStringRequestDialog.h"

#include <algorithm>

namespace
{
/** The parameter clipboard of the process: settings copied in one instance paste into another. */
std::unique_ptr<KXGenericPreset>& clipboardPreset()
{
    // One slot serves every caller, created empty on first use and filled by copyParameters. The
    // reference is to the owning pointer itself, so callers can replace or reset the preset as
    // well as read it.
    static std::unique_ptr<KXGenericPreset> preset;
    return preset;
}

// The same number forms the upper half of the folder codes used below: 2 shifted left by 16 bits
// is 0x20000, and the folder's index fills the low 16 bits.
constexpr uint32_t kUserCategory = 2;
// Both references have the top bit set and differ in the lowest one. They are written next to a
// location that holds no valid id, this one by forgetCurrentPreset and the next by
// restoreFactoryDefault.
constexpr uint64_t kNoPresetReference = 0x8000000000000001ull;
constexpr uint64_t kFactoryDefaultReference = 0x8000000000000000ull;

// The text is outside ASCII, which is all that juce::String's plain char constructor accepts, so
// it has to go through fromUTF8.
const juce::String kEllipsis = juce::String::fromUTF8 ("\xe2\x80\xa6");
} // namespace

// The pointer is borrowed and is null while nothing has been copied. The next copyParameters or
// clearClipboardPreset frees the preset behind it, so it must not be kept.
KXGenericPreset* KXShellPlugInViewHeader::getClipboardPreset() { return clipboardPreset().get(); }
// Pointers handed out earlier by getClipboardPreset dangle after this, and canPaste answers false
// until the next copy.
void KXShellPlugInViewHeader::clearClipboardPreset() { clipboardPreset().reset(); }

//==============================================================================
void KXShellPlugInViewHeader::setUpCommandMenu()
{
    using Menu = KXPopupCommandMenu;
    using Command = KXPopupCommand;
    // Turns a member function into a menu action. The menu's own arguments are dropped, because
    // the commands read all they need from the header when they run.
    const auto run = [this] (void (KXShellPlugInViewHeader::*command)()) {
        return [this, command] (Menu*, Command*, int) {
            (this->*command)();
            return true;
        };
    };
    // Wraps a test without arguments in the signature the menu calls. The test runs at each call,
    // so the answer follows the state at that moment and not the state during setup.
    const auto when = [] (std::function<bool()> test) { return [test] (Menu*, Command*, int) { return test(); }; };
    // The command fields are filled by position. An entry with a test in the later slot needs
    // something in the slot before it, and this constant false is what goes there.
    const auto never = [] (Menu*, Command*, int) { return false; };
    const auto located = when ([this] { return hasPresetLocation(); });
    const Command separator { 1, "-", {}, {}, {}, {}, {}, {} };

    std::vector<Command> commands {
        { 1, "Save Parameters", "Save Plug-in Parameters to the current preset", run (&KXShellPlugInViewHeader::saveParameters), never,
          when ([this] { return isModified(); }), {}, {} },
        { 1, "Save Parameters As" + kEllipsis, "Save Plug-in Parameters to a new preset", run (&KXShellPlugInViewHeader::saveParametersAs), {}, {}, {}, {} },
        separator,
        { 1, "Rename Current Preset" + kEllipsis, "Rename the current preset", run (&KXShellPlugInViewHeader::renamePreset), never, located, {}, {} },
        { 1, "Delete Current Preset" + kEllipsis, "Delete the current preset", run (&KXShellPlugInViewHeader::deletePreset), never, located, {}, {} },
        separator,
        { 1, "Create New Category" + kEllipsis, "Create a new category to store presets", run (&KXShellPlugInViewHeader::createCategory), {}, {}, {}, {} },
        { 1, "Delete Current Category" + kEllipsis, "Delete the category of the current preset", run (&KXShellPlugInViewHeader::deleteCategory), never,
          located, {}, {} },
        separator,
        { 1, "Copy Parameters", "Copy the current parameters to the clipboard", run (&KXShellPlugInViewHeader::copyParameters), {}, {}, {}, {} },
        { 1, "Paste Parameters", "Set the plugin settings to the parameters on the clipboard", run (&KXShellPlugInViewHeader::pasteParameters), never,
          when ([this] { return canPaste(); }), {}, {} },
        separator,
        { 1, "Factory Default", "Restore plugin settings to Factory Default", run (&KXShellPlugInViewHeader::restoreFactoryDefault), {}, {}, {}, {} },
        separator,
        { 1, "Reveal In Finder", "Reveal plugin settings file in system file browser", run (&KXShellPlugInViewHeader::revealPreset), never, located, {}, {} },
    };
    mCommandMenu.setCommands (commands);
    mCommandMenu.setTooltip ("Parameter Manager popup menu");
    addAndMakeVisible (mCommandMenu);
}

//==============================================================================
void KXShellPlugInViewHeader::showPresetBrowser (juce::Point<int> clickOnScreen)
{
    if (mUI == nullptr || ! mPresetReadout.isEnabled())
        return;
    // A small area round the click, which the browser shrinks to the click itself.
    const juce::Rectangle<int> area (clickOnScreen.x - 8, clickOnScreen.y - 4, 17, 9);
    keepBox (KXPresetSelector::showInCallOutBox (*this, area, nullptr));
}

// The result is never null: without a UI the caller gets a default-constructed preset, so it has
// to look at the contents to know whether anything was captured.
std::unique_ptr<KXGenericPreset> KXShellPlugInViewHeader::capturePreset()
{
    auto state = std::make_unique<KXGenericPreset>();
    if (mUI != nullptr)
        mUI->getCurrentPreset (*state);
    return state;
}

// Loads values without changing which preset counts as current. The readout goes on naming the
// same preset, and the refresh works out anew whether the values differ from it.
void KXShellPlugInViewHeader::applyPreset (const KXGenericPreset& state)
{
    if (mUI == nullptr)
        return;
    // Read before the load and written back after it, so the location survives whatever loadPreset
    // does to it.
    const auto location = getCurrentPresetLocation();
    mUI->loadPreset (state, 0);
    setCurrentPresetLocation (location);
    refreshPresetDisplay();
    refreshCompareState();
}

KXPresetLocation KXShellPlugInViewHeader::getCurrentPresetLocation() const
{
    return mUI != nullptr ? mUI->getCurrentPresetLocation() : KXPresetLocation {};
}

void KXShellPlugInViewHeader::setCurrentPresetLocation (const KXPresetLocation& location)
{
    if (mUI != nullptr)
        mUI->setCurrentPresetLocation (location);
}

bool KXShellPlugInViewHeader::hasPresetLocation() const { return mUI != nullptr && getCurrentPresetLocation().mValid != 0; }

// A location has three readings: a valid id names a library preset, no id with mSpecial at 0 is
// the factory default, and a non-zero mSpecial means no preset at all. getReferencePreset follows
// the same scheme.
juce::String KXShellPlugInViewHeader::getCurrentPresetName()
{
    if (mUI == nullptr)
        return {};
    const auto loc = mUI->getCurrentPresetLocation();
    juce::String name = "Factory Default";
    if (mPresetManager != nullptr && loc.mValid != 0)
        name = juce::String::fromUTF8 (mPresetManager->getPresetName ((int32_t) loc.mIdHigh, loc.mIdLow).c_str());
    // The condition covers both tests joined by the or. An empty name, such as a lookup that finds
    // nothing, therefore shows the same text as a location marked special.
    return loc.mSpecial != 0 || name.isEmpty() ? juce::String ("[No Preset]") : name;
}

void KXShellPlugInViewHeader::refreshPresetDisplay()
{
    mPresetReadout.setName (getCurrentPresetName());
    mPresetReadout.setModified (isModified());
    mPresetReadout.repaint();
    refreshSnapshotControls();
}

// Gives the state the current settings are measured against, for isModified and toggleCompare. It
// is a copy, so the caller can keep it whatever happens to the manager's preset. When there is
// nothing to measure against, the fresh preset comes back unfilled, so callers check its tag and
// values first.
std::unique_ptr<KXGenericPreset> KXShellPlugInViewHeader::getReferencePreset()
{
    auto reference = std::make_unique<KXGenericPreset>();
    if (mUI == nullptr)
        return reference;
    const auto loc = mUI->getCurrentPresetLocation();
    if (loc.mValid != 0)
    {
        if (mPresetManager != nullptr)
            if (auto* preset = mPresetManager->getPreset ((int32_t) loc.mIdHigh, loc.mIdLow))
                *reference = *preset;
    }
    else if (loc.mSpecial == 0)
    {
        // Neither an id nor the special mark: the location stands for the factory default, so the
        // plug-in's own default values are the reference.
        mUI->getDefaultPreset (*reference);
    }
    return reference;
}

bool KXShellPlugInViewHeader::isModified()
{
    if (mUI == nullptr || ! mUI->usesGenericPresets())
        return false;
    const auto reference = getReferencePreset();
    // A reference without the tag or without values cannot be compared, and that counts as
    // unmodified. The readout then shows no change mark, and "Save Parameters" fails its test.
    if (reference->mTag != KXGenericPreset::kTag || reference->mValues.empty())
        return false;
    return ! mUI->currentStateMatchesPreset (*reference);
}

//==============================================================================
void KXShellPlugInViewHeader::stepPreset (int direction)
{
    // Stepping runs over the manager's flat list of presets and wraps at both ends.
    if (mPresetManager == nullptr)
        return;
    const auto loc = getCurrentPresetLocation();
    const auto n = static_cast<int64_t> (mPresetManager->getNumPresets());
    // Signed 64-bit arithmetic lets a step back from index 0 become -1 instead of a huge unsigned
    // number. With 5 presets, 4 + 1 gives 5 and wraps to 0, while 0 - 1 gives -1 and wraps to 4.
    int64_t i = static_cast<int64_t> (mPresetManager->getFlatIndex (loc.mIdHigh, loc.mIdLow)) + direction;
    if (i >= n)
        i = 0;
    if (i < 0)
        i = n - 1;
    // In an empty list a step back leaves i at -1, since n - 1 is -1 too. The max turns it into 0
    // before the cast to unsigned.
    selectPreset (mPresetManager->getPresetLocatorAt (static_cast<uint32_t> (std::max<int64_t> (i, 0))));
}

void KXShellPlugInViewHeader::selectPreset (const KXPresetLocation& location)
{
    if (mUI == nullptr)
        return;
    // The two id halves are the lookup key. A null result, from a missing manager or an unknown
    // id, leads to the branch that loads no values.
    auto* preset = mPresetManager != nullptr ? mPresetManager->getPreset ((int32_t) location.mIdHigh, location.mIdLow) : nullptr;
    if (preset != nullptr)
    {
        // Taken before the load, so the location set afterwards does not depend on the manager's
        // pointer still being good.
        const auto id = preset->getUniqueId();
        mUI->loadPreset (*preset, 0);
        setCurrentPresetLocation (KXPresetLocation::fromUniqueId (id));
    }
    else
    {
        // No preset was found under this location. It still becomes the current one, while the
        // parameter values stay as they are.
        setCurrentPresetLocation (location);
    }
    // The settings held for Compare belong to the preset that was current before. Kept, they could
    // be loaded over the new one, so they are dropped and the button is disabled until a
    // comparison is possible again.
    mCompareEnabled = false;
    forgetComparison();
    mCompareButton.setEnabled (false);
    refreshPresetDisplay();
    refreshCompareState();
}

//==============================================================================
juce::Rectangle<int> KXShellPlugInViewHeader::getDialogArea() const { return mPresetReadout.getScreenBounds(); }

// Shared by the commands that need one line of text. It returns once the box is shown; onOk runs
// later, and only if the dialog was not cancelled, the header still exists and a UI is still
// attached.
void KXShellPlugInViewHeader::showAfterStringRequest (const juce::String& title, const juce::String& initialText, const juce::String& okText,
                                                      std::function<void (const juce::String&)> onOk)
{
    KXStringRequest request;
    request.title = title;
    request.label = "Name:";
    request.initialText = initialText;
    request.okText = okText;
    request.cancelText = "Cancel";
    // The box can outlive this header. The callers' onOk captures a raw this, so the check of the
    // safe pointer in the completion protects their code as well.
    juce::Component::SafePointer<KXShellPlugInViewHeader> self (this);
    request.completion = [self, onOk] (KXStringRequestDialog& dialog) {
        if (self != nullptr && ! dialog.wasCancelled() && self->mUI != nullptr)
            onOk (dialog.getText());
    };
    keepBox (KXStringRequestDialog::showInCallOutBox (request, getDialogArea(), nullptr));
}

// Works like showAfterStringRequest for a yes or no question, with one more condition: the
// location must hold a valid id at the moment of the answer, because the current preset can change
// while the box is open.
void KXShellPlugInViewHeader::confirmThen (const juce::String& title, const juce::String& message, const juce::String& okText, std::function<void()> onOk)
{
    KXConfirmation confirmation;
    confirmation.title = title;
    confirmation.message = message;
    confirmation.firstText = okText;
    confirmation.secondText = "Cancel";
    juce::Component::SafePointer<KXShellPlugInViewHeader> self (this);
    confirmation.completion = [self, onOk] (KXConfirmDialog& dialog) {
        if (self != nullptr && ! dialog.wasSecondPressed() && self->mUI != nullptr && self->getCurrentPresetLocation().mValid != 0)
            onOk();
    };
    keepBox (KXConfirmDialog::showInCallOutBox (confirmation, getDialogArea(), nullptr));
}

void KXShellPlugInViewHeader::saveParameters()
{
    if (mUI == nullptr || mPresetManager == nullptr)
        return;
    const auto loc = getCurrentPresetLocation();
    // There is no library preset to overwrite, for instance at the factory default, so the command
    // turns into "Save Parameters As" and asks for a name and a category.
    if (loc.mValid == 0)
    {
        saveParametersAs();
        return;
    }
    // The manager takes ownership of this preset through the move, so it must be filled completely
    // before the call.
    auto preset = std::make_unique<KXGenericPreset>();
    mUI->getCurrentPreset (*preset);
    mPresetManager->updatePreset ((int32_t) loc.mIdHigh, loc.mIdLow, std::move (preset));
    // The stored preset now holds the current settings, so a comparison begun against the old
    // contents has lost its meaning.
    mCompareEnabled = false;
    forgetComparison();
    mCompareButton.setEnabled (false);
    refreshPresetDisplay();
    refreshCompareState();
}

// Lists the user folders for the category menu. Each item carries its folder code as its value, so
// sorting by name cannot break the link between an entry and its folder.
std::vector<KXMenuItem> KXShellPlugInViewHeader::getUserCategoryItems()
{
    std::vector<KXMenuItem> items;
    if (mPresetManager == nullptr)
        return items;
    const uint32_t n = mPresetManager->getNumFolders (kUserCategory);
    for (uint32_t i = 0; i < n; ++i)
    {
        // Folder 3 becomes 0x20003. The mask keeps the index within the low 16 bits, so it cannot
        // spill into the category part.
        const uint32_t folder = 0x20000u | (i & 0xffffu);
        items.push_back ({ mPresetManager->getFolderName (folder), (double) folder, {} });
    }
    // Being stable, the sort leaves folders with equal names in the manager's order, so the menu
    // looks the same each time.
    std::stable_sort (items.begin(), items.end(), [] (const KXMenuItem& a, const KXMenuItem& b) { return a.name < b.name; });
    return items;
}

void KXShellPlugInViewHeader::saveParametersAs()
{
    if (mUI == nullptr || mPresetManager == nullptr)
        return;
    // The user category always lists its root; without a folder of its own it gets "Default".
    if (mPresetManager->getNumFolders (kUserCategory) <= 1)
        mPresetManager->createUserFolder ("Default");
    const auto loc = getCurrentPresetLocation();
    // Listed after the check above, so a newly created "Default" is included. The vector must stay
    // alive until the box is shown, since the request only points to it.
    const auto categories = getUserCategoryItems();

    // The menu is sorted by name: the current preset's folder is found by its code, not its
    // position; a preset outside the user folders starts at the first entry.
    uint32_t initial = 0;
    // Only a preset the manager knows can be located. For any other location the first entry stays
    // selected.
    if (mPresetManager->getPreset ((int32_t) loc.mIdHigh, loc.mIdLow) != nullptr)
    {
        const auto located = mPresetManager->locatePreset (0, loc);
        // In a located result mIdHigh is a folder's position over all categories, factory ones
        // first, and no longer half of an id. Comparing it with this count tells the two kinds
        // apart.
        const uint32_t factoryFolders = mPresetManager->getNumFolders (1);
        if (located.mIdHigh >= factoryFolders)
        {
            // With 5 factory folders, position 7 is user folder 2 and gives 0x20002. Position 3
            // would be a factory folder and never gets here.
            const uint32_t currentFolder = 0x20000u | ((located.mIdHigh - factoryFolders) & 0xffffu);
            for (size_t i = 0; i < categories.size(); ++i)
                if ((uint32_t) categories[i].value == currentFolder)
                    initial = (uint32_t) i;
        }
    }

    KXStringRequest request;
    request.title = "Save Preset As";
    request.label = "Name:";
    request.initialText = loc.mValid != 0 ? getCurrentPresetName() + " copy" : juce::String ("Untitled Preset");
    request.okText = "Save";
    request.cancelText = "Cancel";
    request.choicesLabel = "Category:";
    request.choices = &categories; // copied by the dialog
    request.initialChoice = initial;
    juce::Component::SafePointer<KXShellPlugInViewHeader> self (this);
    // The folder comes from the chosen item's value and not from its row, which is what keeps the
    // sorted menu correct. savePresetAs checks the UI and the manager itself, so only the header
    // and the cancel are tested here.
    request.completion = [self] (KXStringRequestDialog& dialog) {
        if (self != nullptr && ! dialog.wasCancelled())
            self->savePresetAs (dialog.getText(), (uint32_t) dialog.getChoiceMenu().getSelectedItemValue());
    };
    keepBox (KXStringRequestDialog::showInCallOutBox (request, getDialogArea(), nullptr));
}

void KXShellPlugInViewHeader::savePresetAs (const juce::String& name, uint32_t folderIndex)
{
    if (mUI == nullptr || mPresetManager == nullptr)
        return;
    const auto fileName = name.toStdString();
    // The text becomes a file name. One that fails the check is logged and refused before an id is
    // assigned or anything is written.
    if (! isSafePathComponent (fileName))
    {
        logMessage (1, "Error: \"%s\" cannot name a preset file\n", fileName.c_str());
        return;
    }
    KXGenericPreset preset;
    mUI->getCurrentPreset (preset);
    // The captured state may carry the id of the preset it came from. A new id, assigned before
    // saving, lets the copy exist beside the original, and the same id then becomes the current
    // location.
    const auto id = preset.assignNewUniqueId();
    // When saving fails, the location is left alone and the previous preset stays current.
    if (! mPresetManager->savePreset (folderIndex, fileName, preset))
        return;
    setCurrentPresetLocation (KXPresetLocation::fromUniqueId (id));
    refreshPresetDisplay();
}

void KXShellPlugInViewHeader::renamePreset()
{
    showAfterStringRequest ("Rename Preset", getCurrentPresetName(), "Rename", [this] (const juce::String& text) {
        if (mPresetManager == nullptr)
            return;
        const auto loc = getCurrentPresetLocation();
        // The location is not changed, so the refresh looks the preset up under the same id and
        // shows the name the manager now has for it.
        mPresetManager->renamePreset ((int32_t) loc.mIdHigh, loc.mIdLow, text.toStdString());
        refreshPresetDisplay();
    });
}

void KXShellPlugInViewHeader::createCategory()
{
    showAfterStringRequest ("Create New Category", {}, "Create", [this] (const juce::String& text) {
        if (mPresetManager != nullptr)
            mPresetManager->createUserFolder (text.toStdString());
    });
}

// Marks the state as belonging to no preset without touching the parameter values. There is no
// check of mUI here: both callers run inside confirmThen, which has already tested it.
void KXShellPlugInViewHeader::forgetCurrentPreset()
{
    setCurrentPresetLocation ({ 0, 0, 0, 1 });
    mUI->setCurrentPresetReference (kNoPresetReference);
    refreshPresetDisplay();
}

void KXShellPlugInViewHeader::deletePreset()
{
    confirmThen ("Delete Current Preset", "Are you sure you want to delete the current preset?\n\nThis operation cannot be undone.",
                 "Move Preset to Trash", [this] {
                     if (mPresetManager == nullptr)
                         return;
                     // The copy is needed after the deletion too, to ask the manager whether the
                     // preset is still there.
                     const auto loc = getCurrentPresetLocation();
                     mPresetManager->deletePreset ((int32_t) loc.mIdHigh, loc.mIdLow);
                     // A preset that is still listed was not deleted (a factory preset, a failed move).
                     if (mPresetManager->getPreset ((int32_t) loc.mIdHigh, loc.mIdLow) == nullptr)
                         forgetCurrentPreset();
                 });
}

void KXShellPlugInViewHeader::deleteCategory()
{
    confirmThen ("Delete Current Preset Category",
                 "Are you sure you want to delete the current category and all presets in the category?\n\nThis operation cannot be undone.",
                 "Move Category to Trash", [this] {
                     if (mPresetManager == nullptr)
                         return;
                     const auto loc = getCurrentPresetLocation();
                     // The category is found through the current preset, so nothing can be deleted
                     // unless the manager knows that preset.
                     if (mPresetManager->getPreset ((int32_t) loc.mIdHigh, loc.mIdLow) == nullptr)
                         return;
                     // Located over all categories, a user folder comes after every factory one.
                     const auto located = mPresetManager->locatePreset (0, loc);
                     const uint32_t factoryFolders = mPresetManager->getNumFolders (1);
                     if (located.mIdHigh < factoryFolders)
                     {
                         logMessage (1, "Error: only a user category can be deleted\n");
                         return;
                     }
                     // The factory count is subtracted to get back to an index among the user
                     // folders: position 6 with 4 factory folders is user folder 2, code 0x20002.
                     mPresetManager->deleteFolder (0x20000u | ((located.mIdHigh - factoryFolders) & 0xffffu));
                     // Success is judged by the result: if the current preset has vanished, its
                     // folder went with it. Otherwise the preset stays current.
                     if (mPresetManager->getPreset ((int32_t) loc.mIdHigh, loc.mIdLow) == nullptr)
                         forgetCurrentPreset();
                 });
}

void KXShellPlugInViewHeader::copyParameters()
{
    if (mUI == nullptr)
        return;
    // Filled first and moved in afterwards. The move frees the preset copied earlier.
    auto preset = std::make_unique<KXGenericPreset>();
    mUI->getCurrentPreset (*preset);
    clipboardPreset() = std::move (preset);
}

bool KXShellPlugInViewHeader::canPaste()
{
    // The order matters: the clipboard is dereferenced only after both pointers are known to be
    // set.
    return mUI != nullptr && clipboardPreset() != nullptr && mUI->isPresetCompatible (*clipboardPreset());
}

void KXShellPlugInViewHeader::pasteParameters()
{
    if (mUI == nullptr || clipboardPreset() == nullptr)
        return;
    const auto& preset = *clipboardPreset();
    mUI->loadPreset (preset, 1);
    const auto id = preset.getUniqueId();
    // The id is split into halves: 0x0000000500000007 gives 5 and 7 with the valid mark. An id of
    // 0 belongs to no preset, so the location gets the special mark and the readout says so.
    setCurrentPresetLocation (id != 0 ? KXPresetLocation { (uint32_t) (id >> 32), (uint32_t) id, 1, 0 } : KXPresetLocation { 0, 0, 0, 1 });
    refreshPresetDisplay();
}

void KXShellPlugInViewHeader::restoreFactoryDefault()
{
    if (mUI == nullptr)
        return;
    // The snapshot belongs to this method once created and has to be released through destroy
    // after it has been applied.
    if (auto* snapshot = mUI->createDefaultSnapshot())
    {
        mUI->applySnapshot (snapshot, true);
        QRAPlugInSnapshot::destroy (snapshot);
    }
    // All zeros is the location of the factory default: getCurrentPresetName gives it that name,
    // and getReferencePreset answers it with the plug-in's default values.
    setCurrentPresetLocation ({ 0, 0, 0, 0 });
    mUI->setCurrentPresetReference (kFactoryDefaultReference);
    mCompareEnabled = false;
    forgetComparison();
    mCompareButton.setEnabled (false);
    refreshPresetDisplay();
    refreshCompareState();
}

void KXShellPlugInViewHeader::revealPreset()
{
    if (mUI == nullptr || mPresetManager == nullptr)
        return;
    const auto loc = getCurrentPresetLocation();
    mPresetManager->revealPreset ((int32_t) loc.mIdHigh, loc.mIdLow);
}
