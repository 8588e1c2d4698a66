#include "core/support/KXPreferences.h"

#include "core/support/KXLog.h"
#include "core/support/KXPreferencesFileCheck.h"
#include "core/support/KXRegularFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>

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

/** Owns one settings file until JUCE deletes its shut-down objects; deleting it writes what has
    not been saved yet. */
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
        mProperties = KX::openPreferencesFile (options.getDefaultFile(), options);
    }

    ~CleanupAppProps() override
    {
        mProperties->saveIfNeeded();
        mSlot = nullptr;
    }

    juce::PropertiesFile* getUserSettings() { return mProperties.get(); }

private:
    std::unique_ptr<juce::PropertiesFile> mProperties;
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

enum class Found
{
    kAbsent,
    kBytes,
    kRefused
};

/** Reads the file at `path` without blocking on a pipe or a device, refusing anything that is
    not a regular file of at most kMaxPreferencesFileBytes bytes. */
Found readSettingsFile (const std::string& path, std::string& bytes, std::string& reason)
{
    if (readRegularFile (path, KX::kMaxPreferencesFileBytes, bytes))
        return Found::kBytes;

    const int error = errno;
    if (error == ENOENT || error == ENOTDIR)
        return Found::kAbsent;
    if (error == EINVAL)
        reason = "it is not a regular file";
    else if (error == EFBIG)
        reason = "it is larger than " + std::to_string (KX::kMaxPreferencesFileBytes) + " bytes";
    else
        reason = "it cannot be read: " + std::error_code (error, std::generic_category()).message();
    return Found::kRefused;
}

/** Renames `file` to the first free "<name>.damaged", "<name>.damaged-2" .. "-9" beside it,
    never over an existing file; the new name, or an empty File when none was free or the rename
    failed. */
juce::File moveAside (const juce::File& file)
{
    const std::string from = file.getFullPathName().toStdString();
    for (int n = 1; n <= 9; ++n)
    {
        // Appended piece by piece: g++ 12 sees a false overlap in "-" + std::to_string (n).
        std::string to = from + ".damaged";
        if (n > 1)
            to.append ("-").append (std::to_string (n));
        int result = ::renameat2 (AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (result != 0 && (errno == EINVAL || errno == ENOSYS))
        {
            // A file system without the flag: look first, then rename.
            struct stat info {};
            if (::lstat (to.c_str(), &info) == 0)
                continue;
            result = std::rename (from.c_str(), to.c_str());
        }
        if (result == 0)
            return juce::File (juce::String::fromUTF8 (to.c_str()));
        if (errno != EEXIST)
            return {};
    }
    return {};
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
std::unique_ptr<juce::PropertiesFile> openPreferencesFile (const juce::File& file, const juce::PropertiesFile::Options& options)
{
    const std::string path = file.getFullPathName().toStdString();
    std::string bytes, reason;
    const Found found = readSettingsFile (path, bytes, reason);
    if (found == Found::kAbsent
        || (found == Found::kBytes
            && checkPreferencesText (reinterpret_cast<const uint8_t*> (bytes.data()), bytes.size(), reason)))
        return std::make_unique<juce::PropertiesFile> (file, options);

    const juce::File aside = moveAside (file);
    if (aside != juce::File())
    {
        logMessage (1, "Error: the settings file %s is damaged (%s); it was moved to %s and the settings start empty\n",
                    path.c_str(), reason.c_str(), aside.getFullPathName().toRawUTF8());
        return std::make_unique<juce::PropertiesFile> (file, options);
    }

    // No file name at all: JUCE reads nothing and never saves.
    logMessage (1, "Error: the settings file %s is damaged (%s) and cannot be moved aside; the settings start empty and are not saved\n",
                path.c_str(), reason.c_str());
    return std::make_unique<juce::PropertiesFile> (juce::File(), options);
}

juce::File getPreferencesRoot()
{
    if (const char* xdg = std::getenv ("XDG_CONFIG_HOME"); xdg != nullptr && xdg[0] == '/')
        return juce::File (xdg);
    return juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile (".config");
}
} // namespace KX
