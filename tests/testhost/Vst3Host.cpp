/*
 * Drives a VST3 plug-in as a Linux host would: it loads the shared object, takes the first audio
 * effect class from its factory, and makes instances with an editor, parameters, state and
 * processing. A library must be loaded before it can create instances, and those instances must be
 * closed before it is unloaded, because their code lives in it. Parameter changes go to the
 * controller at once and wait in an inbox until the next processed block takes them to the
 * processor. Values come back through edits, restarts and output queues into one picture of what
 * the host believes. Live audio on a thread and caller-driven rendering exclude each other, and
 * both run between the same activation and deactivation.
 */
#include "Vst3Host.h"

#include "AudioThread.h"
#include "Vst3HostInterfaces.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivstprocesscontext.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

#include <dlfcn.h>
#include <sys/stat.h>

using namespace Steinberg;

namespace KXTestHost
{
namespace
{
using namespace Vst3;

//==============================================================================
class Vst3Instance final : public PluginInstance
{
public:
    Vst3Instance (IPluginFactory* factory, const TUID classId, const HostOptions& options);
    ~Vst3Instance() override { close(); }

    // False after a failed construction and also after close(), since both leave mComponent null.
    bool isValid() const { return mComponent != nullptr; }

    const char* format() const override { return "vst3"; }

    // Returns an index into mEditors, or -1 when the controller gives no view. Entries are never
    // erased, so an index stays valid after other editors are closed.
    int openEditor() override
    {
        Editor e;
        // From the host's UI, holding nothing of its own (Ardour's plug-in window).
        e.view = step ("IEditController::createView(editor)", [&] {
            HostCallScope scope (true);
            return mController->createView (Vst::ViewType::kEditor);
        });
        if (e.view == nullptr)
        {
            line ("no editor view");
            return -1;
        }
        {
            HostCallScope scope;
            if (e.view->isPlatformTypeSupported (kPlatformTypeX11EmbedWindowID) != kResultTrue)
                line ("the view does not support X11EmbedWindowID");
        }
        // The frame is set before attached(), so that a plug-in which asks for a resize while it
        // attaches already has a frame to ask.
        e.frame = new PlugFrame;
        e.frame->mView = e.view;
        hostStep ("IPlugView::setFrame", [&] { e.view->setFrame (e.frame); });
        // Hosts ask the size first, to make a window of that size.
        ViewRect rect {};
        hostStep ("IPlugView::getSize (before attached)", [&] { e.view->getSize (&rect); });
        line ("  editor size %d x %d", rect.getWidth(), rect.getHeight());
        // A view that reports no size leaves the rectangle at 0 x 0, and X11 refuses a window
        // without extent, so each side is at least 1: 0 x 0 becomes 1 x 1, while 800 x 600 stays
        // as it is.
        e.window = std::make_unique<HostWindow> ("kx_test_host: VST3 editor", std::max (rect.getWidth(), 1), std::max (rect.getHeight(), 1));
        e.frame->mWindow = e.window.get();
        const auto result = hostStep ("IPlugView::attached", [&] {
            // The X11 window's number itself travels in the pointer argument; it is not the
            // address of a variable holding that number.
            return e.view->attached (reinterpret_cast<void*> (e.window->id()), kPlatformTypeX11EmbedWindowID);
        });
        if (result != kResultTrue)
            line ("attached answered %d", (int) result);
        // Moving the editor moves only the owning pointer, not the window, so the raw pointer
        // given to the frame above stays good, also when the vector grows. An editor whose
        // attached() was refused is kept too, and is closed by index like the others.
        mEditors.push_back (std::move (e));
        Watchdog::reportExit(); // after the editor's statics, so that the report comes before they go
        return (int) mEditors.size() - 1;
    }

    // First half of closing, apart from the release so that a caller can do other things in
    // between. The removed flag makes a second call do nothing. An index outside mEditors throws
    // std::out_of_range from at(), a negative one included, as the cast makes it huge.
    void removeEditor (int index) override
    {
        auto& e = mEditors.at ((size_t) index);
        if (e.view == nullptr || e.removed)
            return;
        hostStep ("IPlugView::setFrame(nullptr)", [&] { e.view->setFrame (nullptr); });
        hostStep ("IPlugView::removed", [&] { e.view->removed(); });
        e.removed = true;
    }

