// The A/B blend automated as Ardour 7.3 exports it, with the registers a user set in the editor.
// VST3: processing set up real-time, each call marked offline in its ProcessData, the blend only
// as points in process's parameter changes, blocks back to back. VST2: the blend set on the audio
// thread right before the part of the cycle that starts at its event. The blend moves Drive and
// Comp, so where it lands and whether each export renders the same is heard in the output.
#include "Scenario.h"

#include "AudioThread.h"
#include "EditorSession.h"
#include "HostThreads.h"
#include "Renders.h"
#include "RunLoop.h"

#include <cmath>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
constexpr double kRate = 48000.0;
constexpr int kBlock = 1024;

// Three seconds; the step 384 frames into block 47, a second into the render.
constexpr int kBlocks = 141;
constexpr int kStepBlock = 47, kStepFrame = 384;
constexpr int64_t kStep = (int64_t) kStepBlock * kBlock + kStepFrame;

// A Drive point of the host's after the blend's in the same block.
constexpr int64_t kDriveAfterBlend = kStep + 256;
constexpr double kHostDrive = 0.25; // -12 dB

// As for Drive automation: the drive ramp's first steps may hide under rounding for a few frames;
// a value a part or a block late shows hundreds away.
constexpr int64_t kLandingFrames = 8;

// The drive ramp lands in about 0.3 s and the filters forget it soon after.
constexpr int64_t kSettleFrames = 48000;
constexpr double kSettledLimit = 1.0e-6;

constexpr auto kSettle = 400ms; // the plug-in's own thread has stored a value by then
constexpr auto kValueWait = 2s;

/** Drive and Comp, normalised, as a register holds them. */
struct Register
{
    const char* name;
    double drive, comp;
};
constexpr Register kRegisterA { "A", 0.0, 0.0 }; // Drive -24 dB, Comp 0 dB
constexpr Register kRegisterB { "B", 1.0, 0.5 }; // Drive +24 dB, Comp 20 dB

/** The state a host saves after a user set the registers in the editor: a click on an empty
    register fills it with the current values and makes it the active one, which then follows the
    values set from the host's controls; a last click on A recalls A, where the blend's lane starts
    (a blend value the plug-in holds already is no change). Empty when the editor could not be
    used. */
std::vector<char> registersState (const ScenarioArgs& args, Checks& checks)
{
    line ("--- the registers set in the editor");
    EditorSession session (args, checks);
    if (! session.ready())
        return {};
    auto& plugin = session.plugin();
    const int drive = session.requireParameter ("Drive");
    const int comp = session.requireParameter ("Comp");
    if (drive < 0 || comp < 0)
        return {};
    for (const auto& [r, where] : { std::pair { kRegisterA, kSnapshotA }, std::pair { kRegisterB, kSnapshotB } })
    {
        session.act (text ("click %s", r.name), [&] (XInput& input) {
            input.glideTo (session.at (where));
            XInput::pause (200ms);
            input.click (30ms);
            XInput::pause (300ms);
        });
        plugin.setParameterFromUi (drive, r.drive);
        plugin.setParameterFromUi (comp, r.comp);
        runLoop (kSettle);
    }
    session.act ("click A (recalls A)", [&] (XInput& input) {
        input.glideTo (session.at (kSnapshotA));
        XInput::pause (200ms);
        input.click (30ms);
        XInput::pause (300ms);
    });
    runLoop (kSettle);
    return plugin.saveState();
}

/** The plug-in's library, its host running at the blend scenarios' rate and block size. */
std::unique_ptr<PluginLibrary> loadBlendLibrary (const ScenarioArgs& args, bool ignoresIOChanged)
{
    ScenarioArgs host = args;
    host.options.sampleRate = kRate;
    host.options.blockSize = kBlock;
    host.options.vst2IgnoresIOChanged = ignoresIOChanged;
    return loadLibrary (host);
}

/** One render's instance: a new one with the registers' state loaded, AB Blend set from the
    host's controls to where the lane starts, as the user left it. */
class BlendRun
{
public:
    BlendRun (PluginLibrary& library, const std::vector<char>& state, Checks& checks) : mLibrary (library), mState (state), mChecks (checks) {}

