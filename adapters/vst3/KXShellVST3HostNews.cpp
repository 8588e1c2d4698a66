// What the VST3 effect tells its host of its own changes (restartComponent, setDirty), on which
// thread and when, and the host calls it waits for.
#include "adapters/vst3/KXShellVST3.h"

#include "adapters/vst3/KXShellVST3CallThreads.h"
#include "core/messaging/KXMessageThread.h"
#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <thread>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace KXShellVST3CallThreads;

//==============================================================================
void KXShellVST3::requestRestart (int32 flags)
{
    if (flags == 0)
        return;
    if (mPendingRestartFlags.fetch_or (flags) == 0)
    {
        postRestartDelivery();
        return;
    }
    // A delivery is on its way and takes these flags along; one that waits for the host's UI
    // thread goes there now should a way have opened since (a view attached to a frame that
    // offers a run loop). A latency never waits for that thread.
    if (mNewsWaitsForUiCall.load() && KX::KXMessageThread::isHostDriven() && mNewsWaitsForUiCall.exchange (false))
        postRestartDelivery();
    else if (mNewsWaitsForUiCall.load())
        postLatencyDelivery();
}

void KXShellVST3::postRestartDelivery()
{
    auto deliver = [adapter = mPostedWork.getHandle()] { deliverPendingRestart (adapter); };
    {
        std::lock_guard<std::mutex> lock (mHandlerLock);
        if (mHostCalls != nullptr && mHostCalls->post (deliver))
            return;
    }

    // JUCE's message thread is the host's UI thread while the host's run loop drives it (a view
    // attached to a frame that offers one).
    if (KX::KXMessageThread::isHostDriven()
        && KXPortableMessageDispatcher::getInstance().postAsync (makePortableLambdaMessage (deliver)) != nullptr)
        return;

    // No way to the host's UI thread (Ardour offers no run loop in its context): the flags wait
    // for the host's next call there (see HostCall::kUiThreadCall). Our own threads never call
    // the host with values: its UI state may be per thread (Ardour's tempo map is, and it writes
    // its lanes from restartComponent).
    mNewsWaitsForUiCall.store (true);

    postLatencyDelivery();
}

void KXShellVST3::postLatencyDelivery()
{
    // A latency is the exception: a host takes it on any thread (Ardour 7.3 takes its process
    // lock for it, or none on its process thread), and one that makes no UI-thread call while the
    // editor is closed would never hear it. It goes from our message thread, once no host call of
    // ours is open.
    if ((mPendingRestartFlags.load() & (kLatencyChangedFlag | kCheckHostNewsFlag)) != 0)
        KXPortableMessageDispatcher::getInstance().postAsync (
            makePortableLambdaMessage ([adapter = mPostedWork.getHandle()] { deliverLatency (adapter); }));
}

void KXShellVST3::deliverLatency (const KXPostedWorkGuard<KXShellVST3>::Handle& adapter)
{
    bool changed = false;
    IPtr<IComponentHandler> handler;
    adapter.run ([&] (KXShellVST3& a) {
        // The host's own call may hold its locks, which its restartComponent takes too (Ardour's
        // setState): the last open call, as it ends, asks for a delivery again.
        if (a.mOpenHostCalls.load() > 0)
        {
            a.mDeliveryDeferred.store (true);
            return;
        }
        const int32 flags = a.mPendingRestartFlags.fetch_and (~kLatencyChangedFlag);
        changed = (flags & kLatencyChangedFlag) != 0;
        // A check for news finds the latency here; the values it may find wait for the UI call.
        if ((flags & kCheckHostNewsFlag) != 0 && a.mPlugIn != nullptr)
        {
            const std::lock_guard<std::recursive_mutex> lock (a.mInstanceLock);
            const auto latency = static_cast<int32_t> (a.mPlugIn->getLatencySamples());
            changed = (a.mReportedLatency.exchange (latency) != latency) || changed;
        }
        std::lock_guard<std::mutex> lock (a.mHandlerLock);
        handler = a.mRestartHandler;
    });
    if (! changed || handler == nullptr)
        return;
    const DeliveringNews delivering;
    handler->restartComponent (kLatencyChangedFlag);
}

