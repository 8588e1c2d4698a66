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
#include <sys/stat.h>
#include <unistd.h>

namespace
{
constexpr const char* kLogFileName = "QRAConsole3d.log";

struct LogState
{
    int verbosity = 1;
    std::FILE* file = nullptr;
    std::atomic<bool> opened { false };
    std::atomic<int> rawCounter { 0 };
    std::mutex openMutex; // only the first open takes it
    std::string pathOverride;
};

LogState& logState()
{
    static LogState* s = new LogState(); // never destroyed: threads may still log at exit
    return *s;
}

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

void openLogFile (LogState& s)
{
    std::lock_guard<std::mutex> lock (s.openMutex);
    if (s.opened.load (std::memory_order_acquire))
        return;

    const std::string path = s.pathOverride.empty() ? KX::getLogFilePath() : s.pathOverride;
    if (s.pathOverride.empty())
        makeDirectories (KX::getLogFolder());

    // O_NOFOLLOW: a link planted under our name must never redirect the truncation elsewhere.
    const int fd = ::open (path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
    {
        ::fchmod (fd, 0600); // an older file keeps its mode otherwise
        s.file = ::fdopen (fd, "w");
        if (s.file == nullptr)
            ::close (fd);
    }
    if (s.file == nullptr)
        std::perror ("Opening Log File");

    s.opened.store (true, std::memory_order_release);
}
} // namespace

void logMessage (int level, const char* format, ...)
{
    auto& s = logState();
    if (static_cast<int> (static_cast<uint8_t> (level)) > s.verbosity)
        return;

    const bool raw = s.rawCounter.load() != 0;

    if (! s.opened.load (std::memory_order_acquire))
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
    std::lock_guard<std::mutex> lock (s.openMutex);
    if (s.file != nullptr)
        std::fclose (s.file);
    s.file = nullptr;
    s.pathOverride = filePath;
    s.opened.store (false, std::memory_order_release);
}
} // namespace KX
