#include "adapters/vst2/KXShellVSTEffectBase.h"

#include "adapters/common/KXParameterValueText.h"
#include "adapters/common/KXPluginFormatTag.h"
#include "adapters/common/KXVST2Chunk.h"
#include "adapters/vst2/KXShellVSTInstanceParameterController.h"
#include "adapters/vst2/KXVST2Globals.h"
#include "adapters/vst2/KXVST2Text.h"
#include "core/messaging/KXMessageThread.h"
#include "shell/editors/vst2/KXShellVSTEffectEditor.h"
#include "core/messaging/KXPortableMessageDispatcher.h"
#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/IQRAPlugInTypeGroup.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAParameterHandler.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXLog.h"
#include "core/support/KXRefuseOnException.h"

#include <juce_core/juce_core.h>

#include <xmmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace
{
constexpr VstInt32 kTimeInfoFilter = kVstPpqPosValid | kVstTempoValid; // 0x600
constexpr unsigned int kFlushDenormalsBits = 0x8040;                  // FTZ | DAZ
constexpr int kWatchdogPeriodMs = 100;
constexpr double kWatchdogMinimumSeconds = 0.1;

// The host-value tick runs only when there is work: a value the host handed over or a change of
// the instance's values wakes it at once, and it publishes the instance's values for
// getParameter as it deals with them. After its last work it goes on for 20 ticks of 5 ms (a
// burst of automation is applied in batches rather than one wake-up per value) before it sleeps;
// blocks alone never wake it.
constexpr int kHostValuePeriodMs = 5;
constexpr int kQuietTicksBeforeSleep = 20;
constexpr VstIntPtr kCockosAnswer = 0xBEEF;

// The Cockos host extension selectors answered by vendorSpecific.
constexpr VstInt32 kVendorFormatDisplay = 7;
constexpr VstInt32 kVendorIsStepped = 8;
constexpr VstInt32 kVendorParseText = 27;

const char* const kNoPlugIn = "<no-plugin>";

// How deep the calling thread is in counted host calls of our effects' dispatchers: the host may
// be called from here only when it is inside one.
thread_local int tHostCallDepth = 0;

// Set while the calling thread applies values the host handed over: what the instance makes of
// them (the blend moving Drive and Comp included) is the host's own doing, never sent back.
thread_local int tApplyingHostValues = 0;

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

// Hosts call these on their audio thread (and effClose leaves no effect to tell anything): they
// neither count as a host call nor tell the host of a noted change.
bool countsAsHostCall (VstInt32 opcode)
{
    switch (opcode)
    {
        case effClose:
        case effProcessEvents:
        case KXVST2::effProcessVarIo:
        case effStartProcess:
        case effStopProcess:
        case KXVST2::effSetBypass:
            return false;
        default:
            return true;
    }
}

struct HostCallScope
{
    HostCallScope() noexcept { ++tHostCallDepth; }
    ~HostCallScope() { --tHostCallDepth; }
    HostCallScope (const HostCallScope&) = delete;
    HostCallScope& operator= (const HostCallScope&) = delete;
    static bool isOutermost() noexcept { return tHostCallDepth == 1; }
};

// A VST2 host gives a value text 8 bytes.
// VST2 hosts have always been shown two decimals of a parameter without value names, in at
// most 7 bytes: projects and automation lanes read those texts back.
const KX::KXValueTextRules kValueTextRules { KXVST2::kVstMaxParamStrLen, "<out-of-range>", "%.2f", 7 };

struct CanDoAnswer
{
    const char* text;
    VstInt32 answer;
};

const CanDoAnswer kCanDoAnswers[] = {
    { "sendVstEvents", -1 },
    { "sendVstMidiEvent", -1 },
    { "receiveVstEvents", -1 },
    { "receiveVstMidiEvent", -1 },
    { "receiveVstTimeInfo", -1 },
    { "offline", -1 },
    { "midiProgramNames", -1 },
    { "bypass", 1 },
    { "openCloseAnyThread", -1 },
    { "hasCockosExtensions", static_cast<VstInt32> (0xBEEF0000u) },
};
} // namespace

