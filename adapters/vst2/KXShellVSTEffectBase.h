#pragma once

#include "adapters/common/KXHostEditQueue.h"
#include "adapters/common/KXHostValueWords.h"
#include "adapters/vst2/KXVST2BlockThreads.h"
#include "adapters/vst2/KXVST2HostValues.h"
#include "adapters/vst2/KXVST2ValueNews.h"
#include "core/messaging/KXTickerThread.h"
#include "core/model/KXPostedWorkGuard.h"
#include "core/model/KXShellPlugInProcessingHost.h"
#include "platform/vst2/AudioEffectX.h"
#include "shell/editors/vst2/IKXVST2EditorAdapter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class IQRAPlugIn;
class KXShellVSTInstanceParameterController;
class KXShellVSTEffectEditor;

/**
    The VST2 effect of the plug-in: holds one plug-in instance, its processing host and its
    parameter controller, and answers the host's questions about parameters, texts, programs,
    state chunks, speaker arrangements and capabilities.

    Choosing the plug-in type and creating the instance are KXShellVST's; in this base
    instantiatePlugIn, resetInstance, resetProcessing and resetAfterStall do nothing.

    Host indices are positions in the instance's parameter table; the instance's own calls name
    parameters by four-character id, which mapParameterIndex turns into indices.

    Texts written into the host's buffers never pass the VST2 sizes: 8 bytes for parameter names,
    labels and displays, 24 for the program name, 32 for the effect name, 64 for the vendor and
    product strings and the parameter properties' label; each is terminated.

    Threads: processReplacing runs on the host's audio thread; the watchdog (every 100 ms from
    open to close) and the host-value tick (every 5 ms from finishSetup to destruction) on the
    library's ticker thread (KX::KXTickerThread), which goes on whether or not a host idles an
    open editor; the rest on the host's calling threads. Both ticks run only while there is
    work: the watchdog while blocks come (from the first block after open or after a reset
    until the reset after a stall), the host-value tick from a value handed over or a change of
    the instance's values to 20 ticks after the last of them. A block wakes the watchdog, a
    value handed over and a change of the instance's values wake the host-value tick
    (lock-free, see KX::KXTickerThread::Waker), so an effect that plays audio while nothing
    changes wakes only for its watchdog, and one that gets no audio and no automation costs
    nothing.
    - In processReplacing, setParameter and getParameter the calling thread never locks,
      allocates or posts (hosts call all three on their audio thread): setParameter hands the
      value over to the engine, which runs the next block with it, and to the parameter side
      (KXVST2HostValues), where the host-value tick applies what was handed over in the order it
      was set; getParameter answers the latest value set. processReplacing calls the host for its
      time information and, at its end, with the news below when it is due. Host calls that take
      the instance's lock anyway (chunks, resume) apply what is pending first, so that nothing set
      before them lands after.
    - The record's initial delay follows the instance's latency as soon as a change is found,
      on whichever thread finds it (the ticker applying automation or a change the instance
      made itself, a host call loading a chunk), and the audio thread brings it up to what the
      engine ran after each block in which the engine ran the newest latency: writing the
      field is no call into the host, and hosts that read it after every block (Ardour, which
      ignores ioChanged) see the latency the engine ran each block with, but at the block where
      the engine changes, however late the thread that changed it gets to write the record.
      Which latency the host was last told is kept apart from the record.
    - The host is called only on its own threads: inside a call of the host's on a thread other
      than its audio thread, where the dispatcher counts the calling thread's depth in host calls,
      or at the end of a block on its audio thread. The threads blocks come on are the host's
      audio threads (KXVST2BlockThreads). A dispatcher call on one of them (MusE's
      effCanBeAutomated before its block, a host asking for a parameter's text from inside our
      audioMasterAutomate in a block) is never counted and never the outermost call: nothing that
      locks, allocates or calls the host back runs at its end. Opcodes hosts call on their audio
      thread (events, variable I/O, start and stop of processing, bypass) and effClose neither
      count nor tell either. A latency change found elsewhere is noted, and the end of the next
      outermost host call tells the host (ioChanged), with no lock of ours held. That call first
      applies what the host set and the tick has not stored yet (Qtractor sets its automation's
      values on its GUI thread and shows them in its parameter form in the same turn), so that
      what they moved is told in it. Values the
      plug-in changed by itself (a preset, the factory default, undo and redo, A/B, the blend, a
      loaded chunk, a MIDI-mapped controller) are told the same way: one audioMasterAutomate per
      changed parameter, after the instance's values were published for getParameter. The
      plug-in's own edits (its editor's gestures and values, an undo step) are queued as they are
      made and told in that order at the end of the next outermost host call, before anything
      else noted: never from the library's threads (its message thread runs the editor until the
      host first idles it), and never under the instance's parameter lock, which an undo step
      holds while it edits (a host that formats the value inside audioMasterAutomate would reach
      the instance lock from there, which the ticker takes before the parameter lock).
    - What the host set itself (setParameter) is never sent back. A value it sets that repeats
      one it was told (MusE sets each value it hears of back a block later) is its echo and is
      dropped, by the rule the VST3 shares (KX::KXHostValueWords): what the plug-in runs never
      depends on what it told. It stays expected, also after its echo came (the same value may
      come back again), until setParameter brings the echo of a value told later or a word of the
      host's, or for 8 of the host's blocks or 500 ms, whichever ends first; past that an equal
      value is the host's word. What the host's value moved besides (its AB Blend moving Drive and
      Comp) is not the host's, and its picture must follow: told at most 20 times a second, in the
      host's habit (KXVST2ValueNews), its answer to audioMasterUpdateDisplay. The habit is learned
      from the host's first answer off its audio thread: asked at the end of the first outermost
      call after the effect was resumed, or by the first news or loaded chunk told before that. A
      host that answers 0 (Ardour, MusE) hears audioMasterAutomate for each value, from the end of
      its next block (a Write lane gets the point within a block of the move) or of its next
      outermost call. Any other host (Qtractor, which re-reads every value and updates its
      widgets on the calling thread) hears only audioMasterUpdateDisplay, and only at the end of
      its next outermost call off its audio thread (its idle calls while our editor is open, its
      parameter form's effGetParamDisplay). Until then, and while the habit is not known, the
      news waits (see tellHostOfMovedValues).
    - When the host stopped calling processReplacing for too long, the watchdog does the
      parameter side of the reset itself (sample rate, invalidated parameters: the coefficients
      go through the queue as always) and asks the next processReplacing to reset the engine,
      which is all the audio thread does. It reads the limit that setSampleRate and setBlockSize
      keep in an atomic, never the set-up fields host threads write.
    - Work on the ticker and message threads that touches the instance holds the instance
      lock, which replacing the instance holds too; the audio thread never takes it.

    Lifetime: the effect holds one use of the library's message thread from construction to
    destruction. Its ticks reach it only through its posted-work guard; the destructor detaches
    the guard (waiting for a tick that is running) and removes its ticks before anything else,
    then deletes its instance and controller before it gives its use of the message thread
    back, so that nothing of the instance outlives the thread its deferred work runs on.
*/
class KXShellVSTEffectBase : public AudioEffectX, public IKXVST2EditorAdapter
{
public:
    /** The SDK base with one program and no parameters yet, programs as chunks, replacing
        processing, a processing host in gVST2EffectEnvironment. Makes "vst" the platform name
        the update check sends and counts one more live effect. */
    explicit KXShellVSTEffectBase (audioMasterCallback audioMaster);

