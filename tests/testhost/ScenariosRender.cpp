// Scenarios in which the host renders blocks itself and looks at each one, as a host that plays
// automation does: the values it sets between the blocks, what the engine makes of them block by
// block, and what the host reads after every block.
#include "Scenario.h"

#include "HostThreads.h"

#include <algorithm>
#include <cmath>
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
    const auto peak = std::max_element (block.output.begin(), block.output.end(),
                                        [] (float a, float b) { return std::abs (a) < std::abs (b); });
    return peak != block.output.end() ? (int) (peak - block.output.begin()) : -1;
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
        // In real time the plug-in's own thread applies the value within the block it was set
        // before.
        if (realTime)
            checks.expect (first <= 1, text ("OS Ratio %s: the engine took it only at block %d after the value was set before block %d",
                                             stepValue.name, start + first, start));
    }
    return run;
}
} // namespace

// Ardour 7.3 plays a VST2 plug-in whose windows are closed: it sets values on the audio thread
// right before a block as automation plays (its generic controls set them from its GUI thread),
// calls nothing else between blocks, reads initialDelay after every block (plugin_latency) and
// answers audioMasterIOChanged with 0 without reading anything. The record is all it learns the
// latency from.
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

    line ("calls to the host:");
    callLog().print ("  ", false);
    for (const auto& e : callLog().offendingEntries())
        checks.fail (text ("%s x%lld on %s: neither the host's UI thread nor inside a host call", e.call.c_str(), (long long) e.count,
                           e.thread.c_str()));
    return finish (checks);
}
} // namespace KXTestHost