    std::unique_ptr<PluginInstance> instance (double blend, const char* what)
    {
        auto plugin = createInstance (mLibrary);
        plugin->loadState (mState);
        mBlend = plugin->findParameter ("AB Blend");
        mDrive = plugin->findParameter ("Drive");
        mComp = plugin->findParameter ("Comp");
        if (! mChecks.expect (mBlend >= 0 && mDrive >= 0 && mComp >= 0, "the plug-in has AB Blend, Drive and Comp"))
            return plugin;
        plugin->setParameterFromUi (mBlend, blend);
        runLoop (kSettle);
        const auto values = plugin->parameterValues();
        line ("  %s: AB Blend %.3f gives Drive %.3f, Comp %.3f", what, values[(size_t) mBlend], values[(size_t) mDrive],
              values[(size_t) mComp]);
        return plugin;
    }

    /** Waits (bounded) until the plug-in answers value for the parameter. */
    void expectValue (PluginInstance& plugin, int index, double value, const std::string& what)
    {
        const auto now = [&] { return plugin.parameterValues()[(size_t) index]; };
        const bool arrived = RunLoop::instance().runUntil ([&] { return std::abs (now() - value) <= 1.0e-6; }, kValueWait);
        line ("  %s: the plug-in answers %.6f", what.c_str(), now());
        mChecks.expect (arrived, text ("%s: the plug-in answers %.6f, not the host's %.6f", what.c_str(), now(), value));
    }

    int blend() const { return mBlend; }
    int drive() const { return mDrive; }
    int comp() const { return mComp; }

private:
    PluginLibrary& mLibrary;
    const std::vector<char>& mState;
    Checks& mChecks;
    int mBlend = -1, mDrive = -1, mComp = -1;
};

/** VST3: the input in blocks back to back, each call marked offline, the lanes as points in the
    calls' parameter changes; processing set up real-time. */
Channels renderQueues (PluginInstance& plugin, const Channels& input, const std::vector<std::pair<int, Steps>>& lanes, Checks& checks)
{
    Channels output (input.size(), std::vector<float> (input[0].size(), 0.0f));
    std::vector<std::vector<AutomationLane>> points ((size_t) kBlocks);
    for (int b = 0; b < kBlocks; ++b)
        for (const auto& [index, steps] : lanes)
            points[(size_t) b].push_back ({ index, blockPoints (steps, (int64_t) b * kBlock, kBlock) });
    checks.expect (plugin.startRender(), "processing could not be switched on");
    bool processed = true;
    step (text ("%d blocks back to back, marked offline", kBlocks), [&] {
        AudioThread::runBlocks (kBlocks, 0us, [&] (int b) {
            processed = plugin.renderBlock (RenderCall::offlineBlock (input, output, b, kBlock, points[(size_t) b])) && processed;
        });
    }, 60s);
    checks.expect (processed, "a block of the render was refused by the host");
    return output;
}

/** VST2: the input in blocks back to back, each value set on the audio thread right before the
    part of its block that starts at its frame. */
Channels renderSetParameter (PluginInstance& plugin, const std::vector<BlockValue>& values, Checks& checks)
{
    BlockRender render;
    render.blocks = kBlocks;
    render.input = [] (int64_t frame) { return sineSample (frame, kRate); };
    render.values = values;
    render.realTime = false;
    const auto blocks = plugin.renderBlocks (render);
    checks.expect (blocks.size() == (size_t) kBlocks, text ("the host rendered %zu blocks of %d", blocks.size(), kBlocks));
    Channels output (2);
    for (const auto& block : blocks)
        for (size_t c = 0; c < output.size() && c < block.output.size(); ++c)
            output[c].insert (output[c].end(), block.output[c].begin(), block.output[c].end());
    for (auto& channel : output)
        channel.resize ((size_t) kBlocks * kBlock, 0.0f);
    return output;
}

/** A render with the lanes (VST3) or the values (VST2) from a new instance; the blend starts where
    the lane starts. */
Channels renderBlend (BlendRun& run, bool vst3, const Channels& input, double blendAtStart, const std::vector<std::pair<int, Steps>>& lanes,
                      const std::string& what, Checks& checks, const std::function<void (PluginInstance&)>& after = {})
{
    line ("--- %s", what.c_str());
    auto plugin = run.instance (blendAtStart, what.c_str());
    Channels output;
    if (vst3)
        output = renderQueues (*plugin, input, lanes, checks);
    else
    {
        std::vector<BlockValue> values;
        for (const auto& [index, steps] : lanes)
            for (const auto& [at, value] : steps)
                if (at > 0)
                    values.push_back ({ (int) (at / kBlock), index, value, true, (int) (at % kBlock) });
        output = renderSetParameter (*plugin, values, checks);
    }
    if (after)
        after (*plugin);
    plugin->stopRender();
    plugin->close();
    return output;
}

