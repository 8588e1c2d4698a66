// Automation as Ardour 7.3 plays it to a VST3 plug-in. It sets processing up in real-time mode
// whether it plays or exports (an export marks each process call offline instead), and hands the
// values over only in process's parameter changes, never through setParamNormalized: in every
// block while a lane plays, a point at the block's start with the value there, one at each event
// inside the block and one at offset numSamples with the value at its end. Its UI sets values on
// the controller, here only while nothing plays.
#include "Scenario.h"

#include "AudioThread.h"
#include "HostThreads.h"
#include "Renders.h"
#include "RunLoop.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <algorithm>
#include <cmath>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
constexpr double kSampleRate = 48000.0;
constexpr int kBlock = 1024;

// Drive, normalised: -24 dB, 0 dB, +24 dB.
constexpr double kLow = 0.0, kMiddle = 0.5, kHigh = 1.0;

// Three seconds; the step falls inside block 47, 384 samples in, a second into the render.
constexpr int kBlocks = 141;
constexpr int64_t kStep = 47 * kBlock + 384;

// The event's own sample is driven with the gain the drive ramp starts from, and the ramp's
// first steps move the output by an ulp or two, which rounding may hide for a sample or two: a
// change that lands on its sample shows within a few, one that lands a piece or a block early or
// late hundreds away.
constexpr int64_t kLandingFrames = 8;

// Long enough for the drive ramp to land on its target (about 0.3 s) and the filters to forget
// the ramp: the step renders come within 1.5e-7 of the +24 dB reference by 0.5 s after the step;
// the two references stay about 0.03 apart.
constexpr int64_t kSettleFrames = 48000;
constexpr double kSettledLimit = 1.0e-6;

// A block whose queue carries several points, and a short render around it.
constexpr int kRampBlock = 4;
constexpr int kRampBlocks = 12;

// Twenty seconds, a new value in every block.
constexpr int kSweepBlocks = 938;

constexpr auto kSettle = 400ms; // a late notice would come by then
constexpr auto kValueWait = 2s; // the host-value tick runs every few milliseconds

enum class Pace
{
    RealTime, // one block per block period, as a sound card paces them
    Export, // back to back, each call marked offline
};

/** The calls through the host's component handler from its start on: for what the host did
    itself, the plug-in has nothing to tell it. */
class HandlerWatch
{
public:
    explicit HandlerWatch (PluginInstance& plugin) : mPlugin (plugin)
    {
        plugin.picture().clearNotices();
        for (const char* call : kCalls)
            mBefore.push_back (callLog().count (call));
    }

    void check (Checks& checks, const std::string& what) const
    {
        for (size_t i = 0; i < std::size (kCalls); ++i)
        {
            const int64_t n = callLog().count (kCalls[i]) - mBefore[i];
            checks.expect (n == 0, text ("%s: %lld calls of %s", what.c_str(), (long long) n, kCalls[i]));
        }
        for (const auto& notice : mPlugin.picture().notices())
        {
            line ("  notice: %s", notice.describe().c_str());
            if (notice.call.find ("restartComponent") != std::string::npos)
                checks.expect ((notice.flags & Steinberg::Vst::kParamValuesChanged) == 0,
                               text ("%s: %s tells the host of values it set itself", what.c_str(), notice.describe().c_str()));
        }
    }

private:
    static constexpr const char* kCalls[] = { "IComponentHandler::beginEdit", "IComponentHandler::performEdit",
                                              "IComponentHandler::endEdit", "IComponentHandler2::setDirty" };
    PluginInstance& mPlugin;
    std::vector<int64_t> mBefore;
};

/** The renders of one scenario run, each on an instance of its own unless asked for one
    instance throughout. */
class AutomationRun
{
public:
    AutomationRun (PluginLibrary& library, bool oneInstance, Checks& checks)
        : mLibrary (library), mOneInstance (oneInstance), mChecks (checks), mInstance (createInstance (library))
    {
        mDrive = mInstance->findParameter ("Drive");
        checks.expect (mDrive >= 0, "the plug-in has Drive");
        line ("  %s", oneInstance ? "one instance for every render, deactivated and activated between them"
                                  : "an instance of its own for each render");
    }

    bool ready() const { return mDrive >= 0; }

    /** Drive set from the host's UI before playback and no lane: what the sound is with Drive
        held there, whatever becomes of process's parameter changes. */
    Channels reference (const Channels& input, double drive, const char* what)
    {
        line ("--- reference: %s", what);
        auto& plugin = nextInstance();
        plugin.setParameterFromUi (mDrive, drive);
        auto output = render (plugin, input, nullptr, Pace::Export);
        plugin.stopRender();
        return output;
    }

