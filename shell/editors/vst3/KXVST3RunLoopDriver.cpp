#include "shell/editors/vst3/KXVST3RunLoopDriver.h"

#include "core/messaging/KXMessageThread.h"
#include "platform/vst3/KXCountedEventHandler.h"
#include "shell/editors/KXEditorThreadCalls.h"
#include "shell/editors/KXEmbeddedWindow.h"

#include <poll.h>

#include <algorithm>
#include <mutex>
#include <set>
#include <vector>

using namespace Steinberg;

namespace KX
{
namespace
{
// Whether the descriptor has something to read: some hosts call every handler whenever its
// descriptor is writable too, which is always.
bool hasInput (int fd)
{
    pollfd p { fd, POLLIN, 0 };
    return ::poll (&p, 1, 0) > 0 && (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

// One handler per descriptor: a host that removes one registration per unregister call then
// finds each of ours removed by exactly one call.
class DescriptorHandler final : public KXCountedEventHandler
{
public:
    explicit DescriptorHandler (int fd) : mDescriptor (fd) {}

    void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
    {
        if (fd != mDescriptor)
            return;
        // Xlib reads ahead: events it already holds leave the X connection's descriptor quiet.
        if (! hasInput (fd) && ! (KXMessageThread::isHostDriven() && KXEditorThreadCalls::isMessageThread() && KXEmbeddedWindow::hasQueuedEvents()))
            return;
        KXMessageThread::pump ([fd] {
            KXMessageThread::dispatchDescriptor (fd);
            // What this dispatch read ahead from the X connection (a sync while painting or
            // while a box window went) shows on no descriptor: handled now, not at the next input.
            KXEmbeddedWindow::dispatchQueuedEvents();
        });
    }

private:
    const int mDescriptor;
};

// Brings the registrations up to JUCE's descriptors and completes a take-over that is still
// pending. It runs from the host's timer list, never while the host walks its descriptor list.
class SyncTimer final : public KXCountedTimerHandler
{
public:
    void PLUGIN_API onTimer() override;
};

struct Registration
{
    int fd = -1;
    IPtr<DescriptorHandler> handler;
    bool accepted = false; // the loop holds it (a refused one is not offered again)
};

struct DriverState
{
    std::recursive_mutex lock; // host UI thread only, but a host may re-enter from a dispatch
    std::multiset<Linux::IRunLoop*> loops; // one reference held per entry
    IPtr<Linux::IRunLoop> registeredLoop;
    std::vector<Registration> registrations;
    IPtr<SyncTimer> timer;
    bool timerAccepted = false;
};

DriverState& driver()
{
    static auto* s = new DriverState; // never destroyed: a host may call after static destruction began
    return *s;
}

void unregister (DriverState& s, Registration& r)
{
    if (r.accepted && s.registeredLoop != nullptr)
        s.registeredLoop->unregisterEventHandler (r.handler);
    r.accepted = false;
}

// Registers the descriptors JUCE has and the loop does not know yet, and drops those JUCE
// closed (their numbers may come back as somebody else's descriptor).
void syncDescriptors (DriverState& s)
{
    if (s.registeredLoop == nullptr)
        return;
    const auto current = KXMessageThread::getDescriptors();
    for (auto it = s.registrations.begin(); it != s.registrations.end();)
    {
        if (std::find (current.begin(), current.end(), it->fd) != current.end())
        {
            ++it;
            continue;
        }
        unregister (s, *it);
        it = s.registrations.erase (it);
    }
    for (int fd : current)
    {
        const auto known = std::find_if (s.registrations.begin(), s.registrations.end(),
                                         [fd] (const Registration& r) { return r.fd == fd; });
        if (known != s.registrations.end())
            continue;
        Registration r { fd, owned (new DescriptorHandler (fd)) };
        r.accepted = s.registeredLoop->registerEventHandler (r.handler, fd) == kResultOk;
        s.registrations.push_back (std::move (r));
    }
}

void attachToLoop (DriverState& s, Linux::IRunLoop* loop)
{
    s.registeredLoop = loop;
    if (s.timer == nullptr)
        s.timer = owned (new SyncTimer());
    s.timerAccepted = loop->registerTimer (s.timer, KXVST3RunLoopDriver::kSyncIntervalMs) == kResultOk;
    syncDescriptors (s);
}

void detachFromLoop (DriverState& s)
{
    if (s.registeredLoop == nullptr)
        return;
    for (auto& r : s.registrations)
        unregister (s, r);
    s.registrations.clear();
    if (s.timerAccepted)
        s.registeredLoop->unregisterTimer (s.timer);
    s.timerAccepted = false;
    s.registeredLoop = nullptr;
}

void PLUGIN_API SyncTimer::onTimer()
{
    auto& s = driver();
    {
        std::lock_guard<std::recursive_mutex> guard (s.lock);
        if (s.timer.get() != this)
            return;
        syncDescriptors (s);
    }
    if (! KXMessageThread::isHostDriven())
        KXMessageThread::pump ([] { KXMessageThread::dispatchPendingMessages(); });
    // Events read ahead by a host call outside our handlers (a resize, a parameter change).
    else if (KXEditorThreadCalls::isMessageThread() && KXEmbeddedWindow::hasQueuedEvents())
        KXMessageThread::pump ([] { KXEmbeddedWindow::dispatchQueuedEvents(); });
}
} // namespace

KXMessageThread::HostDriving KXVST3RunLoopDriver::viewAttached (Linux::IRunLoop* loop)
{
    if (loop == nullptr)
        return KXMessageThread::HostDriving::refused;
    auto& s = driver();
    std::lock_guard<std::recursive_mutex> guard (s.lock);
    loop->addRef();
    s.loops.insert (loop);
    const auto driving = KXMessageThread::beginHostDriving (kTakeOverWaitMs);
    if (s.registeredLoop == nullptr)
        attachToLoop (s, loop);
    else
        syncDescriptors (s);
    return driving;
}

void KXVST3RunLoopDriver::refreshDescriptors()
{
    auto& s = driver();
    std::lock_guard<std::recursive_mutex> guard (s.lock);
    syncDescriptors (s);
}

void KXVST3RunLoopDriver::viewRemoved (Linux::IRunLoop* loop, bool counted)
{
    auto& s = driver();
    {
        std::lock_guard<std::recursive_mutex> guard (s.lock);
        const auto it = s.loops.find (loop);
        if (it == s.loops.end())
        {
            // Let go already (the module is being unloaded): only the view's use ends here.
            if (counted)
                KXMessageThread::endHostDriving();
            return;
        }
        s.loops.erase (it);
        if (s.loops.count (s.registeredLoop.get()) == 0)
        {
            detachFromLoop (s);
            if (! s.loops.empty())
                attachToLoop (s, *s.loops.begin());
        }
    }
    if (counted)
        KXMessageThread::endHostDriving();
    loop->release();
}

void KXVST3RunLoopDriver::forgetAllLoops()
{
    auto& s = driver();
    std::multiset<Linux::IRunLoop*> loops;
    {
        std::lock_guard<std::recursive_mutex> guard (s.lock);
        detachFromLoop (s);
        loops.swap (s.loops);
    }
    for (auto* loop : loops)
        loop->release();
}

int KXVST3RunLoopDriver::getNumDrivenViews()
{
    auto& s = driver();
    std::lock_guard<std::recursive_mutex> guard (s.lock);
    return static_cast<int> (s.loops.size());
}
} // namespace KX
