#pragma once

#include "shell/editors/KXEditorThreadCalls.h"
#include "support/MessageThreadHelpers.h"
#include "widgets/theme/KXLookAndFeel.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <utility>

namespace KXTest
{
/** Holds the message thread in the next call an editor hands to it (KXEditorThreadCalls), from
    the moment the thread takes the call up until release(). The caller's wait for that call
    ends as soon as it is held, as if its time had run out; from then on every wait of editor
    calls lasts at most waitLimit (what queues behind the held call is given up on quickly).
    Everything is undone when it is destroyed. */
class HeldEditorCall
{
public:
    explicit HeldEditorCall (std::chrono::milliseconds waitLimit = std::chrono::milliseconds (50))
    {
        KXEditorThreadCalls::setTakeUpHookForTesting ([state = mState, limit = static_cast<int> (waitLimit.count())] (const std::function<void()>& endWait) {
            if (state->taken.exchange (true))
                return;
            KXEditorThreadCalls::setWaitLimitForTesting (limit);
            endWait();
            state->held.set_value();
            state->released.wait();
        });
    }

    ~HeldEditorCall()
    {
        release();
        KXEditorThreadCalls::setTakeUpHookForTesting (nullptr);
        KXEditorThreadCalls::setWaitLimitForTesting (0);
    }

    /** Whether the message thread took a call up and is held in it (waits a few seconds). */
    bool isHeld() { return mHeld.wait_for (std::chrono::seconds (5)) == std::future_status::ready; }

    /** Lets the held call go on (and every later one run as usual). */
    void release()
    {
        if (! std::exchange (mReleased, true))
            mState->release.set_value();
    }

    HeldEditorCall (const HeldEditorCall&) = delete;
    HeldEditorCall& operator= (const HeldEditorCall&) = delete;

private:
    struct State
    {
        std::atomic<bool> taken { false };
        std::promise<void> held;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
    };
    std::shared_ptr<State> mState = std::make_shared<State>();
    std::future<void> mHeld = mState->held.get_future();
    bool mReleased = false;
};

/** Uses of the shared look-and-feel; every live editor view holds one, so the same count before
    and after shows that no view was left behind. -1 when the message thread did not answer. */
inline int lookAndFeelUses()
{
    int uses = -1;
    runOnMessageThread ([&] { uses = KXLookAndFeel::getSharedUseCount(); });
    return uses;
}
} // namespace KXTest