//==============================================================================
KXShellVSTEffectBase::KXShellVSTEffectBase (audioMasterCallback audioMaster)
    : AudioEffectX (audioMaster, 1, 0), mProcessingHost (&gVST2EffectEnvironment)
{
    // Deferred deletions (an instance replaced, an editor's view) need a running message thread.
    KX::KXMessageThread::acquire();

    mSharedSampleRate.store (getSampleRate());
    mWatchdogLimitSeconds.store (computeWatchdogLimit (getSampleRate(), getBlockSize()));
    programsAreChunks (true);
    canProcessReplacing (true);
    KX::setPluginPlatformName ("vst");
    ++gVST2LiveEffects;
}

KXShellVSTEffectBase::~KXShellVSTEffectBase()
{
    stopWatchdog();

    // The editor shows the instance: it goes first, while the instance and the message thread
    // are still there.
    auto* editor = mShellEditor;
    setEditor (nullptr);
    mShellEditor = nullptr;
    delete editor;

    stopWatchingInstance();
    if (mPlugIn != nullptr)
        mPlugIn->setParameterController (nullptr);
    delete mPlugIn;
    mPlugIn = nullptr;
    delete mParameterController;
    mParameterController = nullptr;

    freeChunk();
    deallocateArrangement (&mInputArrangement);
    deallocateArrangement (&mOutputArrangement);

    --gVST2LiveEffects;

    // The last use of the message thread stops it and shuts the window system down; the
    // instance is gone by now, so none of its work is left for a thread that no longer runs.
    KX::KXMessageThread::release();
}

void KXShellVSTEffectBase::stopWatchdog()
{
    // Detaching waits for a tick that is running and keeps every later one away.
    mPostedWork.detach();

    {
        std::lock_guard<std::mutex> lock (mTimerLock);
        mTimersStopped = true;
        KX::KXTickerThread::remove (std::exchange (mWatchdog, 0));
        KX::KXTickerThread::remove (std::exchange (mHostValueTick, 0));
    }
    stopWatchingInstance();
}

KX::KXTickerThread::Id KXShellVSTEffectBase::startTick (int periodMs, bool (KXShellVSTEffectBase::*tick)(), const KX::KXTickerThread::Waker& waker)
{
    return KX::KXTickerThread::add (periodMs, [target = mPostedWork.getHandle(), tick] {
        bool more = false;
        target.run ([tick, &more] (KXShellVSTEffectBase& effect) { more = (effect.*tick)(); });
        return more;
    }, waker);
}

//==============================================================================
bool KXShellVSTEffectBase::isInsideHostCall() noexcept
{
    return tHostCallDepth > 0;
}

VstIntPtr KXShellVSTEffectBase::dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt)
{
    if (! countsAsHostCall (opcode))
        return AudioEffectX::dispatcher (opcode, index, value, ptr, opt);

    const HostCallScope scope;
    const VstIntPtr result = AudioEffectX::dispatcher (opcode, index, value, ptr, opt);
    // Still counted: a host that answers ioChanged by calling us again finds a call in progress.
    if (HostCallScope::isOutermost())
    {
        // Values first: applying what the host handed over can change the latency too.
        tellNotedStateChange();
        tellNotedLatencyChange();
    }
    return result;
}

//==============================================================================
void KXShellVSTEffectBase::finishSetup()
{
    instantiatePlugIn();
    setNumParams (static_cast<VstInt32> (mNumParameters));
    if (mShellEditor == nullptr)
    {
        mShellEditor = new KXShellVSTEffectEditor (this);
        setEditor (mShellEditor);
    }

    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        mHostValues.resize (static_cast<int32_t> (mNumParameters));
        publishInstanceValues();
    }

    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        watchInstance();
    }

    std::lock_guard<std::mutex> lock (mTimerLock);
    if (! mTimersStopped && mHostValueTick == 0)
        mHostValueTick = startTick (kHostValuePeriodMs, &KXShellVSTEffectBase::hostValueTick, mHostValueWaker);
}