/** A value the host hands over is the one the plug-in answers right away: read back at once
    after the call that carried it (VST3 a process call with its point, VST2 setParameter). */
void checkReadBack (BlendRun& run, bool vst3, const Channels& input, Checks& checks)
{
    line ("--- values read back right after the host handed them over");
    auto plugin = run.instance (0.0, "read-back");
    if (run.blend() < 0)
        return;
    const struct
    {
        const char* name;
        int index;
        double value;
    } values[] = { { "AB Blend", run.blend(), 0.25 }, { "Drive", run.drive(), 0.8 }, { "AB Blend", run.blend(), 0.75 },
                   { "Drive", run.drive(), 0.1 },     { "AB Blend", run.blend(), 0.5 } };
    Channels output = input;
    if (vst3)
        checks.expect (plugin->startRender(), "processing could not be switched on");
    int64_t from = 0;
    for (const auto& v : values)
    {
        if (vst3)
        {
            const std::vector<AutomationLane> lanes { { v.index, { { 0, v.value }, { kBlock, v.value } } } };
            RenderCall call;
            call.input = &input;
            call.output = &output;
            call.from = from;
            call.numSamples = kBlock;
            call.offline = true;
            call.automation = &lanes;
            AudioThread::runBlocks (1, 0us, [&] (int) { plugin->renderBlock (call); });
            from += kBlock;
        }
        else
            plugin->automate (v.index, v.value);
        const double answered = plugin->parameterValues()[(size_t) v.index];
        line ("  %s %.3f handed over: %s answers %.6f", v.name, v.value, vst3 ? "getParamNormalized" : "getParameter", answered);
        checks.expect (std::abs (answered - v.value) <= 1.0e-6, text ("%s %.3f handed over: %s answers %.6f right after", v.name, v.value,
                                                                      vst3 ? "getParamNormalized" : "getParameter", answered));
        runLoop (kSettle);
    }
    plugin->stopRender();
    plugin->close();
}
} // namespace

