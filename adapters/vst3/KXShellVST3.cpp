#include "adapters/vst3/KXShellVST3.h"

#include "adapters/common/KXPluginFormatTag.h"
#include "adapters/vst3/KXShellVST3CallThreads.h"
#include "adapters/vst3/KXShellVST3InstanceParameterController.h"
#include "adapters/vst3/KXVST3Globals.h"
#include "adapters/vst3/KXVstParameter.h"
#include "core/messaging/KXMessageThread.h"
#include "core/messaging/KXPortableMessage.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAAudioBlock.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXChannelLayouts.h"
#include "platform/KXLibraryPin.h"
#include "shell/editors/vst3/KXVST3Editor.h"

#include "base/source/updatehandler.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"
#include "pluginterfaces/vst/vstspeaker.h"

#include <juce_events/juce_events.h>

#include <xmmintrin.h>

#include <atomic>
#include <bit>
#include <cstdio>
#include <limits>
#include <new>
#include <thread>

using namespace Steinberg;
using namespace Steinberg::Vst;
using namespace KXShellVST3CallThreads;

namespace
{
int32_t countSpeakers (SpeakerArrangement arrangement)
{
    return std::popcount (static_cast<uint64_t> (arrangement));
}

// Flush-to-zero and denormals-are-zero for the length of one process call.
class ScopedDenormalFlush
{
public:
    ScopedDenormalFlush() : mSaved (_mm_getcsr()) { _mm_setcsr (mSaved | 0x8040u); }
    ~ScopedDenormalFlush() { _mm_setcsr (mSaved); }

private:
    unsigned int mSaved;
};

// The tempo getter an adapter installs in the VST3 environment. It shares the tempo cell with
// its adapter, so a caller that took the getter just before the adapter withdrew it reads a
// value, not a dangling adapter.
struct TempoGetter
{
    std::shared_ptr<std::atomic<double>> tempo;

    double operator()() const { return tempo->load (std::memory_order_relaxed); }
};
} // namespace

//==============================================================================
std::string makeBusName (SpeakerArrangement arrangement, bool input)
{
    const int32_t speakers = countSpeakers (arrangement);
    std::string name;
    if (speakers == 1)
        name = "Mono";
    else if (speakers == 2)
        name = "Stereo";
    else
        name = std::to_string (speakers) + " Channel";
    return name + (input ? " In" : " Out");
}

FUnknown* createKXShellVST3 (void*)
{
    // The SDK's edit controller makes its update handler lazily on first construction, without a
    // lock that holds for the check; a host may create effects on several threads at once.
    static const bool updateHandlerMade = Steinberg::UpdateHandler::instance() != nullptr;
    (void) updateHandlerMade;

    KX::setPluginFormatTag ("vst3");
    auto* effect = new (std::nothrow) KXShellVST3();
    if (effect == nullptr)
        return nullptr;
    return static_cast<IAudioProcessor*> (effect);
}

namespace
{
std::atomic<int> gLiveEffects { 0 };
} // namespace

int getNumLiveVST3Effects()
{
    return gLiveEffects.load();
}

//==============================================================================
KXShellVST3::KXShellVST3()
{
    ++gLiveEffects;
    // The environment asks the adapter constructed last.
    {
        QRATransportCallbacks callbacks;
        callbacks.enabled = true;
        callbacks.tempo = TempoGetter { mTempo };
        gVST3Environment.installTransportCallbacks (this, callbacks);
    }

    if (gVST3TypeGroup != nullptr)
    {
        for (int32_t i = 0; i < gVST3TypeGroup->getPlugInTypeCount(); ++i)
        {
            IQRAPlugInType* type = gVST3TypeGroup->getPlugInType (i);
            if (type == nullptr)
            {
                mChannelConfigurations.emplace_back (0u, 0u);
                continue;
            }
            mChannelConfigurations.emplace_back (static_cast<uint32_t> (getLayoutChannelCount (type->getInputLayout())),
                                                 static_cast<uint32_t> (getLayoutChannelCount (type->getOutputLayout())));
            mWantsSamplePosition = mWantsSamplePosition || type->wantsSamplePosition();
        }
    }

    addProcessContextRequirements (IProcessContextRequirements::kNeedContinousTimeSamples);
    mWatchdogLimitSeconds.store (getWatchdogLimitSeconds (getProcessSetup().maxSamplesPerBlock, getProcessSetup().sampleRate));
    mSampleRate.store (getProcessSetup().sampleRate);
}

