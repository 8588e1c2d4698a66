/*
 * Plays the part of a VST2 host: it loads a shared library, obtains an effect from its entry point
 * and drives that effect through its editor, its state, its parameters and its audio. Control runs
 * both ways. The instance calls the effect through dispatch() or its function pointers, and the
 * effect calls back through audioMaster(), which finds the instance in a locked registry and hands
 * it the opcode. Processing has to be resumed before a block is rendered, and close() ends audio,
 * editor and idling before effClose. Callbacks may arrive on other threads, so the state they
 * share is atomic or under a mutex, and the window belongs to the UI thread.
 */
#include "Vst2Host.h"

#include "AudioThread.h"
#include "HostThreads.h"
#include "Output.h"
#include "RunLoop.h"
#include "XWindows.h"

#include "platform/vst2/KXVst2Abi.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <dlfcn.h>

namespace KXTestHost
{
namespace
{
// Host opcodes fst-dev leaves unnamed, at the values hosts and effects use.
enum : int
{
    // These serve only the call log: no case answers them, so the effect gets 0 for each.
    kGetInputLatency = 18,
    kGetOutputLatency = 19,
    kGetAutomationState = 24,
    kGetLanguage = 38,
    kGetDirectory = 41,
};

// Turns an opcode into the text the call log stores. An opcode without a case keeps its number, so
// an unlisted 99 reads "audioMaster opcode 99" and can still be told from others.
std::string hostOpcodeName (int opcode)
{
    switch (opcode)
    {
        case audioMasterAutomate: return "audioMasterAutomate";
        case audioMasterVersion: return "audioMasterVersion";
        case audioMasterCurrentId: return "audioMasterCurrentId";
        case audioMasterWantMidi: return "audioMasterWantMidi";
        case audioMasterGetTime: return "audioMasterGetTime";
        case audioMasterProcessEvents: return "audioMasterProcessEvents";
        case KXVST2::audioMasterIOChanged: return "audioMasterIOChanged";
        case audioMasterSizeWindow: return "audioMasterSizeWindow";
        case audioMasterGetSampleRate: return "audioMasterGetSampleRate";
        case audioMasterGetBlockSize: return "audioMasterGetBlockSize";
        case kGetInputLatency: return "audioMasterGetInputLatency";
        case kGetOutputLatency: return "audioMasterGetOutputLatency";
        case audioMasterGetCurrentProcessLevel: return "audioMasterGetCurrentProcessLevel";
        case kGetAutomationState: return "audioMasterGetAutomationState";
        case audioMasterGetVendorString: return "audioMasterGetVendorString";
        case audioMasterGetProductString: return "audioMasterGetProductString";
        case audioMasterGetVendorVersion: return "audioMasterGetVendorVersion";
        case audioMasterCanDo: return "audioMasterCanDo";
        case kGetLanguage: return "audioMasterGetLanguage";
        case kGetDirectory: return "audioMasterGetDirectory";
        case KXVST2::audioMasterUpdateDisplay: return "audioMasterUpdateDisplay";
        case audioMasterBeginEdit: return "audioMasterBeginEdit";
        case audioMasterEndEdit: return "audioMasterEndEdit";
        default: return "audioMaster opcode " + std::to_string (opcode);
    }
}

class Vst2Instance;

/** The effects the host made, so that the callback finds its instance. */
struct Registry
{
    std::mutex lock;
    // The pointers do not own: an instance enters itself in its constructor and leaves in close().
    std::map<AEffect*, Vst2Instance*> instances;
};

Registry& registry()
{
    static auto* r = new Registry; // never destroyed: an effect's thread may call during exit()
    return *r;
}

VstIntPtr audioMaster (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt);

//==============================================================================
class Vst2Instance final : public PluginInstance
{
public:
    // The instance enters the registry before effOpen, because the effect may call the host while
    // it opens and answer() is reached only through the registry.
    Vst2Instance (AEffect* effect, const HostOptions& options) : mEffect (effect), mOptions (options), mSampleRate (options.sampleRate)
    {
        {
            // The block ends the lock before the first dispatch. audioMaster() takes the same
            // non-recursive mutex, so an effect calling back from effOpen would otherwise deadlock
            // on its own thread.
            std::lock_guard<std::mutex> guard (registry().lock);
            registry().instances[effect] = this;
        }
        dispatch ("effOpen", effOpen);
        dispatch ("effSetSampleRate", effSetSampleRate, 0, 0, nullptr, (float) mOptions.sampleRate);
        dispatch ("effSetBlockSize", effSetBlockSize, 0, mOptions.blockSize);
        mLatency = recordedLatency();
        // The picture starts from what the effect holds after effOpen and both setters, not from
        // what it held when it was created.
        mPicture.reset (parameterValues(), mLatency.load());
    }