int runBlendAutomation (const ScenarioArgs& args)
{
    Checks checks;
    const bool vst3 = args.format == "vst3";
    const auto state = registersState (args, checks);
    if (! checks.expect (! state.empty(), "no state with the registers"))
        return finish (checks);

    // As Ardour 7.3 exports: initialDelay read after every block, audioMasterIOChanged ignored.
    auto library = loadBlendLibrary (args, true);
    BlendRun run (*library, state, checks);
    const int64_t frames = (int64_t) kBlocks * kBlock;
    const Channels input = sine (frames, kRate);

    // The registers as loaded: the blend at 0 is A, at 1 is B.
    const Channels atA = renderBlend (run, vst3, input, 0.0, {}, "reference: AB Blend 0 from the host's controls", checks,
                                      [&] (PluginInstance& plugin) {
                                          run.expectValue (plugin, run.drive(), kRegisterA.drive, "Drive at AB Blend 0 (register A)");
                                          run.expectValue (plugin, run.comp(), kRegisterA.comp, "Comp at AB Blend 0 (register A)");
                                      });
    const Channels atB = renderBlend (run, vst3, input, 1.0, {}, "reference: AB Blend 1 from the host's controls", checks,
                                      [&] (PluginInstance& plugin) {
                                          run.expectValue (plugin, run.drive(), kRegisterB.drive, "Drive at AB Blend 1 (register B)");
                                          run.expectValue (plugin, run.comp(), kRegisterB.comp, "Comp at AB Blend 1 (register B)");
                                      });
    if (run.blend() < 0)
    {
        std::vector<std::unique_ptr<PluginInstance>> none;
        endSession (*library, none);
        return finish (checks);
    }
    const double referencesApart = largestDifference (atA, atB, kStep + kSettleFrames, frames);
    line ("  the references are %.3g apart from %.1f s after the step on", referencesApart, (double) kSettleFrames / kRate);
    checks.expect (referencesApart > 1000.0 * kSettledLimit, text ("the blend's references are only %.3g apart", referencesApart));

    // The blend stepped from 0 to 1 inside a block, exported three times.
    const std::string stepText = frameText (kStep, kBlock);
    const std::vector<std::pair<int, Steps>> stepLane { { run.blend(), { { 0, 0.0 }, { kStep, 1.0 } } } };
    std::vector<Channels> exports;
    for (const char* time : { "exported", "exported again", "exported a third time" })
    {
        const std::string what = text ("AB Blend 0 to 1 at %s, %s", stepText.c_str(), time);
        exports.push_back (renderBlend (run, vst3, input, 0.0, stepLane, what, checks));
        const Channels& output = exports.back();
        const int64_t left = checkLanding (checks, what, output, atA, "the AB Blend 0 reference", kStep, kLandingFrames, kBlock);
        if (left >= 0)
            line ("  that is the step's frame + %lld", (long long) (left - kStep));
        const double settled = largestDifference (output, atB, kStep + kSettleFrames, frames);
        line ("  a second after the step, %.3g at most apart from the AB Blend 1 reference", settled);
        checks.expect (settled <= kSettledLimit, text ("%s: %.3g apart from the AB Blend 1 reference a second after the step", what.c_str(), settled));
        if (exports.size() > 1)
        {
            const int64_t apart = firstDifference (output, exports.front(), frames);
            if (apart >= 0)
                checks.fail (text ("%s: differs from the first export first at frame %s, by %.3g at most", what.c_str(),
                                   frameText (apart, kBlock).c_str(), largestDifference (output, exports.front(), 0, frames)));
        }
    }

    // A Blend point and a later Drive point in one block (VST3 queues): the later one wins, in the
    // sound and in what the plug-in answers once it stored the values.
    if (vst3)
    {
        const std::vector<std::pair<int, Steps>> both { { run.blend(), { { 0, 0.0 }, { kStep, 1.0 } } },
                                                        { run.drive(), { { 0, kRegisterA.drive }, { kDriveAfterBlend, kHostDrive } } } };
        const auto hostDriveAfterB = [&] (PluginInstance& plugin) {
            plugin.setParameterFromUi (run.drive(), kHostDrive);
            runLoop (kSettle);
        };
        line ("--- reference: AB Blend 1, then Drive -12 dB from the host's controls");
        Channels reference;
        {
            auto plugin = run.instance (1.0, "reference");
            hostDriveAfterB (*plugin);
            reference = renderQueues (*plugin, input, {}, checks);
            plugin->stopRender();
            plugin->close();
        }
        const std::string what = text ("AB Blend 0 to 1 at %s and Drive -12 dB 256 frames later in the same block", stepText.c_str());
        const Channels output = renderBlend (run, vst3, input, 0.0, both, what, checks, [&] (PluginInstance& plugin) {
            run.expectValue (plugin, run.drive(), kHostDrive, "Drive after the render (the host's, not the blend's)");
            run.expectValue (plugin, run.comp(), kRegisterB.comp, "Comp after the render (the blend's)");
        });
        checkLanding (checks, what, output, exports.front(), "the blend step alone", kDriveAfterBlend, kLandingFrames, kBlock);
        const double settled = largestDifference (output, reference, kStep + kSettleFrames, frames);
        line ("  a second after the step, %.3g at most apart from the reference", settled);
        checks.expect (settled <= kSettledLimit,
                       text ("%s: %.3g apart from AB Blend 1 with the host's Drive a second after the step: the blend's Drive kept", what.c_str(), settled));
    }

    checkReadBack (run, vst3, input, checks);

    std::vector<std::unique_ptr<PluginInstance>> none;
    endSession (*library, none);
    return finish (checks);
}
/** The host's picture while its own AB Blend automation plays: what the blend moves (Drive and
    Comp) reaches the host's controls and the values it saves. VST3 through the values' news; VST2
    in the host's own way: a host that reads nothing on audioMasterUpdateDisplay hears each value,
    one that re-reads then gets nothing else (an audioMasterAutomate would be an edit in its undo
    history while its automation plays). */