KXShellVST3::~KXShellVST3()
{
    // Posted work (restarts, the watchdog's tick) must not reach a dying adapter.
    mPostedWork.detach();
    KX::KXTickerThread::remove (std::exchange (mWatchdog, 0));
    KX::KXTickerThread::remove (std::exchange (mHostValueTick, 0));
    gVST3Environment.withdrawTransportCallbacks (this);
    mHostWords.stopWatching();

    if (mPlugIn != nullptr)
        mPlugIn->setParameterController (nullptr);
    delete mParameterController;
    mParameterController = nullptr;

    // The instance's own destructor leaves its type group and its processing host.
    if (mPlugIn != nullptr)
        mPlugIn->release();
    mPlugIn = nullptr;
    --gLiveEffects;
}

//==============================================================================
tresult PLUGIN_API KXShellVST3::initialize (FUnknown* context)
{
    const tresult result = SingleComponentEffect::initialize (context);
    if (result != kResultOk)
        return result;

    addAudioInput (USTRING ("Stereo In"), SpeakerArr::kStereo);
    addAudioOutput (USTRING ("Stereo Out"), SpeakerArr::kStereo);

    instantiatePlugInForBuses();

    // After terminate and a new initialize the instance may stay (same channel count) while
    // terminate dropped the SDK's parameter objects.
    if (parameters.getParameterCount() == 0)
        rebuildParameters();

    IQRAPlugInType* type = mPlugIn != nullptr ? mPlugIn->getPlugInType() : nullptr;
    mHasSideInput = type != nullptr && type->hasSideInput();
    if (mHasSideInput)
        addAudioInput (USTRING ("Sidechain In"), SpeakerArr::kMono, kAux, 0);

    // A host that runs a Linux run loop gets its restarts on its own UI thread.
    FUnknownPtr<Linux::IRunLoop> runLoop (context);
    if (runLoop)
    {
        auto calls = KX::KXRunLoopCalls::create (runLoop);
        std::lock_guard<std::mutex> lock (mHandlerLock);
        mHostCalls = std::move (calls);
    }

    if (mWatchdog == 0)
        mWatchdog = startTick (kWatchdogIntervalMs, &KXShellVST3::watchdogTick, mWatchdogWaker);
    if (mHostValueTick == 0)
        mHostValueTick = startTick (kHostValueTickMs, &KXShellVST3::hostValueTick, mHostValueWaker);

    return kResultOk;
}

KX::KXTickerThread::Id KXShellVST3::startTick (int periodMs, bool (KXShellVST3::*tick)(), const KX::KXTickerThread::Waker& waker)
{
    return KX::KXTickerThread::add (periodMs, [adapter = mPostedWork.getHandle(), tick] {
        bool more = false;
        adapter.run ([&more, tick] (KXShellVST3& a) { more = (a.*tick)(); });
        return more;
    }, waker);
}

tresult PLUGIN_API KXShellVST3::terminate()
{
    KX::KXTickerThread::remove (std::exchange (mWatchdog, 0));
    KX::KXTickerThread::remove (std::exchange (mHostValueTick, 0));
    applyHostValues();

    std::unique_ptr<KX::KXRunLoopCalls> hostCalls;
    {
        std::lock_guard<std::mutex> lock (mHandlerLock);
        mRestartHandler = nullptr;
        hostCalls = std::move (mHostCalls);
    }
    hostCalls = nullptr; // unregisters from the host's loop, outside our lock
    mPendingRestartFlags.store (0); // a delivery that was queued there is gone with it
    mNewsWaitsForUiCall.store (false);

    return SingleComponentEffect::terminate();
}

