// The host's values of the VST2 effect: what setParameter hands over and getParameter answers,
// the tick that stores it, and what the host is told of the values the plug-in changed by itself.
#include "adapters/vst2/KXShellVSTEffectBase.h"

#include "core/model/IQRAPlugIn.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

namespace
{
// After its last work the host-value tick goes on for 20 ticks of 5 ms (a burst of automation is
// applied in batches rather than one wake-up per value) before it sleeps; blocks alone never wake
// it.
constexpr int kQuietTicksBeforeSleep = 20;

// Set while the calling thread applies values the host handed over: what the instance makes of
// them is no change of the plug-in's own, and the values the host set are never sent back.
thread_local int tApplyingHostValues = 0;

// The parameter whose host value the calling thread stores now: what else the store moves (the
// blend moving Drive and Comp) is not the host's value, and the host is to hear it.
thread_local int32_t tApplyingIndex = -1;

// The effect whose host values the calling thread applies, with that effect's instance lock held
// (a grouped instance of another effect hears the change on this thread too, without its lock).
thread_local const void* tApplyingEffect = nullptr;

struct HostValueScope
{
    explicit HostValueScope (const void* effect) noexcept : mOuterEffect (std::exchange (tApplyingEffect, effect))
    {
        ++tApplyingHostValues;
    }
    ~HostValueScope()
    {
        --tApplyingHostValues;
        tApplyingEffect = mOuterEffect;
    }
    HostValueScope (const HostValueScope&) = delete;
    HostValueScope& operator= (const HostValueScope&) = delete;

private:
    const void* mOuterEffect;
};
} // namespace

bool KXShellVSTEffectBase::hostValueTick()
{
    bool quiet = false;
    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        // Grouped instances, MIDI, undo, A/B and presets change values too (and a value applied
        // may move linked ones); every such change wakes this tick through the instance's
        // watcher, and the host reads the values published here.
        const bool changed = mInstanceChanged.exchange (false);
        const bool applied = applyHostValues() > 0;
        mQuietTicks = applied || changed ? 0 : mQuietTicks + 1;
        if (applied || changed)
            publishInstanceValues (changed);
        // The instance's own changes (the editor's O/S, undo, A/B, a preset) reach the record
        // here, as the host's automation does in applyHostValues.
        if (changed)
            followLatencyInRecord();
        quiet = mQuietTicks >= kQuietTicksBeforeSleep;
    }
    ++mHostValueTicks;
    return ! quiet;
}

int KXShellVSTEffectBase::applyHostValues()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    const HostValueScope hostValues (this);
    // Every value setParameter handed over, in the order the host set them: a value stored into
    // the active register is what the blend the host set after it starts from, as the engine
    // took it.
    const int32_t outerIndex = tApplyingIndex;
    const int stored = mPlugIn == nullptr ? 0
                     : mPlugIn->applyHostParameterValues (nullptr, [this] (int32_t index, double value) {
                           tApplyingIndex = index;
                           willStoreHostValue (index, value);
                       });
    tApplyingIndex = outerIndex;
    // getParameter answers what the instance made of each (a stepped value snaps), unless the
    // host set another since, or the engine answers it after each block.
    const int published = mHostValues.takePending ([] (int32_t, float) {}, [this] (int32_t index) {
        return engineAnswers (index) ? mHostValues.get (index) : publishedValueOf (index);
    });
    const int applied = std::max (stored, published);

    // Oversampling switched by automation changes the latency: the record follows at once, the
    // host hears of it in its next call.
    if (applied > 0)
    {
        followLatencyInRecord();
        postValuesTheHostMoved();
    }
    return applied;
}