int runBlendPicture (const ScenarioArgs& args)
{
    Checks checks;
    const bool vst3 = args.format == "vst3";
    const bool rereads = ! vst3 && args.options.vst2RereadsOnUpdateDisplay;
    if (! vst3)
        line ("  the host %s", rereads ? "re-reads every value on audioMasterUpdateDisplay (answers 1) and keeps each audioMasterAutomate "
                                         "as an undoable edit"
                                       : "reads nothing on audioMasterUpdateDisplay (answers 0)");
    const auto state = registersState (args, checks);
    if (! checks.expect (! state.empty(), "no state with the registers"))
        return finish (checks);

    auto library = loadBlendLibrary (args, false);
    BlendRun run (*library, state, checks);
    auto plugin = run.instance (0.0, "the host's instance");
    if (run.blend() < 0)
    {
        plugin->close();
        std::vector<std::unique_ptr<PluginInstance>> none;
        endSession (*library, none);
        return finish (checks);
    }
    if (vst3)
        checks.expect (plugin->startRender(), "processing could not be switched on");

    // Half a second of blocks in real time, the blend's point in the fifth.
    constexpr int kBlocksPlayed = 24, kPointBlock = 4;
    const Channels input = sine ((int64_t) kBlocksPlayed * kBlock, kRate);
    for (const auto& [blendTo, registerThere] : { std::pair { 1.0, kRegisterB }, std::pair { 0.0, kRegisterA } })
    {
        const double blend = blendTo;
        const Register r = registerThere;
        line ("--- the host's AB Blend automation to %.0f, played", blend);
        plugin->picture().clearNotices();
        const int64_t undoBefore = plugin->hostUndoSteps();
        if (vst3)
        {
            Channels output = input;
            const Steps lane { { 0, 1.0 - blend }, { (int64_t) kPointBlock * kBlock, blend } };
            step ("blocks in real time", [&] {
                AudioThread::runBlocks (kBlocksPlayed, std::chrono::microseconds ((int64_t) (1.0e6 * kBlock / kRate)), [&] (int b) {
                    const std::vector<AutomationLane> points { { run.blend(), blockPoints (lane, (int64_t) b * kBlock, kBlock) } };
                    RenderCall call;
                    call.input = &input;
                    call.output = &output;
                    call.from = (int64_t) b * kBlock;
                    call.numSamples = kBlock;
                    call.automation = &points;
                    plugin->renderBlock (call);
                });
            }, 30s);
        }
        else
        {
            BlockRender render;
            render.blocks = kBlocksPlayed;
            render.values = { { kPointBlock, run.blend(), blend, true, 0 } };
            render.realTime = true;
            // The block after which the host first heard of Drive (a Write lane writes its point
            // there): read on the audio thread after each block, as the host's own lane would.
            int heardAfter = -1;
            render.stopAfter = [&] (int b, const RenderedBlock&) {
                if (heardAfter < 0)
                    for (const auto& notice : plugin->picture().notices())
                        if (notice.call == "audioMasterAutomate" && notice.index == run.drive())
                            heardAfter = b;
                return false;
            };
            plugin->renderBlocks (render);
            if (! rereads)
            {
                line ("  the host heard of Drive after block %d, the point was in block %d", heardAfter, kPointBlock);
                checks.expect (heardAfter >= kPointBlock && heardAfter <= kPointBlock + 1,
                               text ("the host heard of Drive after block %d, not within a block of the point in block %d", heardAfter,
                                     kPointBlock));
            }
            else
            {
                // The host's parameter form shows the blend's new value: a call on its UI thread,
                // the one the news of a host that re-reads waits for.
                plugin->showParameter (run.blend());
            }
        }
        run.expectValue (*plugin, run.drive(), r.drive, text ("the plug-in's Drive (register %s)", r.name));
        run.expectValue (*plugin, run.comp(), r.comp, text ("the plug-in's Comp (register %s)", r.name));

        // What the host shows and saves. A VST3 host that reads no output changes hears of them
        // only on its UI thread, which shows Drive meanwhile, as a host's open controls do.
        const auto picture = [&] { return plugin->picture().values(); };
        const bool showsValues = vst3 && ! args.options.vst3ReadsOutputChanges;
        const bool follows = RunLoop::instance().runUntil ([&] {
            if (showsValues)
                plugin->showParameter (run.drive());
            const auto values = picture();
            return std::abs (values[(size_t) run.drive()] - r.drive) <= 1.0e-6 && std::abs (values[(size_t) run.comp()] - r.comp) <= 1.0e-6;
        }, kValueWait);
        const auto values = picture();
        line ("  the host's picture: Drive %.6f, Comp %.6f", values[(size_t) run.drive()], values[(size_t) run.comp()]);
        checks.expect (follows, text ("AB Blend %.0f: the host's Drive %.6f and Comp %.6f, the plug-in's %.6f and %.6f", blend,
                                      values[(size_t) run.drive()], values[(size_t) run.comp()], r.drive, r.comp));

        int automates = 0;
        for (const auto& notice : plugin->picture().notices())
        {
            line ("  %s", notice.describe().c_str());
            // In the block as Ardour reads it, no restart is needed for what the blend moved.
            if (vst3 && args.options.vst3ReadsOutputChanges && notice.call == "IComponentHandler::restartComponent")
                checks.expect ((notice.flags & 4) == 0, "a values restart (kParamValuesChanged) beside the block's output changes");
            if (notice.call != "audioMasterAutomate")
                continue;
            ++automates;
            checks.expect (notice.index != run.blend(), "the host's own AB Blend was sent back to it");
        }
        for (const auto& notice : plugin->picture().notices())
            if (notice.call == "audioMasterUpdateDisplay")
                checks.expect (! notice.onAudioThread, text ("%s: the host's UI code would run on its audio thread", notice.describe().c_str()));
        if (rereads)
        {
            checks.expect (automates == 0, text ("%d audioMasterAutomate to a host that re-reads: edits in its undo history", automates));
            checks.expect (plugin->hostUndoSteps() == undoBefore,
                           text ("the host's undo history grew by %lld steps", (long long) (plugin->hostUndoSteps() - undoBefore)));
        }
    }
    if (vst3)
        plugin->stopRender();
    plugin->close();
    std::vector<std::unique_ptr<PluginInstance>> none;
    endSession (*library, none);
    // As Ardour 7.3, the host offers no run loop in its context (its UI state is per thread): every
    // call of its component handler comes on its UI thread, what the block says in the block.
    if (vst3)
        for (const auto& e : callLog().entries())
            if (e.call.find ("IComponentHandler") == 0 && ! e.onUiThread)
                checks.fail (text ("%s x%lld on %s, not the host's UI thread", e.call.c_str(), (long long) e.count, e.thread.c_str()));
    return finish (checks);
}