    // Second half of closing: gives back the one reference and destroys the window. It does not
    // call removed() itself, so a normal close goes through removeEditor() first, as closeEditor()
    // does.
    void releaseEditor (int index) override
    {
        auto& e = mEditors.at ((size_t) index);
        if (e.view == nullptr)
            return;
        // The frame is never deleted and a plug-in may still hold it, so it must forget the view
        // and the window before either goes.
        e.frame->mView = nullptr;
        e.frame->mWindow = nullptr;
        hostStep ("IPlugView::release", [&] { e.view->release(); });
        e.view = nullptr;
        // The window goes after the view, which may still use its parent window while it is being
        // released.
        e.window = nullptr;
    }

    void closeEditor (int index) override
    {
        removeEditor (index);
        releaseEditor (index);
    }

    // Null once the editor has been released or abandoned, though its index remains valid.
    HostWindow* editorWindow (int index) override { return mEditors.at ((size_t) index).window.get(); }

    // Drops the views without removed() or release(), leaving the plug-in with editors it believes
    // open. Afterwards closeEditor() finds no view in those entries and does nothing.
    void abandonEditors() override
    {
        for (auto* view : takeViews())
            line ("  view %p left attached and never released", static_cast<void*> (view));
    }

    // Lets a caller release the views after close(). The extra references keep the component and
    // controller objects alive past the ones close() gives up. The returned function must run
    // exactly once, since it releases raw pointers, and before the library is unloaded, since it
    // calls into the plug-in's code.
    std::function<void()> keepForLateRelease() override
    {
        auto views = takeViews();
        {
            HostCallScope scope;
            mComponent->addRef();
            mController->addRef();
        }
        return [views, component = mComponent, controller = mController] {
            HostCallScope scope;
            // Views go first, then the controller, then the component, so that nothing is released
            // before what may depend on it.
            for (auto* view : views)
                view->release();
            controller->release();
            component->release();
        };
    }

    // Saves and at once loads the same bytes, so it has the effects of loadState() too: queued
    // changes are dropped and the picture is read anew.
    void stateRoundTrip() override { loadState (saveState()); }

    std::vector<char> saveState() override
    {
        MemoryStream state;
        hostStep ("IComponent::getState", [&] { mComponent->getState (&state); });
        line ("  state: %zu bytes", state.size());
        return state.data();
    }

    // Gives the same bytes to the component and then to the controller, which by the VST3
    // convention follows the component's state. The picture is refreshed only after both, or it
    // would show values from before the load.
    void loadState (const std::vector<char>& saved) override
    {
        MemoryStream state (saved);
        // What the host queued for the processor before the load is superseded by it: its
        // picture reads every value back afterwards, as Ardour's does.
        mInbox->drop();
        {
            // The lock covers both calls and is freed at the end of this block, before the values
            // are read back. While it is held, processBlock() skips its blocks and heardRestart()
            // waits. With the option off, the audio thread does not look at the lock.
            const HostLock::Held held (mStateLock, mOptions.lockAroundStateLoad);
            hostStep ("IComponent::setState", [&] { mComponent->setState (&state); });
            // The component's reading has moved the stream's position, so without this the
            // controller would start where the component stopped.
            state.rewind();
            hostStep ("IEditController::setComponentState", [&] { mController->setComponentState (&state); });
        }
        // The controller follows the component's state: the host reads the values back for its
        // own display and automation lanes.
        mPicture.setValues (readValues());
    }

    HostPicture& picture() override { return mPicture; }

    std::vector<double> parameterValues() override { return readValues(); }

    int pluginLatency() override { return latency(); }

    // Returns the position in the controller's own order, the same order in which the constructor
    // filled mParamIds, so the result fits the other methods that take an index. Of two parameters
    // with the same title the first wins; -1 means none matched.
    int findParameter (const std::string& name) override
    {
        HostCallScope scope;
        const int32 count = mController->getParameterCount();
        for (int32 i = 0; i < count; ++i)
        {
            Vst::ParameterInfo info {};
            if (mController->getParameterInfo (i, info) == kResultOk && toAscii (info.title) == name)
                return (int) i;
        }
        return -1;
    }

    // Gives the text for the controller's current value, or an empty string when the controller
    // refuses to format it.
    std::string parameterText (int index) override
    {
        HostCallScope scope;
        const Vst::ParamID id = parameterId (index);
        Vst::String128 value {};
        if (mController->getParamStringByValue (id, mController->getParamNormalized (id), value) != kResultOk)
            return {};
        return toAscii (value);
    }

