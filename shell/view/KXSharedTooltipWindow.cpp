#include "shell/view/KXSharedTooltipWindow.h"

#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "shell/editors/KXTooltipWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace
{
struct SharedTooltipState
{
    std::mutex lock;
    int useCount = 0;
    int hiddenCount = 0; // message thread only
    std::unique_ptr<KXTooltipWindow> window; // touched on the message thread only
};

// Never destroyed: a window still alive at exit (its deletion could no longer be posted)
// must not be deleted by a static destructor after JUCE has shut down.
SharedTooltipState& state()
{
    static auto* s = new SharedTooltipState;
    return *s;
}

// Brings the window in line with the count. Runs on the message thread; the count may have
// changed again since the call was posted, so it decides from the count it finds.
void syncWindowWithUseCount()
{
    auto& s = state();
    std::unique_ptr<KXTooltipWindow> doomed;
    {
        std::lock_guard<std::mutex> guard (s.lock);
        if (s.useCount > 0 && s.window == nullptr)
            s.window = std::make_unique<KXTooltipWindow> (kSharedTooltipDelayOffMs);
        else if (s.useCount == 0 && s.window != nullptr)
            doomed = std::move (s.window);
        if (s.window != nullptr)
            s.window->setTicking (s.useCount > s.hiddenCount);
    }
}

void scheduleSync()
{
    KXPortableMessageDispatcher::getInstance().post (makePortableLambdaMessage ([] { syncWindowWithUseCount(); }));
}
} // namespace

void acquireSharedTooltipWindow()
{
    {
        std::lock_guard<std::mutex> guard (state().lock);
        ++state().useCount;
    }
    // Also when the window exists: a user more may start its tick (the others hidden).
    scheduleSync();
}

void releaseSharedTooltipWindow()
{
    {
        std::lock_guard<std::mutex> guard (state().lock);
        if (state().useCount == 0)
            return;
        --state().useCount;
    }
    // Also when users remain: those may all be hidden, and the tick then stops.
    scheduleSync();
}

int getSharedTooltipWindowUseCount()
{
    std::lock_guard<std::mutex> guard (state().lock);
    return state().useCount;
}

void noteSharedTooltipUserHidden (bool hidden)
{
    auto& s = state();
    std::lock_guard<std::mutex> guard (s.lock);
    s.hiddenCount = std::max (0, s.hiddenCount + (hidden ? 1 : -1));
    if (s.window != nullptr)
        s.window->setTicking (s.useCount > s.hiddenCount);
}

int getSharedTooltipHiddenUserCount()
{
    std::lock_guard<std::mutex> guard (state().lock);
    return state().hiddenCount;
}

KXTooltipWindow* getSharedTooltipWindow()
{
    std::lock_guard<std::mutex> guard (state().lock);
    return state().window.get();
}

void setSharedTooltipsEnabled (bool enabled)
{
    if (auto* window = getSharedTooltipWindow())
        window->setDelay (enabled ? kSharedTooltipDelayOnMs : kSharedTooltipDelayOffMs);
}