    // close() returns at once if the effect is already closed, perhaps from another thread, so
    // dropWindow() is called again here for a window and timer that were left behind.
    ~Vst2Instance() override
    {
        close();
        dropWindow();
    }

    const char* format() const override { return "vst2"; }

    int openEditor() override
    {
        // A window that is still held refuses a second open. That includes one left by a close on
        // another thread, until dropWindow() has run.
        if (mWindow != nullptr)
            return -1;
        // The effect fills in a pointer to a rectangle of its own. If it leaves it null, the size
        // is printed as 0 x 0 and the window is made 1 x 1.
        ERect* rect = nullptr;
        dispatch ("effEditGetRect", effEditGetRect, 0, 0, &rect);
        const int width = rect != nullptr ? rect->right - rect->left : 0;
        const int height = rect != nullptr ? rect->bottom - rect->top : 0;
        line ("  editor size %d x %d", width, height);
        mWindow = std::make_unique<HostWindow> ("kx_test_host: VST2 editor", std::max (width, 1), std::max (height, 1));
        // The option hands the effect a null parent, although the host's window exists all the
        // same.
        void* parent = mOptions.vst2EditorWithoutWindow ? nullptr : reinterpret_cast<void*> (mWindow->id());
        const auto opened = dispatch ("effEditOpen", effEditOpen, 0, 0, parent);
        // An answer of 0 is only printed. The editor still counts as open, so it is idled and
        // later gets its effEditClose.
        if (opened == 0)
            line ("effEditOpen answered 0");
        mEditorOpen = true;
        Watchdog::reportExit(); // after the editor's statics, so that the report comes before they go
        // Integer division gives whole milliseconds: 50 Hz makes 20 ms, 60 Hz makes 16 ms. With 0
        // or less the editor is never idled by a timer.
        if (mOptions.idleHz > 0)
            mIdleTimer = RunLoop::instance().addHostTimer (std::chrono::milliseconds (1000 / mOptions.idleHz), [this] {
                // The lock is held through the whole effEditIdle call, which is what lets close()
                // wait for an idle under way. The step is not printed, as it recurs at every tick.
                const std::lock_guard<std::mutex> guard (mIdleLock);
                if (mEditorOpen.load() && ! mClosing)
                    dispatch ("effEditIdle", effEditIdle, 0, 0, nullptr, 0.0f, false);
            });
        return 0;
    }

    /** From another thread the window stays: the next call on the UI thread (this one again,
        close, or the destructor) drops it. */
    void closeEditor (int) override
    {
        if (! mEditorOpen.load())
        {
            if (onUiThread())
                dropWindow();
            return;
        }
        // A host stops idling an editor it is closing; the timer itself is the UI thread's.
        mEditorOpen = false;
        dispatch ("effEditClose", effEditClose);
        // The window goes after effEditClose, since the editor may still use it as its parent
        // until that call returns.
        if (onUiThread())
            dropWindow();
    }

    /** After a close on another thread: the UI thread drops the window and the idle timer. */
    void dropWindow()
    {
        // A timer id of 0 means none, and both members are cleared below, so this method may run
        // any number of times.
        if (mIdleTimer != 0)
            RunLoop::instance().removeHostTimer (mIdleTimer);
        mIdleTimer = 0;
        mWindow = nullptr;
    }

    HostWindow* editorWindow (int) override { return mWindow.get(); }

    // If the effect yields no chunk, saveState() returns an empty vector and loadState() returns
    // without calling effSetChunk.
    void stateRoundTrip() override { loadState (saveState()); }

    std::vector<char> saveState() override
    {
        void* data = nullptr;
        // The index is 0 here and in effSetChunk, so the chunk saved and the chunk loaded are of
        // the same kind.
        const VstIntPtr size = dispatch ("effGetChunk", effGetChunk, 0, 0, &data);
        line ("  chunk: %lld bytes", (long long) size);
        // With no chunk, the values and the chunk remembered from an earlier save stay as they
        // were.
        if (data == nullptr || size <= 0)
            return {};
        // The memory behind data is the effect's, so the bytes are copied before any further call
        // to it.
        std::vector<char> chunk (static_cast<const char*> (data), static_cast<const char*> (data) + size);
        // Saved beside the chunk, as hosts that hand them back keep them.
        mSavedChunk = chunk;
        // These values belong to the chunk just stored, and loadState() uses the two as a pair.
        mSavedValues = parameterValues();
        return chunk;
    }