    /** The lane played from activation; the user had left Drive at 0 dB. The plug-in's value
        follows the lane's last one while processing is still on, and nothing of it comes back
        to the host. */
    Channels play (const Channels& input, const Steps& lane, Pace pace, const std::string& what)
    {
        line ("--- %s", what.c_str());
        auto& plugin = nextInstance();
        plugin.setParameterFromUi (mDrive, kMiddle);
        runLoop (kSettle);
        const HandlerWatch watch (plugin);
        auto output = render (plugin, input, &lane, pace);
        expectDrive (plugin, lane.back().second, what + ", after the last block");
        plugin.stopRender();
        runLoop (kSettle);
        watch.check (mChecks, what);
        return output;
    }

    /** Calls of 0 samples that carry only a Drive point, as some hosts flush their values
        between blocks: with the buses and without any. */
    void flush (const Channels& input)
    {
        struct Flush
        {
            const char* what;
            bool buses;
            double value;
        };
        const Flush flushes[] = { { "a call of 0 samples with its buses, Drive -12 dB", true, 0.25 },
                                  { "a call of 0 samples without buses, Drive +12 dB", false, 0.75 } };
        line ("--- calls that carry only parameter changes");
        auto& plugin = nextInstance();
        plugin.setParameterFromUi (mDrive, kMiddle);
        runLoop (kSettle);
        const HandlerWatch watch (plugin);
        mChecks.expect (plugin.startRender(), "processing could not be switched on");
        Channels output = input;
        for (const auto& f : flushes)
        {
            const std::vector<AutomationLane> lanes { { mDrive, { { 0, f.value } } } };
            RenderCall call;
            call.input = &input;
            call.output = &output;
            call.audioBuses = f.buses;
            call.automation = &lanes;
            bool processed = false;
            AudioThread::runBlocks (1, 0us, [&] (int) { processed = plugin.renderBlock (call); });
            mChecks.expect (processed, text ("%s: refused by the host", f.what));
            expectDrive (plugin, f.value, f.what);
        }
        plugin.stopRender();
        runLoop (kSettle);
        watch.check (mChecks, "calls of 0 samples");
    }

    /** Ends the last instance and unloads the library. */
    void end() { endSession (mLibrary, mInstance); }

private:
    /** The instance the next render runs on: a new one after the first render, unless one
        instance does them all. */
    PluginInstance& nextInstance()
    {
        if (mUsed && ! mOneInstance)
        {
            mInstance = nullptr;
            mInstance = createInstance (mLibrary);
        }
        mUsed = true;
        return *mInstance;
    }

    /** The input through the plug-in from activation in blocks of kBlock, Drive played by the
        lane where there is one; processing stays on. */
    Channels render (PluginInstance& plugin, const Channels& input, const Steps* lane, Pace pace)
    {
        const int blocks = (int) (input[0].size() / kBlock);
        Channels output (input.size(), std::vector<float> (input[0].size(), 0.0f));
        // Made before the audio runs, as a host reads its lanes ahead.
        std::vector<std::vector<AutomationLane>> lanes ((size_t) blocks);
        if (lane != nullptr)
            for (int b = 0; b < blocks; ++b)
                lanes[(size_t) b].push_back ({ mDrive, blockPoints (*lane, (int64_t) b * kBlock, kBlock) });

        mChecks.expect (plugin.startRender(), "processing could not be switched on for a render");
        bool processed = true;
        const auto period = pace == Pace::RealTime ? std::chrono::microseconds ((int64_t) (1.0e6 * kBlock / kSampleRate)) : 0us;
        step (text ("%d blocks %s", blocks, pace == Pace::RealTime ? "in real time" : "back to back, marked offline"), [&] {
            AudioThread::runBlocks (blocks, period, [&] (int b) {
                RenderCall call;
                call.input = &input;
                call.output = &output;
                call.from = (int64_t) b * kBlock;
                call.numSamples = kBlock;
                call.offline = pace == Pace::Export;
                call.automation = &lanes[(size_t) b];
                processed = plugin.renderBlock (call) && processed;
            });
        }, 60s);
        mChecks.expect (processed, "a block of the render was refused by the host");
        return output;
    }

    /** Waits (bounded) until getParamNormalized answers value for Drive. */
    void expectDrive (PluginInstance& plugin, double value, const std::string& what)
    {
        const auto drive = [&] { return plugin.parameterValues()[(size_t) mDrive]; };
        const bool arrived = RunLoop::instance().runUntil ([&] { return std::abs (drive() - value) <= 1.0e-9; }, kValueWait);
        line ("  %s: getParamNormalized (Drive) answers %.6f", what.c_str(), drive());
        mChecks.expect (arrived, text ("%s: getParamNormalized (Drive) answers %.6f, not the host's %.6f, after %lld ms", what.c_str(), drive(),
                                       value, (long long) std::chrono::milliseconds (kValueWait).count()));
    }

    PluginLibrary& mLibrary;
    const bool mOneInstance;
    Checks& mChecks;
    std::unique_ptr<PluginInstance> mInstance;
    bool mUsed = false;
    int mDrive = -1;
};
} // namespace

