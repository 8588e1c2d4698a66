#pragma once

#include "adapters/common/KXHostValueWords.h"
#include "core/messaging/KXTickerThread.h"
#include "core/model/KXPostedWorkGuard.h"
#include "core/model/KXShellPlugInProcessingHost.h"
#include "platform/vst3/KXRunLoopCalls.h"
#include "platform/vst3/SingleComponentEffect.h"
#include "shell/editors/vst3/IKXVST3EditorAdapter.h"

#include "pluginterfaces/vst/ivstchannelcontextinfo.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

class IQRAPlugIn;
class KXShellVST3InstanceParameterController;

/**
    The VST 3 effect of the library: one single-component effect (processor and edit controller
    in one object) that owns one plug-in instance of the product, the processing host of that
    instance and the instance's parameter controller.

    It picks the plug-in type from the main input bus's channel count (1 = mono type, 2 = stereo
    type), re-creates the instance when that count changes and carries the old instance's state
    over, feeds audio blocks, tempo and the host's parameter changes to the instance, reports
    latency and tail, passes the host's channel context on, and resets the instance when the host
    stops calling process.

    Threads:
    - process runs on the host's audio thread; set-up, bus arrangements and activation on the
      host's main thread while processing is off; state and parameter calls on host threads.
    - The host's automation comes in process's parameter queues, in every process mode (some
      hosts never call setParamNormalized for it). A block is cut where the host's values change
      and each piece runs with what the host placed up to its start: the values are handed over
      to the instance, whose engine takes them at once, without a lock. The parameter side stores
      them (the editor follows, getParamNormalized answers them) on the host-value tick, every
      5 ms from a real-time block that handed one over until 20 ticks without any, or at once
      after an offline block, whose thread may lock. What the host automates is its own doing:
      it is noted in the host picture and never comes back to it (no edit, no news, no setDirty).
    - The processing watchdog runs every 100 ms on the library's ticker thread
      (KX::KXTickerThread, from initialize to terminate), whether or not a host drives JUCE, and
      only while there is work: while real-time blocks come (from the first block after
      activation or after a reset until the reset after a stall), while an offline block's
      latency change waits to be asked for, and while an offline run holds the values' news. A
      real-time block wakes it lock-free; an effect that is active but gets no audio costs
      nothing. Offline blocks (the set-up's mode, or the call's own processMode) are never a
      stall: while the last block was offline the watchdog resets nothing. When the host stalled
      it does the parameter side of the reset there (sample rate, invalidated parameters: the
      new coefficients reach the engine through the queue) and asks the next process call to
      reset the engine, which is all the audio thread does: real-time process calls never lock,
      allocate or post. setProcessing (false) and setActive run the whole reset on the host's
      thread, but for the engine's clean start (histories, compressor, ramps), which they only
      ask for, lock-free: the next block does it before it runs, so it never overlaps a block
      whichever thread the host restarts on.
    - The watchdog's work on the instance holds the instance lock, which replacing the instance
      and the host's resets (setActive, setProcessing (false)) hold too; the audio thread never
      takes it.
    - What the host's own automation moved besides (Drive and Comp from the host's AB Blend)
      goes back in the block, as points of process's output parameter changes on the sample the
      engine took it at, where the host picture differs; the picture takes them, so they need no
      restart (Ardour 7.3 takes each queue's last point into its shadow values on its audio
      thread). A host that passes no output changes hears them as the plug-in's other news. The
      host's own values never go there: nor the one its queues handed over last that the engine
      still runs while the picture holds a newer word its controller brought (Ardour's GUI during
      an export), which the queues are still to bring at its sample.
    - Whose word a host value is, the host's or the echo of what we told it (an edit, an output
      change), is decided by one rule for both roads (setParamNormalized and the queues), in
      KX::KXHostValueWords: an echo ends, for its road, what was told before it, and the echoed
      value stays expected by each road (its own too: the same edit may come back by it again)
      until that road brings something newer. On the queues an expectation of a told value
      also ends after 8 of the host's blocks or 500 ms, whichever comes first, past which an
      equal value is the host's word. On the controller, the host's mirror, it has no such end: a
      setParamNormalized alone equal to a value told that the controller has not gone past is
      the mirror's and is dropped, however late it comes, as long as the value is among the last
      8 (KX::KXHostValueWords::kKept) a parameter keeps (the host's word reaches the processor by
      the queues too). A word that came by one road is expected by the other: a queue's word by
      the controller, as the mirror's (and the value the queues handed over last is the
      controller's mirror however late it comes); a controller's word in the queues for the block
      under way or the next only (500 ms at most). There the queues bringing a word the
      controller brought are its timing, an older word's too: the engine takes it on the point's
      sample in that block, unless the instance changed the parameter by itself after the word
      (then the point is dropped); nothing of it goes back to the host. While the queues bring
      points a controller word waits for them, the instance's store too: a point of theirs with
      another value first ends it, and one they never bring is handed over at the start of the
      block after the next (or by the host-value tick after 500 ms without blocks). While they
      bring none, the instance takes it at once and the engine from its next block. Any other
      value is the host's word, which wins. At one sample the queues' points are handed over
      "AB Blend" first, then the others in the order of their indices, whatever order the host
      filled its queues in: a lane's value of a parameter the blend moves is what it takes there.
    - Latency changes (an edit ended, host automation, a loaded state, offline parameter changes,
      anything the plug-in changed by itself) reach the host as restartComponent with the
      latency flag, and values the plug-in changed by itself (a preset, the factory default,
      undo and redo, A/B, the blend the host automated where it reads no output changes) with
      the values-changed flag (the host then reads every value again). During an offline run
      (the last block was offline) the values' news waits for the run's end: the first real-time
      block, setProcessing (false), setActive, or no block for kQuietOfflineRunSeconds (a host
      that stopped processing the track without telling; never the gap between two blocks of a
      real export). The run, the news it holds and the blocks that start and end it share one
      atomic word: the news is never lost, and a delivery that finds the run going on holds it. Which values are news is decided when the call is made,
      against what the host was told or set itself; never under a lock of ours (the instance's
      parameter lock, the adapter's posted-work guard). A change of ours that alters the saved
      state (an edit, MIDI, undo and redo, A/B, the blend, the preset reference, a preset from
      our browser) is followed by IComponentHandler2::setDirty (true) once, after the restart,
      when the state then differs from the last one the host loaded, read or was told of; what
      the host did itself (its automation, setState, getState) never asks for it.
    - The component handler (restartComponent, setDirty) is called on the host's UI thread only,
      never from a thread of ours but for a latency change (see below) (Ardour 7.3 writes a lane in Write mode from restartComponent,
      which needs its per-thread tempo map) and never from inside a host call (setState,
      setParamNormalized, any of them): hosts hold their own locks around their calls (Ardour
      7.3 its process lock around setState, which its restartComponent takes as well). Such a
      call's news waits until the adapter's last open host call has returned. Then it goes to the
      host's UI thread: posted through the Linux run loop that the host context offers; else to
      JUCE's message thread while a host's run loop drives it (an editor attached to a frame with
      a run loop). A host that offers neither (Ardour 7.3 without our editor open) hears it at the
      end of its next call for its own display on its UI thread (getParamStringByValue,
      getParamValueByString, createView: calls hosts make from their UI holding nothing that
      their handler takes) when that is its outermost call into the adapter and no delivery is
      running on that thread; its UI thread is the thread of setComponentHandler (and of
      createView). Not getParamNormalized: Ardour reads values back under its process lock. A
      delivery that finds itself on our own message thread (the host stopped driving JUCE
      meanwhile) waits the same way. Flags requested before the call ran go in one call; a call
      for an adapter that is gone (or terminated) by then is dropped. A latency change alone
      never waits for that call: where neither way to the host's UI thread is open, it goes from
      our message thread once no host call is open (deliverLatency): hosts take it on any thread
      but their process thread, and one whose editor is closed may make no UI-thread call.
    - A replaced instance is detached from its controller and its processing host, then its
      deletion is posted to the message thread.
*/
class KXShellVST3 : public Steinberg::Vst::SingleComponentEffect,
                    public Steinberg::Vst::ChannelContext::IInfoListener,
                    public IKXVST3EditorAdapter
{
public:
    using tresult = Steinberg::tresult;
    using TBool = Steinberg::TBool;
    using ParamID = Steinberg::Vst::ParamID;
    using ParamValue = Steinberg::Vst::ParamValue;

    /** Watchdog period on the ticker thread. */
    static constexpr int kWatchdogIntervalMs = 100;

    /** The host state frame is refused above this many bytes of preset stream. */
    static constexpr int32_t kMaxStateBytes = 64 * 1024 * 1024;

    /** Channels of one bus that process can pass on (fixed pointer arrays on the stack). */
    static constexpr int32_t kMaxBusChannels = 16;

    /** Period of the host-value tick on the ticker thread while it has work. */
    static constexpr int kHostValueTickMs = 5;

    /** Host-value ticks without work after which the tick sleeps until a block wakes it. */
    static constexpr int kQuietHostValueTicks = 20;

    /** Parameter queues of one block that may cut it into pieces (queues beyond hand over their
        last value before the block). */
    static constexpr int32_t kMaxHostValueQueues = 32;

    /** Pieces of a block that start where the host's values change, at most: after so many,
        every point left in the block goes at the start of one more, its last piece (a point on
        every sample of a large block runs from its own sample only in the first ones). */
    static constexpr int32_t kMaxBlockPieces = 64;

    /** Engine values one piece of a block may tell in its output changes. */
    static constexpr int32_t kMaxEngineHostValues = 8;

    /** The restartComponent flag of a latency change. */
    static constexpr int32_t kLatencyChangedFlag = 8;

    /** Asked for with restart flags: find out at delivery what the host does not know yet. Never
        passed to the host. */
    static constexpr int32_t kCheckHostNewsFlag = 1 << 30;

    /** Asked for with restart flags: at delivery, tell the host (setDirty) when the saved state
        differs from the one it has. Never passed to the host. */
    static constexpr int32_t kCheckDirtyFlag = 1 << 29;

    /** Asked for with restart flags: the edits waiting for the host's UI thread go first (see
        sendEdit). Never passed to the host. */
    static constexpr int32_t kSendEditsFlag = 1 << 28;

    /** Parameters whose values the host's blend moved are kept for (see noteBlendEdit). */
    static constexpr int32_t kMaxBlendEdits = 64;

    /** Installs this adapter's tempo as the tempo getter of the VST3 environment and reads the
        channel configurations of the VST3 type group. */
    KXShellVST3();
    ~KXShellVST3() override;

    //==============================================================================
    // IPluginBase (component and controller)
    tresult PLUGIN_API initialize (Steinberg::FUnknown* context) override;
    tresult PLUGIN_API terminate() override;

    //==============================================================================
    // IComponent
    /** Either way (re)instantiates for the buses and resets; with true the next block also
        starts as a new instance's would (IQRAPlugIn::restartProcessing), as after
        setProcessing (false). */
    tresult PLUGIN_API setActive (TBool state) override;

    /** Also the controller's setState (one object, one signature): restores the component state
        (a VST 2 bank of our VST 2 build, or the state frame). A damaged or short state, or one
        the instance refuses (another product's preset stream), answers kResultFalse and changes
        nothing; no exception leaves the call. */
    tresult PLUGIN_API setState (Steinberg::IBStream* state) override;

    /** Writes the state frame: i32 0, i32 N, N bytes of the preset stream (little-endian). */
    tresult PLUGIN_API getState (Steinberg::IBStream* state) override;

    //==============================================================================
    // IEditController
    tresult PLUGIN_API setComponentState (Steinberg::IBStream* state) override;
    tresult PLUGIN_API setComponentHandler (Steinberg::Vst::IComponentHandler* handler) override;
    tresult PLUGIN_API getParamStringByValue (ParamID id, ParamValue normalized, Steinberg::Vst::String128 text) override;
    tresult PLUGIN_API getParamValueByString (ParamID id, Steinberg::Vst::TChar* text, ParamValue& normalized) override;
    ParamValue PLUGIN_API getParamNormalized (ParamID id) override;
    tresult PLUGIN_API setParamNormalized (ParamID id, ParamValue normalized) override;

    /** A new editor view (KXVST3Editor) for the name "editor"; null for any other name and for
        null. The caller gets the creation reference. */
    Steinberg::IPlugView* PLUGIN_API createView (Steinberg::FIDString name) override;

    //==============================================================================
    // IAudioProcessor
    tresult PLUGIN_API setBusArrangements (Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                           Steinberg::Vst::SpeakerArrangement* outputs, Steinberg::int32 numOuts) override;
    Steinberg::uint32 PLUGIN_API getLatencySamples() override;
    tresult PLUGIN_API setupProcessing (Steinberg::Vst::ProcessSetup& setup) override;
    tresult PLUGIN_API setProcessing (TBool state) override;
    tresult PLUGIN_API process (Steinberg::Vst::ProcessData& data) override;
    /** The instance's tail (a time in seconds) times the instance's sample rate, truncated;
        kInfiniteTail when that does not fit. */
    Steinberg::uint32 PLUGIN_API getTailSamples() override;

    //==============================================================================
    // ChannelContext::IInfoListener
    /** Name, colour and index are each taken when the list has them. */
    tresult PLUGIN_API setChannelContextInfos (Steinberg::Vst::IAttributeList* list) override;

    //==============================================================================
    // Edits: ids may be host ids (indices) or four-character parameter ids.
    tresult beginEdit (ParamID id) override;
    tresult performEdit (ParamID id, ParamValue normalized) override;

    /** Ends the edit, then tells the host when the instance's latency changed since the last
        report made by the adapter (ending an edit, host automation, a loaded state). */
    tresult endEdit (ParamID id) override;

    /** A plain value made by the plug-in side: applied to the instance, stored in the SDK
        parameter and sent to the host as a performed edit. */
    void performParameterEdit (uint32_t parameterId, double plainValue) override;

    /** The instance's index of a four-character id, else the id itself when it is below the
        parameter count, else -1. */
    int32_t mapParameterId (uint32_t id);

    /** Releases the SDK parameters and makes one per instance parameter. */
    void rebuildParameters();

    /** The VST 2 path of setState: applies a VST 2 bank chunk of our VST 2 build (its preset
        trailer when that reads, else its parameter records). False (stream position unchanged,
        nothing applied) for anything else. The stream position is left as it was. */
    bool loadVST2CompatibleState (Steinberg::IBStream* state);

    //==============================================================================
    /** Asks for the component handler's restartComponent (flags), from any thread. The call is
        made on the host's UI thread with no lock of ours held and never inside a host call (see
        the class notes); flags asked for meanwhile join it. Nothing without a handler. */
    void requestRestart (Steinberg::int32 flags);

    /** IKXEditorAdapter: asks for the restart that tells the host what it does not know yet
        (values, latency) and, when the saved state changed, setDirty; getParamNormalized answers
        the instance's values, so the host reads the new state. */
    void allParametersChanged() override;

    /** Tells the host (restartComponent, latency flag) when the instance's latency differs
        from the last one reported this way. Any thread. */
    void reportLatencyIfChanged() override;

    /** Whether initialize found a host run loop that restarts are delivered through. */
    bool usesHostRunLoop() const { return mHostCalls != nullptr; }

    /** The SDK base's edit calls with an already mapped index. */
    tresult beginEditMapped (int32_t index) override;

    //==============================================================================
    // IKXVST3EditorAdapter (what the editor reaches the effect through)
    Steinberg::Vst::EditController* getEditController() override { return this; }
    Steinberg::Vst::IComponentHandler* getHostHandler() override { return getComponentHandler(); }
    int32_t getMainBusChannelCount (bool input) override;
    tresult endParameterEdit (uint32_t parameterId) override { return endEdit (parameterId); }

    /** The current instance (null before initialize). */
    IQRAPlugIn* getPlugIn() const override { return mPlugIn; }

    /** Index of the current type in the VST3 type group; -1 before the first instantiation. */
    int32_t getTypeIndex() const { return mTypeIndex; }

    /** The host's channel name, colour and index as last reported. */
    const std::string& getChannelName() const { return mChannelName; }
    uint32_t getChannelColor() const { return mChannelColor; }
    uint32_t getChannelIndex() const { return mChannelIndex; }

    /** The sample rate of the processing set-up (0 before one). */
    double getSampleRate() const override { return mSampleRate.load(); }

    /** The latest host tempo (120 until a process context brings one). */
    double getTempo() const override { return mTempo->load (std::memory_order_relaxed); }

    //==============================================================================
    /** @name Processing watchdog */
    /** Seconds without a block after which an offline run is over (see endQuietOfflineRun):
        far beyond the time a real export takes between two blocks, however heavy the session or
        slow the disk, so that an export never hears of its values in the middle. */
    static constexpr double kQuietOfflineRunSeconds = 10.0;

    /** Seconds without a process call after which the watchdog asks for a reset: 2 blocks of
        maxSamplesPerBlock at sampleRate (single precision), at least 0.1. */
    static double getWatchdogLimitSeconds (Steinberg::int32 maxSamplesPerBlock, double sampleRate);

    /** One watchdog step (the ticker's call) as at high-resolution tick count nowTicks:
        after a stall, the parameter side of the reset and the request for the engine's.
        Offline rendering is never a stall: its blocks come as fast or as slowly as the host
        can render, and a reset between two of them would break the bounce. Offline is the
        set-up's mode or the last block's own (a host that sets up real time and marks its
        export's calls offline). An offline run with no block for kQuietOfflineRunSeconds ends
        instead: the values' news it held goes to the host (endQuietOfflineRun); the engine is
        not reset (the host's next setActive or setProcessing does that). */
    void checkWatchdog (int64_t nowTicks);

    /** The watchdog's other duty: a latency change that an offline block made is asked for
        here, off the audio thread, so that the block itself posts nothing. */
    void reportPendingLatencyCheck();

    /** Whether a reset was requested and not carried out yet. */
    bool isResetPending() const { return mResetRequested.load(); }

    /** Whether process ran since the last reset (the watchdog is armed). */
    bool hasProcessed() const { return mProcessed.load(); }

    /** Whether the watchdog sleeps (initialized, no real-time blocks, nothing to ask for). */
    bool isWatchdogAsleep() const { return mWatchdogWaker.isAsleep(); }

    /** Whether an offline run holds the values' news back for its end. */
    bool holdsValuesNews() const { return (mOfflineState.load() & kNewsHeldBit) != 0; }

    /** Test seam: called by a delivery between its reading of the offline run and its holding of
        the values' news (holdValuesNews), on the delivering thread, so that a test can end the
        run right there. Set it before the deliveries it is meant for; null: none. */
    void setNewsHoldHook (std::function<void()> hook) { mNewsHoldHook = std::move (hook); }

    //==============================================================================
    /** @name The host's values from its process calls */
    /** Stores what the host's parameter queues handed over and the parameter values have not
        stored yet, as the host's own doing (under the instance lock): the host-value tick's
        work, that of offline blocks (which print each value stored, printValues) and of the
        host calls that read or replace the state. Answers how many were stored. */
    int applyHostValues (bool printValues = false);

    /** The host-value tick: hands over the controller's words awaited in the queues whose life
        ended with no block to take them; whether any is still awaited. */
    bool handOverExpiredControllerWordsAtRest();

    /** A controller word the queues did not bring within its life (latestAtSet: the instance's
        latest change number when it came): handed over unless the instance changed index by
        itself since or it is what was handed over last. Any thread, lock-free. */
    static bool handOverExpiredControllerWord (IQRAPlugIn& plugIn, int32_t index, double normalized,
                                               uint64_t latestAtSet) noexcept;

    /** Whether the host-value tick sleeps (no value handed over lately). */
    bool isHostValueTickAsleep() const { return mHostValueWaker.isAsleep(); }

    //==============================================================================
    OBJ_METHODS (KXShellVST3, SingleComponentEffect)
    DEFINE_INTERFACES
        DEF_INTERFACE (Steinberg::Vst::ChannelContext::IInfoListener)
    END_DEFINE_INTERFACES (SingleComponentEffect)

    /** The SDK's counting, except that each answers the count its own atomic step produced: the
        SDK's release reads the count again without synchronisation, and the last reference may
        go on the message thread (an editor deleted there) while a host thread counts. */
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

private:
    /** The watchdog's entry on the ticker thread: one step, then whether there is work left
        (blocks come in real time, a latency check waits, or an offline run holds the values'
        news). */
    bool watchdogTick();

    /** Adds one of the effect's on-demand ticks to the ticker thread, reaching the effect
        through its posted-work guard; the entry sleeps once tick answers false (or the effect is
        gone) until waker wakes it. */
    KX::KXTickerThread::Id startTick (int periodMs, bool (KXShellVST3::*tick)(), const KX::KXTickerThread::Waker& waker);

    /** The host-value tick's entry on the ticker thread: stores what real-time blocks handed
        over; whether one of the last kQuietHostValueTicks had such work. */
    bool hostValueTick();

    /**
        The parameter queues of one process call, read piece by piece: the values the host
        placed up to a piece's start are handed over to the instance (its engine runs the piece
        with them), noted as the host's own in the host picture. Audio thread: no lock, no
        allocation (the queues' cursors live on the stack).
    */
    class HostValueQueues
    {
    public:
        HostValueQueues (KXShellVST3& effect, Steinberg::Vst::IParameterChanges* changes) noexcept;

        /** Hands over, at the block's start, the controller's words awaited in the queues that they
            did not bring within their life (KX::KXHostValueWords::takeExpiredControllerWords). */
        void handOverExpiredControllerWords() noexcept;

        /** Hands over every point at or before offset (all of them once the block has as many
            pieces as it may have), in the order of their samples, at one sample "AB Blend" first,
            then the others in the order of their indices. */
        void handOverUpTo (Steinberg::int32 offset) noexcept;

        /** Where the piece that starts at start ends: at the next point left, at the block's end
            at the latest. */
        Steinberg::int32 nextChange (Steinberg::int32 start, Steinberg::int32 numSamples) const noexcept;

        /** Whether a value went to the instance. */
        bool handedOver() const noexcept { return mHandedOver; }

    private:
        struct Queue
        {
            Steinberg::Vst::IParamValueQueue* queue;
            int32_t index;
            Steinberg::int32 points;
            Steinberg::int32 next;
        };

        void handOverPoint (const Queue& queue, Steinberg::int32 point) noexcept;

        KXShellVST3& mEffect;
        Queue mQueues[kMaxHostValueQueues] {};
        int32_t mCount = 0;
        int32_t mPieces = 0;
        int32_t mBlendIndex = -1; // "AB Blend": its points go first at a sample
        bool mHandedOver = false;
    };

    /** After a piece of a block that started at offset: what the engine ran it with of the
        host's values and what the host's blend made of them, where the host picture differs,
        as points at offset in the block's output changes (null: the host reads none), noted in
        the picture; never a value that is the latest the host's queues handed over (its own).
        Audio thread: no lock, no allocation of ours. */
    void tellEngineHostValues (Steinberg::Vst::IParameterChanges* outputs, Steinberg::int32 offset) noexcept;

    /** process without the parameter queues' last values: the audio, cut into pieces where the
        host's values change. */
    void processBlock (Steinberg::Vst::ProcessData& data, HostValueQueues& hostValues, bool offline);

    /** setState without its exception guard. */
    tresult readState (Steinberg::IBStream* state);

    void instantiatePlugInForBuses();
    tresult setMainBusArrangements (Steinberg::Vst::SpeakerArrangement input, Steinberg::Vst::SpeakerArrangement output);
    int32_t chooseTypeIndex (int32_t inputChannels) const;
    void runResetSequence();
    static void deliverPendingRestart (const KXPostedWorkGuard<KXShellVST3>::Handle& adapter);

    /** The flags waiting for delivery, taken; a pending check for news becomes the flags of
        what the host does not know yet, a pending check of the saved state sets dirty when it
        differs from the host's (which it then becomes). */
    Steinberg::int32 takeRestartFlags (bool& dirty);

    /** Posts the delivery of the pending flags to the host's UI thread (its context's run loop,
        or JUCE's message thread while a host's run loop drives it); without either the flags
        wait for the host's next call on its UI thread (deliverOnUiThread), but for a latency
        change, which goes from our message thread (deliverLatency). */
    void postRestartDelivery();

    /** Where the flags wait for the host's UI thread: posts deliverLatency when a latency change
        may be among them. */
    void postLatencyDelivery();

    /** On our message thread, with no host call of the adapter open: restartComponent with the
        latency flag when a latency change is pending (asked for, or found by a pending check for
        news); the rest of the flags stay for the host's UI thread. With a host call open it
        waits for the call's end, as a delivery does. */
    static void deliverLatency (const KXPostedWorkGuard<KXShellVST3>::Handle& adapter);

    // An edit of ours on its way to the host's handler.
    struct Edit
    {
        char kind; // 'b'egin, 'p'erform, 'e'nd
        Steinberg::Vst::ParamID id;
        ParamValue value;
    };

    /** Calls the host's handler with one edit (beginEdit, performEdit, endEdit), a performed
        value noted as told; made on our own message thread or inside a hold of one of our locks
        (KX::KXHeldLock: an undo step), it waits in order for the host's UI thread (the next
        delivery there), and edits that wait go before one made directly. */
    tresult sendEdit (char kind, int32_t index, ParamValue value = 0.0);

    /** Audio thread, lock-free: the host's blend moved index to normalized, told in the block. */
    void noteBlendEdit (int32_t index, ParamValue normalized) noexcept;

    /** On the host's UI thread, inside a delivery: the edits that wait, and, while the host's run
        loop drives, what its blend moved as a gesture each (its controls and Write lanes follow
        performEdit alone), the values noted as told. */
    std::vector<Edit> takeEditsToSend();

    /** The saved state as getState writes it (the preset stream); false when it cannot be
        written. */
    bool writeStateStream (std::vector<uint8_t>& bytes);

    /** A fingerprint of the saved state now (0 when it cannot be written). */
    uint64_t stateFingerprint();

    /** The host has the instance's saved state as it is now (it loaded or read it). */
    void noteStateKnownToHost();

    /** restartComponent flags for what the host does not know yet: values that differ from
        what it set or was told (unless withValues is false), a latency it was not told. The
        host's picture takes them. */
    Steinberg::int32 findHostNews (bool withValues = true);

    /** @name The offline run (KXShellVST3OfflineRun.cpp) */
    /** Notes a block's mode at the start of process (audio thread; lock-free in real time): an
        offline block starts or continues the run; the first real-time block after it ends it and
        has the news it held sent, by the watchdog. */
    void noteBlockMode (bool offline) noexcept;

    /** A delivery's decision (takeRestartFlags): true when an offline run goes on, which then
        holds the values' news (and keeps the watchdog awake to end the run should it go quiet);
        false once the run ended, however close that was. */
    bool holdValuesNews();

    /** An offline run is over (processing switched off, a new activation): the values' news it
        held back goes to the host. */
    void endOfflineRun();

    /** The watchdog's part: an offline run without a block for kQuietOfflineRunSeconds (or the
        watchdog's limit, when longer) ends, and
        the values' news it held goes to the host, as after endOfflineRun. A block that comes
        meanwhile keeps the run going. Whether it ended one. */
    bool endQuietOfflineRun (int64_t nowTicks);

    /** Whether the watchdog must leave the engine alone: the set-up is offline or the last block
        was marked offline in its call. */
    bool isOfflineProcessing() const;

    /** After a state the host loaded: the host knows the values it will read back, the
        instance has nothing to undo, and the host hears of a new latency. */
    void hostStateLoaded();

    /** The instance changed values (the watcher's callback, on the changing thread). */
    void instanceValuesChanged();

    /** Whether the calling thread is inside a host call of this adapter. */
    bool insideOwnHostCall() const;

    /** Starts / stops following mPlugIn's value changes; with the instance lock held. */
    void watchInstance();

    /** Marks a host call of this adapter for its lifetime, on the calling thread and in the
        adapter's count of open host calls. A delivery to the host that finds one open waits for
        it: the last one to end posts that delivery again. What changes inside it is the host's
        own doing. Declared first in a host entry point, so that it ends last. */
    class HostCall
    {
    public:
        /** kUiThreadCall: a call hosts make from their UI for its own display (a value's text, a
            view), never around a lock their component handler takes: when it is the outermost
            host call on the host's UI thread, news that waits for that thread goes as it ends. */
        enum Kind
        {
            kCall,
            kUiThreadCall
        };

        explicit HostCall (KXShellVST3& effect, Kind kind = kCall);
        ~HostCall();
        HostCall (const HostCall&) = delete;
        HostCall& operator= (const HostCall&) = delete;

    private:
        KXShellVST3& mEffect;
        const KXShellVST3* mOuter;
        const Kind mKind;
    };

    /** At the end of a kUiThreadCall: on the host's UI thread (the thread of setComponentHandler
        or createView) and outside any delivery, delivers the news that waits for that thread. */
    void deliverOnUiThread();

    KXShellPlugInProcessingHost mProcessingHost { nullptr };
    IQRAPlugIn* mPlugIn = nullptr;
    KXShellVST3InstanceParameterController* mParameterController = nullptr;
    std::string mChannelName;
    std::vector<std::pair<uint32_t, uint32_t>> mChannelConfigurations;
    uint32_t mChannelColor = 0;
    uint32_t mChannelIndex = 0;
    std::atomic<int64_t> mLastProcessTicks { 0 };
    std::shared_ptr<std::atomic<double>> mTempo = std::make_shared<std::atomic<double>> (120.0);
    std::atomic<int32_t> mProcessMode { 0 };
    std::atomic<int32_t> mReportedLatency { 0 };
    int32_t mTypeIndex = -1;
    std::atomic<bool> mProcessed { false };
    std::atomic<bool> mResetRequested { false };
    std::atomic<bool> mLatencyCheckPending { false };
    std::atomic<bool> mNewsCheckPending { false }; // a change made on the audio thread, for the timer
    // The offline run and the values' news it holds back until it is over, in one word that each
    // side changes in one atomic step (see KXShellVST3OfflineRun.cpp): a run that ends never
    // misses news held at the same moment. The news is held only while the run goes on.
    static constexpr uint32_t kOfflineRunBit = 1;       // offline blocks came and the run has not ended
    static constexpr uint32_t kNewsHeldBit = 2;         // a delivery held the values' news for its end
    static constexpr uint32_t kLastBlockOfflineBit = 4; // the last block was offline (a quiet end keeps it)
    static constexpr uint32_t kOfflineBlockStep = 8;    // the bits above count offline blocks
    std::atomic<uint32_t> mOfflineState { 0 };
    std::function<void()> mNewsHoldHook; // tests only
    KX::KXHostValueWords mHostWords; // whose word each host value is, and what the host believes
    std::atomic<double> mWatchdogLimitSeconds { 0.1 };
    std::atomic<double> mSampleRate { 0.0 };
    std::recursive_mutex mInstanceLock;
    bool mHasSideInput = false;
    bool mWantsSamplePosition = false;

    // Set by initialize, cleared by terminate: posted restarts reach the host only in between.
    std::mutex mHandlerLock;
    Steinberg::IPtr<Steinberg::Vst::IComponentHandler> mRestartHandler;
    std::atomic<Steinberg::int32> mPendingRestartFlags { 0 };
    std::atomic<int32_t> mOpenHostCalls { 0 };      // host calls of this adapter open on any thread
    std::atomic<bool> mDeliveryDeferred { false };  // a delivery found one open and left the flags
    std::atomic<bool> mNewsWaitsForUiCall { false }; // no way to the host's UI thread: flags wait for its call
    std::atomic<std::thread::id> mUiThread {};        // the host's UI thread (setComponentHandler, createView)
    std::atomic<uint64_t> mHostStateFingerprint { 0 }; // the saved state the host has (loaded, read or told of)

    // Edits made on our own message thread (the editor before the host's run loop drives it) or
    // under a lock of ours (an undo step), in order, for the host's UI thread.
    std::mutex mEditsLock;
    std::vector<Edit> mEdits;

    // The latest value the host's blend moved of each parameter, told in output changes, to be
    // performed as an edit on the host's UI thread while its run loop drives (audio thread writes).
    struct BlendEdit
    {
        std::atomic<ParamValue> value { 0.0 };
        std::atomic<bool> pending { false };
    };
    BlendEdit mBlendEdits[kMaxBlendEdits];
    std::atomic<bool> mBlendEditsPending { false };

    // The host's UI thread, where the host context offers its run loop (initialize to terminate).
    std::unique_ptr<KX::KXRunLoopCalls> mHostCalls;

    KX::KXTickerThread::Id mWatchdog = 0; // initialize to terminate
    KX::KXTickerThread::Waker mWatchdogWaker;
    KX::KXTickerThread::Id mHostValueTick = 0; // initialize to terminate
    KX::KXTickerThread::Waker mHostValueWaker;
    int mQuietHostValueTickCount = 0; // ticker thread only

    KXPostedWorkGuard<KXShellVST3> mPostedWork { *this };
};

/** The text of a bus: "Mono", "Stereo" or "<n> Channel" by the arrangement's speaker count,
    then " In" or " Out". */
std::string makeBusName (Steinberg::Vst::SpeakerArrangement arrangement, bool input);

/** The create function of the effect class: a new KXShellVST3 as its IAudioProcessor
    interface (the creation reference is the caller's); null when it cannot be allocated. */
Steinberg::FUnknown* createKXShellVST3 (void* context);

/** Number of VST3 effects (KXShellVST3) alive in the process. */
int getNumLiveVST3Effects();
