// Scenarios in which the host renders blocks itself and looks at each one, as a host that plays
// automation does: the values it sets between the blocks, what the engine makes of them block by
// block, and what the host reads after every block.
#include "Scenario.h"

#include "HostThreads.h"
#include "Renders.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <vector>

namespace KXTestHost
{
namespace
{
/** A value of OS Ratio as the host sets it, and the latency the engine runs with at it. */
struct OversamplingStep
{
    const char* name;
    double normalized; // OS Ratio's None, 2x, 4x, 8x and 16x lie a quarter apart
    int latency;
};

// As a user switches OS Ratio in Ardour's generic controls.
const OversamplingStep kOversamplingSteps[] = {
    { "16x", 1.0, 64 }, { "None", 0.0, 0 }, { "16x", 1.0, 64 }, { "None", 0.0, 0 }, { "2x", 0.25, 64 },
};

// Blocks rendered after the engine first ran with a value, before the next value comes.
constexpr int kBlocksAfterTheEngine = 16;

// Back to back, the engine takes a value when the plug-in's own thread applies it, some
// milliseconds and many blocks after it was set; the render gives up after this many.
constexpr int kMaxBlocksPerValue = 20000;

/** The latency the engine ran a block with: where the impulse on the block's first frame came
    out. */
int engineLatency (const RenderedBlock& block)
{
    if (block.output.empty())
        return -1;
    const auto& first = block.output.front();
    const auto peak = std::max_element (first.begin(), first.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return peak != first.end() ? (int) (peak - first.begin()) : -1;
}

/** What the host saw of each block it rendered for the steps, one after another. */
struct OversamplingRun
{
    std::vector<int> engine, record;
    std::vector<int> setBefore; // the block each step was set before
};

/** Renders blocks with an impulse on each block's first frame and sets OS Ratio to each step in
    turn, right before a block: the first before the first block, each next one once the engine
    has run kBlocksAfterTheEngine blocks with the one before. */
OversamplingRun renderOversamplingSteps (PluginInstance& instance, int os, int blockSize, bool realTime, bool fromAudioThread,
                                         Checks& checks)
{
    OversamplingRun run;
    for (const auto& stepValue : kOversamplingSteps)
    {
        int first = -1;
        BlockRender render;
        render.blocks = kMaxBlocksPerValue;
        render.input = [blockSize] (int64_t frame) { return frame % blockSize == 0 ? 0.5f : 0.0f; };
        render.values = { { 0, os, stepValue.normalized, fromAudioThread } };
        render.realTime = realTime;
        render.stopAfter = [&first, &stepValue] (int block, const RenderedBlock& rendered) {
            if (first < 0 && engineLatency (rendered) == stepValue.latency)
                first = block;
            return first >= 0 && block >= first + kBlocksAfterTheEngine;
        };
        const auto blocks = instance.renderBlocks (render);
        if (blocks.empty())
        {
            checks.fail ("the host rendered no block");
            return run;
        }

        const int start = (int) run.engine.size();
        run.setBefore.push_back (start);
        for (const auto& block : blocks)
        {
            run.engine.push_back (engineLatency (block));
            run.record.push_back (block.latency);
        }
        const auto fromRecord = std::find (run.record.begin() + start, run.record.end(), stepValue.latency) - run.record.begin();
        line ("  OS Ratio %s before block %d: the engine at %d samples from block %d, initialDelay %d from block %d", stepValue.name,
              start, stepValue.latency, first < 0 ? -1 : start + first, stepValue.latency, fromRecord < (long) run.record.size() ? (int) fromRecord : -1);
        if (first < 0)
        {
            checks.fail (text ("OS Ratio %s: the engine never ran at %d samples in %d blocks", stepValue.name, stepValue.latency,
                               kMaxBlocksPerValue));
            return run;
        }
        // How soon the plug-in's own thread stores an oversampling value (the engine cannot take
        // it on the audio thread) is up to the system's scheduler on a loaded machine: printed
        // above, not checked. What is checked is that the record follows the engine.
    }
    return run;
}

//==============================================================================
// Ardour 7.3 automates Drive: it cuts its process cycle at an automation event and sets the value
// on the audio thread right before the part that starts there; an export runs the cycles back to
// back. A value that waits for anything of the plug-in's own (a tick, a thread of its own) lands
// where that happens to run, a part or a block late, elsewhere in every export.

constexpr double kDriveRate = 48000.0;
constexpr int kDriveBlock = 1024;

// Three seconds; the step 384 frames into block 47, a second into the render: that block is played
// as parts of 384 and 640 frames.
constexpr int kDriveBlocks = 141;
constexpr int kStepBlock = 47;
constexpr int kStepFrame = 384;
constexpr int64_t kStep = (int64_t) kStepBlock * kDriveBlock + kStepFrame;

// Drive, normalised: -24 dB and +24 dB.
constexpr double kDriveLow = 0.0, kDriveHigh = 1.0;

// The drive ramp starts at the event's frame, still driven with the gain the ramp starts from, and
// its first steps move the output by an ulp or two, which rounding may hide for a few frames, the
// longer the smaller the change (the ramp's first value below, a 140th of Drive's range, shows 4
// frames after its own): a value that lands on its frame shows within a few, one that lands a part
// or a block late hundreds away.
constexpr int64_t kLandingFrames = 8;

// The drive ramp lands on its target in about 0.3 s and the filters forget the ramp soon after;
// the two references stay far further apart.
constexpr int64_t kSettleFrames = 48000;
constexpr double kSettledLimit = 1.0e-6;

// The plug-in's own thread stores a value the host's UI set well within this.
constexpr auto kStartSettle = std::chrono::milliseconds (400);

/** A Drive value the host sets on the audio thread before a block, or at a frame inside it. */
struct DriveValue
{
    int block;
    int frame;
    double normalized;
};

/** The sine through a new instance in blocks of kDriveBlock, Drive set from the host's UI to
    `start` before processing began and the values set as the render comes to them; the blocks'
    output one after another. A render is its instance's first: the engine's state carries from
    one activation to the next. */
Channels renderDrive (PluginLibrary& library, const std::string& what, double start, const std::vector<DriveValue>& values,
                      bool realTime, Checks& checks)
{
    line ("--- %s", what.c_str());
    const int64_t frames = (int64_t) kDriveBlocks * kDriveBlock;
    Channels output (2);
    auto instance = createInstance (library);
    const int drive = instance->findParameter ("Drive");
    if (! checks.expect (drive >= 0, "the plug-in has no parameter Drive"))
        return Channels (2, std::vector<float> ((size_t) frames));
    instance->setParameterFromUi (drive, start);
    runLoop (kStartSettle);

    BlockRender render;
    render.blocks = kDriveBlocks;
    render.input = [] (int64_t frame) { return sineSample (frame, kDriveRate); };
    for (const auto& v : values)
        render.values.push_back ({ v.block, drive, v.normalized, true, v.frame });
    render.realTime = realTime;
    const auto blocks = instance->renderBlocks (render);
    instance->close();

    checks.expect (blocks.size() == (size_t) kDriveBlocks,
                   text ("%s: the host rendered %zu blocks of %d", what.c_str(), blocks.size(), kDriveBlocks));
    if (! blocks.empty())
        checks.expect (blocks.front().output.size() == output.size(),
                       text ("%s: %zu output channels, not 2", what.c_str(), blocks.front().output.size()));
    for (const auto& block : blocks)
        for (size_t c = 0; c < output.size() && c < block.output.size(); ++c)
            output[c].insert (output[c].end(), block.output[c].begin(), block.output[c].end());
    // A short render compares as silence where it ended.
    for (auto& channel : output)
        channel.resize ((size_t) frames, 0.0f);
    return output;
}

/** Drive stepped from -24 to +24 dB inside a block and ramped block by block, each render on an
    instance of its own, against references whose Drive the host's UI set. */
void checkDriveAutomation (const ScenarioArgs& args, Checks& checks)
{
    ScenarioArgs ardour = args;
    ardour.options.vst2IgnoresIOChanged = true;
    ardour.options.sampleRate = kDriveRate;
    ardour.options.blockSize = kDriveBlock;
    auto library = loadLibrary (ardour);
    const int64_t frames = (int64_t) kDriveBlocks * kDriveBlock;
    const std::string stepText = frameText (kStep, kDriveBlock);

    const Channels low = renderDrive (*library, "reference: Drive -24 dB", kDriveLow, {}, false, checks);
    const Channels high = renderDrive (*library, "reference: Drive +24 dB", kDriveHigh, {}, false, checks);
    // Only references far apart where the step renders must meet the +24 dB one tell anything.
    const double referencesApart = largestDifference (low, high, kStep + kSettleFrames, frames);
    line ("  the references are %.3g apart from %.1f s after the step on", referencesApart, (double) kSettleFrames / kDriveRate);
    checks.expect (referencesApart > 1000.0 * kSettledLimit,
                   text ("the -24 dB and +24 dB references are only %.3g apart a second after the step", referencesApart));

    struct StepRender
    {
        const char* what;
        bool realTime;
    };
    const StepRender renders[] = {
        { "exported", false }, { "exported again", false }, { "exported a third time", false }, { "played in real time", true }
    };
    std::vector<Channels> played;
    for (const auto& r : renders)
    {
        const std::string what = text ("Drive -24 to +24 dB at %s, %s", stepText.c_str(), r.what);
        played.push_back (renderDrive (*library, what, kDriveLow, { { kStepBlock, kStepFrame, kDriveHigh } }, r.realTime, checks));
        const Channels& output = played.back();

        const int64_t left = checkLanding (checks, what, output, low, "the -24 dB reference", kStep, kLandingFrames, kDriveBlock);
        if (left >= 0)
            line ("  that is the step's frame + %lld", (long long) (left - kStep));
        const double settled = largestDifference (output, high, kStep + kSettleFrames, frames);
        line ("  from %.1f s after the step on, %.3g at most apart from the +24 dB reference", (double) kSettleFrames / kDriveRate,
              settled);
        checks.expect (settled <= kSettledLimit, text ("%s: %.3g apart from the +24 dB reference a second after the step (limit %.0e)",
                                                       what.c_str(), settled, kSettledLimit));
        if (played.size() > 1)
        {
            const int64_t apart = firstDifference (output, played.front(), frames);
            checks.expect (apart < 0, text ("%s: differs from the step %s first at frame %s", what.c_str(), renders[0].what,
                                            frameText (apart, kDriveBlock).c_str()));
        }
    }

    // One value per cycle, as Ardour sets a lane that moves all the time: -24 dB before the first
    // block rising to +24 dB before the last.
    std::vector<DriveValue> ramp;
    for (int b = 0; b < kDriveBlocks; ++b)
        ramp.push_back ({ b, 0, (double) b / (kDriveBlocks - 1) });
    std::vector<Channels> ramped;
    for (const char* what : { "Drive ramped block by block, exported", "Drive ramped block by block, exported again",
                              "Drive ramped block by block, exported a third time" })
    {
        ramped.push_back (renderDrive (*library, what, kDriveLow, ramp, false, checks));
        // The first value that moves it comes before block 1.
        checkLanding (checks, what, ramped.back(), low, "the -24 dB reference", kDriveBlock, kLandingFrames, kDriveBlock);
        if (ramped.size() > 1)
        {
            const int64_t apart = firstDifference (ramped.back(), ramped.front(), frames);
            checks.expect (apart < 0,
                           text ("%s: differs from the first export first at frame %s", what, frameText (apart, kDriveBlock).c_str()));
        }
    }

    std::vector<std::unique_ptr<PluginInstance>> none;
    endSession (*library, none);
}
} // namespace

// Ardour 7.3 plays a VST2 plug-in whose windows are closed: it sets values on the audio thread
// right before a block as automation plays (its generic controls set them from its GUI thread),
// calls nothing else between blocks, reads initialDelay after every block (plugin_latency) and
// answers audioMasterIOChanged with 0 without reading anything. The record is all it learns the
// latency from. Its automation of Drive comes the same way, at the frame of its event.
int runValuesBetweenBlocks (const ScenarioArgs& args)
{
    Checks checks;
    ScenarioArgs ardour = args;
    ardour.options.vst2IgnoresIOChanged = true;
    auto library = loadLibrary (ardour);

    struct Habit
    {
        const char* name;
        bool realTime;
        bool fromAudioThread;
    };
    const Habit habits[] = {
        { "real time, automation on the audio thread", true, true },
        { "real time, the host's controls on another thread", true, false },
        { "offline, automation on the audio thread", false, true },
        { "offline, the host's controls on another thread", false, false },
    };
    for (const auto& habit : habits)
    {
        line ("--- %s", habit.name);
        auto instance = createInstance (*library);
        const int os = instance->findParameter ("OS Ratio");
        if (os < 0)
        {
            checks.fail ("the plug-in has no parameter OS Ratio");
            break;
        }
        const int64_t toldBefore = instance->latencyNotifications();
        const auto run = renderOversamplingSteps (*instance, os, ardour.options.blockSize, habit.realTime, habit.fromAudioThread, checks);

        // The record read after a block equals the latency the engine ran it with, but right at
        // the engine's change: written off the audio thread as the value is applied, it may come
        // a block early, never a block late.
        int wrong = 0;
        for (size_t b = 0; b < run.engine.size(); ++b)
        {
            const bool changesHere = b > 0 && run.engine[b] != run.engine[b - 1];
            const bool changesNext = b + 1 < run.engine.size() && run.engine[b + 1] != run.engine[b];
            if (changesHere || changesNext || run.record[b] == run.engine[b])
                continue;
            if (++wrong <= 5)
                checks.fail (text ("%s: initialDelay read after block %zu is %d, the engine ran it at %d samples", habit.name, b,
                                   run.record[b], run.engine[b]));
        }
        if (wrong > 5)
            checks.fail (text ("%s: %d more blocks like these", habit.name, wrong - 5));
        line ("  %d blocks; audioMasterIOChanged during them: %lld", (int) run.engine.size(),
              (long long) (instance->latencyNotifications() - toldBefore));
        checks.expect (instance->latencyNotifications() == toldBefore,
                       text ("%s: audioMasterIOChanged came while the host made no call of its own", habit.name));

        // The host's next call of its own (a text it shows) finds the last value.
        const std::string shown = instance->parameterText (os);
        line ("  OS Ratio shows \"%s\"; initialDelay %d", shown.c_str(), instance->pluginLatency());
        checks.expect (shown == "2x", text ("%s: OS Ratio shows \"%s\" after 2x", habit.name, shown.c_str()));
        checks.expect (instance->pluginLatency() == 64, text ("%s: initialDelay %d at 2x", habit.name, instance->pluginLatency()));
        instance->close();
    }
    std::vector<std::unique_ptr<PluginInstance>> none;
    endSession (*library, none);

    checkDriveAutomation (args, checks);

    line ("calls to the host:");
    callLog().print ("  ", false);
    for (const auto& e : callLog().offendingEntries())
        checks.fail (text ("%s x%lld on %s: neither the host's UI thread nor inside a host call", e.call.c_str(), (long long) e.count,
                           e.thread.c_str()));
    return finish (checks);
}
} // namespace KXTestHost
