#pragma once

#include "HostPicture.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace KXTestHost
{
class HostWindow;

/** What the host does the same way for both formats. */
struct HostOptions
{
    /** VST2: effEditIdle calls per second from the UI loop; 0 never calls it. */
    int idleHz = 30;
    /** VST3: the host context offers the run loop too (the frame always does). */
    bool contextRunLoop = false;
    /** VST3: the host reads the block's output parameter changes, as Ardour 7.3 does: each
        queue's last point goes into its picture after the block. false: it passes none. */
    bool vst3ReadsOutputChanges = true;
    double sampleRate = 48000.0;
    int blockSize = 256;
    /** VST2: how the host answers audioMasterUpdateDisplay. false: it reads nothing and answers
        0, so that only audioMasterAutomate moves its picture. true: it reads every value again
        with getParameter and answers 1, keeps each audioMasterAutomate as an undoable edit of its
        own, and after effSetChunk hands the effect the values it saved beside that chunk
        (setParameter), as some hosts do. */
    bool vst2RereadsOnUpdateDisplay = false;
    /** VST3: as Ardour 7.3 loads a preset, the host holds a lock of its own (not recursive) around
        setState and setComponentState, and its restartComponent takes the same lock. A restart
        inside that call would wait for ever; this host gives up after 2 s and counts it
        (lockTimeouts). */
    bool lockAroundStateLoad = false;
    /** VST2: as Ardour 7.3, audioMasterIOChanged is answered 0 and nothing is read then; the
        host learns the latency from initialDelay, which it reads after every block it renders
        (renderBlocks). */
    bool vst2IgnoresIOChanged = false;
    /** VST2: as MusE 4.1, each audioMasterAutomate is the host's edit, set back with
        setParameter on its audio thread before the next block it renders (renderBlocks), after
        that block's own automation, where getParameter answers another value then. */
    bool vst2EchoesAutomate = false;
    /** VST2: effEditOpen hands the editor no window (a null pointer), so that it has a top-level
        window of its own beside the host's, which the host still opens and focuses. */
    bool vst2EditorWithoutWindow = false;
};

/** A value the host sets while it renders blocks (PluginInstance::renderBlocks). */
struct BlockValue
{
    int block = 0; ///< set before this block, counted from the render's first
    int index = 0;
    double normalized = 0.0;
    /** On the audio thread right before the block, as automation plays (VST2 setParameter); else
        from another thread of the host's while the audio thread waits between the blocks
        (halfway between them in real time), as a control on the host's own panel sets it. */
    bool fromAudioThread = true;
    /** On the audio thread: the block's frame the value takes effect at. Above 0 the host cuts
        the block there into two process calls and sets the value between them, as Ardour 7.3
        cuts its cycle at an automation event. */
    int frame = 0;
};

/** What the host saw of one block it rendered. */
struct RenderedBlock
{
    int latency = 0; ///< the latency the host read right after the block (VST2 initialDelay)
    /** The block's output channels, the frames of its process calls one after another. */
    std::vector<std::vector<float>> output;
};

/** Blocks the host renders itself, one after another on an audio thread of its own. */
struct BlockRender
{
    int blocks = 0; ///< at most this many, of the host's block size
    /** Every input channel's sample at a frame counted from the first block; silence when null. */
    std::function<float (int64_t frame)> input;
    std::vector<BlockValue> values;
    /** Paced as a sound card paces them; else back to back, as an offline render runs them. */
    bool realTime = true;
    /** Ends the render after a block it answers true for (null: every block is rendered). Runs on
        the audio thread. */
    std::function<bool (int block, const RenderedBlock&)> stopAfter;
};

/** The automation of one parameter inside one process call, as a host's lane hands it over:
    (sample offset, normalised value) points, offsets rising. */
struct AutomationLane
{
    int parameter = -1;
    std::vector<std::pair<int, double>> points;
};

/** One process call a host makes from a render of its own (PluginInstance::renderBlock). */
struct RenderCall
{
    /** Every channel of the whole render, in and out; this call carries frames from `from` on. */
    const std::vector<std::vector<float>>* input = nullptr;
    std::vector<std::vector<float>>* output = nullptr;
    int64_t from = 0;
    int numSamples = 0;
    /** false: the call carries no buses at all, only parameter changes (a host's flush). */
    bool audioBuses = true;
    /** The call itself marked offline, the set-up left real-time: an export as Ardour 7.3 runs it. */
    bool offline = false;
    /** The call's parameter changes besides the values the host's UI set since the last call. */
    const std::vector<AutomationLane>* automation = nullptr;

    /** Block `block` of numSamples frames of an export as Ardour 7.3 runs it: the call marked
        offline, with automation's points. */
    static RenderCall offlineBlock (const std::vector<std::vector<float>>& input, std::vector<std::vector<float>>& output, int block,
                                    int numSamples, const std::vector<AutomationLane>& automation)
    {
        RenderCall call;
        call.input = &input;
        call.output = &output;
        call.from = (int64_t) block * numSamples;
        call.numSamples = numSamples;
        call.offline = true;
        call.automation = &automation;
        return call;
    }
};

/** One instance of a plug-in, driven as a host drives it. Every call is made on the host's UI
    thread unless its comment says otherwise. */
class PluginInstance
{
public:
    virtual ~PluginInstance() = default;

    virtual const char* format() const = 0;

    /** Opens an editor in a new focused top-level window; returns its number. */
    virtual int openEditor() = 0;

    /** Closes an editor as a host does (VST3: setFrame(nullptr), removed, release; VST2:
        effEditClose), then destroys its window if it still exists. Any thread for VST2. */
    virtual void closeEditor (int editor) = 0;

    /** VST3: removed without releasing the view (two-step close); VST2: closeEditor. */
    virtual void removeEditor (int editor) { closeEditor (editor); }
    virtual void releaseEditor (int) {}

    virtual HostWindow* editorWindow (int editor) = 0;

    /** Forgets the open editors without a word to the plug-in, their windows left standing: a
        host that ends the instance or unloads the module while a view is still attached. */
    virtual void abandonEditors() {}

    /** VST3: takes the open editors out of the instance's hands, still attached, and one more
        reference to the component and to the controller; the answer releases them all, views
        first. A host whose statics let go of such references at exit(), after it unloaded the
        module (Steinberg's editorhost with two windows). VST2: nothing to release. */
    virtual std::function<void()> keepForLateRelease() { return [] {}; }

    /** Saves the state and loads it back (VST3: getState and setState of the component, the
        controller's setComponentState; VST2: effGetChunk, effSetChunk). */
    virtual void stateRoundTrip() = 0;

    /** The state as a host saves it with a session (VST3 the component's getState; VST2
        effGetChunk). */
    virtual std::vector<char> saveState() = 0;

    /** Loads a saved state as a host loads a session (VST3 setState, the controller's
        setComponentState, then every value read back; VST2 effSetChunk, then, where the host
        hands them back, the values it saved beside the chunk). */
    virtual void loadState (const std::vector<char>& state) = 0;

    /** The host's own picture of the plug-in, and the notices that changed it. */
    virtual HostPicture& picture() = 0;

    /** The edits of the plug-in's values the host keeps in its own undo history, where it keeps
        any (each one also marks its session modified). */
    virtual int64_t hostUndoSteps() const { return 0; }

    /** Every parameter's normalised value as the plug-in answers it now (VST3
        getParamNormalized, VST2 getParameter). */
    virtual std::vector<double> parameterValues() = 0;

    /** The latency the plug-in answers now (VST3 getLatencySamples, VST2 initialDelay). */
    virtual int pluginLatency() = 0;

    /** The parameter with this name, or -1. */
    virtual int findParameter (const std::string& name) = 0;

    /** The parameter's value as the plug-in writes it for a user (VST3 getParamNormalized and
        getParamStringByValue; VST2 effGetParamDisplay). */
    virtual std::string parameterText (int index) = 0;

    /** A parameter change from the host's UI (a control on the host's panel). */
    virtual void setParameterFromUi (int index, double normalized) = 0;

    /** Host automation from the calling thread (VST2 setParameter; VST3 the controller's
        setParamNormalized, and the change queued for the next processed block). */
    virtual void automate (int index, double normalized) = 0;

    /** Renders blocks as a host that plays automation does: activates processing when it is not
        yet active (no other audio may run), then calls nothing of the plug-in's but its process
        calls (a block cut where a value takes effect inside it) and the values' setParameter
        (with getParameter before and after it, as Ardour's VST2 host sets a value). Processing
        stays active afterwards. One entry per block rendered; none where the format has no such
        host here (VST3). */
    virtual std::vector<RenderedBlock> renderBlocks (const BlockRender&) { return {}; }

    /** Activates processing and starts an audio thread that processes blocks in real time. */
    virtual void startAudio() = 0;
    virtual void stopAudio() = 0;

    /** Stops the audio, sets another sample rate (as a host whose device changed) and starts
        again. */
    virtual void restartAudio (double sampleRate) = 0;

    /** VST3: activates processing for renders the host drives itself, no audio thread of its
        own: setupProcessing in real-time mode with room for blockSize frames (Ardour 7.3 sets up
        so whether it plays or exports), setActive, setProcessing. False where the format has no
        such render here. */
    virtual bool startRender() { return false; }

    /** Ardour 7.3's flush after an export (Session::stop_audio_export -> flush_all_inserts;
        Plugin::flush, run by the next cycle on its audio thread before the block): VST3
        setProcessing (false), setActive (false), setActive (true), setProcessing (true), during a
        render (startRender); VST2 effMainsChanged 0 then 1, once resumed (renderBlocks). On the
        calling thread, between blocks. False when there is nothing to flush. */
    virtual bool flushAsArdour() { return false; }

    /** One process call of a render (startRender first), on the calling thread: the call's
        input frames in, its output frames out, the automation in its parameter changes. False
        where the format has no such render here. */
    virtual bool renderBlock (const RenderCall&) { return false; }

    /** setProcessing (false) and setActive (false) after a render. */
    virtual void stopRender() {}

    /** Reads the parameter's value text, as a host does now and then to show it (VST2:
        effGetParamDisplay). True when the format has such a call here (VST3: not yet). */
    virtual bool showParameter (int) { return false; }

    /** A key the user typed into the host's window, handed to the editor as Ardour 7.3 hands it
        with its plug-in window's keyboard switch on: VST2 effEditKeyDown (down) or effEditKeyUp
        with the character, the virtual key and no modifier bits, on the calling thread (Ardour
        calls from its GTK thread, not the one that idles the editor). The plug-in's answer; -1
        where the format has no such call here. */
    virtual int64_t editorKey (bool /*down*/, int /*character*/, int /*virtualKey*/) { return -1; }

    /** The latency the plug-in reports now. */
    virtual int latency() = 0;

    /** Latency notifications received (restartComponent with kLatencyChanged,
        audioMasterIOChanged), from any thread. */
    virtual int64_t latencyNotifications() const = 0;

    /** VST3 with lockAroundStateLoad: the restarts that found the host's lock held by a call of
        its own into the plug-in and gave up waiting for it (a deadlock in the host copied). */
    virtual int64_t lockTimeouts() const { return 0; }

    /** Ends the instance (VST3 terminate and release; VST2 effClose), closing its editors first
        unless told not to (a host that ends an instance with its editor open). Any thread for
        VST2. */
    virtual void close (bool closeEditorsFirst = true) = 0;
};

/** A loaded plug-in library. */
class PluginLibrary
{
public:
    virtual ~PluginLibrary() = default;

    /** Loads a VST3 bundle (or its .so) or a VST2 .so; null with a line printed on failure. */
    static std::unique_ptr<PluginLibrary> load (const std::string& format, const std::string& path, const HostOptions& options);

    virtual std::unique_ptr<PluginInstance> createInstance() = 0;

    /** VST3: ModuleExit then dlclose; VST2: dlclose. */
    virtual void unload() = 0;

    /** The library's file is still mapped (dlopen with RTLD_NOLOAD finds it). */
    bool stillMapped() const;

    /** The path of the shared library itself. */
    virtual const std::string& libraryPath() const = 0;
};
} // namespace KXTestHost
