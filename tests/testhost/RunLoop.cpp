/*
 * Drives a test host's UI loop on select: a turn copies the registered entries, waits no longer
 * than the nearest timer, calls the ready handlers and then fires the due timers. The entry lists
 * sit under one recursive lock that is let go before a handler runs, so callIfRegistered looks
 * each plug-in entry up again by id just before calling it. Other threads hand over work with
 * post, which queues it and writes to a pipe whose read end is one of the selected descriptors.
 * Registering takes a reference on the handler and unregistering gives it back once the lock is
 * released.
 */
#include "RunLoop.h"

#include "HostThreads.h"
#include "Output.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <thread>

#include <fcntl.h>
#include <sys/select.h>
#include <unistd.h>

using namespace Steinberg;

namespace KXTestHost
{
namespace
{
using Clock = std::chrono::steady_clock;
}

RunLoop& RunLoop::instance()
{
    // The setup works through l, since calling instance() in here would enter the static's
    // initialisation a second time.
    static auto* loop = [] {
        auto* l = new RunLoop; // never destroyed, like the sample's singleton
        // Non-blocking, so that the read loop below ends on an empty pipe instead of hanging the
        // UI thread, and so that a full pipe does not block post.
        if (::pipe2 (l->mWakePipe, O_CLOEXEC | O_NONBLOCK) == 0)
            l->addHostDescriptor (l->mWakePipe[0], [l] {
                char buffer[64];
                // Drained before the queue is taken: work posted after the drain writes a new byte
                // and wakes the next turn. The other way round, that byte could be swallowed with
                // its work still queued.
                while (::read (l->mWakePipe[0], buffer, sizeof (buffer)) > 0) {}
                l->runPosted();
            });
        return l;
    }();
    return *loop;
}

tresult PLUGIN_API RunLoop::queryInterface (const TUID iid, void** obj)
{
    // The caller gets the pointer without an addRef, which would change nothing on this object.
    if (FUnknownPrivate::iidEqual (iid, Linux::IRunLoop::iid) || FUnknownPrivate::iidEqual (iid, FUnknown::iid))
    {
        *obj = static_cast<Linux::IRunLoop*> (this);
        return kResultOk;
    }
    *obj = nullptr;
    return kNoInterface;
}

tresult PLUGIN_API RunLoop::registerEventHandler (Linux::IEventHandler* handler, Linux::FileDescriptor fd)
{
    callLog().record ("IRunLoop::registerEventHandler");
    std::lock_guard<std::recursive_mutex> guard (mLock);
    // Counted before the arguments are looked at, so a refused registration made inside a callback
    // counts as well.
    if (mInsideCallback > 0)
        ++mCounters.changesInsideCallbacks;
    // The host's own descriptors count as taken too: a plug-in that asks for the fd of the host's
    // X connection is refused.
    const bool taken = std::any_of (mEvents.begin(), mEvents.end(), [fd] (const EventEntry& e) { return e.fd == fd; })
                       || std::any_of (mHostDescriptors.begin(), mHostDescriptors.end(), [fd] (const auto& e) { return e.first == fd; });
    if (handler == nullptr || fd < 0 || taken)
    {
        ++mCounters.refusedRegistrations;
        return kInvalidArgument;
    }
    handler->addRef();
    // The id is new for each registration. A handler removed and registered again during a turn
    // gets another id, so the turn's old copy of it is not called.
    mEvents.push_back ({ mNextId++, fd, handler });
    ++mCounters.registrations;
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterEventHandler (Linux::IEventHandler* handler)
{
    callLog().record ("IRunLoop::unregisterEventHandler");
    return removeFirst (mEvents, handler, mCounters.unregistrations, mCounters.unregisterMisses);
}

tresult PLUGIN_API RunLoop::registerTimer (Linux::ITimerHandler* handler, Linux::TimerInterval milliseconds)
{
    callLog().record ("IRunLoop::registerTimer");
    std::lock_guard<std::recursive_mutex> guard (mLock);
    if (mInsideCallback > 0)
        ++mCounters.changesInsideCallbacks;
    // An interval of 0 would be due on every turn and keep select from ever waiting. Unlike a
    // refused descriptor, this refusal has no counter.
    if (handler == nullptr || milliseconds == 0)
        return kInvalidArgument;
    handler->addRef();
    const auto interval = std::chrono::milliseconds (milliseconds);
    // The first call comes one full interval from now, and the empty function marks the entry as a
    // plug-in's.
    mTimers.push_back ({ mNextId++, interval, Clock::now() + interval, handler, {} });
    ++mCounters.timerRegistrations;
    return kResultTrue;
}

tresult PLUGIN_API RunLoop::unregisterTimer (Linux::ITimerHandler* handler)
{
    callLog().record ("IRunLoop::unregisterTimer");
    return removeFirst (mTimers, handler, mCounters.timerUnregistrations, mCounters.timerUnregisterMisses);
}

template <typename Entry, typename Handler>
tresult RunLoop::removeFirst (std::vector<Entry>& entries, Handler* handler, int64_t& removals, int64_t& misses)
{
    // Takes over the reference the erased entry held, so that it can be released after the lock's
    // block ends.
    Handler* released = nullptr;
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        if (mInsideCallback > 0)
            ++mCounters.changesInsideCallbacks;
        // One entry per call, the first with this handler: the sample's behaviour.
        const auto it = std::find_if (entries.begin(), entries.end(), [handler] (const Entry& e) { return e.handler == handler; });
        if (handler == nullptr || it == entries.end())
        {
            ++misses;
            return kResultFalse;
        }
        released = it->handler;
        entries.erase (it);
        ++removals;
    }
    // Outside the lock, because the last release can run the plug-in's destructor, which may call
    // back into the loop or wait for another thread.
    released->release();
    return kResultTrue;
}

void RunLoop::addHostDescriptor (int fd, std::function<void()> fn)
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    mHostDescriptors.emplace_back (fd, std::move (fn));
}