int runProcessAutomation (const ScenarioArgs& args)
{
    Checks checks;
    ScenarioArgs rendering = args;
    rendering.options.sampleRate = kSampleRate;
    rendering.options.blockSize = kBlock;
    auto library = loadLibrary (rendering);
    // An instance keeps its engine's state (filters, the drive ramp) from one activation to the
    // next: a render that follows another starts where that one ended. So that what is compared
    // here is where the host's values land, each render is its instance's first.
    AutomationRun run (*library, args.oneInstance, checks);
    if (! run.ready())
    {
        run.end();
        return finish (checks);
    }
    const int64_t frames = (int64_t) kBlocks * kBlock;
    const Channels input = sine (frames, kSampleRate);

    const Channels high = run.reference (input, kHigh, "Drive +24 dB from the host's UI");
    const Channels low = run.reference (input, kLow, "Drive -24 dB from the host's UI");
    // Only references far apart where the step renders must meet the +24 dB one tell anything.
    const double referencesApart = largestDifference (low, high, kStep + kSettleFrames, frames);
    line ("  the references are %.3g apart from %.1f s after the step on", referencesApart, (double) kSettleFrames / kSampleRate);
    checks.expect (referencesApart > 1000.0 * kSettledLimit,
                   text ("the -24 dB and +24 dB references are only %.3g apart a second after the step", referencesApart));

    // One step inside a block: -24 dB up to it, +24 dB from it on.
    const Steps stepLane { { 0, kLow }, { kStep, kHigh } };
    struct StepRender
    {
        const char* what;
        Pace pace;
    };
    const StepRender renders[] = { { "played in real time", Pace::RealTime },
                                   { "exported", Pace::Export },
                                   { "exported again", Pace::Export } };
    std::vector<Channels> played;
    for (const auto& r : renders)
    {
        const std::string what = text ("the step %s", r.what);
        played.push_back (run.play (input, stepLane, r.pace, what));
        const Channels& output = played.back();

        checkLanding (checks, what, output, low, "the -24 dB reference", kStep, kLandingFrames, kBlock);
        const double settled = largestDifference (output, high, kStep + kSettleFrames, frames);
        line ("  from %.1f s after the step on, %.3g at most apart from the +24 dB reference", (double) kSettleFrames / kSampleRate, settled);
        checks.expect (settled <= kSettledLimit, text ("%s: %.3g apart from the +24 dB reference a second after the step (limit %.0e)",
                                                       what.c_str(), settled, kSettledLimit));
        if (played.size() > 1)
        {
            const int64_t apart = firstDifference (output, played.front(), frames);
            checks.expect (apart < 0, text ("%s: differs from the step %s first at frame %s", what.c_str(), renders[0].what,
                                            frameText (apart, kBlock).c_str()));
        }
    }

    // Several points in one block's queue: -24 dB at 0, 0 dB at 256, +24 dB at 768 and at its
    // end. The same lane held at 0 dB from 256 on shows where the change at 768 lands.
    const int64_t rampFrames = (int64_t) kRampBlocks * kBlock;
    const Channels rampInput = sine (rampFrames, kSampleRate);
    const int64_t rampStart = (int64_t) kRampBlock * kBlock;
    const Steps ramp { { 0, kLow }, { rampStart + 256, kMiddle }, { rampStart + 768, kHigh } };
    const Steps held { { 0, kLow }, { rampStart + 256, kMiddle } };
    const Channels ramped = run.play (rampInput, ramp, Pace::Export, "points at 0, 256, 768 and 1024 of one block");
    const Channels rampedAgain = run.play (rampInput, ramp, Pace::Export, "points at 0, 256, 768 and 1024 of one block, again");
    const Channels heldOutput = run.play (rampInput, held, Pace::Export, "the same lane held at 0 dB after its second change");
    const int64_t again = firstDifference (ramped, rampedAgain, rampFrames);
    checks.expect (again < 0, text ("points at 0, 256, 768 and 1024 of one block: the second render differs first at frame %s", frameText (again, kBlock).c_str()));
    const struct
    {
        const char* what;
        const Channels* from;
        int64_t change;
    } lands[] = { { "the -24 dB reference", &low, rampStart + 256 }, { "the lane held at 0 dB", &heldOutput, rampStart + 768 } };
    for (const auto& l : lands)
        checkLanding (checks, "points at 0, 256, 768 and 1024 of one block", ramped, *l.from, l.what, l.change, kLandingFrames, kBlock);

    // A lane that moves in every block, exported: the plug-in stores the values it was handed
    // a little later, while newer ones keep coming.
    Steps sweep;
    for (int b = 0; b < kSweepBlocks; ++b)
        sweep.emplace_back (b == 0 ? 0 : (int64_t) b * kBlock + kBlock / 2, (double) b / (kSweepBlocks - 1));
    run.play (sine ((int64_t) kSweepBlocks * kBlock, kSampleRate), sweep, Pace::Export, "a lane that moves in every block, exported");

    run.flush (input);

    run.end();
    return finish (checks);
}
} // namespace KXTestHost
