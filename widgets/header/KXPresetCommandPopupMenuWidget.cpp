/*
 * Shows a native menu of preset file commands and carries out the one chosen. Saving captures the
 * controller's current state, writes it to a file and then brings the linked preset menu into
 * line. mouseDown() gathers all it needs about the selected preset before the menu opens, then
 * acts on the returned item id. Without a linked preset menu a press does nothing.
 */
#include "widgets/header/KXPresetCommandPopupMenuWidget.h"

#include "core/menu/KXNativePopupMenu.h"
#include "core/model/IKXParameterController.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/StdFileStream.h"
#include "core/presets/library/KXPresetFiles.h"
#include "core/presets/library/KXPresetItem.h"
#include "core/presets/library/KXPresetPaths.h"
#include "core/presets/library/KXTrash.h"
#include "widgets/header/KXPresetPopupMenuWidget.h"

#include <filesystem>

namespace
{
const std::string kExtension = ".kxpreset";

std::string userPresetsFolder (bool create)
{
    const auto folder = getUserPresetsFolder ({});
    if (create)
    {
        // The error code overload does not throw on failure; the path is returned either way.
        std::error_code error;
        std::filesystem::create_directories (folder, error);
    }
    return folder;
}

std::string askWithFileChooser (const juce::String& title, const std::string& startPath)
{
    juce::FileChooser chooser (title, juce::File (juce::String::fromUTF8 (startPath.c_str())), "*.kxpreset", true);
    if (! chooser.browseForFileToSave (true))
        return {};
    return chooser.getResult().getFullPathName().toStdString();
}

void reveal (const std::string& path, const KXProcessLauncher& launcher)
{
    // A file removed behind the library's back is not there to show.
    std::error_code error;
    if (std::filesystem::exists (path, error))
        revealFileInBrowser (path, launcher);
}
} // namespace

std::string KXPresetCommandPopupMenuWidget::withPresetExtension (std::string path)
{
    // The match is exact and at the end only: "Lead" becomes "Lead.kxpreset", and "Lead.kxpreset"
    // stays as it is.
    if (path.size() < kExtension.size() || path.compare (path.size() - kExtension.size(), kExtension.size(), kExtension) != 0)
        path += kExtension;
    return path;
}

KXGenericPreset* KXPresetCommandPopupMenuWidget::writePresetFile (const char* path, const char* name)
{
    auto* controller = getParameterController();
    if (controller == nullptr || path == nullptr)
        return nullptr;
    // Captured before the file is touched: nothing to write leaves the old file as it was.
    auto* preset = controller->captureCurrentPreset();
    if (preset == nullptr)
        return nullptr;
    preset->setName (name != nullptr ? name : "");
    StdFileStream stream (path, StdFileStream::Mode::write);
    if (stream.isOpen())
        writeGenericPreset (*preset, stream) && stream.close();
    // The caller owns the result: saveAs() holds it in a unique_ptr, and the Save command hands it
    // to the library item or deletes it.
    return preset;
}

void KXPresetCommandPopupMenuWidget::saveAs (const std::string& defaultPath)
{
    // Made before the chooser opens, so that the suggested folder is there to show.
    userPresetsFolder (true);
    const auto chosen = (mFileAsker ? mFileAsker : FileAsker (askWithFileChooser)) ("Save Preset As...", defaultPath);
    if (chosen.empty() || mPresetMenu == nullptr)
        return;
    const auto path = withPresetExtension (chosen);
    // The preset is named after the file without folder or extension, so "Lead.kxpreset" is stored
    // as "Lead".
    const auto name = std::filesystem::path (path).stem().string();
    std::unique_ptr<KXGenericPreset> saved (writePresetFile (path.c_str(), name.c_str()));
    if (saved != nullptr)
    {
        auto& library = mPresetMenu->getPresetManager();
        // The library must read the folder again before the lookup, or a newly written file would
        // have no index to select.
        library.rescan();
        mPresetMenu->selectPresetIndex (library.findPresetIndexByFileName (path), false);
    }
}