void KXShellVSTEffectBase::allocateArrangements()
{
    makeArrangement (&mInputArrangement, getAeffect()->numInputs);
    makeArrangement (&mOutputArrangement, getAeffect()->numOutputs);
}

bool KXShellVSTEffectBase::makeArrangement (VstSpeakerArrangement** arrangement, VstInt32 numChannels)
{
    if (! allocateArrangement (arrangement, numChannels))
        return false;

    (*arrangement)->type = numChannels == 2 ? kSpeakerArrStereo : kSpeakerArrMono;
    return true;
}

bool KXShellVSTEffectBase::isSupportedChannelCount (VstInt32 numChannels)
{
    return numChannels >= 1 && gVST2TypeGroup != nullptr && gVST2TypeGroup->getPlugInType (numChannels - 1) != nullptr;
}

//==============================================================================
void KXShellVSTEffectBase::prepareInstance()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    applyHostValues();
    instantiatePlugIn();
    watchInstance();
    resetInstance();
    if (mPlugIn != nullptr)
        setInitialDelay (static_cast<VstInt32> (mPlugIn->getLatencySamples()));
    resetProcessing();
    updateSampleRate();
    publishInstanceValues();
}

void KXShellVSTEffectBase::open()
{
    prepareInstance();

    std::lock_guard<std::mutex> lock (mTimerLock);
    if (! mTimersStopped && mWatchdog == 0)
        mWatchdog = startTick (kWatchdogPeriodMs, &KXShellVSTEffectBase::watchdogTick, mWatchdogWaker);
}

void KXShellVSTEffectBase::close()
{
    std::lock_guard<std::mutex> lock (mTimerLock);
    KX::KXTickerThread::remove (std::exchange (mWatchdog, 0));
}

void KXShellVSTEffectBase::setSampleRate (float sampleRate)
{
    // The SDK's record keeps only usable values; the copies follow what it kept.
    AudioEffectX::setSampleRate (sampleRate);
    mSharedSampleRate.store (getSampleRate());
    mWatchdogLimitSeconds.store (computeWatchdogLimit (getSampleRate(), getBlockSize()));
}

void KXShellVSTEffectBase::setBlockSize (VstInt32 blockSize)
{
    AudioEffectX::setBlockSize (blockSize);
    mWatchdogLimitSeconds.store (computeWatchdogLimit (getSampleRate(), getBlockSize()));
}

double KXShellVSTEffectBase::computeWatchdogLimit (float sampleRate, VstInt32 blockSize)
{
    float limit = 0.0f;
    if (sampleRate > 0.0f)
        limit = 2.0f * static_cast<float> (blockSize) / sampleRate;
    if (! (limit >= static_cast<float> (kWatchdogMinimumSeconds)))
        limit = static_cast<float> (kWatchdogMinimumSeconds);
    return static_cast<double> (limit);
}

void KXShellVSTEffectBase::suspend() {}

void KXShellVSTEffectBase::resume()
{
    if (mInputArrangement != nullptr)
        mNumInputs = mInputArrangement->numChannels;
    if (mOutputArrangement != nullptr)
        mNumOutputs = mOutputArrangement->numChannels;

    prepareInstance();
    // Resumed (Ardour suspends and resumes after every export): the next block starts as a new
    // instance's would; the request is lock-free, the reset runs in that block.
    if (mPlugIn != nullptr)
        mPlugIn->restartProcessing();

    AudioEffectX::resume();
}

//==============================================================================
int64_t KXShellVSTEffectBase::toSamplePosition (double position)
{
    // Converting a negative, NaN or too large double to an integer is undefined; hosts do send
    // negative positions during pre-roll.
    if (! (position > 0.0))
        return 0;
    if (position >= static_cast<double> (std::numeric_limits<int64_t>::max()))
        return std::numeric_limits<int64_t>::max();
    return static_cast<int64_t> (position);
}

int64_t KXShellVSTEffectBase::getCurrentTicks()
{
    return juce::Time::getHighResolutionTicks();
}

