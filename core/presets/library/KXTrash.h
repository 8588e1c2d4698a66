#pragma once

#include <string>

/**
    The user's trash, laid out as freedesktop.org describes it, so that desktop
    file managers show, restore and empty what the preset library deletes.

    Home trash: $XDG_DATA_HOME/Trash (else ~/.local/share/Trash) with files/ holding the trashed
    entries and info/ one "<name>.trashinfo" per entry:

        [Trash Info]
        Path=<absolute original path, percent-encoded>
        DeletionDate=<local time, YYYY-MM-DDThh:mm:ss>
*/

/** The home trash folder. */
std::string getTrashFolder();

/** Moves a file or directory (with its contents) into the home trash and writes its info
    entry. The info entry is created first (exclusively, which reserves the name: "<name>",
    then "<name>.2", "<name>.3", ...), the entry is then renamed into files/. True when the
    entry was moved. Nothing is ever deleted for good: when the move fails (for example an
    entry on another file system than the trash) the info entry is removed again, the entry
    stays where it was and the answer is false. */
bool moveToTrash (const std::string& path);