tresult PLUGIN_API KXShellVST3::setComponentHandler (IComponentHandler* handler)
{
    // The host hands its handler over on its UI thread, where it expects the handler's calls.
    if (handler != nullptr)
        mUiThread.store (std::this_thread::get_id());
    const tresult result = SingleComponentEffect::setComponentHandler (handler);
    std::lock_guard<std::mutex> lock (mHandlerLock);
    mRestartHandler = getComponentHandler();
    return result;
}

//==============================================================================
void KXShellVST3::runResetSequence()
{
    // The watchdog works on the instance from the message thread.
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    mResetRequested.store (false);
    if (mPlugIn == nullptr)
        return;

    const double sampleRate = getProcessSetup().sampleRate;
    mPlugIn->setSampleRate (sampleRate);
    mPlugIn->invalidateAllParameters();
    mPlugIn->resetProcessing();
    mPlugIn->resetProcessingDone();
}

tresult PLUGIN_API KXShellVST3::setActive (TBool state)
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    // A replaced instance carries its state over: with the host's last values in it.
    applyHostValues();
    instantiatePlugInForBuses();
    if (mPlugIn != nullptr)
        mPlugIn->initializeProcessing();
    mProcessed.store (false);
    runResetSequence();
    mProcessingHost.setSampleRate (getProcessSetup().sampleRate);
    runResetSequence();
    // Activated again (Ardour does it after every export, on its audio thread): the next block
    // starts as a new instance's would; the request is lock-free, the reset runs in that block.
    if (state && mPlugIn != nullptr)
        mPlugIn->restartProcessing();
    endOfflineRun();
    return kResultOk;
}

int32_t KXShellVST3::chooseTypeIndex (int32_t inputChannels) const
{
    const auto typeCount = static_cast<int32_t> (mChannelConfigurations.size());
    const int32_t wanted = inputChannels - 1;
    if (wanted >= 0 && wanted < typeCount && gVST3TypeGroup->getPlugInType (wanted) != nullptr)
        return wanted;

    // A count that names no type (the host changed a bus behind our back): the stereo type,
    // which is what the buses fall back to, else the first type there is.
    for (int32_t i = 0; i < typeCount; ++i)
        if (mChannelConfigurations[static_cast<size_t> (i)].first == 2 && gVST3TypeGroup->getPlugInType (i) != nullptr)
            return i;
    for (int32_t i = 0; i < typeCount; ++i)
        if (gVST3TypeGroup->getPlugInType (i) != nullptr)
            return i;
    return -1;
}

void KXShellVST3::instantiatePlugInForBuses()
{
    if (gVST3TypeGroup == nullptr)
        return;

    BusInfo busInfo {};
    const int32_t channels = getBusInfo (kAudio, kInput, 0, busInfo) == kResultTrue ? busInfo.channelCount : 0;
    const int32_t typeIndex = chooseTypeIndex (channels);
    if (typeIndex < 0 || typeIndex == mTypeIndex)
        return;

    // The watchdog's reset works on the instance from the message thread.
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);

    IQRAPlugInType* type = gVST3TypeGroup->getPlugInType (typeIndex);
    IQRAPlugIn* created = type->createPlugInInstance();
    if (created == nullptr)
        return;
    mTypeIndex = typeIndex;

    KXGenericPreset preset;
    IQRAPlugIn* old = mPlugIn;
    const bool carryState = old != nullptr;
    if (carryState)
        old->getCurrentPreset (preset, true);
    mHostWords.stopWatching();

    mPlugIn = created;
    mPlugIn->setChannelName (std::string (mChannelName));
    mPlugIn->setChannelIndex (mChannelIndex);

    if (old != nullptr)
    {
        // Nothing of this adapter may reach the old instance once its deletion is on its way.
        old->setParameterController (nullptr);
        old->setProcessingHost (nullptr);
        const bool onMessageThread = KXPortableMessageDispatcher::isMessageThread();
        auto* posted = KXPortableMessageDispatcher::getInstance().post (makePortableLambdaMessage ([old] { old->release(); }));
        if (posted == nullptr && ! onMessageThread)
            old->release(); // no message thread to hand it to
    }

    auto* controller = new KXShellVST3InstanceParameterController (*this);
    delete mParameterController;
    mParameterController = controller;
    mPlugIn->setParameterController (mParameterController);

    mPlugIn->setProcessingHost (&mProcessingHost);

    if (carryState)
        mPlugIn->restoreHostState (preset, 1);
    watchInstance();

    rebuildParameters();

    const auto maxBlock = static_cast<uint32_t> (std::max<int32> (0, getProcessSetup().maxSamplesPerBlock));
    mPlugIn->setMaxBlockSize (maxBlock);
    mPlugIn->setBlockSize (maxBlock);
    mPlugIn->prepareToProcess();

    mProcessed.store (false);
    runResetSequence();
    // A new instance starts from the state the host had (or the default before any): nothing to
    // save yet.
    noteStateKnownToHost();
}