void KXShellVSTEffectBase::processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames)
{
    // The engine reset the watchdog asked for runs here, where it cannot overlap a block; the
    // parameter side of it is done already, off this thread.
    if (mResetRequested.exchange (false))
        resetEngineAfterStall();

    mLastProcessTicks.store (getCurrentTicks());
    mProcessed.store (true);
    // Blocks come: the watchdog runs while they do (lock-free; a system call only when it slept,
    // at the first block after a pause). The host-value tick is no business of a block's: what it
    // does is woken by setParameter and by the instance's own changes.
    mWatchdogWaker.wake();

    if (mWantsSamplePosition && mPlugIn != nullptr)
        if (const VstTimeInfo* info = getTimeInfo (kTimeInfoFilter))
            mPlugIn->setSamplePosition (toSamplePosition (info->samplePos));

    processAudio (sampleFrames, mNumInputs, inputs, mNumOutputs, outputs);
}

void KXShellVSTEffectBase::processAudio (VstInt32 frames, VstInt32 numInputs, float** inputs, VstInt32 numOutputs, float** outputs)
{
    if (frames <= 0 || mPlugIn == nullptr)
        return;

    const unsigned int savedControlWord = _mm_getcsr();
    _mm_setcsr (savedControlWord | kFlushDenormalsBits);

    QRAAudioBlock input { frames, numInputs, 0, inputs };
    QRAAudioBlock output { frames, numOutputs, 0, outputs };
    mPlugIn->process (input, output);
    mProcessed.store (true);

    _mm_setcsr (savedControlWord);
}

void KXShellVSTEffectBase::timerCallback()
{
    if (! mProcessed.load())
        return;

    const int64_t last = mLastProcessTicks.load();
    const double elapsed = juce::Time::highResolutionTicksToSeconds (getCurrentTicks() - last);
    if (! (elapsed > mWatchdogLimitSeconds.load()))
        return;

    // A block that arrived meanwhile means the host is not stalled after all.
    if (mLastProcessTicks.load() != last)
        return;

    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        resetAfterStall();
    }
    mProcessed.store (false);
    mResetRequested.store (true);
}

bool KXShellVSTEffectBase::watchdogTick()
{
    timerCallback();
    return mProcessed.load();
}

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
            publishInstanceValues();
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
    const int applied = mHostValues.takePending (
        [this] (int32_t index, float value) {
            if (mPlugIn != nullptr)
                mPlugIn->storeHostParameterValue (index, normalizedToParameterValue (index, value));
        },
        [this] (int32_t index) {
            return mPlugIn != nullptr ? parameterValueToNormalized (index, static_cast<float> (mPlugIn->getParameterValue (index)))
                                      : 0.0f;
        });

    // Oversampling switched by automation changes the latency: the record follows at once, the
    // host hears of it in its next call.
    if (applied > 0)
        followLatencyInRecord();
    return applied;
}

void KXShellVSTEffectBase::publishInstanceValues()
{
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    if (mPlugIn == nullptr)
        return;
    for (int32_t i = 0; i < mHostValues.size(); ++i)
        mHostValues.publish (i, parameterValueToNormalized (i, static_cast<float> (mPlugIn->getParameterValue (i))));
}

//==============================================================================
void KXShellVSTEffectBase::updateSampleRate()
{
    const double sampleRate = getSampleRate();
    mProcessingHost.setSampleRate (sampleRate);

    if (mPlugIn != nullptr)
    {
        mPlugIn->setSampleRate (sampleRate);
        mPlugIn->invalidateAllParameters();
    }
}

void KXShellVSTEffectBase::resetProcessing() {}
void KXShellVSTEffectBase::resetInstance() {}
void KXShellVSTEffectBase::instantiatePlugIn() {}
void KXShellVSTEffectBase::resetAfterStall() {}
void KXShellVSTEffectBase::resetEngineAfterStall() {}

uint32_t KXShellVSTEffectBase::toParameterId (uint32_t parameterId)
{
    return parameterId;
}

//==============================================================================
float KXShellVSTEffectBase::normalizedToParameterValue (VstInt32 index, float normalized)
{
    if (mPlugIn == nullptr)
        return 0.0f;
    return static_cast<float> (mPlugIn->normalizedToParameterValue (index, normalized));
}

