#pragma once

#include "core/presets/library/KXProcessLauncher.h"

#include <string>

/**
    The changes the preset library makes to its folders. Each answers false when it did
    nothing. They act on the paths they are given; the library checks beforehand that a path
    lies inside its root (isPathInsideRoot).
*/

/** Creates the directory, with missing parents, when nothing exists at the path. True only
    when it was created now. */
bool createDirectoryIfMissing (const std::string& path);

/** Moves the file or directory (with its contents) at the path to the user's trash
    (moveToTrash); nothing is deleted for good. True when it was moved. */
bool deleteFileAt (const std::string& path);

/** Renames directory/oldName to directory/newName.

    Refused (false) when the directory or the old entry does not exist, when either name is not
    a single path component (isSafePathComponent; the old name may hold any byte but '/' since
    it comes from the disk), or when newName is an existing directory. An existing file of the
    new name is moved to the trash first (refused when that fails), so the replaced preset can
    still be recovered. Renaming an entry to its own name changes nothing and answers true. */
bool renameFile (const std::string& directory, const std::string& oldName, const std::string& newName);

/** Shows the entry in the desktop's file browser: starts "xdg-open" through the launcher with
    the folder (a directory itself, a file's containing folder) as its one argument. xdg-open
    cannot select a file, so the folder that holds it is opened. Answers what the launcher
    answered. */
bool revealFileInBrowser (const std::string& path, const KXProcessLauncher& launcher = launchDetachedProcess);