//==============================================================================
tresult PLUGIN_API KXShellVST3::setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                                    SpeakerArrangement* outputs, int32 numOuts)
{
    tresult result = kResultFalse;
    if (numIns == 1 && numOuts == 1 && inputs != nullptr && outputs != nullptr)
    {
        result = setMainBusArrangements (inputs[0], outputs[0]);
    }
    else if (numIns == 2 && numOuts == 1 && inputs != nullptr && outputs != nullptr)
    {
        result = setMainBusArrangements (inputs[0], outputs[0]);
        if (result == kResultTrue && countSpeakers (inputs[1]) > 3)
            result = kResultFalse;
    }

    setActive (true);
    return result;
}

tresult KXShellVST3::setMainBusArrangements (SpeakerArrangement input, SpeakerArrangement output)
{
    const int32_t inputCount = countSpeakers (input);
    const int32_t outputCount = countSpeakers (output);

    bool supported = false;
    for (const auto& [ins, outs] : mChannelConfigurations)
        if (ins != 0 && static_cast<int32_t> (ins) == inputCount && static_cast<int32_t> (outs) == outputCount)
            supported = true;

    // Our process passes at most kMaxBusChannels per bus, whatever a type might declare.
    if (inputCount > kMaxBusChannels || outputCount > kMaxBusChannels)
        supported = false;

    tresult result = kResultTrue;
    if (! supported)
    {
        input = SpeakerArr::kStereo;
        output = SpeakerArr::kStereo;
        result = kResultFalse;
    }

    AudioBus* inputBus = getAudioInput (0);
    AudioBus* outputBus = getAudioOutput (0);
    if (inputBus == nullptr || outputBus == nullptr)
        return kResultFalse;

    if (inputBus->getArrangement() != input)
    {
        inputBus->setArrangement (input);
        inputBus->setName (Steinberg::String (makeBusName (input, true).c_str()));
    }
    if (outputBus->getArrangement() != output)
    {
        outputBus->setArrangement (output);
        outputBus->setName (Steinberg::String (makeBusName (output, false).c_str()));
    }
    return result;
}

tresult PLUGIN_API KXShellVST3::setupProcessing (ProcessSetup& setup)
{
    mProcessMode.store (setup.processMode);
    const tresult result = SingleComponentEffect::setupProcessing (setup);

    // The watchdog runs on the message thread and reads only these, never the set-up itself.
    const ProcessSetup& accepted = getProcessSetup();
    mWatchdogLimitSeconds.store (getWatchdogLimitSeconds (accepted.maxSamplesPerBlock, accepted.sampleRate));
    mSampleRate.store (accepted.sampleRate);
    return result;
}

tresult PLUGIN_API KXShellVST3::setProcessing (TBool state)
{
    if (! state)
    {
        // Processing is off: the host is not inside process, so the reset (and any reset the
        // watchdog asked for) is done here, under the lock the watchdog's reset holds.
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        mProcessingHost.setSampleRate (getProcessSetup().sampleRate);
        mProcessed.store (false);
        runResetSequence();
        endOfflineRun();
        // The next block (after setProcessing (true)) starts as a new instance's would.
        if (mPlugIn != nullptr)
            mPlugIn->restartProcessing();
    }
    return kResultOk;
}

