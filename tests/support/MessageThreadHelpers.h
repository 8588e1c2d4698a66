#pragma once

#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>
#include <future>

namespace KXTest
{
/** Runs fn on the message thread and waits for it (fails the wait after a few seconds). */
inline bool runOnMessageThread (std::function<void()> fn, std::chrono::milliseconds timeout = std::chrono::seconds (5))
{
    auto done = std::make_shared<std::promise<void>>();
    auto future = done->get_future();
    if (! juce::MessageManager::callAsync ([fn = std::move (fn), done] { fn(); done->set_value(); }))
        return false;
    return future.wait_for (timeout) == std::future_status::ready;
}

/** Waits until everything posted to the message thread before this call has run. */
inline bool flushMessageThread()
{
    return runOnMessageThread ([] {});
}
} // namespace KXTest