void KXShellVSTEffectBase::postValuesTheHostMoved()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    if (mPlugIn == nullptr || ! mValueNews.takeAnyMoved())
        return;
    // Only what the host's values moved besides: whatever else the host does not know yet is the
    // plug-in's own change, told value by value in the host's next call (tellNotedStateChange).
    // A value the host set after the move (its Drive after its blend) is its own and no news.
    // What the engine answers after each block it posts itself (publishEngineValues): the mark
    // waits for the blocks to stop.
    const auto moved = mHostWords.picture().takeChanges (*mPlugIn, [this] (int32_t index) {
        return ! engineAnswers (index) && mValueNews.takeMoved (index);
    });
    for (const auto& change : moved)
    {
        // getParameter answers it before the host hears of it, converted as every published value
        // is: the teller tells only what getParameter still answers, bit for bit.
        const float value = publishedValueOf (change.index);
        mHostValues.publish (change.index, value);
        mValueNews.post (change.index, value);
    }
}

void KXShellVSTEffectBase::tellHostOfMovedValues (bool fromAudioThread)
{
    if (! mValueNews.hasNews())
        return;
    // audioMasterUpdateDisplay runs the host's UI code on the calling thread (Qtractor's parameter
    // form, MusE's effEditIdle of ours, JUCE's async update): never from the audio thread, which
    // tells only a host known to take audioMasterAutomate alone (Ardour, MusE; Ardour calls
    // nothing else while it plays with the editor closed, and writes its Write lane from these).
    // Every other host hears the news in its next call on another thread.
    const auto habit = mValueNews.habit();
    if (fromAudioThread && habit != KXVST2ValueNews::Habit::ReadsNothing)
        return;
    // The rate spares a host that takes each audioMasterAutomate as an edit (a lane point, an
    // undo step). One that re-reads on updateDisplay hears it only from calls on its other
    // threads, and may make none after the one that shows what it set (Qtractor, stopped): news
    // held back there would wait for good.
    const int64_t gap = habit == KXVST2ValueNews::Habit::Rereads ? 0 : mNewsGapTicks;
    mValueNews.takeDue (getCurrentTicks(), gap, [this, habit] (const KXVST2ValueNews::Value* values, size_t count) {
        // As for a loaded chunk: a host that re-reads every value on updateDisplay (and says so)
        // would keep each audioMasterAutomate as an undoable edit of the user's, while its own
        // automation plays; one that answers 0 reads nothing, and only automation moves its
        // controls and the values it saves. Such a host is not asked again (Ardour marks its
        // session modified on updateDisplay).
        // A value the host set itself since (its Drive after its blend) is what getParameter
        // answers now, and the host's own: no news.
        bool any = false;
        for (size_t k = 0; k < count && ! any; ++k)
            any = mHostValues.get (values[k].index) == values[k].normalized;
        if (! any || (habit != KXVST2ValueNews::Habit::ReadsNothing && askHostToReread()))
            return;
        for (size_t k = 0; k < count; ++k)
            if (mHostValues.get (values[k].index) == values[k].normalized)
                automateHost (values[k].index, values[k].normalized);
    });
}

bool KXShellVSTEffectBase::askHostToReread()
{
    const bool rereads = updateDisplay();
    mValueNews.learnHabit (rereads);
    return rereads;
}

void KXShellVSTEffectBase::learnHostHabit()
{
    // Learned before any news needs it, so that the news of the host's own automation can go from
    // its audio thread in the block after it moved something (a Write lane gets its point there).
    if (mValueNews.habit() == KXVST2ValueNews::Habit::Unknown && mHabitToLearn.load())
        askHostToReread();
}

void KXShellVSTEffectBase::automateHost (int32_t index, float value)
{
    mHostWords.told (index, value);
    callHost (audioMasterAutomate, index, 0, nullptr, value);
}

void KXShellVSTEffectBase::publishInstanceValues (bool engineParameters)
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    if (mPlugIn == nullptr)
        return;
    for (int32_t i = 0; i < mHostValues.size(); ++i)
        if (engineParameters || ! engineAnswers (i))
            mHostValues.publish (i, publishedValueOf (i));
}

bool KXShellVSTEffectBase::hasPendingHostValues() const noexcept
{
    if (mHostValues.hasPending())
        return true;
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn == nullptr)
        return false;
    if (plugIn->isEngineAheadOfValues())
        return true;
    for (int32_t i = 0; i < mHostValues.size(); ++i)
        if (plugIn->hasPendingHostParameterValue (i))
            return true;
    return false;
}