float KXShellVSTEffectBase::parameterValueToNormalized (VstInt32 index, float value)
{
    if (mPlugIn == nullptr)
        return 0.0f;
    return static_cast<float> (mPlugIn->parameterValueToNormalized (index, value));
}

VstInt32 KXShellVSTEffectBase::mapParameterIndex (uint32_t parameterId)
{
    if (mUsesDirectIndices)
        return static_cast<VstInt32> (parameterId);
    if (mPlugIn == nullptr)
        return -1;
    return mPlugIn->findParameterIndex (toParameterId (parameterId));
}

bool KXShellVSTEffectBase::beginParameterEdit (uint32_t parameterId)
{
    return beginEdit (mapParameterIndex (parameterId));
}

bool KXShellVSTEffectBase::endParameterEdit (uint32_t parameterId)
{
    return endEdit (mapParameterIndex (parameterId));
}

void KXShellVSTEffectBase::setParameter (VstInt32 index, float value)
{
    // A host value that is not a number must never become a parameter value.
    // Handed over whatever the thread: even asking JUCE whether this is the message thread
    // takes a lock.
    if (isParameterIndex (index) && std::isfinite (value) && mHostValues.set (index, value))
    {
        mHostPicture.note (index, value);
        // The engine runs the next block with it (hosts set automation right before the block it
        // belongs to); the parameter side stores the very same plain value on the tick.
        if (IQRAPlugIn* plugIn = mPlugIn)
            plugIn->handOverHostParameterValue (index, static_cast<float> (plugIn->normalizedToParameterValue (index, value)));
        mHostValueWaker.wake();
    }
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
    mHostPicture.note (index, value);
    callHost (audioMasterAutomate, index, 0, nullptr, value);
}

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
        mHostPicture.note (index, plugIn->parameterValueToNormalized (index, values[i]));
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
    if (mPlugIn != nullptr && mHostPicture.getFollowed() != mPlugIn)
        mHostPicture.follow (*mPlugIn, [this] (int32_t count, const uint32_t* indices, const double* values) {
            instanceValuesChanged (count, indices, values);
        });
}

void KXShellVSTEffectBase::stopWatchingInstance()
{
    mHostPicture.stopFollowing();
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
        news = mHostPicture.takeChanges (*mPlugIn);
    }
    // VST2 hosts learn a value only through audioMasterAutomate; updateDisplay alone makes
    // most of them redraw their own stale picture.
    for (const auto& change : news)
        callHost (audioMasterAutomate, change.index, 0, nullptr, static_cast<float> (change.normalized));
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
    for (;;)
    {
        ioChanged();

        // A latency asked for while the host was answering is stored and told now, by this
        // thread: hosts read the record in ioChanged, and two calls at once confuse them.
        const std::lock_guard<std::mutex> lock (mLatencyLock);
        mToldLatency = getRecordedLatency();
        if (mToldLatency == mWantedLatency)
        {
            mTellingHost = false;
            return;
        }
        storeRecordedLatency (mWantedLatency);
    }
}

void KXShellVSTEffectBase::followLatencyInRecord()
{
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
    if (getRecordedLatency() != latency)
        std::atomic_ref<VstInt32> (getAeffect()->initialDelay).store (latency, std::memory_order_relaxed);
}

float KXShellVSTEffectBase::getParameter (VstInt32 index)
{
    return mHostValues.get (index);
}

//==============================================================================
void KXShellVSTEffectBase::getProgramName (char* name)
{
    char text[32];
    std::snprintf (text, sizeof (text), "Program %d", static_cast<int> (getProgram()));
    KX::copyVST2Text (name, text, KXVST2::kVstMaxProgNameLen);
}

void KXShellVSTEffectBase::setProgramName (const char*) {}

void KXShellVSTEffectBase::getParameterLabel (VstInt32 index, char* label)
{
    if (mPlugIn == nullptr)
    {
        KX::copyVST2Text (label, kNoPlugIn, KXVST2::kVstMaxParamStrLen);
        return;
    }

    char unit[KXVST2::kVstMaxParamStrLen + 1] = {};
    mPlugIn->copyParameterUnit (index, unit, KXVST2::kVstMaxParamStrLen);
    KX::copyVST2Text (label, unit, KXVST2::kVstMaxParamStrLen);
}