    /** The host learns the values the chunk changed from the effect's audioMasterAutomate calls,
        or, where it re-reads on audioMasterUpdateDisplay, from getParameter then. */
    void loadState (const std::vector<char>& state) override
    {
        if (state.empty())
            return;
        // effSetChunk takes a pointer to non-const data, so the effect gets a copy and the
        // caller's state cannot change.
        std::vector<char> copy = state;
        dispatch ("effSetChunk", effSetChunk, 0, (VstIntPtr) copy.size(), copy.data());
        // The stored values match only the latest chunk saved. After saving A and then B, loading
        // A sends just the chunk, while loading B also sets B's values.
        if (! mOptions.vst2RereadsOnUpdateDisplay || state != mSavedChunk)
            return;
        line ("  the host hands back the %zu values it saved beside the chunk", mSavedValues.size());
        // Bounded by both counts, in case the effect reports fewer parameters now than when the
        // values were saved.
        for (size_t i = 0; i < mSavedValues.size() && (int) i < mEffect->numParams; ++i)
            automate ((int) i, mSavedValues[i]);
    }

    /** The edits the host keeps in its own undo history: each audioMasterAutomate, where the host
        re-reads on audioMasterUpdateDisplay. */
    int64_t hostUndoSteps() const override { return mUndoSteps.load(); }

    HostPicture& picture() override { return mPicture; }

    // Asks the effect itself for each parameter, in index order, so position i holds parameter i.
    // The picture's baseline, the values saved beside a chunk and the re-read on
    // audioMasterUpdateDisplay all come from here.
    std::vector<double> parameterValues() override
    {
        HostCallScope scope;
        std::vector<double> values;
        for (int i = 0; i < mEffect->numParams; ++i)
            values.push_back (mEffect->getParameter (mEffect, i));
        return values;
    }

    int pluginLatency() override { return recordedLatency(); }

    /** By the full name of effGetParameterProperties, as hosts do; effGetParamName's field holds
        only 8 bytes. */
    int findParameter (const std::string& name) override
    {
        for (int i = 0; i < mEffect->numParams; ++i)
        {
            // Both are zeroed anew for each parameter, so a name the effect does not write cannot
            // be mistaken for the one before.
            KXVST2::VstParameterProperties properties {};
            char buffer[256] = {};
            HostCallScope scope;
            // A non-zero answer means the effect filled in the properties. Otherwise the short
            // name is asked for, into a buffer far larger than its field because effects may write
            // more than 8 bytes.
            if (mEffect->dispatcher (mEffect, KXVST2::effGetParameterProperties, i, 0, &properties, 0.0f) != 0)
                std::memcpy (buffer, properties.label, sizeof (properties.label));
            else
                mEffect->dispatcher (mEffect, effGetParamName, i, 0, buffer, 0.0f);
            // The length is capped at 255, so text that lacks a terminator still ends inside the
            // buffer. Where names repeat, the lowest index wins.
            if (name == std::string (buffer, strnlen (buffer, sizeof (buffer) - 1)))
                return i;
        }
        return -1;
    }

    std::string parameterText (int index) override
    {
        char buffer[256] = {};
        HostCallScope scope;
        mEffect->dispatcher (mEffect, effGetParamDisplay, index, 0, buffer, 0.0f);
        return std::string (buffer, strnlen (buffer, sizeof (buffer) - 1));
    }

    void setParameterFromUi (int index, double normalized) override { automate (index, normalized); }

    // The call itself is the purpose: the text is thrown away and the result is true whatever the
    // effect answers.
    bool showParameter (int index) override
    {
        char text[256] = {};
        dispatch ("effGetParamDisplay", effGetParamDisplay, index, 0, text, 0.0f, false);
        return true;
    }

    // Returns the effect's own answer, or 0 without calling it when no editor is open. The
    // character travels as the index and the virtual key as the value.
    int64_t editorKey (bool down, int character, int virtualKey) override
    {
        if (! mEditorOpen.load())
            return 0;
        return dispatch (down ? "effEditKeyDown" : "effEditKeyUp", down ? KXVST2::effEditKeyDown : KXVST2::effEditKeyUp, character,
                         virtualKey, nullptr, 0.0f, false);
    }

    void automate (int index, double normalized) override
    {
        {
            HostCallScope scope;
            HostAutomationScope automation;
            Watchdog::Step watch ("setParameter", std::chrono::seconds (5));
            // The effect receives a float, so 0.1 arrives as about 0.100000001. The picture takes
            // the same rounded value, since the original double would differ from what
            // getParameter answers.
            mEffect->setParameter (mEffect, index, (float) normalized);
        }
        // The host knows what it set, as the plug-in stores it (a float).
        mPicture.setValue (index, (double) (float) normalized);
    }

