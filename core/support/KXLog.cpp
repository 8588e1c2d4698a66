#include "core/support/KXLog.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <type_traits>
#include <unistd.h>

namespace
{
constexpr const char* kLogFileName = "QRAConsole3d.log";
constexpr const char* kMovedAsideSuffix = ".1";

// Static storage that nothing destroys: a thread may still log while the library's static
// destructors run, and must then find the state, closed, rather than a dead object.
struct LogState
{
    int verbosity = 1;
    std::FILE* file = nullptr;
    bool opened = false; // an open was tried (or the log was closed): never again
    std::atomic<int> rawCounter { 0 };
    std::mutex lock; // the open, every entry and the close
    std::string* pathOverride = nullptr; // tests only
};
static_assert (std::is_trivially_destructible_v<LogState>);

LogState& logState()
{
    static constinit LogState s;
    return s;
}

// Closes the log when the library unloads. Constructed before the library's other statics, so
// it is destroyed after them: what their destructors log still reaches the file.
struct LogCloser
{
    ~LogCloser() { KX::closeLog(); }
};
__attribute__ ((init_priority (101))) LogCloser logCloser;

bool makeDirectories (const std::string& path)
{
    if (path.empty())
        return false;
    std::string partial;
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i == path.size() || path[i] == '/')
        {
            if (! partial.empty() && ::mkdir (partial.c_str(), 0700) != 0 && errno != EEXIST)
                return false;
        }
        if (i < path.size())
            partial += path[i];
    }
    return true;
}

int openForAppending (const std::string& path)
{
    // O_NOFOLLOW: a link planted under our name must never redirect our writes elsewhere.
    return ::open (path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, 0600);
}

// With s.lock held.
void openLogFile (LogState& s)
{
    if (s.opened)
        return;

    const bool overridden = s.pathOverride != nullptr && ! s.pathOverride->empty();
    const std::string path = overridden ? *s.pathOverride : KX::getLogFilePath();
    if (! overridden)
        makeDirectories (KX::getLogFolder());

    int fd = openForAppending (path);
    struct stat info {};
    if (fd >= 0 && ::fstat (fd, &info) == 0 && info.st_size > KX::kMaxLogFileBytes)
    {
        // Renaming moves the name, never a file a link points at; another process still
        // appending to the old file keeps writing there.
        ::close (fd);
        ::rename (path.c_str(), (path + kMovedAsideSuffix).c_str());
        fd = openForAppending (path);
    }
    if (fd >= 0)
    {
        ::fchmod (fd, 0600); // an older file keeps its mode otherwise
        s.file = ::fdopen (fd, "a");
        if (s.file == nullptr)
            ::close (fd);
    }
    if (s.file == nullptr)
        std::perror ("Opening Log File");

    s.opened = true;
}
} // namespace

void logMessage (int level, const char* format, ...)
{
    auto& s = logState();
    if (static_cast<int> (static_cast<uint8_t> (level)) > s.verbosity)
        return;

    const bool raw = s.rawCounter.load() != 0;

    std::lock_guard<std::mutex> lock (s.lock);
    openLogFile (s);

    std::FILE* file = s.file;
    if (file == nullptr)
        return;

    if (! raw)
    {
        const auto now = std::chrono::system_clock::now().time_since_epoch();
        const auto ticks = std::chrono::duration_cast<std::chrono::duration<int64_t, std::ratio<1, 10000000>>> (now).count();
        const std::time_t seconds = static_cast<std::time_t> (ticks / 10000000);
        const int64_t remainder = ticks - static_cast<int64_t> (seconds) * 10000000;
        std::tm local {};
        ::localtime_r (&seconds, &local);
        char timeText[128];
        std::strftime (timeText, sizeof (timeText), "%Y-%m-%d %H:%M:%S", &local);
        std::fprintf (file, "%s.%06d: ", timeText, static_cast<int> (remainder / 10));
    }

    va_list args;
    va_start (args, format);
    std::vfprintf (file, format, args);
    va_end (args);
}

void beginRawLogOutput()
{
    logState().rawCounter.fetch_add (1);
}

void endRawLogOutput()
{
    logState().rawCounter.fetch_sub (1);
}

namespace KX
{
void closeLog()
{
    auto& s = logState();
    std::lock_guard<std::mutex> lock (s.lock);
    if (s.file != nullptr)
        std::fclose (s.file);
    s.file = nullptr;
    s.opened = true;
}

std::string getLogFolder()
{
    if (const char* xdg = std::getenv ("XDG_STATE_HOME"); xdg != nullptr && xdg[0] == '/')
        return std::string (xdg) + "/KXShell";
    std::string home;
    if (const char* env = std::getenv ("HOME"); env != nullptr && env[0] == '/')
        home = env;
    else if (const passwd* pw = ::getpwuid (::getuid()); pw != nullptr && pw->pw_dir != nullptr)
        home = pw->pw_dir;
    return home + "/.local/state/KXShell";
}

std::string getLogFilePath()
{
    return getLogFolder() + "/" + kLogFileName;
}

int getLogVerbosity()
{
    return logState().verbosity;
}

void setLogVerbosityForTesting (int verbosity)
{
    logState().verbosity = verbosity;
}

void resetLogForTesting (const std::string& filePath)
{
    auto& s = logState();
    std::lock_guard<std::mutex> lock (s.lock);
    if (s.file != nullptr)
        std::fclose (s.file);
    s.file = nullptr;
    if (s.pathOverride == nullptr)
        s.pathOverride = new std::string();
    *s.pathOverride = filePath;
    s.opened = false;
}
} // namespace KX