bool KXShellVSTEffectBase::engineAnswers (int32_t index) noexcept
{
    IQRAPlugIn* plugIn = mPlugIn;
    return plugIn != nullptr && mProcessed.load() && mAutomationOnAudioThread.load (std::memory_order_relaxed)
        && plugIn->isEngineParameter (index);
}

void KXShellVSTEffectBase::publishEngineValues (uint32_t setsBefore) noexcept
{
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn == nullptr)
        return;
    for (int32_t i = 0; i < mHostValues.size(); ++i)
    {
        bool moved = false;
        const auto value = plugIn->getEngineValue (i, &moved);
        if (! value)
            continue;
        const float normalized = parameterValueToNormalized (i, static_cast<float> (*value));
        mHostValues.publishUnlessSetSince (i, normalized, setsBefore);
        // What the host's blend moved is news to its picture, told in its habit from here or its
        // next call elsewhere (a host that re-reads hears nothing but to read, so its picture
        // takes the value as it is posted, as the tick's news does); what it set itself never is.
        if (moved && ! mHostWords.picture().believes (*plugIn, i, *value))
        {
            const float told = mHostValues.get (i);
            mHostWords.picture().note (i, told);
            mValueNews.post (i, told);
        }
    }
}

float KXShellVSTEffectBase::publishedValueOf (int32_t index)
{
    return mPlugIn != nullptr ? parameterValueToNormalized (index, static_cast<float> (mPlugIn->getParameterValue (index))) : 0.0f;
}

void KXShellVSTEffectBase::setParameter (VstInt32 index, float value)
{
    // A host value that is not a number must never become a parameter value.
    // Handed over whatever the thread: even asking JUCE whether this is the message thread
    // takes a lock.
    if (! isParameterIndex (index) || ! std::isfinite (value))
        return;
    // A host that sets each value it heard of back a block later (MusE) repeats old news: what
    // the blend moved since stays what the plug-in runs and answers.
    if (mHostWords.hostSet (index, value, KX::KXHostValueWords::Road::kSetParameter) != KX::KXHostValueWords::Word::kHostsWord)
        return;
    // The engine runs the next block with it (hosts set automation right before the block it
    // belongs to); the parameter side stores the very same plain value on the tick. The engine's
    // hand-over goes first: the instance stores a value as the host's only when it is the latest
    // handed over, and takes one that is not for an older one the host set before its latest. The
    // tick (awake for a value set a moment ago) may take the value from mHostValues as soon as it
    // is there, and stored against the engine's previous value it would be refused and the host's
    // value lost, to the instance and to getParameter alike.
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn != nullptr)
        plugIn->handOverHostParameterValue (index, static_cast<float> (plugIn->normalizedToParameterValue (index, value)));
    if (mHandOverHook)
        mHandOverHook();
    if (mHostValues.set (index, value))
        mHostValueWaker.wake();
    // A host that plays its automation on its audio thread reads what it set, and what its blend
    // moved, back there before its next block (Ardour sets a value only where getParameter
    // answers another): the engine, which runs on this thread, takes the value now and answers.
    const bool onAudioThread = mBlockThreads.isAudioThread();
    mAutomationOnAudioThread.store (onAudioThread, std::memory_order_relaxed);
    if (onAudioThread && plugIn != nullptr)
        publishEngineValues (mHostValues.latestSet());
}

float KXShellVSTEffectBase::getParameter (VstInt32 index)
{
    return mHostValues.get (index);
}

void KXShellVSTEffectBase::setParameterAutomated (VstInt32 index, float value)
{
    if (! isParameterIndex (index) || ! std::isfinite (value))
        return;

    // Handed over as the host's, the edit would count as the host's own doing, and what the
    // instance derives from it would never reach the host: it is applied here. Without the
    // instance lock: the instance calls this with its parameter lock held (an undo step), and the
    // parameter side takes the two the other way round.
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn != nullptr)
    {
        plugIn->setParameterValue (index, normalizedToParameterValue (index, value), false);
        // The host hears what the instance made of it (a stepped value snaps), which is also what
        // getParameter answers from now on.
        value = parameterValueToNormalized (index, static_cast<float> (plugIn->getParameterValue (index)));
        mHostValues.publish (index, value);
    }
    mHostWords.picture().note (index, value);
    // Told in the host's next call on its own thread, never from ours, nor under the instance's
    // parameter lock that an undo step holds here (the host may format the value in the call).
    // Its echo is expected from then on.
    mEdits.post ({ KXHostEditQueue::Kind::Value, index, value });
}