int32_t KXShellVST3::getMainBusChannelCount (bool input)
{
    BusInfo info {};
    return getBusInfo (kAudio, input ? kInput : kOutput, 0, info) == kResultOk ? info.channelCount : 0;
}

uint32 PLUGIN_API KXShellVST3::getLatencySamples()
{
    return mPlugIn != nullptr ? mPlugIn->getLatencySamples() : 0;
}

uint32 PLUGIN_API KXShellVST3::getTailSamples()
{
    if (mPlugIn == nullptr)
        return 0;

    const double samples = static_cast<double> (mPlugIn->getTailSamples()) * mPlugIn->getSampleRate();
    if (! (samples > 0.0))
        return 0;
    if (samples >= 4294967295.0)
        return kInfiniteTail;
    return static_cast<uint32> (samples);
}

//==============================================================================
tresult PLUGIN_API KXShellVST3::process (ProcessData& data)
{
    const InsideProcess inside;
    if (data.processContext != nullptr && (data.processContext->state & ProcessContext::kTempoValid) != 0)
        mTempo->store (data.processContext->tempo, std::memory_order_relaxed);

    // Hosts that set processing up for real time mark the blocks of an export offline in the
    // call alone (Ardour does): such a block is offline all the same.
    const bool offline = mProcessMode.load() == kOffline || data.processMode == kOffline;
    // The first real-time block after an offline run lets the news it held go, from the timer.
    noteBlockMode (offline);
    mHostWords.blockStarted();
    HostValueQueues hostValues (*this, data.inputParameterChanges);
    hostValues.handOverExpiredControllerWords();
    processBlock (data, hostValues, offline);
    // What the host placed at the block's end or past it is what the instance keeps, and a call
    // without audio (a host flushing its parameters) hands over all it carries.
    hostValues.handOverUpTo (std::numeric_limits<int32>::max());
    // What the host placed at the block's end (the value after it) moves the blend from the next
    // block on: told at the block's last sample, the host's last word in this block.
    tellEngineHostValues (data.outputParameterChanges, std::max<int32> (0, data.numSamples - 1));

    // An engine that lost values of the host's (more than it keeps came between two of its reads)
    // runs what it made of the rest: the parameter side is to take that, as a value handed over.
    if (hostValues.handedOver() || (mPlugIn != nullptr && mPlugIn->isEngineAheadOfValues()))
    {
        if (offline)
        {
            // Offline, this thread may lock: the parameter side takes the values now, so the
            // next block starts from them however fast the host renders.
            applyHostValues (true);
            // The watchdog asks for the latency these changes made, off this thread.
            mLatencyCheckPending.store (true);
            mWatchdogWaker.wake();
        }
        else
        {
            mHostValueWaker.wake();
        }
    }
    return kResultOk;
}