    /** The host's UI shows a value as Ardour's controls do: the value, then its text. A call
        that holds nothing of the host's, as its run loop's callbacks. */
    bool showParameter (int index) override
    {
        HostCallScope scope (true);
        Watchdog::Step watch ("IEditController::getParamStringByValue (shown)", std::chrono::seconds (5));
        const Vst::ParamID id = parameterId (index);
        Vst::String128 text {};
        // The text is thrown away: what counts is making the call as a drawing UI would.
        mController->getParamStringByValue (id, mController->getParamNormalized (id), text);
        return true;
    }

    // Sets the value in three places: the controller, the host's picture, and the inbox from which
    // the next block takes it to the processor. Without the last step a plug-in with a separate
    // controller would show the new value but not process with it.
    void setParameterFromUi (int index, double normalized) override
    {
        const Vst::ParamID id = parameterId (index);
        hostStep (text ("IEditController::setParamNormalized(%u, %.3f)", (unsigned) id, normalized), [&] {
            mController->setParamNormalized (id, normalized);
        });
        mPicture.setValue (index, normalized);
        mInbox->push (id, normalized);
    }

    /** As hosts whose automation threads set the controller's value, which a single-component
        effect applies in real time, and hand the processor the same change. */
    void automate (int index, double normalized) override
    {
        // Looks the id up in mParamIds rather than asking the controller, as this may run on an
        // automation thread.
        const Vst::ParamID id = parameterId (index);
        {
            HostCallScope scope;
            HostAutomationScope automation;
            Watchdog::Step watch ("IEditController::setParamNormalized (automation)", std::chrono::seconds (5));
            mController->setParamNormalized (id, normalized);
        }
        mPicture.setValue (index, normalized);
        mInbox->push (id, normalized);
    }

    // Does nothing when audio already runs or a render is in progress, as both use the same
    // buffers and activation.
    void startAudio() override
    {
        if (mAudio != nullptr || mRendering)
            return;
        // Activation comes before the thread starts, because processBlock() uses the buses and
        // buffers that it prepares.
        activate();
        mAudio = AudioThread::startBlocks (mOptions.sampleRate, mOptions.blockSize, [this] { processBlock(); });
    }

    void stopAudio() override
    {
        // The thread is stopped before deactivation, so that no block is processed while the
        // plug-in is being switched off. If stopBlocks() answers false, there is no deactivation.
        if (AudioThread::stopBlocks (mAudio))
            deactivate();
    }

    // Activates the plug-in without a thread: the caller then asks for each block through
    // renderBlock(). False means that audio or another render already uses the instance.
    bool startRender() override
    {
        if (mAudio != nullptr || mRendering)
            return false;
        activate();
        mRendering = true;
        return true;
    }

    // Processes one block on the caller's thread. False means the call was refused before anything
    // was drained or processed, so queued changes wait for the next block. A block of 0 samples is
    // accepted, and without audio buses it carries parameter changes alone.
    bool renderBlock (const RenderCall& call) override
    {
        // The channel buffers hold blockSize samples, so a longer block would run past their end.
        if (! mRendering || call.numSamples < 0 || call.numSamples > mOptions.blockSize)
            return false;
        const bool buses = call.audioBuses && call.input != nullptr && call.output != nullptr;
        if (buses)
            for (auto* channels : { call.input, static_cast<const std::vector<std::vector<float>>*> (call.output) })
                for (const auto& channel : *channels)
                    if (call.from < 0 || (int64_t) channel.size() < call.from + call.numSamples)
                        return false;

        // What the host's UI set goes at the block's start; a lane that plays replaces it.
        mInbox->drainInto (mChanges);
        if (call.automation != nullptr)
            for (const auto& lane : *call.automation)
                if (auto* queue = mChanges.emptyQueue (parameterId (lane.parameter)))
                    for (const auto& [offset, value] : lane.points)
                    {
                        int32 index = -1;
                        queue->addPoint (offset, value, index);
                    }

        // The render's channels into the main buses, a side bus silent.
        const auto frames = (size_t) call.numSamples;
        for (size_t b = 0; buses && b < mInputs.size(); ++b)
            for (int32 c = 0; c < mInputs[b].numChannels; ++c)
            {
                float* to = mInputs[b].channelBuffers32[c];
                // Channels that the render lacks are filled with silence: a mono input into a
                // stereo main bus is copied to channel 0, and channel 1 gets zeros. The fill is
                // needed each time, since the buffers keep what the last block left.
                if (b == 0 && (size_t) c < call.input->size())
                    std::copy_n ((*call.input)[(size_t) c].data() + call.from, frames, to);
                else
                    std::fill_n (to, frames, 0.0f);
            }

        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
        context.sampleRate = mOptions.sampleRate;
        // The time comes from the caller's position, not from mSamplePosition, which belongs to
        // the live thread.
        context.projectTimeSamples = call.from;
        context.tempo = 120.0;
        Vst::ProcessData data;
        data.processMode = call.offline ? Vst::kOffline : Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = call.numSamples;
        data.numInputs = buses ? (int32) mInputs.size() : 0;
        data.numOutputs = buses ? (int32) mOutputs.size() : 0;
        data.inputs = buses ? mInputs.data() : nullptr;
        data.outputs = buses ? mOutputs.data() : nullptr;
        data.inputParameterChanges = &mChanges;
        data.outputParameterChanges = mOptions.vst3ReadsOutputChanges ? &mOutputChanges : nullptr;
        data.processContext = &context;
        {
            HostCallScope scope;
            Watchdog::Step watch ("IAudioProcessor::process (render)", std::chrono::seconds (5));
            mProcessor->process (data);
        }
        takeOutputChanges();

        // Only the main output bus is copied back, up to the smaller channel count of the two
        // sides. Further channels in the caller's output keep what they held.
        if (buses && ! mOutputs.empty())
            for (int32 c = 0; c < mOutputs[0].numChannels && (size_t) c < call.output->size(); ++c)
                std::copy_n (mOutputs[0].channelBuffers32[c], frames, (*call.output)[(size_t) c].data() + call.from);
        return true;
    }

