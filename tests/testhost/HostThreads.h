#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include <sys/types.h>

namespace KXTestHost
{
/** Names the calling thread (the name shows in /proc and in every report). */
void nameThisThread (const char* name);

/** "tid 1234 (kxh-audio0)": the calling thread as reports show it. */
std::string currentThreadLabel();

/** The calling thread's id as the kernel knows it. */
pid_t currentTid();

/** Makes the calling thread the host's UI thread (the child's main thread). */
void markUiThread();
bool onUiThread();

/** Marks a call of the host into a plug-in on this thread: a plug-in's call back to the host
    while one is open on the same thread is an answer to the host, which any thread may give.
    A run loop's callback is one too, but one the host makes from its idle loop, holding nothing,
    as are its UI's calls for display (a value's text, a view: runLoopCallback true as well);
    around its other calls (setState above all) a host may hold locks of its own. */
class HostCallScope
{
public:
    explicit HostCallScope (bool runLoopCallback = false);
    ~HostCallScope();
    HostCallScope (const HostCallScope&) = delete;
    HostCallScope& operator= (const HostCallScope&) = delete;

    /** Host calls open on the calling thread. */
    static int depth();

    /** Host calls open on the calling thread other than run-loop callbacks. */
    static int pluginCallDepth();

private:
    bool mRunLoopCallback;
};

/** Every call a plug-in makes to the host, with the thread it came on. Calls are counted per
    (call, thread, on the UI thread, inside a host call); the log is shared by all instances. */
class CallLog
{
public:
    struct Entry
    {
        std::string call;
        std::string thread;
        bool onUiThread = false;
        bool insideHostCall = false;
        bool insidePluginCall = false; // inside a host call other than a run-loop callback
        int64_t count = 0;

        /** A call that came neither on the host's UI thread nor in answer to a host call on its
            own thread. */
        bool offending() const { return ! onUiThread && ! insideHostCall; }
    };

    /** Records one call from the calling thread. */
    void record (const std::string& call);

    std::vector<Entry> entries() const;
    std::vector<Entry> offendingEntries() const;
    int64_t count (const std::string& callPrefix) const;
    void clear();

    /** One line per entry, "  <call> x<count> on <thread> [ui] [inside host call]". */
    void print (const char* indent, bool offendingOnly) const;

private:
    mutable std::mutex mLock;
    std::vector<Entry> mEntries;
};

CallLog& callLog();
} // namespace KXTestHost