    /** Stops the timers, deletes the instance and the controller, frees the chunk and the
        arrangements, counts one live effect less and gives back its use of the message thread. */
    ~KXShellVSTEffectBase() override;

    /** The SDK's dispatcher, counted as a host call of the calling thread unless that is the
        host's audio thread (see Threads); the outermost counted call tells the host of a latency
        change, of values changed meanwhile and of the news that is due before it returns, and
        asks for the host's habit when it is still to learn. */
    VstIntPtr dispatcher (VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt) override;

    //==============================================================================
    /** @name Host operations */
    void open() override;
    void close() override;
    void suspend() override;
    /** As open, with the arrangements' counts; then the next block starts as a new instance's
        would (IQRAPlugIn::restartProcessing: lock-free, run by that block). */
    void resume() override;

    /** The SDK's record, and the watchdog's limit (2 blocks, at least 0.1 s) from it. */
    void setSampleRate (float sampleRate) override;
    void setBlockSize (VstInt32 blockSize) override;

    /** The host's audio thread: notes the thread as one (see Threads), runs the block, then
        tells the news that is due to a host known to take audioMasterAutomate alone. */
    void processReplacing (float** inputs, float** outputs, VstInt32 sampleFrames) override;

    /** Any thread, lock-free: a finite value of a parameter index becomes the latest value of
        the parameter, unless it is the host's echo of a value it was told (see Threads). The
        engine runs the next block with it (IQRAPlugIn::handOverHostParameterValue); the
        host-value tick stores it in the parameter values on the ticker thread: at once when the
        tick slept (it wakes for it), else at its next tick, within 5 ms. On the host's audio
        thread getParameter then answers what the engine runs of the parameters it takes itself
        (engineAnswers). */
    void setParameter (VstInt32 index, float value) override;