void KXPresetCommandPopupMenuWidget::mouseDown (const juce::MouseEvent& e)
{
    if (mPresetMenu == nullptr)
        return;
    const int parameter = getParameterIndex (0);
    // The controller is offered the press first and can take it over; -1 means that no parameter
    // is attached.
    if (parameter != -1 && offerMouseDownToController (parameter, e))
        return;

    KXNativePopupMenu menu (this);
    // Set before the menu is shown, so the button is painted pressed while it is open.
    mMenuOpen = true;
    repaint();

    const int selected = mPresetMenu->getSelectedIndex();
    KXPresetItem* item = selected >= 0 ? mPresetMenu->getPresetManager().getPresetAt ((uint32_t) selected) : nullptr;

    menu.addItem ((int32_t) kSaveItem, "Save Preset", true, false);
    menu.addItem ((int32_t) kSaveAsItem, "Save Preset As...", true, false);
    menu.addSeparator();
    // Factory presets cannot be deleted from here, and neither can an empty selection.
    menu.addItem ((int32_t) kDeleteItem, "Delete Current Preset", item != nullptr && item->isUserItem(), false);
    menu.addSeparator();
    menu.addItem ((int32_t) kRevealCurrentItem, "Reveal Current Preset File", selected >= 0, false);
    menu.addSeparator();
    menu.addItem ((int32_t) kRevealFactoryItem, "Reveal Factory Presets Directory", true, false);
    menu.addItem ((int32_t) kRevealUserItem, "Reveal User Presets Directory", true, false);

    // The name suggested by Save As depends on the selection: "Untitled" with none, a user
    // preset's own path without its extension, or a factory preset's name moved into the user
    // folder.
    std::string defaultPath = userPresetsFolder (false) + "/Untitled";
    std::string itemPath;
    if (item != nullptr)
    {
        itemPath = item->getPath();
        if (item->isUserItem())
        {
            defaultPath = itemPath;
            const auto at = defaultPath.rfind (kExtension);
            if (at != std::string::npos)
                defaultPath.erase (at, kExtension.size());
        }
        else
        {
            defaultPath = userPresetsFolder (false) + "/" + item->getName();
        }
    }
    // Copied before the menu opens, since the library may change while it is showing. Afterwards
    // item is only compared with null and not followed.
    const bool userItem = item != nullptr && item->isUserItem();
    const std::string itemName = item != nullptr ? item->getName() : std::string();

    juce::Component::SafePointer<KXPresetCommandPopupMenuWidget> self (this);
    const auto r = (uint32_t) menu.show (0);
    // Events are handled while the menu is up and may delete this widget, so no member may be
    // touched before this test.
    if (self == nullptr)
        return;

    switch (r)
    {
        case kSaveItem:
            // Only a user preset is overwritten in place. With a factory preset or no selection,
            // Save acts as Save As.
            if (userItem)
            {
                if (auto* saved = writePresetFile (itemPath.c_str(), itemName.c_str()))
                {
                    // Looked up again by index, because the pointer taken before the menu may be
                    // out of date. If the item is gone, the captured preset has no owner and is
                    // deleted.
                    if (auto* current = mPresetMenu->getPresetManager().getPresetAt ((uint32_t) selected))
                        current->setPreset (std::unique_ptr<KXGenericPreset> (saved));
                    else
                        delete saved;
                    mPresetMenu->loadSelectedPreset();
                }
            }
            else
            {
                saveAs (defaultPath);
            }
            break;
        case kSaveAsItem: saveAs (defaultPath); break;
        case kDeleteItem:
            if (item != nullptr)
            {
                // Into the desktop's trash, as every preset deletion of the editor.
                moveToTrash (itemPath);
                // The deleted preset must not stay selected, or later commands would still aim at
                // its file.
                mPresetMenu->clearSelection();
            }
            break;
        case kRevealCurrentItem:
            if (item != nullptr)
                reveal (itemPath, mLauncher);
            break;
        case kRevealFactoryItem: reveal (getFactoryPresetsFolder ({}), mLauncher); break;
        case kRevealUserItem: reveal (userPresetsFolder (true), mLauncher); break;
        default: break;
    }
    // Each case ends in a break, so a dismissed menu or a cancelled file chooser also gets here
    // and the button is released.
    mMenuOpen = false;
    repaint();
}

void KXPresetCommandPopupMenuWidget::paint (juce::Graphics& g)
{
    drawBarBackground (*this, g, getBarColour(), mMenuOpen);
    // The arrow is drawn in units of 1/22 of the height: 8 x 8 pixels at height 22, 16 x 16 at 44.
    // Its tip has the larger y, so it points down.
    const float u = (float) getHeight() / 22.0f;
    const float cx = (float) getWidth() / 2.0f, cy = (float) getHeight() / 2.0f;
    juce::Path arrow;
    arrow.addTriangle (cx, cy + 4 * u, cx - 4 * u, cy - 4 * u, cx + 4 * u, cy - 4 * u);
    g.setColour (juce::Colours::black);
    g.fillPath (arrow);

    if (isParameterIndicatorShown (0))
    {
        g.setColour (getIndicatorColour (getParameterIndicatorCode (0)).withAlpha (0.25f));
        g.drawRect (getLocalBounds(), 2);
    }
}