    std::vector<RenderedBlock> renderBlocks (const BlockRender& render) override
    {
        // The running audio thread uses the same channel buffers and sample position, so nothing
        // is rendered while it exists.
        if (mAudio != nullptr)
            return {};
        resume();

        const int frames = mOptions.blockSize;
        // The length of a block in whole microseconds: 512 frames at 48000 Hz give 10666.
        const auto period = std::chrono::microseconds ((int64_t) (1e6 * frames / mOptions.sampleRate));
        std::vector<RenderedBlock> rendered;
        rendered.reserve ((size_t) std::max (render.blocks, 0));
        UiControls controls (*this);
        // A value from the audio thread takes effect at a frame inside the block, never past it.
        const auto frameOf = [frames] (const BlockValue& value) { return std::clamp (value.frame, 0, frames - 1); };
        // Separate pointer arrays, because they move forward with each part of a block while the
        // member arrays keep pointing at the channel starts.
        std::vector<float*> inputs (mInputPointers.size()), outputs (mOutputPointers.size());
        step (text ("render up to %d blocks %s", render.blocks, render.realTime ? "in real time" : "back to back"), [&] {
            AudioThread::runOnNewThread ("kxh-audio", [&] {
                auto next = std::chrono::steady_clock::now();
                for (int b = 0; b < render.blocks; ++b)
                {
                    for (const auto& value : render.values)
                        if (value.block == b && ! value.fromAudioThread)
                        {
                            // In real time the value is set half a period before its block is due.
                            // For the first block that moment has already passed, so the sleep
                            // returns at once.
                            if (render.realTime)
                                std::this_thread::sleep_until (next - period / 2);
                            // Returns only when the other thread has set the value, so the effect
                            // has it before this block is processed.
                            controls.set (value.index, value.normalized);
                        }
                    if (render.realTime)
                        std::this_thread::sleep_until (next);
                    // Counted from the previous due time and not from now, so one late block does
                    // not push back those after it.
                    next += period;

                    // Each render counts its samples from 0, and every input channel gets the same
                    // signal, or silence when no input function is given.
                    const int64_t first = (int64_t) b * frames;
                    for (auto& channel : mInputs)
                        for (int i = 0; i < frames; ++i)
                            channel[(size_t) i] = render.input ? render.input (first + i) : 0.0f;
                    // The block is split wherever a value from the audio thread falls. With 512
                    // frames and values at 100, 100 and 600, the last clamped to 511, the cuts
                    // become 0, 100, 511, 512 and the effect is called for 100, 411 and 1 frames.
                    std::vector<int> cuts { 0, frames };
                    for (const auto& value : render.values)
                        if (value.block == b && value.fromAudioThread)
                            cuts.push_back (frameOf (value));
                    // Sorting comes first because unique() removes only neighbours. A repeated cut
                    // would make a part of 0 frames.
                    std::sort (cuts.begin(), cuts.end());
                    cuts.erase (std::unique (cuts.begin(), cuts.end()), cuts.end());
                    for (size_t part = 0; part + 1 < cuts.size(); ++part)
                    {
                        const int from = cuts[part], length = cuts[part + 1] - from;
                        // Values for the same frame are set in the order they are listed, so the
                        // last one for a parameter holds.
                        for (const auto& value : render.values)
                            if (value.block == b && value.fromAudioThread && frameOf (value) == from)
                                setAsArdourDoes (value.index, value.normalized);
                        // Once per block, before its first part is processed: a value heard while
                        // one block is processed goes back at the start of the next.
                        if (from == 0)
                            echoAutomates();
                        for (size_t c = 0; c < inputs.size(); ++c)
                            inputs[c] = mInputPointers[c] + from;
                        for (size_t c = 0; c < outputs.size(); ++c)
                            outputs[c] = mOutputPointers[c] + from;
                        // What the part asks of the host's time is its own start.
                        mSamplePosition = first + from;
                        HostCallScope scope;
                        mEffect->processReplacing (mEffect, inputs.data(), outputs.data(), length);
                    }
                    RenderedBlock block;
                    // Read where the effect writes it, with no call: Ardour's plugin_latency().
                    block.latency = recordedLatency();
                    // A copy, because the next block writes over the same buffers.
                    block.output = mOutputs;
                    rendered.push_back (std::move (block));
                    // Asked after the block is stored, so the block that ends the render is part
                    // of the result.
                    if (render.stopAfter && render.stopAfter (b, rendered.back()))
                        break;
                }
            });
        }, std::chrono::seconds (30));
        return rendered;
    }