void KXShellVST3::processBlock (ProcessData& data, HostValueQueues& hostValues, bool offline)
{
    if (data.numInputs < 1 || data.numOutputs < 1 || data.inputs == nullptr || data.outputs == nullptr
        || data.numSamples <= 0)
        return;

    // The engine reset the watchdog asked for runs here, before the block, never beside a
    // block; its parameter side (sample rate, coefficients) was done off this thread.
    if (mResetRequested.exchange (false) && mPlugIn != nullptr)
    {
        mProcessed.store (false);
        mPlugIn->resetProcessing();
        mPlugIn->resetProcessingDone();
    }

    const AudioBusBuffers& mainIn = data.inputs[0];
    const AudioBusBuffers& mainOut = data.outputs[0];
    if (mainIn.numChannels < 1 || mainIn.numChannels > kMaxBusChannels || mainOut.numChannels < 1
        || mainOut.numChannels > kMaxBusChannels || mainIn.channelBuffers32 == nullptr
        || mainOut.channelBuffers32 == nullptr)
        return;

    float* inputChannels[kMaxBusChannels + 1] = {};
    float* outputChannels[kMaxBusChannels + 1] = {};
    for (int32 c = 0; c < mainIn.numChannels; ++c)
        inputChannels[c] = mainIn.channelBuffers32[c];
    if (data.numInputs == 2 && data.inputs[1].numChannels > 0 && data.inputs[1].channelBuffers32 != nullptr)
        inputChannels[mainIn.numChannels] = data.inputs[1].channelBuffers32[0];
    for (int32 c = 0; c < mainOut.numChannels; ++c)
        outputChannels[c] = mainOut.channelBuffers32[c];

    if (mWantsSamplePosition && data.processContext != nullptr && mPlugIn != nullptr)
    {
        const ProcessContext& context = *data.processContext;
        mPlugIn->setSamplePosition ((context.state & ProcessContext::kContTimeValid) != 0 ? context.continousTimeSamples
                                                                                        : context.projectTimeSamples);
    }

    if (mPlugIn == nullptr)
        return;

    // Both records carry the main input's count; an output bus with fewer channels than that
    // must not be written past its end.
    const int32 inputCount = mainIn.numChannels;
    const int32 outputCount = std::min (mainIn.numChannels, mainOut.numChannels);
    const int32 pointerCount = inputCount + 1; // the side input's pointer follows the main ones

    {
        ScopedDenormalFlush flush;
        mLastProcessTicks.store (juce::Time::getHighResolutionTicks());
        mProcessed.store (true);
        // Lock-free; a system call only at the first block after a pause. Offline blocks are
        // never a stall, so they leave the watchdog asleep.
        if (! offline)
            mWatchdogWaker.wake();

        // The block runs in pieces that start where a value of the host's changes, each with
        // what the host placed up to its start.
        int32 start = 0;
        for (;;)
        {
            hostValues.handOverUpTo (start);
            const int32 end = hostValues.nextChange (start, data.numSamples);

            float* pieceInputs[kMaxBusChannels + 1] = {};
            float* pieceOutputs[kMaxBusChannels + 1] = {};
            for (int32 c = 0; c < pointerCount; ++c)
                pieceInputs[c] = inputChannels[c] != nullptr ? inputChannels[c] + start : nullptr;
            for (int32 c = 0; c < outputCount; ++c)
                pieceOutputs[c] = outputChannels[c] + start;

            QRAAudioBlock input;
            input.frameCount = end - start;
            input.channelCount = inputCount;
            input.channels = pieceInputs;

            QRAAudioBlock output;
            output.frameCount = end - start;
            output.channelCount = outputCount;
            output.channels = pieceOutputs;

            mPlugIn->process (input, output);
            tellEngineHostValues (data.outputParameterChanges, start);
            if (end >= data.numSamples)
                break;
            start = end;
        }
    }
}

//==============================================================================
double KXShellVST3::getWatchdogLimitSeconds (int32 maxSamplesPerBlock, double sampleRate)
{
    float limit = 0.0f;
    if (sampleRate > 0.0)
        limit = 2.0f * static_cast<float> (maxSamplesPerBlock) / static_cast<float> (sampleRate);
    if (! (limit >= 0.1f))
        limit = 0.1f;
    return static_cast<double> (limit);
}

void KXShellVST3::checkWatchdog (int64_t nowTicks)
{
    // An offline run that went quiet ends and lets its news go; its blocks are never a stall.
    endQuietOfflineRun (nowTicks);
    if (! mProcessed.load() || isOfflineProcessing())
        return;

    const double limit = mWatchdogLimitSeconds.load();

    const int64_t last = mLastProcessTicks.load();
    const double elapsed = juce::Time::highResolutionTicksToSeconds (nowTicks - last);
    if (! (elapsed > limit))
        return;

    // A block that arrived meanwhile means the host is not stalled after all.
    if (mLastProcessTicks.load() != last)
        return;

    mProcessed.store (false);

    // The parameter side of the reset runs here, off the audio thread: the coefficients it makes
    // reach the engine through the queue; the next block only resets the engine.
    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        if (mPlugIn != nullptr)
        {
            mPlugIn->setSampleRate (mSampleRate.load());
            mPlugIn->invalidateAllParameters();
        }
    }
    mResetRequested.store (true);
}

