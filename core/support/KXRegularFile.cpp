/*
 * Opens a path without waiting, proves through the descriptor that it is a regular file, and reads
 * it under a size limit. readRegularFile takes its descriptor from openRegularFileForReading and
 * closes it whether or not reading succeeds. Failures are reported through errno, which is set
 * after close because close may change it.
 */
#include "core/support/KXRegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

int openRegularFileForReading (const std::string& path)
{
    if (path.empty())
    {
        errno = ENOENT;
        return -1;
    }

    int descriptor = -1;
    do
        descriptor = ::open (path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    while (descriptor < 0 && errno == EINTR);

    if (descriptor < 0)
        return -1;

    // Checked on the opened file itself: the entry may have been swapped since anyone looked.
    struct stat status {};
    if (::fstat (descriptor, &status) != 0 || ! S_ISREG (status.st_mode))
    {
        ::close (descriptor);
        errno = EINVAL;
        return -1;
    }

    // Only O_NONBLOCK is cleared; the other status flags stay as they were.
    const int flags = ::fcntl (descriptor, F_GETFL);
    if (flags < 0 || ::fcntl (descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0)
    {
        const int error = errno;
        ::close (descriptor);
        errno = error;
        return -1;
    }

    return descriptor;
}

bool readRegularFile (const std::string& path, size_t maxBytes, std::string& contents)
{
    contents.clear();

    const int descriptor = openRegularFileForReading (path);
    if (descriptor < 0)
        return false;

    int error = 0;
    struct stat status {};
    // Refuses by the reported size before reading anything; the loop still counts for itself.
    if (::fstat (descriptor, &status) != 0)
        error = errno;
    else if (status.st_size < 0 || (unsigned long long) status.st_size > maxBytes)
        error = EFBIG;

    // Read to the end, never more than maxBytes + 1: a file that grows meanwhile is refused too.
    std::string bytes;
    char buffer[8192];
    while (error == 0)
    {
        const ssize_t got = ::read (descriptor, buffer, sizeof (buffer));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            error = errno;
        else if (got == 0)
            break;
        else if (bytes.size() + (size_t) got > maxBytes)
            error = EFBIG;
        else
            bytes.append (buffer, (size_t) got);
    }

    ::close (descriptor);
    if (error != 0)
    {
        errno = error;
        return false;
    }
    // Assigned only on success, so a partial read never reaches the caller.
    contents = std::move (bytes);
    return true;
}