    // Switches the effect off and on without effStopProcess or effStartProcess. The instance still
    // counts as resumed and keeps its buffers; if it was not resumed, nothing is sent.
    bool flushAsArdour() override
    {
        if (! mResumed)
            return false;
        // VSTPlugin::deactivate, then VSTPlugin::activate.
        dispatch ("effMainsChanged(0) (flush)", effMainsChanged, 0, 0);
        dispatch ("effMainsChanged(1) (flush)", effMainsChanged, 0, 1);
        return true;
    }

    void startAudio() override
    {
        if (mAudio != nullptr)
            return;
        // Must come before the thread starts, because processBlock() uses the buffers and pointers
        // that resume() sets up.
        resume();
        mAudio = AudioThread::startBlocks (mOptions.sampleRate, mOptions.blockSize, [this] { processBlock(); });
    }

    void stopAudio() override
    {
        AudioThread::stopBlocks (mAudio);
        // Tests the resumed state and not the thread, because renderBlocks() also resumes the
        // effect and leaves it so.
        if (! mResumed)
            return;
        mResumed = false;
        // The reverse of resume(): effStartProcess came last there, so effStopProcess comes first
        // here.
        dispatch ("effStopProcess", effStopProcess);
        dispatch ("effMainsChanged(0)", effMainsChanged, 0, 0);
    }

    // The rate changes while processing is off, and resume() then sends it to the effect. Audio
    // runs afterwards even if it did not before.
    void restartAudio (double sampleRate) override
    {
        stopAudio();
        mOptions.sampleRate = sampleRate;
        mSampleRate = sampleRate;
        startAudio();
    }

    // The delay as the host last took note of it: at creation, on resume and on
    // audioMasterIOChanged. pluginLatency() reads the effect's field instead, so the two differ
    // while a change is unannounced or ignored.
    int latency() override { return mLatency.load(); }
    // Counts every audioMasterIOChanged, also those the host is set to ignore.
    int64_t latencyNotifications() const override { return mIoChanged.load(); }

    // May be called repeatedly: the first call clears mEffect and later ones return. With
    // closeEditorsFirst false, effClose reaches an effect whose editor was never told to close.
    void close (bool closeEditorsFirst = true) override
    {
        if (mEffect == nullptr)
            return;
        stopAudio();
        if (mEditorOpen.load() && closeEditorsFirst)
            closeEditor (0);
        // On another thread the window and timer stay for a later dropWindow(). The flag set below
        // keeps the timer from calling the effect meanwhile.
        if (onUiThread())
            dropWindow();
        {
            // A host that closes the effect from another thread stops idling it first: an idle
            // under way ends before effClose, and none comes after it.
            const std::lock_guard<std::mutex> guard (mIdleLock);
            mClosing = true;
        }
        // The instance is still registered here, so calls the effect makes while closing reach
        // answer(). The registry lock is taken only afterwards, as those calls need it too.
        dispatch ("effClose", effClose);
        std::lock_guard<std::mutex> guard (registry().lock);
        registry().instances.erase (mEffect);
        // Null marks the instance as closed. Other methods use the pointer without testing it, so
        // nothing that calls the effect may follow.
        mEffect = nullptr;
    }