void KXShellVST3::deliverOnUiThread()
{
    // Never from inside a delivery (the host reads values back from inside restartComponent, under
    // its own lock), nor on another thread than the one the host handed its handler over on.
    if (tDeliveringNews || ! mNewsWaitsForUiCall.load() || std::this_thread::get_id() != mUiThread.load())
        return;
    if (! mNewsWaitsForUiCall.exchange (false))
        return;
    deliverPendingRestart (mPostedWork.getHandle());
}

void KXShellVST3::allParametersChanged()
{
    if (getComponentHandler() != nullptr)
        requestRestart (kCheckHostNewsFlag | kCheckDirtyFlag);
}

void KXShellVST3::instanceValuesChanged()
{
    // What changes inside the host's own call (its automation, a state it loads) or in its
    // process call is the host's doing: it knows its state changed, though not to what, so the
    // next change of ours asks to be saved whatever it leaves. A state the host loads becomes the
    // one it has once it is in.
    const bool hostsOwn = tInsideProcess || tStoringHostValues || insideOwnHostCall();
    if (hostsOwn)
        mHostStateFingerprint.store (0);
    if (tInsideProcess)
    {
        mNewsCheckPending.store (true);
        mWatchdogWaker.wake();
    }
    else if (getComponentHandler() != nullptr)
        requestRestart (hostsOwn ? kCheckHostNewsFlag : kCheckHostNewsFlag | kCheckDirtyFlag);
}

void KXShellVST3::watchInstance()
{
    if (mPlugIn != nullptr)
        mHostWords.watch (*mPlugIn, [this] (int32_t, const uint32_t*, const double*) { instanceValuesChanged(); });
}

int32 KXShellVST3::findHostNews (bool withValues)
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    if (mPlugIn == nullptr)
        return 0;
    int32 flags = 0;
    // A value that a blend the host placed is about to move back to what the host was told (the
    // block said so already) is no news, though the parameter side has not stored the blend yet.
    IQRAPlugIn& plugIn = *mPlugIn;
    const auto stillNews = [this, &plugIn] (int32_t index) {
        return ! mHostWords.picture().believes (plugIn, index, plugIn.getLatestParameterValue (index));
    };
    if (withValues && ! mHostWords.picture().takeChanges (plugIn, stillNews).empty())
        flags |= Vst::kParamValuesChanged;
    const auto latency = static_cast<int32_t> (mPlugIn->getLatencySamples());
    if (mReportedLatency.exchange (latency) != latency)
        flags |= kLatencyChangedFlag;
    return flags;
}

int32 KXShellVST3::takeRestartFlags (bool& dirty)
{
    int32 flags = mPendingRestartFlags.exchange (0) & ~kSendEditsFlag;
    dirty = false;
    if ((flags & kCheckHostNewsFlag) != 0)
    {
        // A host reads every value back when it hears of new ones, under the lock its process
        // call takes, and a call that finds it taken skips the plug-in: Ardour 7.3 passes that
        // block through dry and queues what it read for the next. In an export that is a block
        // missing from the render, at whatever moment the news came: the values' news waits for
        // the end of the run (what the host automates there changes them, and it knows that).
        const bool hold = holdValuesNews();
        flags = (flags & ~kCheckHostNewsFlag) | findHostNews (! hold);
    }
    if ((flags & kCheckDirtyFlag) != 0)
    {
        flags &= ~kCheckDirtyFlag;
        const uint64_t now = stateFingerprint();
        dirty = now != 0 && mHostStateFingerprint.exchange (now) != now;
    }
    return flags;
}

