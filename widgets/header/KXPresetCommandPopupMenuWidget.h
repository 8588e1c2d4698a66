#pragma once

#include "core/presets/library/KXProcessLauncher.h"
#include "widgets/header/KXHeaderBarWidget.h"

#include <string>

class KXGenericPreset;
class KXPresetPopupMenuWidget;

/**
    A header-bar arrow that pops up file commands for the preset chosen in a linked preset menu:
    save, save as, delete (user presets only), reveal the preset file and the two preset
    folders. Unlinked (as the factory makes it) a press does nothing.

    Saving captures the settings through the controller first and only then replaces the file,
    in one rename: nothing captured leaves the file alone, and a failed write leaves the old file.
*/
class KXPresetCommandPopupMenuWidget : public KXHeaderBarWidget
{
public:
    static constexpr uint32_t kSaveItem = 0x73617665;         // 'save'
    static constexpr uint32_t kSaveAsItem = 0x73766173;       // 'svas'
    static constexpr uint32_t kDeleteItem = 0x64656c65;       // 'dele'
    static constexpr uint32_t kRevealCurrentItem = 0x72637572; // 'rcur'
    static constexpr uint32_t kRevealFactoryItem = 0x72666163; // 'rfac'
    static constexpr uint32_t kRevealUserItem = 0x72757372;    // 'rusr'

    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;

    /** Captures the settings, names them and writes them to path; the captured preset (owned
        by the caller; kept even when the file could not be written), or null when the
        controller captured nothing (the file is not touched then). */
    KXGenericPreset* writePresetFile (const char* path, const char* name);

    /** Not owned; null unlinks. */
    void setPresetMenu (KXPresetPopupMenuWidget* menu) { mPresetMenu = menu; }
    KXPresetPopupMenuWidget* getPresetMenu() const { return mPresetMenu; }
    bool isMenuOpen() const { return mMenuOpen; }

    /** What "Save Preset As..." asks for a file with: (title, start path) -> the chosen path,
        empty when cancelled. The system's file chooser unless replaced (tests). */
    using FileAsker = std::function<std::string (const juce::String& title, const std::string& startPath)>;
    void setFileAsker (FileAsker asker) { mFileAsker = std::move (asker); }

    /** What the Reveal commands start xdg-open with (launchDetachedProcess unless replaced:
        tests). */
    void setRevealLauncher (KXProcessLauncher launcher) { mLauncher = std::move (launcher); }

    /** The path a chosen file name is saved under: ".kxpreset" appended when missing. */
    static std::string withPresetExtension (std::string path);

private:
    void saveAs (const std::string& defaultPath);

    KXPresetPopupMenuWidget* mPresetMenu = nullptr;
    bool mMenuOpen = false;
    FileAsker mFileAsker;
    KXProcessLauncher mLauncher = launchDetachedProcess;
};
