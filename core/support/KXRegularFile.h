#pragma once

#include <cstddef>
#include <string>

/**
    Reading files that come from outside (preset folders, files in the user's home) without
    letting one that is not a plain file stall the caller. A named pipe with no writer blocks an
    ordinary open for ever, a device may never end: such entries are refused, never read.
*/

/** Opens path (links followed) for reading when it is a regular file. The open itself never
    waits (a pipe or device opened without blocking is then refused by fstat), and the
    descriptor reads blocking again afterwards. The descriptor, close-on-exec, or -1 (errno set;
    EINVAL for an entry that is not a regular file). */
int openRegularFileForReading (const std::string& path);

/** The whole content of the regular file at path when it holds at most maxBytes; false, with
    contents left empty, when it is absent, not a regular file, larger, or cannot be read. Then
    errno tells which: ENOENT or ENOTDIR (absent), EINVAL (not a regular file), EFBIG (larger),
    anything else (it could not be opened or read). */
bool readRegularFile (const std::string& path, size_t maxBytes, std::string& contents);
