#include "core/presets/library/KXProcessLauncher.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace
{
/** The program's path as execve wants it; empty when it cannot be found. Resolved before the
    fork, because after it the child of a multi-threaded host may only make async-signal-safe
    calls. */
std::string findProgram (const std::string& program)
{
    if (program.empty())
        return {};

    if (program.find ('/') != std::string::npos)
        return ::access (program.c_str(), X_OK) == 0 ? program : std::string();

    const char* searchPath = std::getenv ("PATH");
    const std::string folders = searchPath != nullptr && searchPath[0] != '\0' ? searchPath : "/usr/local/bin:/usr/bin:/bin";

    std::string::size_type start = 0;
    while (start <= folders.size())
    {
        const auto end = std::min (folders.find (':', start), folders.size());
        const std::string folder = folders.substr (start, end - start);
        start = end + 1;

        // An empty or relative entry would search the host's current directory.
        if (folder.empty() || folder[0] != '/')
            continue;

        const std::string candidate = folder + "/" + program;
        if (::access (candidate.c_str(), X_OK) == 0)
            return candidate;
    }

    return {};
}
} // namespace

bool launchDetachedProcess (const std::vector<std::string>& arguments)
{
    if (arguments.empty())
        return false;

    const std::string program = findProgram (arguments[0]);
    if (program.empty())
        return false;

    std::vector<char*> argv;
    argv.reserve (arguments.size() + 1);
    for (const auto& argument : arguments)
        argv.push_back (const_cast<char*> (argument.c_str()));
    argv.push_back (nullptr);

    const pid_t child = ::fork();
    if (child < 0)
        return false;

    if (child == 0)
    {
        // Only async-signal-safe calls from here on.
        const pid_t grandchild = ::fork();
        if (grandchild == 0)
        {
            ::setsid();

            const int nullDevice = ::open ("/dev/null", O_RDWR);
            if (nullDevice >= 0)
            {
                ::dup2 (nullDevice, 0);
                ::dup2 (nullDevice, 1);
                ::dup2 (nullDevice, 2);
            }

            ::close_range (3, ~0u, 0);
            ::execve (program.c_str(), argv.data(), environ);
            ::_exit (127);
        }

        ::_exit (grandchild < 0 ? 1 : 0);
    }

    int status = 0;
    pid_t waited = 0;
    do
        waited = ::waitpid (child, &status, 0);
    while (waited < 0 && errno == EINTR);

    // A host that ignores SIGCHLD has its children reaped for it; the launch happened.
    if (waited < 0)
        return errno == ECHILD;

    return WIFEXITED (status) && WEXITSTATUS (status) == 0;
}