    // Switches processing and activation off and on within a render, without another set-up, so
    // the bus buffers and mRendering stay as they were. Outside a render it returns false and
    // calls nothing.
    bool flushAsArdour() override
    {
        if (! mRendering)
            return false;
        // VST3PI::deactivate, then VST3PI::activate.
        hostStep ("IAudioProcessor::setProcessing(false) (flush)", [&] { mProcessor->setProcessing (false); });
        hostStep ("IComponent::setActive(false) (flush)", [&] { mComponent->setActive (false); });
        hostStep ("IComponent::setActive(true) (flush)", [&] { mComponent->setActive (true); });
        hostStep ("IAudioProcessor::setProcessing(true) (flush)", [&] { mProcessor->setProcessing (true); });
        return true;
    }

    void stopRender() override
    {
        // The exchange clears the flag while testing it, so a second call, or one without a
        // render, does not deactivate again.
        if (std::exchange (mRendering, false))
            deactivate();
    }

    void restartAudio (double sampleRate) override
    {
        // The rate is changed while no thread runs, since processBlock() reads it for its sine and
        // its context. The plug-in hears of it through setupProcessing when startAudio() activates
        // again.
        stopAudio();
        mOptions.sampleRate = sampleRate;
        startAudio();
    }

    int latency() override
    {
        HostCallScope scope;
        Watchdog::Step watch ("IAudioProcessor::getLatencySamples", std::chrono::seconds (5));
        return (int) mProcessor->getLatencySamples();
    }

    int64_t latencyNotifications() const override { return mHandler->mLatencyRestarts.load(); }

    int64_t lockTimeouts() const override { return mStateLock.timeouts(); }

    // Takes the instance down in the reverse of how it was built. The destructor calls it as well,
    // and the null mComponent left at the end makes a second call harmless. With closeEditorsFirst
    // false, the views are abandoned first, so the loop over the editors finds nothing to close.
    void close (bool closeEditorsFirst = true) override
    {
        if (mComponent == nullptr)
            return;
        // At most one of these two has work to do, as live audio and a render exclude each other.
        // Processing must end before the objects are terminated.
        stopAudio();
        stopRender();
        if (! closeEditorsFirst)
            abandonEditors();
        for (size_t i = 0; i < mEditors.size(); ++i)
            closeEditor ((int) i);
        hostStep ("IEditController::setComponentHandler(nullptr)", [&] { mController->setComponentHandler (nullptr); });
        // The handler is never deleted and its listeners capture this instance, so they are
        // cleared before the instance goes.
        mHandler->setListener ({}, {});
        // In a single-component effect the controller is the component itself, and terminating
        // both would terminate one object twice. Its interface reference is still released below,
        // as queryInterface added one.
        if (mSeparateController)
            hostStep ("IEditController::terminate", [&] { mController->terminate(); });
        hostStep ("IComponent::terminate", [&] { mComponent->terminate(); });
        hostStep ("release the component", [&] {
            mProcessor->release();
            mController->release();
            mComponent->release();
        });
        mComponent = nullptr;
    }

private:
    struct Editor
    {
        IPlugView* view = nullptr; // one reference held until released
        PlugFrame* frame = nullptr; // never deleted
        std::unique_ptr<HostWindow> window;
        bool removed = false;
    };