void KXShellVSTEffectBase::getParameterDisplay (VstInt32 index, char* text)
{
    formatParameterDisplay (index, getParameter (index), text);
}

void KXShellVSTEffectBase::getParameterName (VstInt32 index, char* text)
{
    const char* name = mPlugIn != nullptr ? mPlugIn->getParameterName (index) : kNoPlugIn;
    const std::string shortName = KX::shortenParameterName (name != nullptr ? name : "");
    KX::copyVST2Text (text, shortName.c_str(), KXVST2::kVstMaxParamStrLen);
}

bool KXShellVSTEffectBase::canParameterBeAutomated (VstInt32 index)
{
    return mPlugIn != nullptr && mPlugIn->isParameterAutomatable (index);
}

bool KXShellVSTEffectBase::string2parameter (VstInt32 index, const char* text)
{
    float normalized = 0.0f;
    if (parseParameterText (index, text, normalized))
        setParameter (index, normalized);
    return true;
}

bool KXShellVSTEffectBase::getParameterProperties (VstInt32 index, KXVST2::VstParameterProperties* properties)
{
    if (mPlugIn == nullptr || properties == nullptr)
        return false;

    properties->flags = 0;
    char label[KXVST2::kVstMaxLabelLen + 1] = {};
    mPlugIn->copyParameterName (index, label, KXVST2::kVstMaxLabelLen);
    KX::copyVST2Text (properties->label, label, sizeof (properties->label));
    properties->flags |= KXVST2::kVstParameterCanRamp;
    return true;
}

void KXShellVSTEffectBase::formatParameterDisplay (VstInt32 index, float normalized, char* text)
{
    if (text == nullptr)
        return;

    if (mPlugIn == nullptr)
    {
        KX::copyVST2Text (text, kNoPlugIn, KXVST2::kVstMaxParamStrLen);
        return;
    }

    const float plain = normalizedToParameterValue (index, normalized);
    const std::string shown = KX::formatParameterValueText (*mPlugIn, index, plain, kValueTextRules);
    KX::copyVST2Text (text, shown.c_str(), KXVST2::kVstMaxParamStrLen);
}

bool KXShellVSTEffectBase::parseParameterText (VstInt32 index, const char* text, float& normalized)
{
    if (text == nullptr || mPlugIn == nullptr)
        return false;

    const auto plain = KX::parseParameterValueText (*mPlugIn, index, text, kValueTextRules);
    if (! plain.has_value())
        return false;

    normalized = parameterValueToNormalized (index, static_cast<float> (*plain));
    return true;
}

//==============================================================================
uint32_t KXShellVSTEffectBase::computeChunkSize()
{
    uint32_t presetLength = 0;

    if (mPlugIn != nullptr)
    {
        KXGenericPreset preset;
        mPlugIn->getCurrentPreset (preset, true);
        MemoryStream stream (128);
        if (writeGenericPreset (preset, stream))
            presetLength = stream.getSize();
    }

    return static_cast<uint32_t> (KX::getVST2ChunkSize (mNumParameters, presetLength));
}

bool KXShellVSTEffectBase::hasPresetTrailer()
{
    return true;
}

void KXShellVSTEffectBase::allocateChunk (uint32_t size)
{
    if (size == mChunkSize && mChunkBuffer.size() == size)
        return;

    mChunkBuffer.assign (size, 0);
    mChunkSize = size;
}

void KXShellVSTEffectBase::freeChunk()
{
    mChunkBuffer.clear();
    mChunkBuffer.shrink_to_fit();
    mChunkSize = 0;
}

