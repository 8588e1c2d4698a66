#include "shell/editors/vst3/KXVST3RunLoopDriver.h"

#include "core/messaging/KXMessageThread.h"
#include "platform/vst3/KXCountedEventHandler.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <vector>

using namespace Steinberg;

namespace KX
{
namespace
{
// The one handler the host calls for every JUCE descriptor.
class DescriptorHandler final : public KXCountedEventHandler
{
public:
    void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override;
};

struct DriverState
{
    std::recursive_mutex lock; // host UI thread only, but a host may re-enter from a dispatch
    std::multiset<Linux::IRunLoop*> loops; // one reference held per entry
    IPtr<Linux::IRunLoop> registeredLoop;
    IPtr<DescriptorHandler> handler;
    std::vector<int> registeredDescriptors;
};

DriverState& driver()
{
    static auto* s = new DriverState; // never destroyed: a host may call after static destruction began
    return *s;
}

// Registers the descriptors JUCE has and the loop does not know yet.
void registerNewDescriptors (DriverState& s)
{
    if (s.registeredLoop == nullptr || s.handler == nullptr)
        return;
    for (int fd : KXMessageThread::getDescriptors())
    {
        if (std::find (s.registeredDescriptors.begin(), s.registeredDescriptors.end(), fd) != s.registeredDescriptors.end())
            continue;
        // A descriptor the loop refuses is not offered again at every dispatch.
        s.registeredLoop->registerEventHandler (s.handler, fd);
        s.registeredDescriptors.push_back (fd);
    }
}

void unregisterAll (DriverState& s)
{
    if (s.registeredLoop != nullptr && s.handler != nullptr)
        s.registeredLoop->unregisterEventHandler (s.handler);
    s.registeredLoop = nullptr;
    s.registeredDescriptors.clear();
}

void DescriptorHandler::onFDIsSet (Linux::FileDescriptor fd)
{
    KXMessageThread::pump ([fd] { KXMessageThread::dispatchDescriptor (fd); });
    // A window opened in that dispatch may have opened JUCE's X connection.
    auto& s = driver();
    std::lock_guard<std::recursive_mutex> guard (s.lock);
    registerNewDescriptors (s);
}
} // namespace

bool KXVST3RunLoopDriver::viewAttached (Linux::IRunLoop* loop)
{
    if (loop == nullptr)
        return false;
    auto& s = driver();
    std::lock_guard<std::recursive_mutex> guard (s.lock);
    loop->addRef();
    s.loops.insert (loop);
    if (s.handler == nullptr)
        s.handler = owned (new DescriptorHandler());
    if (s.registeredLoop == nullptr)
        s.registeredLoop = loop;
    const bool driving = KXMessageThread::beginHostDriving (kTakeOverWaitMs);
    registerNewDescriptors (s);
    return driving;
}

void KXVST3RunLoopDriver::viewRemoved (Linux::IRunLoop* loop)
{
    auto& s = driver();
    {
        std::lock_guard<std::recursive_mutex> guard (s.lock);
        const auto it = s.loops.find (loop);
        if (it == s.loops.end())
            return;
        s.loops.erase (it);
        if (s.loops.empty() || s.loops.count (s.registeredLoop.get()) == 0)
        {
            unregisterAll (s);
            if (! s.loops.empty())
            {
                s.registeredLoop = *s.loops.begin();
                registerNewDescriptors (s);
            }
        }
    }
    KXMessageThread::endHostDriving();
    loop->release();
}

int KXVST3RunLoopDriver::getNumDrivenViews()
{
    auto& s = driver();
    std::lock_guard<std::recursive_mutex> guard (s.lock);
    return static_cast<int> (s.loops.size());
}
} // namespace KX