    /** Takes the views still held out of the editors, their references with them, without a
        call to the plug-in: the frames forget them, the windows stay open as a host's would. */
    std::vector<IPlugView*> takeViews()
    {
        std::vector<IPlugView*> views;
        for (auto& e : mEditors)
        {
            if (e.view == nullptr)
                continue;
            e.frame->mView = nullptr;
            e.frame->mWindow = nullptr;
            views.push_back (std::exchange (e.view, nullptr));
            (void) e.window.release();
        }
        return views;
    }

    /** Every parameter's value, read from the controller. */
    std::vector<double> readValues()
    {
        HostCallScope scope;
        Watchdog::Step watch ("IEditController::getParamNormalized (every parameter)", std::chrono::seconds (5));
        std::vector<double> values;
        for (const auto id : mParamIds)
            values.push_back (mController->getParamNormalized (id));
        return values;
    }

    /** A value the plug-in told (call): the host's picture takes it. */
    void takeToldValue (const char* call, Vst::ParamID id, Vst::ParamValue value)
    {
        const auto found = std::find (mParamIds.begin(), mParamIds.end(), id);
        const int index = found != mParamIds.end() ? (int) (found - mParamIds.begin()) : -1;
        HostPicture::Notice notice;
        notice.call = call;
        notice.index = index;
        notice.value = value;
        mPicture.record (notice);
        mPicture.setValue (index, value);
    }

    /** A performEdit: the host takes the value (and records it in write mode). */
    void heardEdit (Vst::ParamID id, Vst::ParamValue value) { takeToldValue ("IComponentHandler::performEdit", id, value); }

    /** A restartComponent: the host reads again what the flags say changed. */
    void heardRestart (int32 flags)
    {
        HostPicture::Notice notice;
        notice.call = "IComponentHandler::restartComponent";
        notice.flags = flags;
        mPicture.record (notice);
        if (mOptions.lockAroundStateLoad && ! mStateLock.waitUntilFree (std::chrono::seconds (2)))
            line ("  restartComponent(0x%x) on %s waited 2 s for the lock the host holds around its setState: a host that "
                  "waits for ever hangs here",
                  (unsigned) flags, currentThreadLabel().c_str());
        if ((flags & Vst::kParamValuesChanged) != 0)
            mPicture.setValues (readValues());
        if ((flags & Vst::kLatencyChanged) != 0)
            mPicture.setLatency (latency());
    }

    /** After a block, as Ardour 7.3's VST3PI::process: the last point of each output queue goes
        into the host's picture (its shadow values, which its controls and saved session read). */
    void takeOutputChanges()
    {
        // With vst3ReadsOutputChanges off, the plug-in is given no output queues, so this list
        // stays empty and the loop does not run.
        for (int32 q = 0; q < mOutputChanges.getParameterCount(); ++q)
        {
            auto* queue = mOutputChanges.getParameterData (q);
            const int32 points = queue->getPointCount();
            int32 offset = 0;
            Vst::ParamValue value = 0.0;
            // The last point is the value at the end of the block: of 3 points, index 2 is read.
            // An empty queue has no such point and is passed over.
            if (points > 0 && queue->getPoint (points - 1, offset, value) == kResultOk)
                takeToldValue ("IAudioProcessor::process (output change)", queue->getParameterId(), value);
        }
        // Cleared after each block, or the next one would report the same values again.
        mOutputChanges.clear();
    }

    /** Processing on, as hosts switch it on for playback: set-up, buses, activation. */
    void activate()
    {
        hostStep ("IAudioProcessor::setupProcessing", [&] {
            Vst::ProcessSetup setup { Vst::kRealtime, Vst::kSample32, mOptions.blockSize, mOptions.sampleRate };
            mProcessor->setupProcessing (setup);
        });
        // Set-up and bus activation come before setActive(true), as VST3 wants both done while the
        // component is inactive.
        prepareBuses();
        hostStep ("IComponent::setActive(true)", [&] { mComponent->setActive (true); });
        // Hosts read the latency when they activate a plug-in, to line up its output.
        mPicture.setLatency (latency());
        hostStep ("IAudioProcessor::setProcessing(true)", [&] { mProcessor->setProcessing (true); });
    }

    // Undoes activate() in reverse order: processing stops before the component becomes inactive.
    // The bus buffers stay until the next activation replaces them.
    void deactivate()
    {
        hostStep ("IAudioProcessor::setProcessing(false)", [&] { mProcessor->setProcessing (false); });
        hostStep ("IComponent::setActive(false)", [&] { mComponent->setActive (false); });
    }

