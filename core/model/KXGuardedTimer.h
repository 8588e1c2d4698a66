#pragma once

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/KXPostedWorkGuard.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <utility>

/**
    A timer of an object that other threads may destroy at any time.

    Each call reaches the object only through its posted-work guard, so once the object has
    detached its guard no call reaches it, and detaching waits for a call that is running.
    The timer itself is deleted only on the message thread (dispose): JUCE may be about to call
    a timer from there while another thread stops it, so a timer must never die elsewhere.
*/
template <typename Target>
class KXGuardedTimer : public juce::Timer
{
public:
    using Handle = typename KXPostedWorkGuard<Target>::Handle;
    using Tick = std::function<void (Target&)>;

    /** A stopped timer that calls tick (target) while the target lives. */
    KXGuardedTimer (Handle target, Tick tick) : mTarget (std::move (target)), mTick (std::move (tick)) {}

    void timerCallback() override { mTarget.run (mTick); }

    /** A running timer of period milliseconds. */
    static std::unique_ptr<KXGuardedTimer> start (Handle target, Tick tick, int periodMs)
    {
        auto timer = std::make_unique<KXGuardedTimer> (std::move (target), std::move (tick));
        timer->startTimer (periodMs);
        return timer;
    }

    /** Stops the timer and deletes it on the message thread: at once there, else posted (and
        deleted with the refused message when no message thread runs, when no call can come
        any more either). */
    static void dispose (std::unique_ptr<KXGuardedTimer> timer)
    {
        if (timer == nullptr)
            return;

        if (KXPortableMessageDispatcher::isMessageThread())
        {
            timer->stopTimer();
            return;
        }

        KXPortableMessageDispatcher::getInstance().post (
            makePortableLambdaMessage ([t = std::shared_ptr<KXGuardedTimer> (std::move (timer))] { t->stopTimer(); }));
    }

private:
    Handle mTarget;
    Tick mTick;
};
