// The offline run (an export's blocks) and the values' news it holds back until it is over.
//
// A host reads every value back when it hears of new ones, under a lock its process call only
// tries (Ardour 7.3 passes a block that finds it taken through dry): during an export the news
// waits for the run's end. The run, the news held and the count of offline blocks are one word,
// mOfflineState, so that a delivery deciding to hold and a block or host call ending the run
// cannot miss each other: whichever step comes second sees what the first one did.
#include "adapters/vst3/KXShellVST3.h"

#include <juce_core/juce_core.h>

#include <algorithm>

using namespace Steinberg;
using namespace Steinberg::Vst;

void KXShellVST3::noteBlockMode (bool offline) noexcept
{
    if (offline)
    {
        // Stamped before the block counts itself: a watchdog that read the run's word before this
        // count read an older stamp than this, and its end of the run fails on the count.
        mLastProcessTicks.store (juce::Time::getHighResolutionTicks());
        uint32_t state = mOfflineState.load();
        while (! mOfflineState.compare_exchange_weak (state, (state | kOfflineRunBit | kLastBlockOfflineBit) + kOfflineBlockStep))
        {
        }
        return;
    }

    // Real time: one load, and one exchange only for the first block after offline ones. The news
    // the run held goes from the watchdog: this thread posts nothing.
    if (mOfflineState.load() != 0 && (mOfflineState.exchange (0) & kNewsHeldBit) != 0)
    {
        mNewsCheckPending.store (true);
        mWatchdogWaker.wake();
    }
}

bool KXShellVST3::holdValuesNews()
{
    uint32_t state = mOfflineState.load();
    if (mNewsHoldHook)
        mNewsHoldHook();

    // Held only in the step that finds the run still going: a run that ended since the load fails
    // the exchange, and the news goes now.
    while ((state & kOfflineRunBit) != 0)
    {
        if (mOfflineState.compare_exchange_weak (state, state | kNewsHeldBit))
        {
            // The watchdog ends the run should it go quiet; awake, this costs nothing.
            mWatchdogWaker.wake();
            return true;
        }
    }
    return false;
}

void KXShellVST3::endOfflineRun()
{
    if ((mOfflineState.exchange (0) & kNewsHeldBit) != 0 && getComponentHandler() != nullptr)
        requestRestart (kCheckHostNewsFlag);
}

bool KXShellVST3::endQuietOfflineRun (int64_t nowTicks)
{
    // The word first, then the stamp (a block stamps, then counts itself).
    uint32_t state = mOfflineState.load();
    if ((state & kOfflineRunBit) == 0)
        return false;
    // Not the stall limit (a tenth of a second): an export's blocks may come seconds apart.
    const double quiet = juce::Time::highResolutionTicksToSeconds (nowTicks - mLastProcessTicks.load());
    if (! (quiet > std::max (kQuietOfflineRunSeconds, mWatchdogLimitSeconds.load())))
        return false;

    // A block that came meanwhile changed the count: the run goes on. The last block stays offline
    // for the watchdog, which leaves the engine alone: the host's next start resets it.
    if (! mOfflineState.compare_exchange_strong (state, state & ~(kOfflineRunBit | kNewsHeldBit)))
        return false;
    // Goes to the host's UI thread as every restart does (or waits for the host's next call there);
    // should an offline block come before the delivery, the run is on again and the delivery holds
    // the news once more.
    if ((state & kNewsHeldBit) != 0 && getComponentHandler() != nullptr)
        requestRestart (kCheckHostNewsFlag);
    return true;
}

bool KXShellVST3::isOfflineProcessing() const
{
    return mProcessMode.load() == kOffline || (mOfflineState.load() & kLastBlockOfflineBit) != 0;
}