    /** The host's answer to the effect's calls. */
    VstIntPtr answer (int opcode, int index, VstIntPtr value, void* ptr, float opt)
    {
        // Runs on whichever thread the effect called from. An opcode without a case here is
        // answered with 0.
        switch (opcode)
        {
            case audioMasterAutomate:
            {
                HostPicture::Notice notice;
                notice.call = "audioMasterAutomate";
                notice.index = index;
                notice.value = opt;
                // Hosts read getParameter when they hear of a value (to draw it): it must answer
                // the new value by then.
                if (index >= 0 && index < mEffect->numParams)
                    notice.readBack = mEffect->getParameter (mEffect, index);
                // The notice carries both the value announced and the one read back, so a
                // difference between them stays visible. For an index out of range no value is
                // read back.
                mPicture.record (notice);
                mPicture.setValue (index, (double) opt);
                if (mOptions.vst2RereadsOnUpdateDisplay)
                    ++mUndoSteps;
                if (mOptions.vst2EchoesAutomate)
                {
                    // Only queued here: echoAutomates() sets the values later on the audio thread.
                    // The lock is needed because the effect may announce a value from another
                    // thread.
                    std::lock_guard<std::mutex> guard (mEchoLock);
                    mEchoes.emplace_back (index, opt);
                }
                return 1;
            }
            case KXVST2::audioMasterUpdateDisplay:
            {
                HostPicture::Notice notice;
                notice.call = "audioMasterUpdateDisplay";
                mPicture.record (notice);
                if (! mOptions.vst2RereadsOnUpdateDisplay)
                    return 0;
                // Silently: what it reads is no edit of the user's.
                mPicture.setValues (parameterValues());
                return 1;
            }
            case KXVST2::audioMasterIOChanged:
            {
                ++mIoChanged;
                // The notification is already counted, but the delay the host knows stays old
                // until the next resume().
                if (mOptions.vst2IgnoresIOChanged)
                    return 0;
                // Read where the effect wrote it, on the thread it told us on.
                mLatency = recordedLatency();
                HostPicture::Notice notice;
                notice.call = "audioMasterIOChanged";
                notice.readBack = mLatency.load();
                mPicture.record (notice);
                mPicture.setLatency (mLatency.load());
                return 1;
            }
            case audioMasterSizeWindow:
            {
                // The effect passes the width as the index and the height as the value.
                const int width = index, height = (int) value;
                line ("  audioMasterSizeWindow %d x %d on %s%s", width, height, currentThreadLabel().c_str(),
                      onUiThread() ? "" : " (not the UI thread: applied there later)");
                // The size is captured by value because this may run after answer() has returned.
                // The window is tested when it runs, as it may be gone by then.
                auto resize = [this, width, height] {
                    if (mWindow != nullptr)
                        mWindow->resize (width, height);
                };
                if (onUiThread())
                    resize();
                else
                    RunLoop::instance().post (resize);
                // Given at once, even when the resize is only posted and has not happened yet.
                return 1;
            }
            case audioMasterGetSampleRate: return (VstIntPtr) mSampleRate.load();
            case audioMasterGetTime:
            {
                // One record per thread: the host never shares a record a thread may still read.
                thread_local VstTimeInfo info {};
                // Cleared on every call, so nothing the effect wrote into the record comes back to
                // it.
                info = {};
                info.samplePos = (double) mSamplePosition.load();
                info.sampleRate = mSampleRate.load();
                info.tempo = 120.0;
                info.timeSigNumerator = 4;
                info.timeSigDenominator = 4;
                // The flags tell the effect which fields hold something: the tempo and the time
                // signature are marked valid, other optional fields are not.
                info.flags = kVstTransportPlaying | kVstTempoValid | kVstTimeSigValid;
                // The pointer stays good on this thread, but its contents change with the thread's
                // next audioMasterGetTime.
                return reinterpret_cast<VstIntPtr> (&info);
            }
            default: break;
        }
        (void) ptr;
        return 0;
    }

private:
    /** A thread of the host's other than the audio thread (its UI, where a control on its own
        panel sets a value): the audio thread hands it a value and waits until it is set. */
    class UiControls
    {
    public:
        explicit UiControls (Vst2Instance& instance)
            : mThread ([this, &instance] {
                  nameThisThread ("kxh-ui-controls");
                  while (! mStop.load())
                  {
                      // An index of 0 or more means that a value is waiting; -1 means idle.
                      if (const int index = mIndex.load(); index >= 0)
                      {
                          instance.setAsArdourDoes (index, mValue.load());
                          // Cleared only after the effect has the value, since this is what
                          // releases the thread waiting in set().
                          mIndex.store (-1);
                      }
                      std::this_thread::sleep_for (std::chrono::microseconds (50));
                  }
              })
        {
        }

        ~UiControls()
        {
            // Has to come before the join, which would otherwise wait forever for the loop to end.
            mStop = true;
            mThread.join();
        }

        void set (int index, double normalized)
        {
            // The value is stored before the index, because the index is the signal: a thread that
            // sees it also sees this value. A negative index would signal nothing, and the wait
            // would end at once.
            mValue.store (normalized);
            mIndex.store (index);
            while (mIndex.load() >= 0)
                std::this_thread::yield();
        }

    private:
        std::atomic<bool> mStop { false };
        std::atomic<int> mIndex { -1 };
        std::atomic<double> mValue { 0.0 };
        // Declared last because members are initialised in this order: the thread starts in the
        // constructor and reads the three atomics above straight away.
        std::thread mThread;
    };

    /** As Ardour's VST2 host sets a value (VSTPlugin::set_parameter): the value before, the new
        one, the value after; no other call. */
    void setAsArdourDoes (int index, double normalized)
    {
        // Unlike automate(), this leaves the host's picture alone. Both values read are discarded;
        // the calls matter for their order.
        HostCallScope scope;
        HostAutomationScope automation;
        mEffect->getParameter (mEffect, index);
        mEffect->setParameter (mEffect, index, (float) normalized);
        mEffect->getParameter (mEffect, index);
    }