    /** Any thread, lock-free: the latest value set, else the instance's value as last
        published. */
    float getParameter (VstInt32 index) override;

    /** A change the plug-in made itself (its editor, the instance's own edits such as an undo
        step), never on the audio thread: applied to the instance at once (without the instance
        lock: the instance may call it under its parameter lock), then queued for the host
        (audioMasterAutomate) as the value the instance made of it, after the gestures and edits
        made before it; the end of the host's next outermost call tells it (see Threads). What
        the instance derives from it (the blend moving Drive and Comp) is the plug-in's own change
        too, told at the end of that call. */
    void setParameterAutomated (VstInt32 index, float value) override;

    //==============================================================================
    /** @name IKXVST2EditorAdapter (what the editor reaches the effect through) */
    AudioEffect* getEditedEffect() override { return this; }
    double getHostSampleRate() override { return static_cast<double> (getSampleRate()); }
    bool sizeWindow (VstInt32 width, VstInt32 height) override { return AudioEffectX::sizeWindow (width, height); }

    void getProgramName (char* name) override;
    void setProgramName (const char* name) override;

    void getParameterLabel (VstInt32 index, char* label) override;
    void getParameterDisplay (VstInt32 index, char* text) override;
    void getParameterName (VstInt32 index, char* text) override;
    bool canParameterBeAutomated (VstInt32 index) override;
    bool string2parameter (VstInt32 index, const char* text) override;
    bool getParameterProperties (VstInt32 index, KXVST2::VstParameterProperties* properties) override;

    /** The kept chunk block (see KXVST2Chunk.h), for bank and program requests alike; it stays
        valid until the next getChunk or the effect's destruction. */
    VstInt32 getChunk (void** data, bool isPreset) override;

    /** Takes a block of either byte order: 1 when it was taken, 0 (nothing changed) when it is
        not a chunk of this adapter or shorter than it claims, or when the instance takes
        neither its preset trailer nor any of its parameter records. No exception leaves it. */
    VstInt32 setChunk (void* data, VstInt32 byteSize, bool isPreset) override;

