/*
 * Works out the two preset roots from the environment, the password database and user-dirs.dirs,
 * and checks names and paths before they are used. The factory root is searched for among the
 * system data folders, while the user root goes from the home folder through the configuration
 * folder to the documents folder. Both end in presetsBelow, which appends the same subfolders.
 * Nothing is cached, so a later call sees a changed environment or file.
 */
#include "core/presets/library/KXPresetPaths.h"

#include "core/support/KXRegularFile.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace
{
const char* const kVendorFolder = "Vorlund";
const char* const kPresetsFolder = "KXPresets";
// The desktop's own file is a few hundred bytes.
constexpr size_t kMaxUserDirsBytes = 64 * 1024;

std::string presetsBelow (const fs::path& dataFolder, const std::string& folderName)
{
    return (dataFolder / kVendorFolder / kPresetsFolder / (folderName.empty() ? kFallbackPresetFolderName : folderName)).string();
}

/** An environment variable when it holds an absolute path, else the empty string. */
std::string absoluteFromEnvironment (const char* name)
{
    const char* value = std::getenv (name);
    return value != nullptr && value[0] == '/' ? std::string (value) : std::string();
}

// Splits the list at colons and keeps the absolute entries in order. ":/opt/share:data" gives only
// "/opt/share": the empty first entry and the relative last one are skipped, then start becomes
// 17, past the 16 characters, and the loop ends.
std::vector<std::string> getSystemDataFolders()
{
    std::vector<std::string> folders;
    const char* list = std::getenv ("XDG_DATA_DIRS");
    const std::string text = list != nullptr && list[0] != '\0' ? list : "/usr/local/share:/usr/share";

    std::string::size_type start = 0;
    while (start <= text.size())
    {
        const auto end = std::min (text.find (':', start), text.size());
        const std::string entry = text.substr (start, end - start);
        if (! entry.empty() && entry[0] == '/')
            folders.push_back (entry);
        start = end + 1;
    }

    // getFactoryPresetsFolder calls front() on this result, so the list must not be empty.
    if (folders.empty())
        folders.push_back ("/usr/share");

    return folders;
}

/** The value of one `XDG_..._DIR="..."` line of user-dirs.dirs, as the shell that
    xdg-user-dir uses would read it: "$HOME" at the start stands for the home folder, a
    backslash keeps the next character. Empty when the line is not of that form or the value is
    not absolute. */
std::string parseUserDirValue (const std::string& quoted, const std::string& home)
{
    if (quoted.size() < 2 || quoted.front() != '"')
        return {};

    std::string value;
    std::string::size_type i = 1;
    bool closed = false;

    if (quoted.compare (1, 5, "$HOME") == 0)
    {
        value = home;
        // Index 6 lies just after the opening quote at 0 and $HOME at 1 to 5, so "$HOME/Docs" with
        // the home /home/u gives /home/u/Docs.
        i = 6;
    }

    for (; i < quoted.size(); ++i)
    {
        const char c = quoted[i];
        if (c == '"')
        {
            closed = true;
            break;
        }
        // Stepping over the backslash appends the next character unexamined, so an escaped quote
        // is kept and does not end the value.
        if (c == '\\' && i + 1 < quoted.size())
            ++i;
        value += quoted[i];
    }

    if (! closed || value.empty() || value[0] != '/')
        return {};

    return value;
}
} // namespace

std::string joinPath (const std::string& a, const std::string& b)
{
    return a + static_cast<char> (fs::path::preferred_separator) + b;
}

std::string getUserHomeFolder()
{
    if (auto home = absoluteFromEnvironment ("HOME"); ! home.empty())
        return home;

    // pw_dir points into this buffer, so the return below has to copy it into a string before the
    // buffer is freed.
    std::vector<char> buffer (16384);
    passwd entry {};
    passwd* result = nullptr;
    if (::getpwuid_r (::getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result != nullptr
        && result->pw_dir != nullptr && result->pw_dir[0] == '/')
        return result->pw_dir;

    return "/";
}

std::string getUserDocumentsFolder()
{
    const std::string home = getUserHomeFolder();
    std::string configFolder = absoluteFromEnvironment ("XDG_CONFIG_HOME");
    if (configFolder.empty())
        configFolder = (fs::path (home) / ".config").string();

    // Read only as a regular file of sane size: anything else there counts as absent.
    std::string text;
    readRegularFile ((fs::path (configFolder) / "user-dirs.dirs").string(), kMaxUserDirsBytes, text);
    std::istringstream file (text);

    std::string documents;
    const std::string key = "XDG_DOCUMENTS_DIR=";

    // The file is sourced by a shell, so the last assignment wins.
    for (std::string line; std::getline (file, line);)
    {
        const auto start = line.find_first_not_of (" \t");
        if (start == std::string::npos || line.compare (start, key.size(), key) != 0)
            continue;

        if (auto value = parseUserDirValue (line.substr (start + key.size()), home); ! value.empty())
            documents = value;
    }

    return documents.empty() ? (fs::path (home) / "Documents").string() : documents;
}

std::string getFactoryPresetsFolder (const std::string& folderName)
{
    const auto dataFolders = getSystemDataFolders();

    for (const auto& dataFolder : dataFolders)
    {
        std::error_code error;
        const auto candidate = presetsBelow (dataFolder, folderName);
        // With the error_code overload, a folder that cannot be examined yields false and the
        // search moves on instead of throwing.
        if (fs::is_directory (candidate, error))
            return candidate;
    }

    return presetsBelow (dataFolders.front(), folderName);
}

std::string getUserPresetsFolder (const std::string& folderName)
{
    return presetsBelow (getUserDocumentsFolder(), folderName);
}

bool isSafePathComponent (const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;

    for (const char c : name)
    {
        // As a signed char, a UTF-8 byte such as 0xC3 would be negative and count as below 0x20;
        // unsigned, it is 195 and passes.
        const auto byte = static_cast<unsigned char> (c);
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }

    return true;
}

bool isPathInsideRoot (const std::string& path, const std::string& root, bool allowRoot)
{
    if (path.empty() || root.empty())
        return false;

    const fs::path target (path);
    const fs::path lastComponent = target.filename();
    if (lastComponent.empty() || lastComponent == "." || lastComponent == "..")
        return false;

    std::error_code error;
    // weakly_canonical resolves the part that exists and accepts a tail that does not, so a target
    // in a folder still to be created can be checked.
    const fs::path resolvedRoot = fs::weakly_canonical (fs::path (root), error);
    if (error)
        return false;

    const fs::path resolvedParent = fs::weakly_canonical (target.parent_path(), error);
    if (error)
        return false;

    const fs::path resolved = resolvedParent / lastComponent;

    // Whole components are compared, not characters: for the root /p/KX, the path /p/KX2 fails at
    // KX against KX2, though its text begins with the root's.
    auto rootPart = resolvedRoot.begin();
    auto pathPart = resolved.begin();
    for (; rootPart != resolvedRoot.end(); ++rootPart, ++pathPart)
    {
        // A trailing separator of the root shows up as an empty last element.
        if (rootPart->empty() && std::next (rootPart) == resolvedRoot.end())
            break;
        if (pathPart == resolved.end() || *rootPart != *pathPart)
            return false;
    }

    // With the root /p/KX, the path /p/KX uses up both sequences and gives allowRoot, whereas
    // /p/KX/a has one part left and gives true.
    const bool isRootItself = pathPart == resolved.end() || (pathPart->empty() && std::next (pathPart) == resolved.end());
    return isRootItself ? allowRoot : true;
}