VstInt32 KXShellVSTEffectBase::getChunk (void** data, bool)
{
    if (data == nullptr)
        return 0;

    // Values the host set before it asked belong in the block.
    const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
    applyHostValues();
    publishInstanceValues();

    // The block is written in one pass (the preset serialised once); the vector keeps its
    // allocation while the size stays the same.
    const size_t size = KX::writeVST2Chunk (mChunkBuffer, mPlugIn, mManufacturerCode, mTypeCode, mNumParameters,
                                            [this] (int32_t index) { return static_cast<double> (getParameter (index)); });
    mChunkSize = static_cast<uint32_t> (size);
    *data = mChunkBuffer.data();
    return static_cast<VstInt32> (size);
}

VstInt32 KXShellVSTEffectBase::setChunk (void* data, VstInt32 byteSize, bool isPreset)
{
    return KX::refuseOnException ("KXShellVSTEffectBase::setChunk", VstInt32 (0),
                                  [&] { return readChunk (data, byteSize, isPreset); });
}

VstInt32 KXShellVSTEffectBase::readChunk (void* data, VstInt32 byteSize, bool isPreset)
{
    if (data == nullptr || byteSize <= 0)
        return 0;

    KX::KXVST2ChunkData chunk;
    if (! KX::parseVST2Chunk (data, static_cast<size_t> (byteSize), chunk))
    {
        logMessage (1, "Error: VST2 chunk of %d bytes refused: not a chunk of this plug-in or shorter than it claims\n",
                    static_cast<int> (byteSize));
        return 0;
    }

    {
        // Values the host set before the chunk must not land on top of it later.
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        applyHostValues();

        if (mPlugIn != nullptr)
        {
            const auto source =
                KX::applyVST2Chunk (chunk, *mPlugIn, ! isPreset, [this] (int32_t index, uint32_t parameterId, double plain) {
                    mPlugIn->setParameterValue (index, plain, false);
                    notifyEditorParameterChanged (parameterId);
                });
            if (source == KX::KXVST2ChunkSource::kNothing)
            {
                logMessage (1, "Error: VST2 chunk of %d bytes holds nothing this instance takes; the state is left as it was\n",
                            static_cast<int> (byteSize));
                return 0;
            }
        }

        updateSampleRate();
        publishInstanceValues();
    }
    // The host restores its own undo with a session or a preset of its own: the chunk is no
    // step of ours to undo.
    if (mPlugIn != nullptr)
        mPlugIn->clearUndoHistory();
    tellHostOfLoadedValues();
    reportLatencyChange();
    return 1;
}

void KXShellVSTEffectBase::tellHostOfLoadedValues()
{
    std::vector<KX::KXHostParameterMirror::Change> news;
    {
        const std::lock_guard<std::recursive_mutex> lock (mInstanceLock);
        if (mPlugIn == nullptr)
            return;
        news = mHostPicture.takeChanges (*mPlugIn);
    }
    if (news.empty())
        return;

    // Hosts part ways here. One that re-reads every value on updateDisplay (and says so) takes
    // each audioMasterAutomate as an edit of the user's: the load would land in its undo history
    // and mark its session modified. One that answers 0 reads nothing, and only automation moves
    // its controls and the values it saves.
    if (updateDisplay())
        return;
    for (const auto& change : news)
        callHost (audioMasterAutomate, change.index, 0, nullptr, static_cast<float> (change.normalized));
}

void KXShellVSTEffectBase::notifyEditorParameterChanged (uint32_t parameterId)
{
    if (mShellEditor != nullptr)
        mShellEditor->notifyParameterChanged (mapParameterIndex (parameterId));
}

void KXShellVSTEffectBase::reloadEditorPlugInUI()
{
    if (mShellEditor != nullptr)
        mShellEditor->reloadPlugInUI();
}

//==============================================================================
bool KXShellVSTEffectBase::setSpeakerArrangement (VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    if (input == nullptr || output == nullptr)
        return false;

    bool result = true;

    // Only channel counts that a plug-in type exists for are taken; anything else falls back to
    // the record's count, so that the next instantiation always finds its type.
    if (input->numChannels > getAeffect()->numInputs || ! isSupportedChannelCount (input->numChannels))
    {
        makeArrangement (&mInputArrangement, getAeffect()->numInputs);
        result = false;
    }
    else if (! matchArrangement (&mInputArrangement, input))
    {
        return false;
    }

    if (mInputArrangement != nullptr && output->numChannels == mInputArrangement->numChannels)
    {
        if (! matchArrangement (&mOutputArrangement, output))
            return false;
    }
    else
    {
        matchArrangement (&mOutputArrangement, mInputArrangement);
        result = false;
    }

    return result;
}

