#include "HostThreads.h"

#include "Output.h"

#include <atomic>
#include <cstdio>
#include <fstream>

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace KXTestHost
{
namespace
{
std::atomic<pid_t> gUiThread { 0 };
thread_local int tHostCallDepth = 0;
thread_local int tPluginCallDepth = 0; // of them, those that are not run-loop callbacks
// Plain arrays: exit() destroys thread_local objects before its handlers run, and the exit
// report still names the thread.
thread_local char tLabel[96];
thread_local char tHostName[32]; // set on the host's own threads only

std::string readThreadName (pid_t tid)
{
    std::ifstream in ("/proc/self/task/" + std::to_string (tid) + "/comm");
    std::string name;
    std::getline (in, name);
    return name;
}
} // namespace

pid_t currentTid() { return static_cast<pid_t> (::syscall (SYS_gettid)); }

void nameThisThread (const char* name)
{
    pthread_setname_np (pthread_self(), name);
    std::snprintf (tHostName, sizeof (tHostName), "%s", name);
    tLabel[0] = 0;
}

std::string currentThreadLabel()
{
    // Cached per thread: the audio thread records a call on every block. A thread that is not
    // the host's shows its system name, which it inherits from its creator unless it sets one.
    if (tLabel[0] == 0)
    {
        const pid_t tid = currentTid();
        if (tHostName[0] == 0)
            std::snprintf (tLabel, sizeof (tLabel), "tid %d (not the host's: '%s')", (int) tid, readThreadName (tid).c_str());
        else
            std::snprintf (tLabel, sizeof (tLabel), "tid %d (%s)", (int) tid, tHostName);
    }
    return tLabel;
}

void markUiThread()
{
    // The system name stays the program's: threads a plug-in starts from here inherit it, and
    // must not look like the host's UI thread in a report.
    std::snprintf (tHostName, sizeof (tHostName), "host UI thread");
    tLabel[0] = 0;
    gUiThread = currentTid();
}

bool onUiThread() { return gUiThread.load() == currentTid(); }

HostCallScope::HostCallScope (bool runLoopCallback) : mRunLoopCallback (runLoopCallback)
{
    ++tHostCallDepth;
    if (! mRunLoopCallback)
        ++tPluginCallDepth;
}

HostCallScope::~HostCallScope()
{
    --tHostCallDepth;
    if (! mRunLoopCallback)
        --tPluginCallDepth;
}

int HostCallScope::depth() { return tHostCallDepth; }
int HostCallScope::pluginCallDepth() { return tPluginCallDepth; }

void CallLog::record (const std::string& call)
{
    const std::string thread = currentThreadLabel();
    const bool ui = onUiThread();
    const bool inside = HostCallScope::depth() > 0;
    const bool insidePluginCall = HostCallScope::pluginCallDepth() > 0;
    std::lock_guard<std::mutex> guard (mLock);
    for (auto& e : mEntries)
    {
        if (e.call == call && e.thread == thread && e.onUiThread == ui && e.insideHostCall == inside
            && e.insidePluginCall == insidePluginCall)
        {
            ++e.count;
            return;
        }
    }
    mEntries.push_back ({ call, thread, ui, inside, insidePluginCall, 1 });
}

std::vector<CallLog::Entry> CallLog::entries() const
{
    std::lock_guard<std::mutex> guard (mLock);
    return mEntries;
}

std::vector<CallLog::Entry> CallLog::offendingEntries() const
{
    std::vector<Entry> result;
    for (const auto& e : entries())
        if (e.offending())
            result.push_back (e);
    return result;
}

int64_t CallLog::count (const std::string& callPrefix) const
{
    int64_t n = 0;
    for (const auto& e : entries())
        if (e.call.compare (0, callPrefix.size(), callPrefix) == 0)
            n += e.count;
    return n;
}

void CallLog::clear()
{
    std::lock_guard<std::mutex> guard (mLock);
    mEntries.clear();
}

void CallLog::print (const char* indent, bool offendingOnly) const
{
    for (const auto& e : entries())
    {
        if (offendingOnly && ! e.offending())
            continue;
        line ("%s%s x%lld on %s%s%s", indent, e.call.c_str(), (long long) e.count, e.thread.c_str(),
              e.onUiThread ? " [UI thread]" : "",
              e.insidePluginCall ? " [inside a host call]" : e.insideHostCall ? " [inside a run-loop callback]" : "");
    }
}

CallLog& callLog()
{
    static auto* log = new CallLog; // never destroyed: plug-in threads may call during exit()
    return *log;
}
} // namespace KXTestHost
