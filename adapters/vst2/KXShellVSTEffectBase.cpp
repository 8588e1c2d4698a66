#include "adapters/vst2/KXShellVSTEffectBase.h"

#include "adapters/common/KXPluginFormatTag.h"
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
#include "core/support/KXLog.h"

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
// the instance's values wakes it at once (see KXShellVSTEffectHostValues.cpp).
constexpr int kHostValuePeriodMs = 5;

// What the host's automation moves besides (the blend moving Drive and Comp) reaches its picture
// at most 20 times a second while it plays: often enough for its controls to follow, never once
// per block.
constexpr double kValueNewsGapSeconds = 0.05;

// How deep the calling thread is in counted host calls of our effects' dispatchers: the host may
// be called from here only when it is inside one.
thread_local int tHostCallDepth = 0;

// Hosts call these on their audio thread (and effClose leaves no effect to tell anything): they
// neither count as a host call nor tell the host of a noted change. Any call on the host's audio
// thread is treated so too (see dispatcher).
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
    : AudioEffectX (audioMaster, 1, 0),
      mProcessingHost (&gVST2EffectEnvironment),
      mNewsGapTicks (juce::Time::secondsToHighResolutionTicks (kValueNewsGapSeconds))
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
    // On the host's audio thread (MusE's effCanBeAutomated before a block, a host asking for a
    // parameter's text from inside our audioMasterAutomate in a block) no call is the outermost
    // one: what the end of a call does locks, allocates and calls the host back. The block's own
    // end tells what may be told there; the rest waits for a call on another thread.
    if (! countsAsHostCall (opcode) || mBlockThreads.isAudioThread())
        return AudioEffectX::dispatcher (opcode, index, value, ptr, opt);

    const HostCallScope scope;
    const VstIntPtr result = AudioEffectX::dispatcher (opcode, index, value, ptr, opt);
    // Still counted: a host that answers ioChanged by calling us again finds a call in progress.
    if (HostCallScope::isOutermost())
    {
        // What the host set on this thread a moment ago is applied now, not on the next tick, so
        // that what it moved is told in this call: Qtractor sets its automation's values and
        // then shows them in its parameter form (effGetParamDisplay) in one turn of its GUI
        // thread, and may call nothing more for a long while (stopped, after a rewind). Under
        // the instance lock even with nothing pending: the tick, woken by that setParameter, may
        // have taken the value already and not yet posted what it moved.
        applyHostValues();
        // The plug-in's own edits as they were made, before what they moved besides.
        tellHostOfEdits();
        // Values first: applying what the host handed over can change the latency too.
        tellNotedStateChange();
        tellHostOfMovedValues (false);
        tellNotedLatencyChange();
        learnHostHabit();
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
        mValueNews.resize (static_cast<int32_t> (mNumParameters));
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
    // The host has set the effect up: from here on it answers audioMasterUpdateDisplay as it will
    // while it plays (Qtractor answers 0 until its plug-in is registered, which is before this).
    mHabitToLearn.store (true);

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
    // The thread is the host's audio thread from here on (see dispatcher).
    mBlockThreads.noteBlockThread();

    // The engine reset the watchdog asked for runs here, where it cannot overlap a block; the
    // parameter side of it is done already, off this thread.
    if (mResetRequested.exchange (false))
        resetEngineAfterStall();

    mLastProcessTicks.store (getCurrentTicks());
    mProcessed.store (true);
    mHostWords.blockStarted();
    // Blocks come: the watchdog runs while they do (lock-free; a system call only when it slept,
    // at the first block after a pause). The host-value tick is no business of a block's: what it
    // does is woken by setParameter and by the instance's own changes.
    mWatchdogWaker.wake();

    if (mWantsSamplePosition && mPlugIn != nullptr)
        if (const VstTimeInfo* info = getTimeInfo (kTimeInfoFilter))
            mPlugIn->setSamplePosition (toSamplePosition (info->samplePos));

    const uint32_t setsBefore = mHostValues.latestSet();
    processAudio (sampleFrames, mNumInputs, inputs, mNumOutputs, outputs);
    followEngineLatency();
    publishEngineValues (setsBefore);
    // An engine that lost values of the host's (more than it keeps came from another thread
    // between two blocks) runs what it made of the rest: the parameter side is to take that.
    if (mPlugIn != nullptr && mPlugIn->isEngineAheadOfValues())
        mHostValueWaker.wake();

    // A host that calls nothing else while it plays its automation hears from here what that
    // automation moved, when it takes audioMasterAutomate alone (lock-free, allocation-free; a
    // call into the host only when it is due).
    tellHostOfMovedValues (true);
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

//==============================================================================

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