int KXShellVST3::applyHostValues (bool printValues)
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    if (mPlugIn == nullptr)
        return 0;

    const StoringHostValues storing;
    return mPlugIn->applyHostParameterValues ([this, printValues] (int32_t index, double value) {
        if (printValues)
            std::printf ("KXShellVST3::process : %08d -> %g\n", static_cast<int> (index), mPlugIn->getParameterValue (index));
        (void) value;
    });
}

bool KXShellVST3::hostValueTick()
{
    // A host at rest brings no block: a controller word awaited in its queues goes once its life
    // ends by our clock.
    const bool held = handOverExpiredControllerWordsAtRest();
    const bool stored = applyHostValues() > 0;
    mQuietHostValueTickCount = stored ? 0 : mQuietHostValueTickCount + 1;
    return held || mQuietHostValueTickCount < kQuietHostValueTicks;
}

bool KXShellVST3::handOverExpiredControllerWordsAtRest()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    IQRAPlugIn* plugIn = mPlugIn;
    if (plugIn == nullptr)
        return false;
    return mHostWords.takeExpiredControllerWords ([plugIn] (int32_t index, double normalized, uint64_t latestAtSet) {
        handOverExpiredControllerWord (*plugIn, index, normalized, latestAtSet);
    });
}

bool KXShellVST3::watchdogTick()
{
    checkWatchdog (juce::Time::getHighResolutionTicks());
    reportPendingLatencyCheck();
    return (mProcessed.load() && ! isOfflineProcessing()) || mLatencyCheckPending.load() || holdsValuesNews();
}

void KXShellVST3::reportPendingLatencyCheck()
{
    if (mLatencyCheckPending.exchange (false))
        reportLatencyIfChanged();
    if (mNewsCheckPending.exchange (false) && getComponentHandler() != nullptr)
        requestRestart (kCheckHostNewsFlag);
}

//==============================================================================
tresult PLUGIN_API KXShellVST3::setChannelContextInfos (IAttributeList* list)
{
    const HostCall call (*this);
    if (list == nullptr)
        return kResultTrue;

    TChar name[128] = {};
    if (list->getString (ChannelContext::kChannelNameKey, name, sizeof (name)) == kResultTrue)
    {
        name[127] = 0;
        mChannelName = juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)))
                           .toStdString();
        if (mPlugIn != nullptr)
            mPlugIn->setChannelName (std::string (mChannelName));
    }

    int64 color = 0;
    if (list->getInt (ChannelContext::kChannelColorKey, color) == kResultTrue)
        mChannelColor = static_cast<uint32_t> (color);

    int64 index = 0;
    if (list->getInt (ChannelContext::kChannelIndexKey, index) == kResultTrue)
    {
        mChannelIndex = static_cast<uint32_t> (index);
        if (mPlugIn != nullptr)
            mPlugIn->setChannelIndex (mChannelIndex);
    }
    return kResultTrue;
}

uint32 PLUGIN_API KXShellVST3::addRef()
{
    return static_cast<uint32> (FUnknownPrivate::atomicAdd (refCount, 1));
}

uint32 PLUGIN_API KXShellVST3::release()
{
    const int32 left = FUnknownPrivate::atomicAdd (refCount, -1);
    if (left != 0)
        return static_cast<uint32> (left);
    refCount = -1000;
    // A host that unloaded us with this effect still held lets go of it from its own static
    // destructors at exit(), after ours ran: the environment and the type group this effect would
    // leave are gone, and the process ends anyway.
    if (KX::KXLibraryPin::isExiting())
        return 0;
    delete this;
    return 0;
}

IPlugView* PLUGIN_API KXShellVST3::createView (FIDString name)
{
    // A view is made on the host's UI thread; news waiting for that thread goes as this ends.
    mUiThread.store (std::this_thread::get_id());
    const HostCall call (*this, HostCall::kUiThreadCall);
    if (name == nullptr || std::strcmp (name, Vst::ViewType::kEditor) != 0)
        return nullptr;
    // Each editor holds its own use of the shared tooltip window, so an effect that never shows
    // an editor never creates the window.
    return new KXVST3Editor (this);
}
