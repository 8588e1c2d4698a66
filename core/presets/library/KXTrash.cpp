/*
 * Moves an entry into the home trash by reserving a name with an exclusively created info file and
 * then renaming the source into place. moveToTrash tries names in turn: one taken in either folder
 * sends it on to the next, while a failed write or rename removes the info file and ends the call.
 * No state is kept between calls, since the files on disk show which names are taken.
 */
#include "core/presets/library/KXTrash.h"

#include "core/presets/library/KXPresetPaths.h"
#include "core/support/KXLog.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace
{
constexpr int kMaxNameAttempts = 10000;

std::string percentEncodePath (const std::string& path)
{
    static const char* const kHex = "0123456789ABCDEF";
    std::string encoded;

    for (const char c : path)
    {
        // The shift and mask need an unsigned value, since a negative char would index outside
        // kHex. A space, 0x20, becomes %20, and the byte 0xC3 becomes %C3.
        const auto byte = static_cast<unsigned char> (c);
        const bool keep = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9')
                       || c == '-' || c == '.' || c == '_' || c == '~' || c == '/';
        if (keep)
        {
            encoded += c;
        }
        else
        {
            encoded += '%';
            encoded += kHex[byte >> 4];
            encoded += kHex[byte & 0x0F];
        }
    }

    return encoded;
}

std::string formatDeletionDate()
{
    const std::time_t now = std::time (nullptr);
    std::tm local {};
    ::localtime_r (&now, &local);

    char text[32] = {};
    std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &local);
    return text;
}

// A write may take only part of the text, so data and left advance by what was accepted: if 40 of
// 100 bytes go out, the next pass offers the other 60.
bool writeAll (int descriptor, const std::string& text)
{
    const char* data = text.data();
    size_t left = text.size();

    while (left > 0)
    {
        const ssize_t written = ::write (descriptor, data, left);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        left -= static_cast<size_t> (written);
    }

    return true;
}

bool ensureFolder (const fs::path& folder)
{
    std::error_code error;
    fs::create_directories (folder, error);
    if (error || ! fs::is_directory (folder, error))
        return false;

    // The trash may hold anything the user deleted; the freedesktop.org trash layout asks for
    // private folders.
    ::chmod (folder.c_str(), 0700);
    return true;
}
} // namespace

std::string getTrashFolder()
{
    const char* dataHome = std::getenv ("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/')
        return (fs::path (dataHome) / "Trash").string();

    return (fs::path (getUserHomeFolder()) / ".local" / "share" / "Trash").string();
}

bool moveToTrash (const std::string& path)
{
    std::error_code error;
    // Normalising resolves "." and ".." by text alone, without following links. A path that ends
    // in a separator has an empty file name and is refused below.
    const fs::path source = fs::absolute (fs::path (path), error).lexically_normal();
    const std::string name = source.filename().string();

    // symlink_status looks at the link itself, so a link whose target is gone can still be
    // trashed.
    if (error || name.empty() || name == "." || name == ".." || ! fs::exists (fs::symlink_status (source, error)))
        return false;

    const fs::path trash (getTrashFolder());
    const fs::path filesFolder = trash / "files";
    const fs::path infoFolder = trash / "info";

    if (! ensureFolder (filesFolder) || ! ensureFolder (infoFolder))
    {
        logMessage (1, "Error: cannot create the trash folder %s\n", trash.c_str());
        return false;
    }

    for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt)
    {
        const std::string trashName = attempt == 1 ? name : name + "." + std::to_string (attempt);
        const fs::path infoPath = infoFolder / (trashName + ".trashinfo");
        // A rename replaces an existing file at its destination, so this path is checked before
        // the move.
        const fs::path trashedPath = filesFolder / trashName;

        // O_EXCL makes the open fail with EEXIST when the file exists, so two processes cannot
        // both reserve one name.
        const int descriptor = ::open (infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (descriptor < 0)
        {
            if (errno == EEXIST)
                continue;

            logMessage (1, "Error: cannot write the trash entry %s (%s)\n", infoPath.c_str(), std::strerror (errno));
            return false;
        }

        // A name already taken in files/ without an info entry stays taken.
        if (fs::exists (fs::symlink_status (trashedPath, error)))
        {
            ::close (descriptor);
            ::unlink (infoPath.c_str());
            continue;
        }

        const std::string info = "[Trash Info]\nPath=" + percentEncodePath (source.string()) + "\nDeletionDate=" + formatDeletionDate() + "\n";
        const bool written = writeAll (descriptor, info);
        const bool closed = ::close (descriptor) == 0;

        // The source moves only after its info file is written and closed, so a failed write
        // leaves it in place.
        if (! written || ! closed || std::rename (source.c_str(), trashedPath.c_str()) != 0)
        {
            // Saved first, because unlink may overwrite errno.
            const int reason = errno;
            ::unlink (infoPath.c_str());
            logMessage (1, "Error: cannot move %s to the trash (%s)\n", source.c_str(), std::strerror (reason));
            return false;
        }

        return true;
    }

    logMessage (1, "Error: no free name in the trash for %s\n", source.c_str());
    return false;
}
