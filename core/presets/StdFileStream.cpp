/*
 * Carries the preset stream over a stdio file. A reading stream works on the target itself; a
 * writing stream collects its bytes in a temporary file beside it, and only a successful close()
 * puts that file in the target's place. A failed write is remembered in mWriteFailed, so close()
 * refuses the replacement even if later writes succeed. A constructor that fails leaves mFile
 * null, which isOpen() reports.
 */
#include "core/presets/StdFileStream.h"

#include "core/support/KXRegularFile.h"

#include <cstdlib>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace
{
constexpr mode_t kNewFileMode = 0644;
}

StdFileStream::StdFileStream (const std::string& path, Mode mode) : mPath (path), mWriting (mode == Mode::write)
{
    if (! mWriting)
    {
        // Preset folders may hold anything: a named pipe would block an ordinary open for ever.
        const int descriptor = openRegularFileForReading (path);
        if (descriptor < 0)
            return;
        // On success the FILE owns the descriptor; on failure it still has to be closed here.
        mFile = ::fdopen (descriptor, "rb");
        if (mFile == nullptr)
            ::close (descriptor);
        return;
    }

    // mkstemp overwrites the six X's in place, so it needs a writable, terminated copy. Appending
    // to the full path keeps the file in the target's folder, because rename cannot move a file
    // across file systems.
    std::vector<char> pattern (path.begin(), path.end());
    const std::string suffix = ".XXXXXX";
    pattern.insert (pattern.end(), suffix.begin(), suffix.end());
    pattern.push_back ('\0');

    const int descriptor = ::mkstemp (pattern.data());
    if (descriptor < 0)
        return;

    mTemporaryPath = pattern.data();

    // A replaced preset keeps the permissions it had; mkstemp's 0600 is for the temporary.
    struct stat existing {};
    // The mask drops the file type bits: 0100640 becomes 0640.
    const mode_t fileMode = ::stat (path.c_str(), &existing) == 0 ? (existing.st_mode & 07777) : kNewFileMode;
    ::fchmod (descriptor, fileMode);

    mFile = ::fdopen (descriptor, "w+b");
    if (mFile == nullptr)
    {
        ::close (descriptor);
        discardTemporaryFile();
    }
}

StdFileStream::~StdFileStream()
{
    if (mFile == nullptr)
        return;

    std::fclose (mFile);
    mFile = nullptr;

    if (mWriting)
        discardTemporaryFile();
}

void StdFileStream::discardTemporaryFile()
{
    if (! mTemporaryPath.empty())
        ::unlink (mTemporaryPath.c_str());

    mTemporaryPath.clear();
}

bool StdFileStream::isOpen() const
{
    return mFile != nullptr;
}

int32_t StdFileStream::write (uint32_t size, const void* bytes)
{
    if (mFile == nullptr || ! mWriting || (bytes == nullptr && size != 0))
    {
        mWriteFailed = mWriteFailed || mWriting;
        return 1;
    }

    if (size != 0 && std::fwrite (bytes, 1, size, mFile) != size)
    {
        mWriteFailed = true;
        return 1;
    }

    return 0;
}

int32_t StdFileStream::read (uint32_t size, void* bytes)
{
    if (mFile == nullptr || (bytes == nullptr && size != 0))
        return 1;

    return size == 0 || std::fread (bytes, 1, size, mFile) == size ? 0 : 1;
}

int32_t StdFileStream::tell()
{
    if (mFile == nullptr)
        return -1;

    const long position = std::ftell (mFile);
    return position < 0 || position > std::numeric_limits<int32_t>::max() ? -1 : static_cast<int32_t> (position);
}

uint32_t StdFileStream::getSize()
{
    if (mFile == nullptr)
        return 0;

    // Measured by seeking to the end and back, so the caller's position is kept.
    const long position = std::ftell (mFile);
    std::fseek (mFile, 0, SEEK_END);
    const long end = std::ftell (mFile);
    std::fseek (mFile, position, SEEK_SET);

    if (end < 0)
        return 0;

    return end > static_cast<long> (std::numeric_limits<uint32_t>::max()) ? std::numeric_limits<uint32_t>::max()
                                                                          : static_cast<uint32_t> (end);
}

int32_t StdFileStream::setPosition (int32_t position)
{
    if (mFile == nullptr)
        return -1;

    std::fseek (mFile, static_cast<long> (position), SEEK_SET);
    return tell();
}

bool StdFileStream::close()
{
    if (mFile == nullptr)
        return false;

    if (! mWriting)
    {
        std::fclose (mFile);
        mFile = nullptr;
        return true;
    }

    bool ok = ! mWriteFailed;
    // Each call stands to the left of "&& ok", so it runs even after an earlier failure and the
    // file is closed in every case. The order matters: fflush passes stdio's buffer to the system,
    // fsync sends it to disk, and only then may the rename follow, or a crash could leave the
    // target's name on incomplete data.
    ok = std::fflush (mFile) == 0 && ok;
    ok = ::fsync (::fileno (mFile)) == 0 && ok;
    ok = std::fclose (mFile) == 0 && ok;
    mFile = nullptr;

    if (ok && std::rename (mTemporaryPath.c_str(), mPath.c_str()) == 0)
    {
        mTemporaryPath.clear();
        return true;
    }

    discardTemporaryFile();
    return false;
}