    /** Read once on the UI thread: automation threads never ask the controller. */
    Vst::ParamID parameterId (int index) const
    {
        // An index outside the list, -1 from a failed search included, gives kNoParamId instead of
        // reading past the end.
        return index >= 0 && index < (int) mParamIds.size() ? mParamIds[(size_t) index] : Vst::kNoParamId;
    }

    // Rebuilds the buffers for all audio buses from what the component reports, so it must not run
    // while a block is processed. Both directions share the two storage lists, which is why they
    // are cleared once, before the inputs.
    void prepareBuses()
    {
        HostCallScope scope;
        auto prepare = [&] (Vst::BusDirection direction, std::vector<Vst::AudioBusBuffers>& buses) {
            const int32 count = mComponent->getBusCount (Vst::kAudio, direction);
            buses.assign ((size_t) count, {});
            for (int32 b = 0; b < count; ++b)
            {
                Vst::BusInfo info {};
                mComponent->getBusInfo (Vst::kAudio, direction, b, info);
                mComponent->activateBus (Vst::kAudio, direction, b, true);
                auto& pointers = mChannelPointers.emplace_back();
                for (int32 c = 0; c < info.channelCount; ++c)
                {
                    mChannelData.emplace_back ((size_t) mOptions.blockSize, 0.0f);
                    // Growing the outer list moves the inner vectors but not their samples, so
                    // addresses taken earlier stay good.
                    pointers.push_back (mChannelData.back().data());
                }
                buses[(size_t) b].numChannels = info.channelCount;
                // Taken after the inner loop, since adding pointers can move the array. A later
                // bus moves only the vector that owns it.
                buses[(size_t) b].channelBuffers32 = pointers.data();
            }
        };
        mChannelPointers.clear();
        mChannelPointers.reserve (16);
        mChannelData.clear();
        prepare (Vst::kInput, mInputs);
        prepare (Vst::kOutput, mOutputs);
    }

    // Runs on the audio thread for each live block. A block skipped for the lock leaves the inbox
    // and mSamplePosition alone, so its changes and its place in time go to the next block that
    // runs.
    void processBlock()
    {
        // The lock the host holds around its state loads is its process lock too: a block that
        // finds it held is skipped, as Ardour's process call does with its try-lock.
        std::optional<HostLock::TryHeld> processLock;
        if (mOptions.lockAroundStateLoad)
        {
            processLock.emplace (mStateLock);
            if (! processLock->held())
                return;
        }

        // A quiet sine on every input channel.
        for (auto& bus : mInputs)
            for (int32 c = 0; c < bus.numChannels; ++c)
                for (int i = 0; i < mOptions.blockSize; ++i)
                    bus.channelBuffers32[c][i] = 0.25f * (float) std::sin (2.0 * M_PI * 220.0 * (double) (mSamplePosition + i) / mOptions.sampleRate);
        mInbox->drainInto (mChanges);
        Vst::ProcessContext context {};
        context.state = Vst::ProcessContext::kPlaying | Vst::ProcessContext::kTempoValid;
        context.sampleRate = mOptions.sampleRate;
        context.projectTimeSamples = mSamplePosition;
        context.tempo = 120.0;
        Vst::ProcessData data;
        data.processMode = Vst::kRealtime;
        data.symbolicSampleSize = Vst::kSample32;
        data.numSamples = mOptions.blockSize;
        data.numInputs = (int32) mInputs.size();
        data.numOutputs = (int32) mOutputs.size();
        data.inputs = mInputs.data();
        data.outputs = mOutputs.data();
        data.inputParameterChanges = &mChanges;
        data.outputParameterChanges = mOptions.vst3ReadsOutputChanges ? &mOutputChanges : nullptr;
        data.processContext = &context;
        {
            HostCallScope scope;
            Watchdog::Step watch ("IAudioProcessor::process", std::chrono::seconds (5));
            mProcessor->process (data);
        }
        takeOutputChanges();
        mSamplePosition += mOptions.blockSize;
    }

