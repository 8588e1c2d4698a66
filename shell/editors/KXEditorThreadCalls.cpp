/*
 * Hands a function to the message thread as a posted message, or calls it in place when the caller
 * is already on that thread. For a call that waits, the caller and the message share one record,
 * whose lock settles whether the work is dropped, finished in time or left to run on. The test
 * settings sit in one process-wide object that both sides read.
 */
#include "shell/editors/KXEditorThreadCalls.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace
{
struct EditorCallTestHooks
{
    std::mutex lock;
    KXEditorThreadCalls::TakeUpHook takeUp;
    std::atomic<int> waitLimitMs { 0 };
};

EditorCallTestHooks& editorCallTestHooks()
{
    static auto* hooks = new EditorCallTestHooks; // never destroyed: a posted call may run during exit
    return *hooks;
}

// Runs the test's hook, if any, on the thread that took a call up.
void runEditorCallTakeUpHook (const std::function<void()>& endWait)
{
    auto& hooks = editorCallTestHooks();
    KXEditorThreadCalls::TakeUpHook hook;
    {
        // Copied out so that the hook runs unlocked: it may block for long, and
        // setTakeUpHookForTesting needs this lock.
        std::lock_guard<std::mutex> guard (hooks.lock);
        hook = hooks.takeUp;
    }
    if (hook)
        hook (endWait);
}
} // namespace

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
    KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage ([fn = std::move (fn)] {
        runEditorCallTakeUpHook ([] {});
        fn();
    }));
}

bool KXEditorThreadCalls::runAndWait (std::function<void()> fn, int timeoutMs)
{
    // Waiting here would block the very thread that has to run the message.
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
        bool waitEnded = false; // by a test
    };
    // Shared, since the message may still use it after a timed-out caller has returned.
    auto call = std::make_shared<Call>();
    auto* message = makePortableLambdaMessage ([call, fn = std::move (fn)] {
        {
            // Held for the check only. Kept during fn, it would stop a timed-out caller from
            // returning, as wait_for must retake it first.
            std::lock_guard<std::mutex> guard (call->lock);
            if (call->abandoned)
                return;
        }
        runEditorCallTakeUpHook ([call] {
            std::lock_guard<std::mutex> guard (call->lock);
            call->waitEnded = true;
            call->done.notify_all();
        });
        fn();
        std::lock_guard<std::mutex> guard (call->lock);
        call->ran = true;
        call->done.notify_all();
    });
    if (KXPortableMessageDispatcher::getInstance().postAsync (message) == nullptr)
        return false;

    // Only ever shortens: with a limit of 50, a timeout of 2000 becomes 50 and one of 20 stays.
    if (const int limit = editorCallTestHooks().waitLimitMs.load(); limit > 0)
        timeoutMs = std::min (timeoutMs, limit);
    std::unique_lock<std::mutex> lock (call->lock);
    // The condition is tested before sleeping, so work finished by then is not missed.
    call->done.wait_for (lock, std::chrono::milliseconds (timeoutMs), [&] { return call->ran || call->waitEnded; });
    if (call->ran)
        return true;
    // One that has begun finishes on its own; the caller does not wait for it any longer (it may
    // be calling the host, which waits for the caller).
    call->abandoned = true;
    return false;
}

void KXEditorThreadCalls::setTakeUpHookForTesting (TakeUpHook hook)
{
    auto& hooks = editorCallTestHooks();
    std::lock_guard<std::mutex> guard (hooks.lock);
    hooks.takeUp = std::move (hook);
}

void KXEditorThreadCalls::setWaitLimitForTesting (int ms)
{
    editorCallTestHooks().waitLimitMs = std::max (0, ms);
}
