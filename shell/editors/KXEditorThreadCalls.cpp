#include "shell/editors/KXEditorThreadCalls.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

bool KXEditorThreadCalls::isMessageThread()
{
    return KXPortableMessageDispatcher::isMessageThread();
}

void KXEditorThreadCalls::run (std::function<void()> fn)
{
    if (isMessageThread())
    {
        fn();
        return;
    }
    KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage (std::move (fn)));
}

bool KXEditorThreadCalls::runAndWait (std::function<void()> fn, int timeoutMs)
{
    if (isMessageThread())
    {
        fn();
        return true;
    }

    struct Call
    {
        std::mutex lock;
        std::condition_variable done;
        bool ran = false;
        bool abandoned = false;
    };
    auto call = std::make_shared<Call>();
    auto* message = makePortableLambdaMessage ([call, fn = std::move (fn)] {
        {
            std::lock_guard<std::mutex> guard (call->lock);
            if (call->abandoned)
                return;
        }
        fn();
        std::lock_guard<std::mutex> guard (call->lock);
        call->ran = true;
        call->done.notify_all();
    });
    if (KXPortableMessageDispatcher::getInstance().postAsync (message) == nullptr)
        return false;

    std::unique_lock<std::mutex> lock (call->lock);
    if (call->done.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return call->ran; }))
        return true;
    // One that has begun finishes on its own; the caller does not wait for it any longer (it may
    // be calling the host, which waits for the caller).
    call->abandoned = true;
    return false;
}
