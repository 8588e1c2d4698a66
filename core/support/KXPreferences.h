#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/** The per-user settings files of the editors, displays and panels.

    Each accessor creates its file's JUCE application-properties object on first use and hands out
    the same user settings file for the rest of the process. Files live in the user's XDG config
    folder ($XDG_CONFIG_HOME, else ~/.config):
      - getGlobalPreferences:      "KX Plugin Preferences/KXShell.settings"
      - getPluginPreferences:      "KX Plugin Preferences/KXPlugins.settings"
      - getApplicationPreferences: "QRAConsole3d/QRAConsole3d.prefs"
    Changes are saved 3 s after the last change, and whatever is still pending is saved when the
    message thread shuts down, so a change made just before the library unloads is kept. A save
    writes a temporary file in the same folder and renames it over the old one.

    A file that fails the check of KXPreferencesFileCheck.h (or is no regular file, or cannot be
    read) never reaches JUCE: it counts as absent, is logged in one line and is moved aside to
    "<name>.damaged" (or "<name>.damaged-2" and on, up to "-9", when that exists), so the next
    save does not overwrite it. When it cannot be moved, the settings start empty and are not
    saved by this process. Nothing may call reload() on these objects: JUCE would read the file
    again without the check.

    Use them on the message thread.
*/
juce::PropertiesFile* getGlobalPreferences();
juce::PropertiesFile* getPluginPreferences();
juce::PropertiesFile* getApplicationPreferences();

/** The boolean under key in the "KXPlugins" file, or defaultValue when the key is absent. */
bool getPluginPreferenceBool (const juce::String& key, bool defaultValue);

namespace KX
{
/** The XDG config folder the settings files live under. */
juce::File getPreferencesRoot();

/** Opens the settings file `file` with `options` as the accessors do: checked first, and moved
    aside when refused (see above). */
std::unique_ptr<juce::PropertiesFile> openPreferencesFile (const juce::File& file, const juce::PropertiesFile::Options& options);
} // namespace KX