void KXShellVSTEffectBase::allParametersChanged()
{
    mStateChangePending.store (true);
    // getParameter answers the new state before the host's next call too.
    mInstanceChanged.store (true);
    mHostValueWaker.wake();
}

void KXShellVSTEffectBase::instanceValuesChanged (int32_t count, const uint32_t* indices, const double* values)
{
    // May run on the audio thread (a MIDI-mapped controller): atomics and a wake only. The
    // host-value tick, woken here, publishes the new values for getParameter; the host's next
    // call tells it.
    if (tApplyingHostValues == 0)
    {
        mStateChangePending.store (true);
        mLatencyCheckPending.store (true);
        mInstanceChanged.store (true);
        mHostValueWaker.wake();
        return;
    }
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        const auto index = static_cast<int32_t> (indices[i]);
        // What this effect's host value moved besides is news to the host, told once the values
        // are applied (postValuesTheHostMoved); the value itself, and whatever a grouped
        // instance's host set, is the host's own.
        if (tApplyingEffect == this && tApplyingIndex >= 0 && index != tApplyingIndex)
            mValueNews.markMoved (index);
        else
            mHostWords.picture().note (index, plugIn->parameterValueToNormalized (index, values[i]));
    }
    // The coefficients went to the engine a moment ago, and the rest of the change's dispatch
    // takes longer than a block of an offline render at the host rate: the record follows here,
    // on the thread applying this effect's host values (which holds its instance lock), not
    // after it.
    if (tApplyingEffect == this)
        followLatencyInRecord();
}

void KXShellVSTEffectBase::watchInstance()
{
    if (mPlugIn != nullptr && mHostWords.picture().getWatched() != mPlugIn)
        mHostWords.watch (*mPlugIn, [this] (int32_t count, const uint32_t* indices, const double* values) {
            instanceValuesChanged (count, indices, values);
        });
}

void KXShellVSTEffectBase::stopWatchingInstance()
{
    mHostWords.stopWatching();
}

void KXShellVSTEffectBase::tellNotedStateChange()
{
    if (! mStateChangePending.exchange (false))
        return;

    std::vector<KX::KXHostParameterMirror::Change> news;
    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        // What the host handed over lands first, so that it is not mistaken for news.
        applyHostValues();
        if (mPlugIn == nullptr)
            return;
        // A host reads getParameter when it hears of a value: the published values must be the
        // new ones by then.
        publishInstanceValues();
        news = mHostWords.picture().takeChanges (*mPlugIn);
    }
    // VST2 hosts learn a value only through audioMasterAutomate; updateDisplay alone makes
    // most of them redraw their own stale picture.
    for (const auto& change : news)
        automateHost (change.index, static_cast<float> (change.normalized));
}

void KXShellVSTEffectBase::tellHostOfLoadedValues()
{
    std::vector<KX::KXHostParameterMirror::Change> news;
    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        if (mPlugIn == nullptr)
            return;
        news = mHostWords.picture().takeChanges (*mPlugIn);
    }
    if (news.empty())
        return;

    // A state loaded on the host's audio thread is told as the news of its automation is: in the
    // host's habit, from a block or a later call on another thread.
    if (mBlockThreads.isAudioThread())
    {
        for (const auto& change : news)
            mValueNews.post (change.index, mHostValues.get (change.index));
        return;
    }

    // Hosts part ways here. One that re-reads every value on updateDisplay (and says so) takes
    // each audioMasterAutomate as an edit of the user's: the load would land in its undo history
    // and mark its session modified. One that answers 0 reads nothing, and only automation moves
    // its controls and the values it saves.
    if (askHostToReread())
        return;
    for (const auto& change : news)
        automateHost (change.index, static_cast<float> (change.normalized));
}