    HostOptions mOptions;
    // The instance owns one reference through each of these three pointers, given back in close().
    Vst::IComponent* mComponent = nullptr;
    Vst::IAudioProcessor* mProcessor = nullptr;
    Vst::IEditController* mController = nullptr;
    // True when the controller was created from its own class, so it needs its own initialize and
    // terminate.
    bool mSeparateController = false;
    HostContext* mContext; // never deleted
    // Must stay declared before mHandler: members are built in this order, and the handler is
    // constructed with this inbox.
    std::shared_ptr<ParamInbox> mInbox = std::make_shared<ParamInbox>();
    ComponentHandler* mHandler; // never deleted
    std::vector<Editor> mEditors;
    // Filled in the constructor and not changed afterwards, so the audio and automation threads
    // read it without a lock.
    std::vector<Vst::ParamID> mParamIds;
    HostPicture mPicture;
    HostLock mStateLock;
    std::unique_ptr<AudioThread> mAudio;
    bool mRendering = false; // between startRender and stopRender
    // These hold raw pointers into mChannelPointers, whose entries point into mChannelData, so the
    // three levels are rebuilt together in prepareBuses().
    std::vector<Vst::AudioBusBuffers> mInputs, mOutputs;
    std::vector<std::vector<float>> mChannelData;
    std::vector<std::vector<Vst::Sample32*>> mChannelPointers;
    ParamChanges mChanges;
    ParamChanges mOutputChanges;
    // Nothing resets it, so audio that is stopped and started again goes on from where it was.
    int64_t mSamplePosition = 0;
};

//==============================================================================
class Vst3Library final : public PluginLibrary
{
public:
    static std::unique_ptr<Vst3Library> open (const std::string& path, const HostOptions& options)
    {
        auto library = std::unique_ptr<Vst3Library> (new Vst3Library (path, options));
        // When loading fails, the library object is destroyed on return, and its destructor closes
        // a handle that was already open.
        return library->load() ? std::move (library) : nullptr;
    }

    ~Vst3Library() override { unload(); }

    std::unique_ptr<PluginInstance> createInstance() override
    {
        auto instance = std::make_unique<Vst3Instance> (mFactory, mClassId, mOptions);
        if (! instance->isValid())
            return nullptr;
        return instance;
    }

    // The factory goes first, then ModuleExit, then dlclose, as the first two run code that
    // dlclose may unmap. The cleared handle makes the destructor's call do nothing after an
    // explicit unload.
    void unload() override
    {
        if (mHandle == nullptr)
            return;
        if (mFactory != nullptr)
            hostStep ("IPluginFactory::release", [&] { mFactory->release(); });
        mFactory = nullptr;
        if (auto exitFn = reinterpret_cast<bool (*)()> (dlsym (mHandle, "ModuleExit")))
            hostStep ("ModuleExit", [&] { exitFn(); });
        step ("dlclose", [&] { dlclose (mHandle); });
        mHandle = nullptr;
    }

    const std::string& libraryPath() const override { return mSoPath; }

private:
    Vst3Library (const std::string& path, const HostOptions& options) : mOptions (options)
    {
        // A bundle: Contents/x86_64-linux/<name>.so, the name being the bundle's without .vst3.
        struct stat info {};
        // A path that is not a directory, or that stat cannot find, is used as it stands, and a
        // wrong one then shows up as a failed dlopen.
        if (::stat (path.c_str(), &info) == 0 && S_ISDIR (info.st_mode))
        {
            std::string folder = path;
            // Without this a trailing slash would leave the name empty: "/tmp/Foo.vst3/" becomes
            // "/tmp/Foo.vst3", the name "Foo", and the library
            // "/tmp/Foo.vst3/Contents/x86_64-linux/Foo.so". The size test keeps a lone "/" from
            // being stripped.
            while (folder.size() > 1 && folder.back() == '/')
                folder.pop_back();
            // For a path without a slash the search gives npos, and adding 1 wraps to 0, so the
            // whole path is the name.
            std::string name = folder.substr (folder.find_last_of ('/') + 1);
            if (name.size() > 5 && name.compare (name.size() - 5, 5, ".vst3") == 0)
                name.resize (name.size() - 5);
            mSoPath = folder + "/Contents/x86_64-linux/" + name + ".so";
        }
        else
            mSoPath = path;
    }

