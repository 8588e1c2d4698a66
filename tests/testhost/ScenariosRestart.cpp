// The host restarts processing between two renders, as Ardour 7.3 does after every export
// (Session::stop_audio_export -> flush_all_inserts; each PluginInsert's next run calls
// Plugin::flush on the audio thread before its block): VST3 setProcessing (false),
// setActive (false), setActive (true), setProcessing (true); VST2 effMainsChanged 0 then 1.
// Stopped, Ardour goes on running its plug-ins on silence, each cycle with the automation's value
// at the playhead (PluginInsert::connect_and_run): the export's last value until the locate back
// to the start (Session::finalize_audio_export -> request_locate), the first value after it, for
// as many cycles as its threads take before the next export rolls. A host expects the plug-in to
// start clean then: the second render must equal the first, bit for bit.
#include "Scenario.h"

#include "AudioThread.h"
#include "Renders.h"
#include "RunLoop.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>
#include <vector>

namespace KXTestHost
{
using namespace std::chrono_literals;

namespace
{
constexpr double kRestartSampleRate = 48000.0;
constexpr int kRestartBlock = 1024;
constexpr int kRestartBlocks = 94; // two seconds
// Drive -12 dB from the start, +18 dB from 384 samples into block 31 (about 0.67 s in).
constexpr int kRestartStepBlock = 31;
constexpr int kRestartStepOffset = 384;
constexpr auto kRestartSettle = 400ms;
// Stopped cycles between the two renders: at the first render's last Drive, then at its first
// (far fewer than the drive ramp takes to land).
constexpr int kSilentBlocksAtTheEnd = 3;
constexpr int kSilentBlocksAtTheStart = 2;

/** A normalised value by what the parameter shows for it, searched on the host's UI thread as a
    host's generic panel would: the first of `count` steps whose text starts with `shown`. */
double findNormalized (PluginInstance& plugin, int index, const std::string& shown, int count)
{
    for (int k = 0; k <= count; ++k)
    {
        const double normalized = (double) k / count;
        plugin.setParameterFromUi (index, normalized);
        if (plugin.parameterText (index).rfind (shown, 0) == 0)
            return normalized;
    }
    return -1.0;
}

struct RestartSession
{
    int drive = -1;
    double low = 0.0;  // Drive -12 dB
    double high = 0.0; // Drive +18 dB
};

/** Comp 20 and OS Ratio 4x from the host's UI (a user's settings before the export); Drive found. */
bool prepareRestartSession (PluginInstance& plugin, Checks& checks, RestartSession& session)
{
    session.drive = plugin.findParameter ("Drive");
    const int comp = plugin.findParameter ("Comp");
    const int ratio = plugin.findParameter ("OS Ratio");
    if (! checks.expect (session.drive >= 0 && comp >= 0 && ratio >= 0, "the plug-in has Drive, Comp and OS Ratio"))
        return false;
    // Drive runs from -24 to +24 dB, Comp from 0 to 40.
    session.low = 12.0 / 48.0;
    session.high = 42.0 / 48.0;
    plugin.setParameterFromUi (comp, 0.5);
    const double fourTimes = findNormalized (plugin, ratio, "4", 4);
    checks.expect (fourTimes >= 0.0, "OS Ratio shows 4x for one of its values");
    runLoop (kRestartSettle);
    line ("  Comp %s, OS Ratio %s", plugin.parameterText (comp).c_str(), plugin.parameterText (ratio).c_str());
    return true;
}

/** VST3: blocks of the input back to back, each call marked offline, Drive only as points in
    process's parameter changes (pointsOf gives a block's), as Ardour 7.3 exports. */
Channels renderVst3Blocks (PluginInstance& plugin, const RestartSession& session, const Channels& input, int blocks,
                           const std::function<std::vector<std::pair<int, double>> (int block)>& pointsOf, Checks& checks)
{
    Channels output (input.size(), std::vector<float> (input[0].size(), 0.0f));
    bool processed = true;
    AudioThread::runBlocks (blocks, 0us, [&] (int b) {
        const std::vector<AutomationLane> lanes { { session.drive, pointsOf (b) } };
        processed = plugin.renderBlock (RenderCall::offlineBlock (input, output, b, kRestartBlock, lanes)) && processed;
    });
    checks.expect (processed, "a block of the render was refused");
    return output;
}

/** VST3: an export as Ardour 7.3 runs it, Drive as points at each block's start, at the event
    and at the block's end. */
Channels renderVst3 (PluginInstance& plugin, const RestartSession& session, const Channels& input, Checks& checks)
{
    Channels output;
    step (text ("%d blocks back to back, marked offline", kRestartBlocks), [&] {
        output = renderVst3Blocks (plugin, session, input, kRestartBlocks, [&] (int b) {
            const bool after = b > kRestartStepBlock;
            std::vector<std::pair<int, double>> points { { 0, after ? session.high : session.low } };
            if (b == kRestartStepBlock)
                points.emplace_back (kRestartStepOffset, session.high);
            points.emplace_back (kRestartBlock, b >= kRestartStepBlock ? session.high : session.low);
            return points;
        }, checks);
    }, 60s);
    return output;
}

/** VST2: blocks back to back, Drive set as Ardour 7.3 automates it, on the audio thread right
    before the part of the cycle that starts at the event (the block cut there). */
Channels renderVst2 (PluginInstance& plugin, const RestartSession& session, Checks& checks)
{
    BlockRender render;
    render.blocks = kRestartBlocks;
    render.realTime = false;
    render.input = [] (int64_t frame) { return sineSample (frame, kRestartSampleRate); };
    render.values.push_back ({ 0, session.drive, session.low, true, 0 });
    render.values.push_back ({ kRestartStepBlock, session.drive, session.high, true, kRestartStepOffset });
    const auto blocks = plugin.renderBlocks (render);
    checks.expect ((int) blocks.size() == kRestartBlocks, text ("%zu blocks rendered of %d", blocks.size(), kRestartBlocks));

    Channels output;
    for (const auto& block : blocks)
    {
        output.resize (std::max (output.size(), block.output.size()));
        for (size_t c = 0; c < block.output.size(); ++c)
            output[c].insert (output[c].end(), block.output[c].begin(), block.output[c].end());
    }
    return output;
}
/** Blocks of silence back to back, each with Drive at `drive` as a stopped Ardour runs them. */
void playSilence (PluginInstance& plugin, const RestartSession& session, double drive, int blocks, bool vst3, Checks& checks)
{
    if (vst3)
    {
        const Channels silence (2, std::vector<float> ((size_t) kRestartBlock * (size_t) blocks, 0.0f));
        renderVst3Blocks (plugin, session, silence, blocks, [drive] (int) {
            return std::vector<std::pair<int, double>> { { 0, drive }, { kRestartBlock, drive } };
        }, checks);
        return;
    }
    BlockRender render;
    render.blocks = blocks;
    render.realTime = false;
    for (int b = 0; b < blocks; ++b)
        render.values.push_back ({ b, session.drive, drive, true, 0 });
    checks.expect ((int) plugin.renderBlocks (render).size() == blocks, "a block of silence was not rendered");
}
} // namespace

int runRestartRender (const ScenarioArgs& args)
{
    Checks checks;
    ScenarioArgs rendering = args;
    rendering.options.sampleRate = kRestartSampleRate;
    rendering.options.blockSize = kRestartBlock;
    auto library = loadLibrary (rendering);
    auto plugin = createInstance (*library);
    const bool vst3 = args.format == "vst3";

    RestartSession session;
    if (! prepareRestartSession (*plugin, checks, session))
    {
        endSession (*library, plugin);
        return finish (checks);
    }

    const int64_t frames = (int64_t) kRestartBlocks * kRestartBlock;
    Channels input (2, std::vector<float> ((size_t) frames));
    for (int64_t i = 0; i < frames; ++i)
        input[0][(size_t) i] = input[1][(size_t) i] = sineSample (i, kRestartSampleRate);

    if (vst3)
        checks.expect (plugin->startRender(), "processing could not be switched on");
    const auto render = [&] { return vst3 ? renderVst3 (*plugin, session, input, checks) : renderVst2 (*plugin, session, checks); };

    line ("--- the first render, from the instance's activation");
    const Channels first = render();

    line ("--- the host's restart as Ardour 7.3 makes it after an export, on the audio thread");
    bool flushed = false;
    AudioThread::runBlocks (1, 0us, [&] (int) { flushed = plugin->flushAsArdour(); });
    checks.expect (flushed, "the host had nothing to restart");
    line ("--- stopped: %d cycles of silence at the render's last Drive, %d at its first", kSilentBlocksAtTheEnd,
          kSilentBlocksAtTheStart);
    playSilence (*plugin, session, session.high, kSilentBlocksAtTheEnd, vst3, checks);
    playSilence (*plugin, session, session.low, kSilentBlocksAtTheStart, vst3, checks);

    line ("--- the second render");
    const Channels second = render();
    if (vst3)
        plugin->stopRender();

    const bool sizes = ! first.empty() && first.size() == second.size() && (int64_t) first[0].size() == frames
                    && (int64_t) second[0].size() == frames;
    if (checks.expect (sizes, "the two renders have the same channels and frames"))
    {
        double loudest = 0.0;
        for (const auto& channel : first)
            for (float s : channel)
                loudest = std::max (loudest, (double) std::abs (s));
        checks.expect (loudest > 0.1, text ("the first render peaks at %.3g only", loudest));

        const int64_t apart = firstDifference (first, second, frames);
        const double largest = largestDifference (first, second, 0, frames);
        int64_t lastApart = -1;
        for (int64_t i = frames - 1; i >= 0 && lastApart < 0; --i)
            for (size_t c = 0; c < first.size(); ++c)
                if (first[c][(size_t) i] != second[c][(size_t) i])
                    lastApart = i;
        line ("  second render against the first: first frame apart %s, largest difference %.3g, last frame apart %s",
              frameText (apart, kRestartBlock).c_str(), largest, frameText (lastApart, kRestartBlock).c_str());
        checks.expect (apart < 0, text ("the render after the restart differs from the first by %.3g, from frame %s to %s", largest,
                                        frameText (apart, kRestartBlock).c_str(), frameText (lastApart, kRestartBlock).c_str()));
    }

    endSession (*library, plugin);
    return finish (checks);
}
} // namespace KXTestHost
