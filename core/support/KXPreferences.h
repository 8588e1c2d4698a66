#pragma once

#include <juce_data_structures/juce_data_structures.h>

/** The per-user settings files of the editors, displays and panels.

    Each accessor creates its file's JUCE application-properties object on first use and hands out
    the same user settings file for the rest of the process. Files live in the user's XDG config
    folder ($XDG_CONFIG_HOME, else ~/.config):
      - getGlobalPreferences:      "KX Plugin Preferences/KXShell.settings"
      - getPluginPreferences:      "KX Plugin Preferences/KXPlugins.settings"
      - getApplicationPreferences: "QRAConsole3d/QRAConsole3d.prefs"
    Changes are saved 3 s after the last change, and whatever is still pending is saved when the
    message thread shuts down, so a change made just before the library unloads is kept.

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
} // namespace KX
