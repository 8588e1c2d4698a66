#pragma once

#include "pluginterfaces/gui/iplugview.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace KXTestHost
{
/** The host's UI loop and the Steinberg::Linux::IRunLoop it offers plug-ins, behaving as
    Steinberg's editorhost sample does on Linux:
    - registerEventHandler adds one entry (a reference held) and refuses a descriptor that is
      registered already; unregisterEventHandler removes ONE entry per call, the first one with
      that handler, and releases it;
    - every registered descriptor is selected for reading and for writing, so a handler is
      called whenever its descriptor is writable, that is on nearly every turn (Mode::Readable
      selects for reading only, as a careful host would);
    - timers fire from the same loop.
    The host's own X connection is one of the descriptors. The loop counts what plug-ins do with
    it, so a scenario can report registrations left over after a view went away.

    One object for the whole process, used on the UI thread only, never destroyed (like the
    sample's singleton). */
class RunLoop : public Steinberg::Linux::IRunLoop
{
public:
    enum class Mode
    {
        EditorHost,
        Readable
    };

    static RunLoop& instance();

    void setMode (Mode mode) { mMode = mode; }

    // IRunLoop
    Steinberg::tresult PLUGIN_API registerEventHandler (Steinberg::Linux::IEventHandler* handler, Steinberg::Linux::FileDescriptor fd) override;
    Steinberg::tresult PLUGIN_API unregisterEventHandler (Steinberg::Linux::IEventHandler* handler) override;
    Steinberg::tresult PLUGIN_API registerTimer (Steinberg::Linux::ITimerHandler* handler, Steinberg::Linux::TimerInterval milliseconds) override;
    Steinberg::tresult PLUGIN_API unregisterTimer (Steinberg::Linux::ITimerHandler* handler) override;

    // FUnknown: a process-wide object, like the sample's; counting is not needed.
    Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override { return 1000; }
    Steinberg::uint32 PLUGIN_API release() override { return 1000; }

    /** A descriptor of the host's own (its X connection); fn runs when it is ready. */
    void addHostDescriptor (int fd, std::function<void()> fn);

    /** A timer of the host's own (a VST2 host's effEditIdle); returns its id. */
    int addHostTimer (std::chrono::milliseconds interval, std::function<void()> fn);
    void removeHostTimer (int id);

    /** Work another thread hands to the UI thread (a resize asked for from elsewhere). */
    void post (std::function<void()> fn);

    /** One turn: select, call the ready handlers, fire the due timers; waits at most maxWait. */
    void turn (std::chrono::milliseconds maxWait = std::chrono::milliseconds (20));

    /** Turns for the given time. */
    void runFor (std::chrono::milliseconds duration);

    /** Turns until done() is true or the limit passed; returns done(). */
    bool runUntil (const std::function<bool()>& done, std::chrono::milliseconds limit);

    /** Plug-in registrations in the loop now. */
    int eventRegistrations() const;
    int timerRegistrations() const;

    /** "fd 12 -> handler 0x..." for each plug-in registration. */
    std::vector<std::string> describeRegistrations() const;

    /** Forgets every plug-in registration without calling or releasing it: their code is gone
        (a host that unloaded the module). Returns how many there were. */
    int abandonRegistrations();

    struct Counters
    {
        int64_t registrations = 0, refusedRegistrations = 0, unregistrations = 0, unregisterMisses = 0;
        int64_t timerRegistrations = 0, timerUnregistrations = 0, timerUnregisterMisses = 0;
        /** Registered or unregistered while the loop was calling a plug-in handler. */
        int64_t changesInsideCallbacks = 0;
        int64_t fdCallbacks = 0, timerCallbacks = 0;
        std::map<int, int64_t> fdCallbacksPerDescriptor;
    };
    Counters counters() const;

private:
    RunLoop() = default;

    struct EventEntry
    {
        uint64_t id;
        int fd;
        Steinberg::Linux::IEventHandler* handler; // one reference held
    };
    struct TimerEntry
    {
        uint64_t id;
        std::chrono::milliseconds interval;
        std::chrono::steady_clock::time_point next;
        Steinberg::Linux::ITimerHandler* handler; // one reference held; null for a host timer
        std::function<void()> hostFn;
    };

    void fireTimers();
    void runPosted();

    /** Unregisters the first entry with this handler and releases it, counting either way. */
    template <typename Entry, typename Handler>
    Steinberg::tresult removeFirst (std::vector<Entry>& entries, Handler* handler, int64_t& removals, int64_t& misses);

    /** Calls a plug-in's handler (call) when entry is still among entries, holding a reference
        to it for the call and counting the call (count runs under the lock). */
    template <typename Entry, typename Count, typename Call>
    void callIfRegistered (const std::vector<Entry>& entries, const Entry& entry, const std::string& what, Count&& count, Call&& call);

    // The UI thread's; the lock only guards against a plug-in that calls from elsewhere (the
    // call log shows it), and is never held while a handler runs.
    mutable std::recursive_mutex mLock;
    Mode mMode = Mode::EditorHost;
    uint64_t mNextId = 1;
    std::vector<EventEntry> mEvents;
    std::vector<TimerEntry> mTimers;
    std::vector<std::pair<int, std::function<void()>>> mHostDescriptors;
    int mInsideCallback = 0;
    Counters mCounters;
    std::vector<std::function<void()>> mPosted;
    int mWakePipe[2] = { -1, -1 };
};
} // namespace KXTestHost
