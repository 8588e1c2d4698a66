/*
 * Makes the library's changes on disk: creating, trashing and renaming entries, and also shows
 * them in the file browser. Each function checks its input first and answers false without acting
 * when a check fails. The existence tests look at the entry itself rather than at a link's target,
 * so a dangling link still counts as an entry. What is deleted or replaced goes through
 * moveToTrash.
 */
#include "core/presets/library/KXPresetFiles.h"

#include "core/presets/library/KXPresetPaths.h"
#include "core/presets/library/KXTrash.h"
#include "core/support/KXLog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

namespace fs = std::filesystem;

namespace
{
bool entryExists (const fs::path& path)
{
    std::error_code error;
    return fs::exists (fs::symlink_status (path, error));
}

bool isRealDirectory (const fs::path& path)
{
    std::error_code error;
    return fs::is_directory (fs::symlink_status (path, error));
}
} // namespace

bool createDirectoryIfMissing (const std::string& path)
{
    if (path.empty() || entryExists (path))
        return false;

    std::error_code error;
    return fs::create_directories (fs::path (path), error) && ! error;
}

bool deleteFileAt (const std::string& path)
{
    if (path.empty() || ! entryExists (path))
        return false;

    return moveToTrash (path);
}

bool renameFile (const std::string& directory, const std::string& oldName, const std::string& newName)
{
    if (oldName.empty() || oldName == "." || oldName == ".." || oldName.find ('/') != std::string::npos)
        return false;

    if (! isSafePathComponent (newName))
    {
        logMessage (1, "Error: refused to rename to an unsafe name\n");
        return false;
    }

    std::error_code error;
    if (directory.empty() || ! fs::is_directory (fs::path (directory), error))
        return false;

    const fs::path source = fs::path (directory) / oldName;
    const fs::path target = fs::path (directory) / newName;

    if (! entryExists (source))
        return false;

    // This has to come before the target is handled: with equal names the target is the source,
    // and it would be moved to the trash.
    if (oldName == newName)
        return true;

    if (isRealDirectory (target))
    {
        logMessage (1, "Error: refused to rename %s onto the folder %s\n", source.c_str(), target.c_str());
        return false;
    }

    // A link to a folder passes the directory test above, so it is moved to the trash like a file.
    if (entryExists (target) && ! moveToTrash (target.string()))
        return false;

    // If this fails, an entry replaced above stays in the trash.
    if (std::rename (source.c_str(), target.c_str()) != 0)
    {
        logMessage (1, "Error: cannot rename %s to %s (%s)\n", source.c_str(), target.c_str(), std::strerror (errno));
        return false;
    }

    return true;
}

bool revealFileInBrowser (const std::string& path, const KXProcessLauncher& launcher)
{
    if (path.empty() || ! launcher)
        return false;

    std::error_code error;
    const fs::path entry (path);
    // is_directory follows links, so a link to a folder is opened itself rather than its parent.
    const fs::path folder = fs::is_directory (entry, error) ? entry : entry.parent_path();

    return launcher ({ "xdg-open", folder.string() });
}