    bool load()
    {
        // RTLD_NOW makes an unresolved function symbol fail here rather than at its first call,
        // and RTLD_LOCAL keeps the plug-in's symbols from serving libraries loaded later.
        mHandle = step ("dlopen " + mSoPath, [&] { return dlopen (mSoPath.c_str(), RTLD_NOW | RTLD_LOCAL); });
        if (mHandle == nullptr)
        {
            line ("dlopen failed: %s", dlerror());
            return false;
        }
        auto entry = reinterpret_cast<bool (*) (void*)> (dlsym (mHandle, "ModuleEntry"));
        auto getFactory = reinterpret_cast<IPluginFactory* (*) ()> (dlsym (mHandle, "GetPluginFactory"));
        if (entry == nullptr || getFactory == nullptr)
        {
            line ("the library lacks ModuleEntry or GetPluginFactory");
            return false;
        }
        // On Linux, ModuleEntry takes the handle from dlopen and must succeed before the factory
        // is asked for.
        const bool entered = hostStep ("ModuleEntry", [&] { return entry (mHandle); });
        if (! entered)
        {
            line ("ModuleEntry failed");
            return false;
        }
        mFactory = hostStep ("GetPluginFactory", [&] { return getFactory(); });
        if (mFactory == nullptr)
            return false;
        HostCallScope scope;
        for (int32 i = 0; i < mFactory->countClasses(); ++i)
        {
            PClassInfo info {};
            // The first class of the audio effect category wins. Others, such as separate
            // controller classes, are passed over, and further effects in the same library are not
            // used.
            if (mFactory->getClassInfo (i, &info) == kResultOk && std::strcmp (info.category, kVstAudioEffectClass) == 0)
            {
                std::memcpy (mClassId, info.cid, sizeof (TUID));
                return true;
            }
        }
        line ("no audio effect class in the factory");
        return false;
    }

    HostOptions mOptions;
    std::string mSoPath;
    void* mHandle = nullptr;
    IPluginFactory* mFactory = nullptr;
    TUID mClassId {};
};

// Creates the component, finds its controller, and connects the handler last. Failure is told by a
// null mComponent: isValid() is then false, and close() in the destructor does nothing.
Vst3Instance::Vst3Instance (IPluginFactory* factory, const TUID classId, const HostOptions& options)
    : mOptions (options), mContext (new HostContext (options.contextRunLoop)), mHandler (new ComponentHandler (mInbox))
{
    HostCallScope scope;
    void* object = nullptr;
    step ("IPluginFactory::createInstance", [&] { factory->createInstance (classId, Vst::IComponent::iid, &object); });
    mComponent = static_cast<Vst::IComponent*> (object);
    if (mComponent == nullptr)
        return;
    step ("IComponent::initialize", [&] { mComponent->initialize (mContext); });
    mComponent->queryInterface (Vst::IAudioProcessor::iid, reinterpret_cast<void**> (&mProcessor));
    // A single-component effect answers this query with its own controller interface. Otherwise
    // the component names the controller's class and the factory makes it, with an initialize of
    // its own.
    if (mComponent->queryInterface (Vst::IEditController::iid, reinterpret_cast<void**> (&mController)) != kResultOk)
    {
        TUID controllerId {};
        if (mComponent->getControllerClassId (controllerId) == kResultOk
            && factory->createInstance (controllerId, Vst::IEditController::iid, &object) == kResultOk)
        {
            mController = static_cast<Vst::IEditController*> (object);
            mSeparateController = true;
            step ("IEditController::initialize", [&] { mController->initialize (mContext); });
        }
    }
    if (mProcessor == nullptr || mController == nullptr)
    {
        line ("the instance lacks IAudioProcessor or IEditController");
        mComponent->terminate();
        mComponent->release();
        mComponent = nullptr;
        return;
    }
    step ("IEditController::setComponentHandler", [&] { mController->setComponentHandler (mHandler); });
    for (int32 i = 0; i < mController->getParameterCount(); ++i)
    {
        Vst::ParameterInfo info {};
        mController->getParameterInfo (i, info);
        mParamIds.push_back (info.id);
    }
    // Set once mParamIds is full, as heardEdit() finds its index there. The lambdas capture this,
    // so close() must clear them before the instance goes.
    mHandler->setListener ([this] (Vst::ParamID id, Vst::ParamValue value) { heardEdit (id, value); },
                           [this] (int32 flags) { heardRestart (flags); },
                           [this] (bool state) {
                               HostPicture::Notice notice;
                               notice.call = "IComponentHandler2::setDirty";
                               notice.flags = state ? 1 : 0;
                               mPicture.record (notice);
                           });
    // Starts the picture from the plug-in's own defaults, so that later changes are compared with
    // what it really holds.
    mPicture.reset (readValues(), (int) mProcessor->getLatencySamples());
}
} // namespace

std::unique_ptr<PluginLibrary> loadVst3 (const std::string& path, const HostOptions& options)
{
    // Null when the library cannot be opened, lacks an entry point, or offers no audio effect
    // class.
    return Vst3Library::open (path, options);
}
} // namespace KXTestHost
