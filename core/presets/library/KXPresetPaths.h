#pragma once

#include <string>

/**
    Where presets live, and the checks that keep every change to the preset folders inside
    them.

    Two roots per plug-in, each <data folder>/Vorlund/KXPresets/<preset folder name>:

    - factory root: under the system data folder, read-only on Linux: the first folder of
      $XDG_DATA_DIRS (default "/usr/local/share:/usr/share"; relative entries are ignored)
      that holds Vorlund/KXPresets/<name>, else the path under the first of those folders;
    - user root: under the user's documents folder, as `xdg-user-dir DOCUMENTS` finds it:
      XDG_DOCUMENTS_DIR from user-dirs.dirs in $XDG_CONFIG_HOME (else ~/.config), else
      ~/Documents.

    The plug-in's preset folder name comes from its type (its first alternate name); an empty
    name is replaced by kFallbackPresetFolderName. Paths are 8-bit (UTF-8) strings.
*/

/** The preset folder name used when the plug-in gives none. */
inline constexpr const char* kFallbackPresetFolderName = "KXShell";

/** a + "/" + b. */
std::string joinPath (const std::string& a, const std::string& b);

/** The factory root for a plug-in's preset folder name (see above). Built on every call. */
std::string getFactoryPresetsFolder (const std::string& folderName);

/** The user root for a plug-in's preset folder name (see above). Built on every call. */
std::string getUserPresetsFolder (const std::string& folderName);

/** The user's documents folder, as `xdg-user-dir DOCUMENTS` finds it (without its fallback to
    the home folder when user-dirs.dirs names none: then ~/Documents). */
std::string getUserDocumentsFolder();

/** The user's home folder: $HOME when it is absolute, else the password database's entry. */
std::string getUserHomeFolder();

/** Whether a name a user typed (or a file supplied) can become one path component: not empty,
    not "." or "..", and without '/', '\\' or control characters (below 0x20, and 0x7F).
    Everything else, shell metacharacters included, is an ordinary file name here: nothing
    ever hands a preset path to a shell. */
bool isSafePathComponent (const std::string& name);

/** Whether `path` lies inside the directory `root` once both are resolved (symbolic links in
    the root and in the path's parent folders followed; the last component of `path` itself is
    not followed, since moving or replacing an entry acts on the link, not on its target).
    `path` equal to `root` counts only when `allowRoot` is true. A path that ends in a separator,
    "." or ".." never counts. */
bool isPathInsideRoot (const std::string& path, const std::string& root, bool allowRoot);