int RunLoop::addHostTimer (std::chrono::milliseconds interval, std::function<void()> fn)
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    // Plug-in entries draw from the same counter, so a host timer's id never matches one of theirs
    // in removeHostTimer.
    const uint64_t id = mNextId++;
    mTimers.push_back ({ id, interval, Clock::now() + interval, nullptr, std::move (fn) });
    return (int) id;
}

void RunLoop::removeHostTimer (int id)
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    mTimers.erase (std::remove_if (mTimers.begin(), mTimers.end(), [id] (const TimerEntry& t) { return t.id == (uint64_t) id; }),
                   mTimers.end());
}

void RunLoop::post (std::function<void()> fn)
{
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        mPosted.push_back (std::move (fn));
    }
    // Written after the work is queued, so whoever reads the byte finds the work. A write that
    // fails on a full pipe loses nothing, as the bytes already there wake the loop.
    const char wake = 1;
    [[maybe_unused]] auto written = ::write (mWakePipe[1], &wake, 1);
}

void RunLoop::runPosted()
{
    std::vector<std::function<void()>> posted;
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        // Swapped out so the functions run without the lock. One that posts again fills the
        // emptied mPosted and runs on a later turn, not in this pass.
        posted.swap (mPosted);
    }
    for (auto& fn : posted)
        fn();
}

void RunLoop::turn (std::chrono::milliseconds maxWait)
{
    fd_set readable, writable;
    FD_ZERO (&readable);
    FD_ZERO (&writable);
    int highest = -1;
    std::vector<EventEntry> events;
    std::vector<std::pair<int, std::function<void()>>> hostDescriptors;
    auto wait = maxWait;
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        // Copies, because handlers may register and unregister while the loops below are still
        // walking the lists.
        events = mEvents;
        hostDescriptors = mHostDescriptors;
        const auto now = Clock::now();
        // Rounded up: a timer due in less than a millisecond would otherwise make a select that
        // does not wait, again and again until it is due (a busy loop the plug-in gets blamed for).
        for (const auto& t : mTimers)
            wait = std::min (wait, std::max (std::chrono::milliseconds (0), std::chrono::ceil<std::chrono::milliseconds> (t.next - now)));
    }
    auto add = [&] (int fd) {
        // An fd_set holds only descriptors below FD_SETSIZE; FD_SET beyond it would write past the
        // set.
        if (fd < 0 || fd >= FD_SETSIZE)
            return;
        FD_SET (fd, &readable);
        if (mMode == Mode::EditorHost)
            FD_SET (fd, &writable);
        highest = std::max (highest, fd);
    };
    for (const auto& e : events)
        add (e.fd);
    for (const auto& h : hostDescriptors)
        add (h.first);

    // Split into whole seconds and microseconds: 1500 ms becomes 1 s and 500000 us, 20 ms becomes
    // 0 s and 20000 us.
    timeval timeout { (time_t) (wait.count() / 1000), (suseconds_t) ((wait.count() % 1000) * 1000) };
    const int ready = ::select (highest + 1, &readable, &writable, nullptr, &timeout);
    if (ready > 0)
    {
        // Needs the same range check as add, since the lists still hold the descriptors add
        // skipped.
        auto isReady = [&] (int fd) { return fd >= 0 && fd < FD_SETSIZE && (FD_ISSET (fd, &readable) || FD_ISSET (fd, &writable)); };
        // The host's descriptors go first, so posted work runs before the plug-in's handlers of
        // the same turn.
        for (auto& h : hostDescriptors)
            if (isReady (h.first))
                h.second();
        for (const auto& e : events)
            if (isReady (e.fd))
                callIfRegistered (mEvents, e, "IEventHandler::onFDIsSet (fd " + std::to_string (e.fd) + ")",
                                  [&] {
                                      ++mCounters.fdCallbacks;
                                      ++mCounters.fdCallbacksPerDescriptor[e.fd];
                                  },
                                  [&] { e.handler->onFDIsSet (e.fd); });
    }
    else if (ready < 0 && errno != EINTR)
    {
        // A descriptor closed while registered (its owner forgot to unregister): report it once
        // per turn and do not spin on it.
        line ("run loop: select failed (%s)", std::strerror (errno));
        // Stands in for the wait that the failed select did not do.
        std::this_thread::sleep_for (maxWait);
    }
    // Reached whatever select returned, so timers keep firing while descriptors are busy or
    // broken.
    fireTimers();
}