    /** As MusE sets back what it heard in audioMasterAutomate (its control FIFO, read in the next
        cycle): each value where getParameter answers another, on the audio thread. */
    void echoAutomates()
    {
        std::vector<std::pair<int, float>> echoes;
        {
            // The list is taken out under the lock and worked through without it. setParameter may
            // make the effect announce a value again, and answer() takes this lock; such a value
            // waits for the next round.
            std::lock_guard<std::mutex> guard (mEchoLock);
            echoes.swap (mEchoes);
        }
        for (const auto& [index, value] : echoes)
        {
            HostCallScope scope;
            HostAutomationScope automation;
            // An exact comparison, made for each value in turn. If 0.2 and then 0.3 were heard and
            // the effect is at 0.3, it is set to 0.2 and then back to 0.3.
            if (mEffect->getParameter (mEffect, index) != value)
                mEffect->setParameter (mEffect, index, value);
            mPicture.setValue (index, (double) value);
        }
    }

    /** The effect's initialDelay, which its own threads may write while the host reads it. */
    int recordedLatency() const { return std::atomic_ref<int32_t> (mEffect->initialDelay).load (std::memory_order_relaxed); }

    /** Activates processing once, as a host does before the first block. */
    void resume()
    {
        // Stays true until stopAudio(), so renders in a row share one activation and the effect
        // keeps its running state between them.
        if (mResumed)
            return;
        // Sent again because restartAudio() may have changed the rate. The block size stays as the
        // constructor sent it.
        dispatch ("effSetSampleRate", effSetSampleRate, 0, 0, nullptr, (float) mOptions.sampleRate);
        dispatch ("effMainsChanged(1)", effMainsChanged, 0, 1);
        // Hosts read the delay when they resume a plug-in, to line up its output.
        mLatency = recordedLatency();
        mPicture.setLatency (mLatency.load());
        dispatch ("effStartProcess", effStartProcess);
        // One zeroed buffer of a full block per channel; a negative channel count is treated as 0.
        mInputs.assign ((size_t) std::max (mEffect->numInputs, 0), std::vector<float> ((size_t) mOptions.blockSize));
        mOutputs.assign ((size_t) std::max (mEffect->numOutputs, 0), std::vector<float> ((size_t) mOptions.blockSize));
        // The pointers lead into the vectors just assigned, so they have to be rebuilt whenever
        // those are.
        mInputPointers.clear();
        mOutputPointers.clear();
        for (auto& c : mInputs)
            mInputPointers.push_back (c.data());
        for (auto& c : mOutputs)
            mOutputPointers.push_back (c.data());
        mResumed = true;
    }

    // The common way into the effect's dispatcher, returning its answer. Calls that recur often
    // pass printStep as false: they are still watched, for 10 seconds, but not printed as steps.
    VstIntPtr dispatch (const char* name, int opcode, int index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0.0f,
                        bool printStep = true)
    {
        HostCallScope scope;
        if (! printStep)
        {
            Watchdog::Step watch (name, std::chrono::seconds (10));
            return mEffect->dispatcher (mEffect, opcode, index, value, ptr, opt);
        }
        return step (name, [&] { return mEffect->dispatcher (mEffect, opcode, index, value, ptr, opt); });
    }

    void processBlock()
    {
        // The 220 Hz sine takes its phase from the running sample position and not from the
        // block's start, so it continues without a jump from block to block.
        const int64_t position = mSamplePosition.load();
        for (auto& channel : mInputs)
            for (int i = 0; i < mOptions.blockSize; ++i)
                channel[(size_t) i] = 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (position + i) / mOptions.sampleRate);
        {
            HostCallScope scope;
            Watchdog::Step watch ("processReplacing", std::chrono::seconds (5));
            mEffect->processReplacing (mEffect, mInputPointers.data(), mOutputPointers.data(), mOptions.blockSize);
        }
        // Moved on after the call, so audioMasterGetTime answers the block's first sample while it
        // is processed: with 512 frames 0, then 512, then 1024.
        mSamplePosition += mOptions.blockSize;
    }