bool KXShellVSTEffectBase::getSpeakerArrangement (VstSpeakerArrangement** input, VstSpeakerArrangement** output)
{
    if (input == nullptr || output == nullptr)
        return false;

    *input = mInputArrangement;
    *output = mOutputArrangement;
    return true;
}

//==============================================================================
bool KXShellVSTEffectBase::setBypass (bool onOff)
{
    if (mPlugIn != nullptr)
        setParameter (mPlugIn->getBypassParameterIndex(), onOff ? 1.0f : 0.0f);
    return true;
}

bool KXShellVSTEffectBase::getEffectName (char* name)
{
    KX::copyVST2Text (name, mProductName.c_str(), KXVST2::kVstMaxEffectNameLen);
    return true;
}

bool KXShellVSTEffectBase::getVendorString (char* text)
{
    KX::copyVST2Text (text, mVendorName.c_str(), KXVST2::kVstMaxVendorStrLen);
    return true;
}

bool KXShellVSTEffectBase::getProductString (char* text)
{
    KX::copyVST2Text (text, mProductName.c_str(), KXVST2::kVstMaxProductStrLen);
    return true;
}

VstInt32 KXShellVSTEffectBase::getGetTailSize()
{
    if (mTailSeconds < 0.0f)
        return -1;

    // A product past the 32-bit range must not reach the integer conversion.
    const double samples = static_cast<double> (mTailSeconds) * static_cast<double> (getSampleRate());
    if (! (samples > 0.0))
        return 0;
    if (samples >= static_cast<double> (std::numeric_limits<VstInt32>::max()))
        return std::numeric_limits<VstInt32>::max();
    return static_cast<VstInt32> (samples);
}

VstInt32 KXShellVSTEffectBase::getPlugCategory()
{
    return (getAeffect()->flags & effFlagsIsSynth) != 0 ? kPlugCategSynth : kPlugCategEffect;
}

VstInt32 KXShellVSTEffectBase::canDo (const char* text)
{
    if (text == nullptr)
        return 0;

    for (const auto& entry : kCanDoAnswers)
        if (std::strcmp (entry.text, text) == 0)
            return entry.answer;

    return 0;
}

VstIntPtr KXShellVSTEffectBase::vendorSpecific (VstInt32 selector, VstIntPtr value, void* ptr, float opt)
{
    const auto index = static_cast<VstInt32> (value);

    if (selector == kVendorFormatDisplay && ptr != nullptr)
    {
        formatParameterDisplay (index, opt, static_cast<char*> (ptr));
        return kCockosAnswer;
    }

    if (selector == kVendorIsStepped && mPlugIn != nullptr)
        return mPlugIn->getParameterTaper (index) == 2 ? kCockosAnswer : 0;

    if (selector == kVendorParseText && ptr != nullptr)
    {
        auto* text = static_cast<char*> (ptr);
        float normalized = 0.0f;
        parseParameterText (index, text, normalized);

        char number[64];
        std::snprintf (number, sizeof (number), "%f", static_cast<double> (normalized));
        KX::copyVST2Text (text, number, KXVST2::kVstMaxParamStrLen);
        return kCockosAnswer;
    }

    return 0;
}

//==============================================================================
int32_t KXShellVSTEffectBase::getPositionAndTempo (double& position, double& tempo)
{
    const VstTimeInfo* info = getTimeInfo (kTimeInfoFilter);
    if (info == nullptr || ! std::isfinite (info->tempo) || info->tempo <= 0.0)
        return 1;

    position = info->ppqPos;
    tempo = info->tempo;
    return 0;
}

bool KXShellVSTEffectBase::hostSendsTimeInfo()
{
    return canHostDo ("sendVstTimeInfo") == 1;
}
