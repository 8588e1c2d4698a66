#include "core/model/type/KXResourcePaths.h"

#include "core/support/KXCodes.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>
#include <system_error>

namespace
{
std::mutex& overrideLock()
{
    static std::mutex lock;
    return lock;
}

std::string& resourcesFolderOverride()
{
    static std::string folder;
    return folder;
}

std::string findOwnResourcesFolder()
{
    Dl_info info {};
    if (dladdr (reinterpret_cast<const void*> (&findOwnResourcesFolder), &info) == 0 || info.dli_fname == nullptr)
        return {};

    std::error_code error;
    auto library = std::filesystem::weakly_canonical (std::filesystem::path (info.dli_fname), error);
    if (error)
        library = std::filesystem::path (info.dli_fname);

    const auto libraryFolder = library.parent_path();
    const auto contents = libraryFolder.parent_path();

    if (contents.filename() == "Contents")
        return (contents / "Resources").string();

    // A library outside a bundle (a VST2 plug-in) keeps its resources in a bundle-shaped folder
    // of its own name beside it, so two such libraries in one folder never share resources.
    return (libraryFolder / library.stem() / "Contents" / "Resources").string();
}

// Resource names are built by the framework from codes and names, never typed by a user; the
// checks keep a stray byte from naming a file outside the folder or a different file.
bool isAcceptableName (const std::string& name)
{
    if (name.empty() || name.find ('\0') != std::string::npos)
        return false;

    const std::filesystem::path path (name);
    if (path.is_absolute())
        return false;

    for (const auto& part : path)
        if (part == "..")
            return false;

    return true;
}
} // namespace

namespace KX
{
std::string getResourcesFolder()
{
    {
        const std::lock_guard<std::mutex> lock (overrideLock());
        if (! resourcesFolderOverride().empty())
            return resourcesFolderOverride();
    }

    static const std::string ownFolder = findOwnResourcesFolder();
    return ownFolder;
}

void setResourcesFolderForTesting (const std::string& folder)
{
    const std::lock_guard<std::mutex> lock (overrideLock());
    resourcesFolderOverride() = folder;
}
} // namespace KX

std::string getPathForResource (const std::string& name)
{
    const auto folder = KX::getResourcesFolder();
    if (folder.empty() || ! isAcceptableName (name))
        return kResourcePathFailed;

    const auto path = std::filesystem::path (folder) / name;

    std::error_code error;
    if (! std::filesystem::is_regular_file (path, error))
        return kResourcePathFailed;

    return path.string();
}

bool isResolvedResourcePath (const std::string& path)
{
    return ! path.empty() && path != kResourcePathFailed;
}

void copyPathForResource (const char* name, char* buffer, int32_t size)
{
    if (buffer == nullptr || size < 1)
        return;

    const auto path = getPathForResource (name != nullptr ? std::string (name) : std::string());
    copyStringTruncated (buffer, path.c_str(), size, 0);
}
