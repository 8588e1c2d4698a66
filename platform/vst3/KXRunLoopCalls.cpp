#include "platform/vst3/KXRunLoopCalls.h"

#include "platform/vst3/KXCountedEventHandler.h"


#include <sys/eventfd.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <vector>

using namespace Steinberg;

namespace KX
{
/* The handler the host holds. It owns the descriptor and the queue, so that a host that keeps a
   reference past unregistering (and even calls it once more) finds an empty queue, not freed
   memory. */
class KXRunLoopCalls::Handler : public KXCountedEventHandler
{
public:
    Handler() : mDescriptor (::eventfd (0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

    ~Handler()
    {
        if (mDescriptor >= 0)
            ::close (mDescriptor);
    }

    int getDescriptor() const { return mDescriptor; }

    bool post (std::function<void()> fn)
    {
        {
            std::lock_guard<std::mutex> lock (mLock);
            if (mClosed)
                return false;
            mQueue.push_back (std::move (fn));
        }
        const uint64_t one = 1;
        if (::write (mDescriptor, &one, sizeof (one)) == static_cast<ssize_t> (sizeof (one)))
            return true;

        // Only a counter overflow refuses the write; the queued call then waits for the next one.
        return false;
    }

    void close()
    {
        std::lock_guard<std::mutex> lock (mLock);
        mClosed = true;
        mQueue.clear();
    }

    void PLUGIN_API onFDIsSet (Linux::FileDescriptor fd) override
    {
        if (fd != mDescriptor)
            return;

        // Some hosts call every handler whenever its descriptor is writable, which an event
        // descriptor always is: nothing to do unless a post counted it up.
        uint64_t count = 0;
        if (::read (mDescriptor, &count, sizeof (count)) != static_cast<ssize_t> (sizeof (count)))
            return;

        std::vector<std::function<void()>> calls;
        {
            std::lock_guard<std::mutex> lock (mLock);
            calls.swap (mQueue);
        }
        for (auto& call : calls)
            call();
    }

private:
    const int mDescriptor;
    std::mutex mLock;
    bool mClosed = false;
    std::vector<std::function<void()>> mQueue;
};

std::unique_ptr<KXRunLoopCalls> KXRunLoopCalls::create (Linux::IRunLoop* loop)
{
    if (loop == nullptr)
        return nullptr;

    IPtr<Handler> handler (new Handler(), false);
    if (handler->getDescriptor() < 0 || loop->registerEventHandler (handler, handler->getDescriptor()) != kResultOk)
        return nullptr;

    return std::unique_ptr<KXRunLoopCalls> (new KXRunLoopCalls (IPtr<Linux::IRunLoop> (loop), std::move (handler)));
}

KXRunLoopCalls::KXRunLoopCalls (IPtr<Linux::IRunLoop> loop, IPtr<Handler> handler)
    : mLoop (std::move (loop)), mHandler (std::move (handler))
{
}

KXRunLoopCalls::~KXRunLoopCalls()
{
    mLoop->unregisterEventHandler (mHandler);
    mHandler->close();
}

bool KXRunLoopCalls::post (std::function<void()> fn)
{
    return mHandler->post (std::move (fn));
}
} // namespace KX
