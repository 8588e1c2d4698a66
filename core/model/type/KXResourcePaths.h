#pragma once

#include <cstdint>
#include <string>

/** The answer of getPathForResource for a name that does not resolve. */
constexpr const char* kResourcePathFailed = "GetPathForResourceFailed";

/** The full path of the resource file `name` (a path relative to the bundle's
    "Contents/Resources/" folder, e.g. "metadata/ZKD1.pluginmd") when that file exists, else
    kResourcePathFailed. Names with a NUL byte, an absolute path or a ".." component never
    resolve. */
std::string getPathForResource (const std::string& name);

/** True when path is a path getPathForResource answered for an existing resource. */
bool isResolvedResourcePath (const std::string& path);

/** getPathForResource (name) copied into buffer of size bytes: cut to size - 1 bytes and
    always terminated; nothing for a null buffer or a size below 1. */
void copyPathForResource (const char* name, char* buffer, int32_t size);

namespace KX
{
/** The bundle's resources folder, found from this library's own file (dladdr): for a library in
    "<bundle>/Contents/<platform>/", "<bundle>/Contents/Resources"; for any other library
    "<name>/Contents/Resources" beside it, <name> being the library's file name without its
    extension. Empty when the library's path is unknown. */
std::string getResourcesFolder();

/** Test support: resolve resources in `folder` instead (empty restores the library's own). */
void setResourcesFolderForTesting (const std::string& folder);
} // namespace KX