void RunLoop::fireTimers()
{
    std::vector<TimerEntry> due;
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        const auto now = Clock::now();
        for (auto& t : mTimers)
        {
            if (t.next > now)
                continue;
            // Counted from now, not from the missed time: a 10 ms timer that is 35 ms late fires
            // once and is next due in 10 ms, with no burst to catch up.
            t.next = now + t.interval;
            due.push_back (t);
        }
    }
    // Works on the copies, so a timer callback may add or remove timers without upsetting this
    // loop.
    for (auto& t : due)
    {
        if (t.handler == nullptr)
        {
            t.hostFn();
            continue;
        }
        callIfRegistered (mTimers, t, "ITimerHandler::onTimer", [&] { ++mCounters.timerCallbacks; }, [&] { t.handler->onTimer(); });
    }
}

template <typename Entry, typename Count, typename Call>
void RunLoop::callIfRegistered (const std::vector<Entry>& entries, const Entry& entry, const std::string& what, Count&& count, Call&& call)
{
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        // A handler an earlier callback unregistered is not called any more.
        if (std::none_of (entries.begin(), entries.end(), [&] (const Entry& e) { return e.id == entry.id; }))
            return;
        // Taken under the lock along with the lookup, so no unregister can drop the last reference
        // between the two.
        entry.handler->addRef(); // kept alive for the call even if it unregisters itself
        ++mInsideCallback;
        count();
    }
    {
        // The scope and the watchdog step end with this block, before the lock is taken again.
        const HostCallScope scope (true);
        Watchdog::Step watch (what, std::chrono::seconds (5));
        call();
    }
    {
        std::lock_guard<std::recursive_mutex> guard (mLock);
        --mInsideCallback;
    }
    entry.handler->release();
}

void RunLoop::runFor (std::chrono::milliseconds duration)
{
    const auto end = Clock::now() + duration;
    // Cut into turns of at most 20 ms: an idle 50 ms is waited as about 20, 20 and 10.
    for (auto now = Clock::now(); now < end; now = Clock::now())
        turn (std::min (std::chrono::milliseconds (20), std::chrono::duration_cast<std::chrono::milliseconds> (end - now)));
}

bool RunLoop::runUntil (const std::function<bool()>& done, std::chrono::milliseconds limit)
{
    const auto end = Clock::now() + limit;
    while (! done())
    {
        // Asks done() one last time, so a condition met during the final turn still counts. With a
        // limit of 0 no turn runs at all.
        if (Clock::now() >= end)
            return done();
        turn (std::chrono::milliseconds (10));
    }
    return true;
}

int RunLoop::eventRegistrations() const
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    return (int) mEvents.size();
}

int RunLoop::timerRegistrations() const
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    // Host timers have no handler and are left out, so only what a plug-in registered is reported.
    return (int) std::count_if (mTimers.begin(), mTimers.end(), [] (const TimerEntry& t) { return t.handler != nullptr; });
}

RunLoop::Counters RunLoop::counters() const
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    return mCounters;
}

std::vector<std::string> RunLoop::describeRegistrations() const
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    std::vector<std::string> result;
    for (const auto& e : mEvents)
        result.push_back (text ("event handler %p on fd %d", static_cast<void*> (e.handler), e.fd));
    for (const auto& t : mTimers)
        if (t.handler != nullptr)
            result.push_back (text ("timer handler %p every %lld ms", static_cast<void*> (t.handler), (long long) t.interval.count()));
    return result;
}

int RunLoop::abandonRegistrations()
{
    std::lock_guard<std::recursive_mutex> guard (mLock);
    // Both calls lock mLock again, which works only because it is recursive. The count has to come
    // before the erasing.
    const int n = eventRegistrations() + timerRegistrations();
    mEvents.clear();
    // Host timers stay, since their functions belong to the host and outlive the plug-in's module.
    mTimers.erase (std::remove_if (mTimers.begin(), mTimers.end(), [] (const TimerEntry& t) { return t.handler != nullptr; }), mTimers.end());
    return n;
}
} // namespace KXTestHost