/** A host that sets back each value it hears of (MusE 4.1: audioMasterAutomate is the host's edit,
    set with setParameter in its next cycle) while its AB Blend ramp plays: the echo never undoes
    what the blend moved since, and after the ramp the plug-in runs B's values and the host's
    picture holds them. Ramps of a few lengths, so that one ends right after a telling. */
int runBlendEcho (const ScenarioArgs& args)
{
    Checks checks;
    const auto state = registersState (args, checks);
    if (! checks.expect (! state.empty(), "no state with the registers"))
        return finish (checks);

    ScenarioArgs host = args;
    host.options.sampleRate = kRate;
    host.options.blockSize = kBlock;
    host.options.vst2EchoesAutomate = true;
    auto library = loadLibrary (host);
    BlendRun run (*library, state, checks);
    constexpr int kBlocksPlayed = 36, kRampStart = 4;
    for (int rampBlocks = 8; rampBlocks <= 13; ++rampBlocks)
    {
        const std::string what = text ("AB Blend 0 to 1 over %d blocks", rampBlocks);
        line ("--- %s, played; the host sets back each value it hears", what.c_str());
        auto plugin = run.instance (0.0, what.c_str());
        if (run.blend() < 0)
        {
            plugin->close();
            break;
        }
        BlockRender render;
        render.blocks = kBlocksPlayed;
        render.realTime = true;
        for (int k = 0; k <= rampBlocks; ++k)
            render.values.push_back ({ kRampStart + k, run.blend(), (double) k / rampBlocks, true, 0 });
        plugin->renderBlocks (render);
        run.expectValue (*plugin, run.drive(), kRegisterB.drive, what + ": the plug-in's Drive (register B)");
        run.expectValue (*plugin, run.comp(), kRegisterB.comp, what + ": the plug-in's Comp (register B)");
        int automates = 0;
        for (const auto& notice : plugin->picture().notices())
            automates += notice.call == "audioMasterAutomate" ? 1 : 0;
        const auto values = plugin->picture().values();
        line ("  %d audioMasterAutomate set back; the host's picture: Drive %.6f, Comp %.6f", automates, values[(size_t) run.drive()],
              values[(size_t) run.comp()]);
        checks.expect (automates > 0, text ("%s: the host heard nothing of the ramp", what.c_str()));
        checks.expect (std::abs (values[(size_t) run.drive()] - kRegisterB.drive) <= 1.0e-6 && std::abs (values[(size_t) run.comp()] - kRegisterB.comp) <= 1.0e-6,
                       text ("%s: the host's Drive %.6f and Comp %.6f, B's %.6f and %.6f", what.c_str(), values[(size_t) run.drive()],
                             values[(size_t) run.comp()], kRegisterB.drive, kRegisterB.comp));
        plugin->close();
    }
    std::vector<std::unique_ptr<PluginInstance>> none;
    endSession (*library, none);
    return finish (checks);
}
} // namespace KXTestHost