    /** Both must be given and have a channel count that a plug-in type exists for; see the
        implementation for the answers. */
    bool setSpeakerArrangement (VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool getSpeakerArrangement (VstSpeakerArrangement** input, VstSpeakerArrangement** output) override;

    bool setBypass (bool onOff) override;
    bool getEffectName (char* name) override;
    bool getVendorString (char* text) override;
    bool getProductString (char* text) override;
    /** The instance's tail (seconds) at the current sample rate, in samples. */
    VstInt32 getGetTailSize() override;
    VstInt32 getPlugCategory() override;

    /** "bypass" 1, "hasCockosExtensions" 0xBEEF0000, 0 for an unknown text, -1 for the other
        known capabilities (events, MIDI, time info, offline, MIDI program names, any-thread
        open and close). */
    VstInt32 canDo (const char* text) override;

    /** The host extensions for parameter texts: 7 formats a display text, 8 tells a stepped
        parameter, 27 parses a text; 0 for anything else. */
    VstIntPtr vendorSpecific (VstInt32 selector, VstIntPtr value, void* ptr, float opt) override;

    //==============================================================================
    /** @name Own operations */
    /** Creates the instance for the current channel counts, publishes the parameter count and
        starts the host-value tick. */
    virtual void finishSetup();

    /** The instance's conversions between host (0..1) and plain values; 0 without an
        instance. */
    virtual float normalizedToParameterValue (VstInt32 index, float normalized);
    virtual float parameterValueToNormalized (VstInt32 index, float value);

    /** The host's begin and end edit of the index of a parameter id, queued with the edits as
        setParameterAutomated queues them. False for an id of no parameter (nothing is queued). */
    bool beginParameterEdit (uint32_t parameterId) override;
    bool endParameterEdit (uint32_t parameterId) override;

    /** The size of the chunk block getChunk would write now. */
    virtual uint32_t computeChunkSize();

    /** The chunk carries the preset stream after its records. */
    virtual bool hasPresetTrailer();

    /** Makes the kept chunk block size bytes long (reusing it when it has that size already,
        with its reserved first 64 bytes zeroed otherwise) / frees it. */
    virtual void allocateChunk (uint32_t size);
    virtual void freeChunk();

    /** Runs the instance on one block with flush-to-zero and denormals-are-zero set for the
        call; nothing for 0 frames or without an instance. */
    virtual void processAudio (VstInt32 frames, VstInt32 numInputs, float** inputs, VstInt32 numOutputs, float** outputs);

    /** Tells the processing host and the instance the SDK's sample rate and invalidates the
        instance's parameters. */
    virtual void updateSampleRate();

    virtual void resetProcessing();
    virtual void resetInstance();
    virtual void instantiatePlugIn();

    /** The parameter side of a reset after a stall (the watchdog, off the audio thread, with
        the instance lock held). */
    virtual void resetAfterStall();

    /** The engine side of a reset after a stall: what the next processReplacing does when the
        watchdog asked for it (audio thread: no lock, no allocation). */
    virtual void resetEngineAfterStall();

    /** The parameter id the instance knows for a host-side id; the id itself here. */
    virtual uint32_t toParameterId (uint32_t parameterId);

    /** New input and output arrangements for the record's channel counts: stereo for 2, else
        mono. */
    virtual void allocateArrangements();

    //==============================================================================
    /** The instance's index of a parameter id; -1 without an instance or for an unknown id. */
    VstInt32 mapParameterIndex (uint32_t parameterId) override;

    /** The display text of a parameter at a normalised value (KX::formatParameterValueText),
        at most 8 bytes with the terminator, "<out-of-range>" cut to them for a value outside
        the value names; "<no-plugin>" cut to 8 bytes without an instance. */
    void formatParameterDisplay (VstInt32 index, float normalized, char* text);

    /** The normalised value a text stands for (KX::parseParameterValueText, names compared
        over at most 8 bytes). False without text or instance and for a text that stands for no
        value. */
    bool parseParameterText (VstInt32 index, const char* text, float& normalized);

    /** The host's musical position and tempo: 0 when the host answered time information and
        both were filled, 1 otherwise (outputs untouched). */
    int32_t getPositionAndTempo (double& position, double& tempo) override;

    /** The host answered canDo ("sendVstTimeInfo") with 1. */
    bool hostSendsTimeInfo() override;

    int32_t getNumInputs() const noexcept override { return mNumInputs; }
    int32_t getNumOutputs() const noexcept override { return mNumOutputs; }
    IQRAPlugIn* getPlugIn() const noexcept override { return mPlugIn; }

    /** Whether the watchdog has asked the next processReplacing for a reset. */
    bool isResetRequested() const noexcept { return mResetRequested.load(); }

    /** Parameter side: applies the values handed over by setParameter, the earliest set first,
        brings the record's initial delay up to the instance's latency and notes a possible
        latency change for the next host call to tell. Answers the number applied. */
    int applyHostValues();

    /** Stores latencySamples in the record's initial delay and, when the host was last told of
        another latency, tells it (ioChanged). Any thread but the audio thread, several at once:
        the host hears one ioChanged at a time, never while the record changes, and after the
        last change. A call made while another thread is telling the host leaves the record and
        the call to that thread, which goes on until the record holds the latest latency asked
        for. Outside a host call (see Threads) the change is only noted: the host-value tick
        brings the record up to the instance's latency, and the next host call compares the
        instance's latency with the one the host was told and tells the host. */
    void announceLatency (uint32_t latencySamples) override;

    /** IKXEditorAdapter, any thread: noted only; the end of the next outermost host call (the
        editor's own idle call, when it runs in one) publishes the instance's values and tells
        the host each value it does not know yet (audioMasterAutomate). */
    void allParametersChanged() override;

    /** The record's initial delay, under the lock announceLatency keeps it with, as the latency
        the host knows (it reads the record at open and resume): when another thread is telling
        the host, that thread stores the delay there once the host has answered, and tells it. */
    void setInitialDelay (VstInt32 delay) override;

    /** Whether values handed over by setParameter wait for the parameter side: to be published
        for getParameter, or to be stored into the instance (one handed over while the tick
        stores the one before waits for the next tick, after getParameter's was taken), or what the
        engine ran after it lost values is still to be taken. */
    bool hasPendingHostValues() const noexcept;

    /** The watchdog's limit in seconds, from the last sample rate and block size set. */
    double getWatchdogLimitSeconds() const noexcept { return mWatchdogLimitSeconds.load(); }

    /** A host's sample position as the instance's unsigned count: negative (pre-roll) and NaN
        positions give 0, positions past the range the largest count. */
    static int64_t toSamplePosition (double position);

    /** One step of the processing watchdog (ticker thread, every 100 ms while blocks come). */
    void timerCallback();

    /** One step of the host-value tick (ticker thread): applies handed-over values and, when
        it applied one or the instance's values changed, publishes the instance's values.
        Answers whether the tick is to go on: one of the last 20 ticks had such work. */
    bool hostValueTick();

    /** How many host-value ticks have finished: once it has grown past a count read after
        hasPendingHostValues() answered false, what was handed over before is applied. */
    uint64_t getHostValueTicks() const noexcept { return mHostValueTicks.load(); }

    /** Whether both ticks sleep (an idle effect: no blocks, nothing to hand over). */
    bool areTicksAsleep() const noexcept { return mWatchdogWaker.isAsleep() && mHostValueWaker.isAsleep(); }

    /** Whether the calling thread is inside a counted host call of an effect of this library. */
    static bool isInsideHostCall() noexcept;

    /** Test seam: called by the parameter side as it brings the record up to the instance's
        latency (followLatencyInRecord), on its thread, after the engine was handed the
        coefficients and before the record is written, so that a test can hold that thread
        right there while blocks play. Set it while no other thread runs the effect; null:
        none. */
    void setLatencyFollowHook (std::function<void()> hook) { mLatencyFollowHook = std::move (hook); }

    /** Test seam: called by setParameter on the setting thread between the value's two hand-overs
        (to the engine, then to the parameter side), so that a test can run the parameter side
        right there, as a tick that is awake anyway may. Set it while no other thread runs the
        effect; null: none. */
    void setHandOverHook (std::function<void()> hook) { mHandOverHook = std::move (hook); }

protected:
    /** The parameter side is about to store value (plain), which the host set for index, into
        the instance (on the thread applying the host's values, with the instance lock held).
        Nothing here; a test's effect runs the host's other threads right there. */
    virtual void willStoreHostValue (int32_t index, double value)
    {
        (void) index;
        (void) value;
    }

    /** Stops both ticks for good and waits for a tick that is running. A derived effect calls
        it first thing in its destructor: a tick that overlaps the destruction would otherwise
        reach an object whose derived part is already gone. */
    void stopWatchdog();

    /** The high-resolution tick count the watchdog measures with. */
    virtual int64_t getCurrentTicks();

    /** Tells the editor that a parameter was restored from a chunk. */
    void notifyEditorParameterChanged (uint32_t parameterId);

    /** Tells the editor that the instance was replaced. */
    void reloadEditorPlugInUI();

    /** Starts following mPlugIn's value changes (the host is taken to know its values as they
        are now) / stops following the instance; the latter before the instance goes. Both
        with the instance lock held. */
    void watchInstance();
    void stopWatchingInstance();

    /** The editor made by finishSetup, deleted first thing by the destructor. */
    KXShellVSTEffectEditor* mShellEditor = nullptr;

    KXShellPlugInProcessingHost mProcessingHost;
    IQRAPlugIn* mPlugIn = nullptr;
    KXShellVSTInstanceParameterController* mParameterController = nullptr;
    std::vector<uint8_t> mChunkBuffer;
    uint32_t mChunkSize = 0;
    bool mUsesDirectIndices = false;
    uint32_t mNumParameters = 0;
    uint32_t mTypeCode = 0;
    uint32_t mManufacturerCode = 0;
    std::string mProductName;
    std::string mVendorName;
    int32_t mNumInputs = 2;
    int32_t mNumOutputs = 2;
    std::atomic<int64_t> mLastProcessTicks { 0 };
    std::atomic<bool> mProcessed { false };
    std::atomic<bool> mResetRequested { false };
    bool mWantsSamplePosition = false;
    VstSpeakerArrangement* mInputArrangement = nullptr;
    VstSpeakerArrangement* mOutputArrangement = nullptr;
    float mTailSeconds = 0.0f;

    /** Held by work on the ticker and message threads that touches the instance and by
        whatever replaces the instance. */
    std::recursive_mutex mInstanceLock;

    /** The SDK's sample rate as last set, for threads other than the host's. */
    float getSharedSampleRate() const noexcept { return mSharedSampleRate.load(); }

private:
    /** Publishes the instance's value of every parameter that has no pending host value; while
        the host's blocks come, those the engine takes itself only with engineParameters (the
        instance changed them by itself: each block publishes what the engine ran of them). */
    void publishInstanceValues (bool engineParameters = true);

    /** Whether getParameter answers what the engine runs of index, published as the host sets
        a value on its audio thread and after each block, rather than the instance's value: while
        the host's blocks come and it sets its values on its audio thread, for a parameter whose
        host values the engine takes itself. Then what getParameter answers there follows the
        host's calls and blocks alone, never when the tick came round (Ardour sets a value only
        where getParameter answers another, and would set a lane's value again at a different
        block each time). */
    bool engineAnswers (int32_t index) noexcept;

    /** Audio thread, after a block: publishes what the engine ran of the parameters whose host
        values it takes itself (not over a value the host set after the block started: one newer
        than setsBefore), and posts what the host's blend moved and the host does not believe as
        news in its habit. Lock-free, allocation-free. */
    void publishEngineValues (uint32_t setsBefore) noexcept;

    /** The instance's value of index as getParameter answers it once published (0 without an
        instance). */
    float publishedValueOf (int32_t index);

    /** The watchdog's limit for a sample rate and a block size. */
    static double computeWatchdogLimit (float sampleRate, VstInt32 blockSize);

    /** setChunk without its exception guard. */
    VstInt32 readChunk (void* data, VstInt32 byteSize, bool isPreset);

    /** What open and resume both do to start from a fresh instance: makes and resets it,
        writes its latency to the record, resets processing and passes the sample rate. */
    void prepareInstance();

    /** Tells the host the instance's latency when it is not the one the record announces;
        outside a host call only notes it (see Threads). */
    void reportLatencyChange();

    /** Parameter side, after the host's values were applied: what they moved besides the values
        the host set (the blend moving Drive and Comp) and the host does not know yet is
        published for getParameter and posted for the host (mValueNews). */
    void postValuesTheHostMoved();

    /** At the end of the host's block on its audio thread (fromAudioThread) or of an outermost
        host call on another thread: tells the host the posted values when they are due (see
        mValueNews), in its habit. A host known to answer 0 to audioMasterUpdateDisplay hears
        audioMasterAutomate for each value, from either thread. Any other host only off its audio
        thread: audioMasterUpdateDisplay first (which teaches the habit when it is not known yet);
        a host that answers non-zero has read every value again and hears nothing more. */
    void tellHostOfMovedValues (bool fromAudioThread);

    /** Off the host's audio thread: audioMasterUpdateDisplay, whose first answer is the host's
        habit. Answers whether the host read every value again (non-zero). */
    bool askHostToReread();

    /** At the end of an outermost host call off the audio thread: asks for the host's habit once
        the effect was resumed, when no news asked for it yet. */
    void learnHostHabit();

    /** audioMasterAutomate, the value noted as told (mHostWords). */
    void automateHost (int32_t index, float value);

    /** At the end of an outermost host call: tells the host the plug-in's own edits queued
        since (audioMasterBeginEdit, audioMasterAutomate, audioMasterEndEdit), in order. */
    void tellHostOfEdits();

    /** At the end of an outermost host call: tells the host of a latency change noted while no
        host call could. */
    void tellNotedLatencyChange();

    /** At the end of an outermost host call, when the instance changed values by itself
        meanwhile: applies what the host handed over, publishes the instance's values, then
        tells the host each value it does not know yet (audioMasterAutomate). */
    void tellNotedStateChange();

    /** Inside effSetChunk, after the chunk was applied and its values published: tells the host
        the values it does not know yet, as a state it loaded rather than as edits. First
        audioMasterUpdateDisplay: a host that answers non-zero has read every value again and
        hears nothing more; one that answers 0 reads nothing and hears audioMasterAutomate for
        each changed value. Nothing is sent when the chunk changed no value the host sees. A
        chunk loaded on the host's audio thread is posted as news instead (see
        tellHostOfMovedValues). */
    void tellHostOfLoadedValues();

    /** The instance changed values (the watcher's callback, on the changing thread, grouped
        instances, MIDI and the editor's undo included). */
    void instanceValuesChanged (int32_t count, const uint32_t* indices, const double* values);

    /** Adds one of the effect's on-demand ticks to the ticker thread, reaching the effect
        through its posted-work guard; the entry sleeps once tick answers false (or the effect
        is gone) until waker wakes it. */
    KX::KXTickerThread::Id startTick (int periodMs, bool (KXShellVSTEffectBase::*tick)(), const KX::KXTickerThread::Waker& waker);

    /** The watchdog's entry: one step, then whether blocks still come. */
    bool watchdogTick();


    /** Under mLatencyLock: makes latency the one to announce and, unless another thread is
        telling the host, stores it in the record. True when the caller is to tell the host now
        (tellHostOfLatency): nobody else is, and the host was last told another latency. */
    bool takeLatencyToAnnounce (VstInt32 latency);

    /** Any thread but the audio thread, under the instance lock (taken here when the caller does
        not hold it): brings the record's initial delay up to the instance's latency without a
        word to the host, and leaves telling it to the end of the next outermost host call. */
    void followLatencyInRecord();

    /** The record's initial delay. Written as one 32-bit store and only when it changes, under
        mLatencyLock but by the audio thread (followEngineLatency): hosts read it from their own
        threads (Ardour after every block) with no lock of ours. */
    VstInt32 getRecordedLatency() noexcept;
    void storeRecordedLatency (VstInt32 latency) noexcept;

    /** Calls ioChanged, outside every lock, until the record holds the latest latency asked
        for and nothing wrote it during the last call (the blocks may, see followEngineLatency);
        then lets the next caller announce. */
    void tellHostOfLatency();

    /** Audio thread, after each block (lock-free, no call): when the engine ran the newest
        latency and the record holds another, the record takes it. */
    void followEngineLatency() noexcept;

    /** A replacement arrangement with numChannels speakers: stereo for 2, else mono. */
    bool makeArrangement (VstSpeakerArrangement** arrangement, VstInt32 numChannels);

    /** Whether a plug-in type exists for this many channels. */
    static bool isSupportedChannelCount (VstInt32 numChannels);

    KXVST2HostValues mHostValues;
    // What the host's values moved besides, on its way to the host: told at most every
    // mNewsGapTicks to a host that does not re-read on updateDisplay. Also the host's habit.
    KXVST2ValueNews mValueNews;
    const int64_t mNewsGapTicks;
    KXVST2BlockThreads mBlockThreads; // the host's audio threads
    std::atomic<bool> mAutomationOnAudioThread { false }; // the host's latest setParameter came on its audio thread
    KXHostEditQueue mEdits;           // the plug-in's own edits, for the host's next call
    std::atomic<bool> mHabitToLearn { false }; // resumed: the host's habit may be asked for
    std::atomic<double> mWatchdogLimitSeconds { 0.1 };
    std::atomic<float> mSharedSampleRate { 0.0f };
    std::atomic<bool> mLatencyCheckPending { false };
    std::atomic<bool> mStateChangePending { false }; // values changed by the plug-in, for the next host call
    KX::KXHostValueWords mHostWords;  // whose word each host value is, and what the host believes
    std::mutex mLatencyLock;       // the record's initial delay and the three below; never held in a host call
    VstInt32 mWantedLatency = 0;   // the latency the host is to hear of last
    VstInt32 mToldLatency = 0;     // the record as the host last heard of it (ioChanged, open, resume)
    bool mTellingHost = false;     // a thread is in (or about to make) an ioChanged call
    std::atomic<uint32_t> mRecordWrites { 0 }; // how often the record changed (any thread, the audio thread's blocks included)
    int mQuietTicks = 0; // host-value ticks since the last one that had work, under the instance lock
    std::atomic<bool> mInstanceChanged { false }; // the instance's values changed since the last tick
    KX::KXTickerThread::Waker mWatchdogWaker;
    KX::KXTickerThread::Waker mHostValueWaker;
    std::atomic<uint64_t> mHostValueTicks { 0 };
    KX::KXTickerThread::Id mWatchdog = 0;
    KX::KXTickerThread::Id mHostValueTick = 0;
    std::mutex mTimerLock; // starting and stopping the ticks, from host threads
    bool mTimersStopped = false;
    std::function<void()> mLatencyFollowHook; // tests only
    std::function<void()> mHandOverHook;      // tests only
    KXPostedWorkGuard<KXShellVSTEffectBase> mPostedWork { *this };
};