    AEffect* mEffect;
    HostOptions mOptions;
    // May outlive the open editor: after a close on another thread it stays until dropWindow().
    std::unique_ptr<HostWindow> mWindow;
    std::atomic<bool> mEditorOpen { false };
    int mIdleTimer = 0;
    std::mutex mIdleLock; // an idle call of the timer and the start of effClose
    bool mClosing = false; // under mIdleLock
    std::atomic<int> mLatency { 0 };
    HostPicture mPicture;
    std::atomic<int64_t> mIoChanged { 0 };
    std::atomic<int64_t> mUndoSteps { 0 };
    std::mutex mEchoLock;
    std::vector<std::pair<int, float>> mEchoes; // heard in audioMasterAutomate, set back before the next block
    std::vector<char> mSavedChunk;
    std::vector<double> mSavedValues;
    std::atomic<int64_t> mSamplePosition { 0 };
    std::atomic<double> mSampleRate; // what the effect's calls may read from any thread
    std::unique_ptr<AudioThread> mAudio;
    bool mResumed = false;
    std::vector<std::vector<float>> mInputs, mOutputs;
    std::vector<float*> mInputPointers, mOutputPointers;
};

VstIntPtr audioMaster (AEffect* effect, int opcode, int index, VstIntPtr value, void* ptr, float opt)
{
    // Recorded before anything is decided, so the log also holds calls that get 0 or come from an
    // effect without an instance.
    callLog().record (hostOpcodeName (opcode));
    // These answers need no instance, so the effect gets them even inside VSTPluginMain, before it
    // is registered.
    switch (opcode)
    {
        case audioMasterVersion: return 2400;
        case audioMasterGetBlockSize: return HostOptions().blockSize;
        // Depends on the thread that asks, not on whether audio is running.
        case audioMasterGetCurrentProcessLevel: return AudioThread::isAudioThread() ? kVstProcessLevelRealtime : 1;
        case audioMasterGetVendorString:
        case audioMasterGetProductString:
            if (ptr != nullptr)
                std::strncpy (static_cast<char*> (ptr), "kx_test_host", KXVST2::kVstMaxVendorStrLen - 1);
            return 1;
        case audioMasterGetVendorVersion: return 1;
        case audioMasterCanDo:
        {
            const char* what = static_cast<const char*> (ptr);
            // Only these two abilities are affirmed. Any other name, or a null pointer, gets 0.
            return what != nullptr && (std::strcmp (what, "sizeWindow") == 0 || std::strcmp (what, "sendVstTimeInfo") == 0) ? 1 : 0;
        }
        default: break;
    }
    Vst2Instance* instance = nullptr;
    {
        // Held for the lookup only. answer() may call the effect, which may call back into this
        // function and need the lock again.
        std::lock_guard<std::mutex> guard (registry().lock);
        const auto it = registry().instances.find (effect);
        if (it != registry().instances.end())
            instance = it->second;
    }
    // An effect that is not registered, because it is still being made or is already closed, gets
    // 0.
    return instance != nullptr ? instance->answer (opcode, index, value, ptr, opt) : 0;
}

//==============================================================================
class Vst2Library final : public PluginLibrary
{
public:
    Vst2Library (const std::string& path, const HostOptions& options) : mPath (path), mOptions (options) {}
    ~Vst2Library() override { unload(); }

    bool load()
    {
        // RTLD_NOW resolves the library's functions here, so a missing one fails the load and not
        // some later call. RTLD_LOCAL keeps its symbols from libraries loaded after it.
        mHandle = step ("dlopen " + mPath, [&] { return dlopen (mPath.c_str(), RTLD_NOW | RTLD_LOCAL); });
        if (mHandle == nullptr)
        {
            line ("dlopen failed: %s", dlerror());
            return false;
        }
        mMain = reinterpret_cast<AEffect* (*) (audioMasterCallback)> (dlsym (mHandle, "VSTPluginMain"));
        // The handle stays open in this case; the destructor closes it through unload().
        if (mMain == nullptr)
            line ("the library lacks VSTPluginMain");
        return mMain != nullptr;
    }

    std::unique_ptr<PluginInstance> createInstance() override
    {
        // Needs a successful load(), which sets mMain. The effect may already call audioMaster()
        // during this call.
        AEffect* effect = hostStep ("VSTPluginMain", [&] { return mMain (audioMaster); });
        // The magic number shows that the pointer leads to a VST2 effect; without it no instance
        // is built around it.
        if (effect == nullptr || effect->magic != kEffectMagic)
        {
            line ("VSTPluginMain made no effect");
            return nullptr;
        }
        return std::make_unique<Vst2Instance> (effect, mOptions);
    }

    // Instances must be closed before this, as the effect's code lives in the library. The handle
    // is cleared, so the destructor's call does nothing after an explicit one.
    void unload() override
    {
        if (mHandle == nullptr)
            return;
        step ("dlclose", [&] { dlclose (mHandle); });
        mHandle = nullptr;
    }

    const std::string& libraryPath() const override { return mPath; }

private:
    std::string mPath;
    HostOptions mOptions;
    void* mHandle = nullptr;
    AEffect* (*mMain) (audioMasterCallback) = nullptr;
};
} // namespace

std::unique_ptr<PluginLibrary> loadVst2 (const std::string& path, const HostOptions& options)
{
    // Returns null if loading fails; the library object is then destroyed here and closes any
    // handle it had opened.
    auto library = std::make_unique<Vst2Library> (path, options);
    return library->load() ? std::move (library) : nullptr;
}
} // namespace KXTestHost
