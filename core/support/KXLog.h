#pragma once

#include <string>

/** The process-wide log.

    One printf-style entry per call, appended to "QRAConsole3d.log". Every entry is prefixed with
    the local time ("%Y-%m-%d %H:%M:%S" then ".%06d: " microseconds) unless raw output is on.
    An entry is written only when its level is at most the verbosity (1): level 1 is for errors,
    3 for packet dumps, 4 for traces. A level that does not pass costs one comparison, so traces on
    the audio thread are free.

    The file lives in the user's XDG state folder ($XDG_STATE_HOME, else ~/.local/state), never in
    the current directory. It is created (truncated) by the first entry of the process that passes
    the level test, opened once without following a link and with mode 0600. A failed open prints
    one "Opening Log File" line on standard error and drops every later entry; callers are never
    told.

    Callable from any thread.
*/
void logMessage (int level, const char* format, ...) __attribute__ ((format (printf, 2, 3)));

/** While any begin/end bracket is open, entries of every thread are written without prefix; a
    block of lines uses it so that only its first line carries a time stamp. */
void beginRawLogOutput();
void endRawLogOutput();

namespace KX
{
/** The folder the log file is written to (created on the first entry). */
std::string getLogFolder();

/** The full path of the log file. */
std::string getLogFilePath();

/** Test support: the current verbosity, and a way to point the log at another file and forget
    that it was opened. Not for production code, which never changes either. */
int getLogVerbosity();
void setLogVerbosityForTesting (int verbosity);
void resetLogForTesting (const std::string& filePath);
} // namespace KX
