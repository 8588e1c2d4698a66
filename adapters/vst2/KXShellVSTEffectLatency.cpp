// The VST2 effect's latency: the record's initial delay, and telling the host of a change
// (ioChanged) from inside a call of its own.
#include "adapters/vst2/KXShellVSTEffectBase.h"

#include "core/model/IQRAPlugIn.h"

#include <atomic>

void KXShellVSTEffectBase::reportLatencyChange()
{
    // The instance itself never reports a latency change (oversampling switched by automation or
    // by a loaded chunk): the latency the host was last told is compared here. The latency is
    // read and asked for under the instance lock, so that of two threads reporting the later
    // change is the one asked for last; the host is called outside it, and only from inside a
    // call of its own.
    if (! isInsideHostCall())
    {
        followLatencyInRecord();
        return;
    }
    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        if (mPlugIn == nullptr || ! takeLatencyToAnnounce (static_cast<VstInt32> (mPlugIn->getLatencySamples())))
            return;
    }
    tellHostOfLatency();
}

void KXShellVSTEffectBase::announceLatency (uint32_t latencySamples)
{
    if (! isInsideHostCall())
    {
        // The tick brings the record up to the instance's latency, as for any change the
        // instance made itself.
        mLatencyCheckPending.store (true);
        mInstanceChanged.store (true);
        mHostValueWaker.wake();
        return;
    }
    if (takeLatencyToAnnounce (static_cast<VstInt32> (latencySamples)))
        tellHostOfLatency();
}

void KXShellVSTEffectBase::tellNotedLatencyChange()
{
    if (mLatencyCheckPending.exchange (false))
        reportLatencyChange();
}

bool KXShellVSTEffectBase::takeLatencyToAnnounce (VstInt32 latency)
{
    const std::lock_guard<std::mutex> lock (mLatencyLock);
    mWantedLatency = latency;
    if (mTellingHost)
        return false;
    storeRecordedLatency (latency);
    // The record may hold the latency already (written off a host call): what decides is whether
    // the host heard of it.
    if (mToldLatency == latency)
        return false;
    mTellingHost = true;
    return true;
}

void KXShellVSTEffectBase::tellHostOfLatency()
{
    // The blocks bring the record up to the engine on the audio thread, lock-free, and may do so
    // while the host reads it in ioChanged: the host heard what the record held before the call
    // only when nothing wrote it during the call. A record written meanwhile may have been read
    // either way, so the host is told again; what it heard is never taken from the record after
    // the call.
    uint32_t writes = mRecordWrites.load();
    VstInt32 told = getRecordedLatency();
    for (;;)
    {
        ioChanged();

        // A latency asked for while the host was answering is stored and told now, by this
        // thread: hosts read the record in ioChanged, and two calls at once confuse them.
        const std::lock_guard<std::mutex> lock (mLatencyLock);
        mToldLatency = told;
        if (mWantedLatency != told)
            storeRecordedLatency (mWantedLatency);
        const uint32_t writesNow = mRecordWrites.load();
        if (writesNow == writes && getRecordedLatency() == told)
        {
            mTellingHost = false;
            return;
        }
        writes = writesNow;
        told = getRecordedLatency();
    }
}

void KXShellVSTEffectBase::followLatencyInRecord()
{
    if (mLatencyFollowHook)
        mLatencyFollowHook();

    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    if (mPlugIn != nullptr)
    {
        // Read under the instance lock, so that of two threads following a change the later
        // latency is the one stored last. While another thread is telling the host, the record
        // stays as the host is reading it; that thread stores this latency after the host's
        // answer and tells it.
        const auto latency = static_cast<VstInt32> (mPlugIn->getLatencySamples());
        const std::lock_guard<std::mutex> latencyLock (mLatencyLock);
        mWantedLatency = latency;
        if (! mTellingHost)
            storeRecordedLatency (latency);
    }
    // Hosts that wait for ioChanged hear of it in their next call.
    mLatencyCheckPending.store (true);
}

void KXShellVSTEffectBase::followEngineLatency() noexcept
{
    // The thread that hands the engine its coefficients writes the record only after it did, and
    // a loaded machine may keep it from doing so for many blocks: the block itself brings the
    // record up to what the engine ran, once the engine runs the newest latency (records of that
    // latency may still wait, or be on their way from a thread held while it pushes them). Ahead
    // of the engine (written as coefficients of another latency were pushed, before this block
    // took them) the record is left alone: the next block runs them.
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn == nullptr)
        return;
    const int32_t latency = plugIn->getEngineLatencySamples();
    if (latency >= 0)
        storeRecordedLatency (latency);
}

void KXShellVSTEffectBase::setInitialDelay (VstInt32 delay)
{
    const std::lock_guard<std::mutex> lock (mLatencyLock);
    mWantedLatency = delay;
    if (! mTellingHost)
    {
        storeRecordedLatency (delay);
        // Hosts read the record when they open and resume an effect, where this is called.
        mToldLatency = delay;
    }
}

VstInt32 KXShellVSTEffectBase::getRecordedLatency() noexcept
{
    return std::atomic_ref<VstInt32> (getAeffect()->initialDelay).load (std::memory_order_relaxed);
}

void KXShellVSTEffectBase::storeRecordedLatency (VstInt32 latency) noexcept
{
    // Most calls find the latency there already (any value the host sets passes here); the host
    // reads the field after every block, so it is written only when it changes.
    // Counted after the store: a thread telling the host reads the count before the record.
    if (getRecordedLatency() != latency)
    {
        std::atomic_ref<VstInt32> (getAeffect()->initialDelay).store (latency, std::memory_order_relaxed);
        mRecordWrites.fetch_add (1);
    }
}
