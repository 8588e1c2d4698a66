#pragma once

#include <string>

/** The process-wide log.

    One printf-style entry per call, appended to "QRAConsole3d.log". Every entry is prefixed with
    the local time ("%Y-%m-%d %H:%M:%S" then ".%06d: " microseconds) unless raw output is on.
    The log adds no line end: a caller ends its text with "\n", or the next entry (perhaps the
    next load's) runs on in the same line; only a raw block builds one line from several calls.
    An entry is written only when its level is at most the verbosity (1): level 1 is for errors,
    3 for packet dumps, 4 for traces. A level that does not pass costs one comparison, so traces on
    the audio thread are free.

    The file lives in the user's XDG state folder ($XDG_STATE_HOME, else ~/.local/state), never in
    the current directory. The first entry of a library load that passes the level test opens it,
    once, for appending, without following a link and with mode 0600: what earlier loads and
    earlier processes wrote stays (each entry carries its time). A file that already holds more
    than kMaxLogFileBytes at that open is first renamed to the same name with ".1" appended
    (replacing an older one), so the log keeps at most two files of about that size. A failed open
    prints one "Opening Log File" line on standard error and drops every later entry; callers are
    never told.

    The file is closed when the library unloads (its static destructors run); entries after that
    are dropped, the file is never opened again by that load.

    Callable from any thread (entries are written under a lock, whole, one after another); never
    from the audio thread.
*/
void logMessage (int level, const char* format, ...) __attribute__ ((format (printf, 2, 3)));

/** While any begin/end bracket is open, entries of every thread are written without prefix; a
    block of lines uses it so that only its first line carries a time stamp. */
void beginRawLogOutput();
void endRawLogOutput();

namespace KX
{
/** A log file larger than this when a load first opens it is moved aside (see logMessage). */
inline constexpr long long kMaxLogFileBytes = 4LL * 1024 * 1024;

/** Flushes and closes the log file for good: later entries are dropped. Runs by itself when the
    library unloads; tests call it to see that the file goes. */
void closeLog();

/** The folder the log file is written to (created on the first entry). */
std::string getLogFolder();

/** The full path of the log file. */
std::string getLogFilePath();

/** Test support: the current verbosity, and a way to point the log at another file and forget
    that it was opened (or closed). Not for production code, which never changes either. */
int getLogVerbosity();
void setLogVerbosityForTesting (int verbosity);
void resetLogForTesting (const std::string& filePath);
} // namespace KX