void KXShellVST3::deliverPendingRestart (const KXPostedWorkGuard<KXShellVST3>::Handle& adapter)
{
    int32 flags = 0;
    bool dirty = false;
    std::vector<Edit> edits;
    IPtr<IComponentHandler> handler;
    adapter.run ([&] (KXShellVST3& a) {
        // The host stopped driving JUCE before this ran: our own thread never calls the host. The
        // message thread goes back to the host's as our thread stands aside; else the flags wait
        // for the host's next call on its UI thread.
        if (KX::KXMessageThread::isOwnThread())
        {
            if (KX::KXMessageThread::isHostDriven())
                a.postRestartDelivery();
            else
                a.mNewsWaitsForUiCall.store (true);
            return;
        }
        // A host call of this adapter is open: the host may hold its own locks around it, which
        // its restartComponent takes too. The last open call, as it ends, posts this again.
        a.mDeliveryDeferred.store (true);
        if (a.mOpenHostCalls.load() > 0)
            return;
        if (! a.mDeliveryDeferred.exchange (false))
            return; // that call ended meanwhile and posted a delivery of its own
        flags = a.takeRestartFlags (dirty);
        edits = a.takeEditsToSend();
        std::lock_guard<std::mutex> lock (a.mHandlerLock);
        handler = a.mRestartHandler;
    });
    if (handler == nullptr)
        return;

    // Outside the adapter's guard and every lock of ours: a host may wait in restartComponent
    // for a thread that is deleting the adapter or changing its parameters. The adapter may be
    // gone once restartComponent returns; the host's handler is ours to call until we let go.
    FUnknownPtr<IComponentHandler2> handler2 (handler);
    const DeliveringNews delivering;
    for (const Edit& e : edits)
    {
        if (e.kind == 'b')
            handler->beginEdit (e.id);
        else if (e.kind == 'p')
            handler->performEdit (e.id, e.value);
        else
            handler->endEdit (e.id);
    }
    if (flags != 0)
        handler->restartComponent (flags);
    if (dirty && handler2)
        handler2->setDirty (true);
}

namespace
{
// The adapter whose host call is innermost on this thread.
thread_local const KXShellVST3* tHostCallOf = nullptr;
} // namespace

KXShellVST3::HostCall::HostCall (KXShellVST3& effect, Kind kind)
    : mEffect (effect), mOuter (std::exchange (tHostCallOf, &effect)), mKind (kind)
{
    mEffect.mOpenHostCalls.fetch_add (1);
}

KXShellVST3::HostCall::~HostCall()
{
    tHostCallOf = mOuter;
    // The last thing the call does: a delivery that waited for it goes now, after the host's
    // call, on the host's UI thread or on the message thread, never on this one inside it.
    if (mEffect.mOpenHostCalls.fetch_sub (1) == 1 && mEffect.mDeliveryDeferred.exchange (false))
        mEffect.postRestartDelivery();
    // A call the host makes from its UI for its own display, outside any call of ours: news that
    // waits for that thread goes at its end.
    if (mKind == kUiThreadCall && mOuter == nullptr)
        mEffect.deliverOnUiThread();
}

bool KXShellVST3::insideOwnHostCall() const
{
    // A grouped instance that follows another adapter's host call is a change of ours for its
    // own host.
    return tHostCallOf == this;
}

std::vector<KXShellVST3::Edit> KXShellVST3::takeEditsToSend()
{
    std::vector<Edit> edits;
    {
        const std::lock_guard<std::mutex> lock (mEditsLock);
        edits.swap (mEdits);
    }
    for (const Edit& e : edits)
        if (e.kind == 'p')
            mHostWords.told (static_cast<int32_t> (e.id), e.value);

    if (! mBlendEditsPending.exchange (false) || mPlugIn == nullptr)
        return edits;
    // A host whose run loop drives its UI here moves its controls and writes its lanes from
    // performEdit alone (Ardour 7.3 takes output changes into its shadow values only); without
    // one, the output changes told it all it takes.
    bool runLoopDrives = KX::KXMessageThread::isHostDriven();
    {
        const std::lock_guard<std::mutex> lock (mHandlerLock);
        runLoopDrives = runLoopDrives || mHostCalls != nullptr;
    }
    IQRAPlugIn& plugIn = *mPlugIn;
    const int32_t count = std::min (kMaxBlendEdits, plugIn.getNumParameters());
    for (int32_t i = 0; i < count; ++i)
    {
        if (! mBlendEdits[i].pending.exchange (false, std::memory_order_acq_rel))
            continue;
        const ParamValue value = mBlendEdits[i].value.load (std::memory_order_relaxed);
        // Only what the instance still runs: a value the host set itself since is its own.
        const double now = plugIn.parameterValueToNormalized (i, plugIn.getLatestParameterValue (i));
        if (! runLoopDrives || std::abs (now - value) > 1.0e-6)
            continue;
        const auto id = static_cast<ParamID> (i);
        edits.push_back ({ 'b', id, 0.0 });
        edits.push_back ({ 'p', id, value });
        edits.push_back ({ 'e', id, 0.0 });
        mHostWords.told (i, value);
    }
    return edits;
}
