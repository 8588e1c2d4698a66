#include "core/support/KXPreferences.h"

#include <cstdlib>

namespace
{
struct PreferenceFile
{
    const char* applicationName;
    const char* suffix;
    const char* folderName;
};

constexpr PreferenceFile kGlobal { "KXShell", ".settings", "KX Plugin Preferences" };
constexpr PreferenceFile kPlugin { "KXPlugins", ".settings", "KX Plugin Preferences" };
constexpr PreferenceFile kApplication { "QRAConsole3d", ".prefs", "QRAConsole3d" };

/** Owns one application-properties object until JUCE deletes its shut-down objects; deleting it
    writes what has not been saved yet. */
class CleanupAppProps : public juce::DeletedAtShutdown
{
public:
    CleanupAppProps (const PreferenceFile& file, CleanupAppProps*& slot) : mSlot (slot)
    {
        juce::PropertiesFile::Options options;
        options.applicationName = file.applicationName;
        options.filenameSuffix = file.suffix;
        options.folderName = KX::getPreferencesRoot().getChildFile (file.folderName).getFullPathName();
        options.osxLibrarySubFolder = "Preferences";
        options.commonToAllUsers = false;
        options.ignoreCaseOfKeyNames = false;
        options.millisecondsBeforeSaving = 3000;
        options.storageFormat = juce::PropertiesFile::storeAsXML;
        options.processLock = nullptr;
        mProperties.setStorageParameters (options);
    }

    ~CleanupAppProps() override
    {
        mProperties.saveIfNeeded();
        mSlot = nullptr;
    }

    juce::PropertiesFile* getUserSettings() { return mProperties.getUserSettings(); }

private:
    juce::ApplicationProperties mProperties;
    CleanupAppProps*& mSlot;
};

CleanupAppProps* gGlobal = nullptr;
CleanupAppProps* gPlugin = nullptr;
CleanupAppProps* gApplication = nullptr;

juce::PropertiesFile* access (const PreferenceFile& file, CleanupAppProps*& slot)
{
    if (slot == nullptr)
        slot = new CleanupAppProps (file, slot);
    return slot->getUserSettings();
}
} // namespace

juce::PropertiesFile* getGlobalPreferences()
{
    return access (kGlobal, gGlobal);
}

juce::PropertiesFile* getPluginPreferences()
{
    return access (kPlugin, gPlugin);
}

juce::PropertiesFile* getApplicationPreferences()
{
    return access (kApplication, gApplication);
}

bool getPluginPreferenceBool (const juce::String& key, bool defaultValue)
{
    return getPluginPreferences()->getBoolValue (key, defaultValue);
}

namespace KX
{
juce::File getPreferencesRoot()
{
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}
} // namespace KX
