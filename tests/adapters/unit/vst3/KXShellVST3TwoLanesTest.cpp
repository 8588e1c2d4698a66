// Two of the host's lanes that move one parameter (a Drive lane and an AB Blend lane, which moves
// Drive too), as Ardour 7.3 plays them into the queues: what the engine runs at each sample
// follows from the points in their order, whenever the parameter side's thread comes round and
// whenever the host's GUI thread calls the controller; and however many points pile up between two
// of the parameter side's takes, the instance ends where the engine is.
#include "Vst3HostFakes.h"
#include "Vst3AutomationFixture.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "support/Eventually.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/SteppedEchoClock.h"
#include "tests/adapters/unit/common/TwoLanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kBlendId;
using KXTest::Product::kCompId;
using KXTest::Product::kDriveId;
using KXTest::kTwoLaneBlocks;

double driveQueueValueAt (int64_t t)
{
    return KXTest::driveLaneAt (t, kAutomationBlock);
}

double blendQueueValueAt (int64_t t)
{
    return KXTest::blendLaneAt (t, kAutomationBlock);
}

/** What the host does beside the blocks, and when. */
struct Vst3LaneTiming
{
    const char* name;
    bool offline = false;
    bool blendQueueFirst = false;             // the host fills the blend's queue before Drive's
    std::optional<std::pair<int, int>> hold;  // the parameter side held from block first to before last
    int lateMirror = 0;                       // after each block, the GUI's mirror of the lanes this many blocks back
    bool mirrorWhileReading = false;          // the GUI's mirror of the block's end while the block reads its queues
    bool controllerFirst = false;             // before each block, the controller gets the block's end values
};

/** The two lanes over kTwoLaneBlocks blocks through effect, as timing says; channel 0 of the
    output. */
std::vector<float> renderLanes (AutomatedEffect& effect, const Vst3LaneTiming& timing)
{
    const ParamID drive = effect.id (kDriveId);
    const ParamID blend = effect.id (kBlendId);
    KXTest::ParameterSideHold parameterSide (*effect->getPlugIn());
    const auto mirror = [&] (int64_t t) {
        effect->setParamNormalized (drive, float (driveQueueValueAt (t)));
        effect->setParamNormalized (blend, float (blendQueueValueAt (t)));
    };

    std::vector<float> rendered;
    const int32 n = kAutomationBlock;
    for (int b = 0; b < kTwoLaneBlocks; ++b)
    {
        if (timing.hold && b == timing.hold->first)
            parameterSide.hold();
        if (timing.hold && b == timing.hold->second)
            parameterSide.release();

        const int64_t start = int64_t (b) * n;
        const int64_t end = start + n;
        if (timing.controllerFirst)
            mirror (end);

        // Ardour's way: each lane's value at the block's start and at its end.
        auto changes = owned (new FakeChanges());
        for (const bool blendQueue : { timing.blendQueueFirst, ! timing.blendQueueFirst })
        {
            int32 index = 0;
            auto* queue = static_cast<FakeQueue*> (changes->addParameterData (blendQueue ? blend : drive, index));
            const auto lane = blendQueue ? blendQueueValueAt : driveQueueValueAt;
            queue->addPoint (0, lane (start), index);
            queue->addPoint (n, lane (end), index);
            if (timing.mirrorWhileReading && ! blendQueue)
                queue->onFirstRead (1, [&, end] { std::thread ([&, end] { mirror (end); }).join(); });
        }
        SineBlock block (n, int32 (start));
        block.audio.data.processMode = timing.offline ? kOffline : kRealtime;
        block.audio.data.inputParameterChanges = changes;
        effect->process (block.audio.data);
        rendered.insert (rendered.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());

        if (timing.lateMirror > 0 && b >= timing.lateMirror)
            mirror (end - int64_t (timing.lateMirror) * n);
    }
    parameterSide.release();
    return rendered;
}

/** The two lanes through a fresh effect with the user's registers, as timing says; channel 0 of
    the output. */
std::vector<float> renderVst3TwoLanes (const Vst3LaneTiming& timing)
{
    AutomatedEffect effect (timing.offline ? int32 (kOffline) : int32 (kRealtime));
    IPtr<RecordingHandler> handler = setUpBlend (effect);
    std::vector<float> rendered = renderLanes (effect, timing);

    // The blend ends on B: the values, the editor and the host read B's.
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    EXPECT_TRUE (KXTest::eventually ([&] {
        return effect.plain (kBlendId) == 1.0 && effect.plain (kDriveId) == 24.0 && effect->isHostValueTickAsleep();
    })) << "Drive " << effect.plain (kDriveId) << " dB, blend " << effect.plain (kBlendId);
    EXPECT_EQ (plugIn.getParameterValue (plugIn.findParameterIndex (KXTest::Product::kCompId)), 20.0);
    EXPECT_EQ (handler->callsOffUiThread(), 0);
    return rendered;
}
} // namespace

TEST (Vst3TwoLanesThreads, EveryRenderOfTwoLanesThatMoveDriveIsTheSameWhateverTheThreadsTiming)
{
    // The clock of the expected echoes stands still: the rows' blocks decide, not how fast a
    // loaded machine runs them.
    KXTest::SteppedEchoClock clock;
    const Vst3LaneTiming reference { "offline, nothing else: the parameter side after every block", true };
    const std::vector<float> expected = renderVst3TwoLanes (reference);

    const int mirrorLag = 3;
    const Vst3LaneTiming timings[] {
        { "real time, the parameter side on its own tick" },
        { "real time, the parameter side held until the end", false, false, std::make_pair (0, kTwoLaneBlocks) },
        { "real time, the parameter side held from the blend's start to the Drive lane's end", false, false, std::make_pair (4, 6) },
        { "real time, the parameter side held while both lanes move", false, false, std::make_pair (2, 8) },
        { "the host fills the blend's queue first", true, true },
        { "the GUI's mirror three blocks late, after each block", false, false, std::nullopt, mirrorLag },
        { "the GUI's mirror three blocks late, offline", true, false, std::nullopt, mirrorLag },
        { "the GUI's mirror late, the parameter side held", false, false, std::make_pair (1, 10), mirrorLag },
        { "the GUI's mirror while the block reads its queues", false, false, std::nullopt, 0, true },
        { "the GUI's mirror while the block reads its queues, offline", true, false, std::nullopt, 0, true },
        { "the controller before each block, then the queues", false, false, std::nullopt, 0, false, true },
        { "the controller before each block, then the queues, offline", true, false, std::nullopt, 0, false, true },
    };
    for (const auto& timing : timings)
    {
        SCOPED_TRACE (timing.name);
        const std::vector<float> rendered = renderVst3TwoLanes (timing);
        ASSERT_EQ (rendered.size(), expected.size());
        EXPECT_EQ (KXTest::firstDifference (rendered, expected), rendered.size()) << "the render differs from the reference there";
    }
}

TEST (Vst3TwoLanesThreads, ARenderAfterArdoursRestartEqualsTheFirst)
{
    // Ardour 7.3 between two exports: it restarts processing, then runs a few blocks of silence at
    // rest with each lane's value at the session's start, then exports again. The blend ended on
    // B in the first render and starts from A in the second: the Drive lane, holding still at its
    // start, sets Drive again once the blend moved it, so the second render starts as the first.
    KXTest::SteppedEchoClock clock;
    AutomatedEffect effect (kOffline);
    IPtr<RecordingHandler> handler = setUpBlend (effect);
    const Vst3LaneTiming exportRun { "an export", true };
    const std::vector<float> first = renderLanes (effect, exportRun);

    effect->setProcessing (false);
    effect->setActive (false);
    effect->setActive (true);
    effect->setProcessing (true);
    for (int b = 0; b < 4; ++b)
    {
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        changes->addParameterData (effect.id (kDriveId), index)->addPoint (0, driveQueueValueAt (0), index);
        changes->addParameterData (effect.id (kBlendId), index)->addPoint (0, blendQueueValueAt (0), index);
        AudioFixture silence (2, kAutomationBlock);
        for (auto& channel : silence.inputStore)
            std::fill (channel.begin(), channel.end(), 0.0f);
        silence.data.processMode = kRealtime;
        silence.data.inputParameterChanges = changes;
        effect->process (silence.data);
    }
    ASSERT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }));

    const std::vector<float> second = renderLanes (effect, exportRun);
    ASSERT_EQ (second.size(), first.size());
    EXPECT_EQ (KXTest::firstDifference (second, first), second.size()) << "the second render differs from the first there";
}

TEST (Vst3TwoLanesThreads, AtOneSampleTheBlendGoesFirstSoThatTheDriveLanesPointIsWhatDriveTakes)
{
    // A block that opens with a point of each lane: the blend's moves Drive between the registers,
    // and the Drive lane's says what Drive is from that sample on, whichever queue the host filled
    // first. Blend 0.5 moves Drive away from what the lane says.
    KXTest::SteppedEchoClock clock;
    const struct
    {
        const char* name;
        bool blendQueueFirst;
    } cases[] = { { "the host fills Drive's queue first", false }, { "the host fills the blend's queue first", true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        AutomatedEffect effect (kRealtime);
        IPtr<RecordingHandler> handler = setUpBlend (effect);
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        const int32_t driveIndex = plugIn.findParameterIndex (kDriveId);
        const double laneDrive = -6.0;

        auto changes = owned (new FakeChanges());
        for (const bool blendQueue : { c.blendQueueFirst, ! c.blendQueueFirst })
        {
            int32 index = 0;
            const ParamID id = effect.id (blendQueue ? kBlendId : kDriveId);
            const double normalized = blendQueue ? 0.5 : plugIn.parameterValueToNormalized (driveIndex, laneDrive);
            changes->addParameterData (id, index)->addPoint (0, normalized, index);
        }
        SineBlock block (kAutomationBlock, 0);
        block.audio.data.inputParameterChanges = changes;
        effect->process (block.audio.data);

        EXPECT_EQ (plugIn.getEngineValue (plugIn.findParameterIndex (kBlendId)), std::optional<double> (0.5)) << "the engine's blend";
        EXPECT_EQ (plugIn.getEngineValue (driveIndex), std::optional<double> (laneDrive)) << "what the engine runs";
        EXPECT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }));
        EXPECT_EQ (effect.plain (kBlendId), 0.5);
        EXPECT_EQ (effect.plain (kDriveId), laneDrive) << "what the instance holds";
    }
}

namespace
{
/** A stretch of a lane with a point on every sample: parameter id moves from the normalised
    value from to to over samples [start, end), reaching to at its last sample. */
struct DenseStretch
{
    uint32_t id;
    int64_t start;
    int64_t end;
    double from;
    double to;
};

/** Drive up to +12 dB while register A is active (A takes it), the blend to 0.5, Drive down to
    -12 dB (no register active any more), the blend to 0.75: played in order, Drive ends at 21 dB
    (A's +12, B's +24), Comp at 15 and A keeps +12 dB. An 8192-sample block holds the first three
    stretches: far more points than the parameter side's log keeps come between two takes. */
constexpr int64_t kDenseSamples = 16384;
const DenseStretch kDenseStretches[] {
    { kDriveId, 0, 2048, driveNormalized (-24.0), driveNormalized (12.0) },
    { kBlendId, 2048, 4096, 0.0, 0.5 },
    { kDriveId, 4096, 8192, driveNormalized (12.0), driveNormalized (-12.0) },
    { kBlendId, 8192, kDenseSamples, 0.5, 0.75 },
};

/** Where an effect ends after the dense lanes. */
struct DenseEnd
{
    double engineDrive = 0.0;
    double engineComp = 0.0;
    double drive = 0.0;      // the instance's
    double comp = 0.0;
    double driveInA = 0.0;   // register A's
    double normalized = 0.0; // getParamNormalized of Drive
    double savedDrive = 0.0; // what a state saved with getState brings into another effect
    double savedComp = 0.0;
};

/** The dense lanes through a fresh effect with the user's registers, in blocks of blockSize
    samples in mode; where it ends once the parameter side stored what was handed over. */
DenseEnd renderDenseLanes (int32 blockSize, int32 mode)
{
    AutomatedEffect effect (mode, blockSize);
    IPtr<RecordingHandler> handler = setUpBlend (effect);
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    KX::IKXParameterValues& values = *dynamic_cast<QRAPlugIn&> (plugIn).getParameterValues();
    const int32_t driveIndex = plugIn.findParameterIndex (kDriveId);
    const int32_t compIndex = plugIn.findParameterIndex (kCompId);
    EXPECT_EQ (plugIn.getActiveSnapshot(), 0) << "register A is active at the start";

    // Offline, each block stores what it handed over itself, at its end. In real time the tick
    // does, held until after the last block: what it did not take before it was held piles up
    // for one take.
    KXTest::ParameterSideHold parameterSide (plugIn);
    if (mode == kRealtime)
        parameterSide.hold();
    for (int64_t start = 0; start < kDenseSamples; start += blockSize)
    {
        const int64_t end = start + blockSize;
        auto changes = owned (new FakeChanges());
        for (const auto& stretch : kDenseStretches)
        {
            int32 index = 0;
            IParamValueQueue* queue = nullptr;
            for (int64_t t = std::max (start, stretch.start); t < std::min (end, stretch.end); ++t)
            {
                if (queue == nullptr)
                    queue = changes->addParameterData (effect.id (stretch.id), index);
                queue->addPoint (int32 (t - start), KXTest::rampAt (t + 1, stretch.start, stretch.end, stretch.from, stretch.to), index);
            }
        }
        SineBlock block (blockSize, int32 (start));
        block.audio.data.processMode = mode;
        block.audio.data.inputParameterChanges = changes;
        effect->process (block.audio.data);
    }
    parameterSide.release();
    EXPECT_TRUE (KXTest::eventually ([&] { return effect->isHostValueTickAsleep(); }));

    DenseEnd ends;
    ends.engineDrive = plugIn.getEngineValue (driveIndex).value_or (-100.0);
    ends.engineComp = plugIn.getEngineValue (compIndex).value_or (-100.0);
    ends.drive = plugIn.getParameterValue (driveIndex);
    ends.comp = plugIn.getParameterValue (compIndex);
    ends.driveInA = values.getSnapshotBlendEnds (driveIndex).a;
    ends.normalized = effect->getParamNormalized (effect.id (kDriveId));

    auto stream = owned (new FakeStream());
    EXPECT_EQ (effect->getState (stream), kResultOk);
    stream->rewind();
    AutomatedEffect other (mode, blockSize);
    EXPECT_EQ (other->setState (stream), kResultOk);
    ends.savedDrive = other.plain (kDriveId);
    ends.savedComp = other.plain (kCompId);
    return ends;
}
} // namespace

TEST (Vst3TwoLanesThreads, WithAPointOnEverySampleTheInstanceEndsWhereTheEngineIsAtEveryBlockSize)
{
    // At 64-sample blocks offline each block stores its 64 points in order: the reference. At
    // 8192-sample blocks, or with the tick held in real time, thousands pile up between two takes
    // of the parameter side, more than its log keeps: the instance, register A, what the host
    // reads back and the saved state must still end where the engine is.
    const DenseEnd expected = renderDenseLanes (64, kOffline);
    EXPECT_EQ (expected.engineDrive, 21.0);
    EXPECT_EQ (expected.engineComp, 15.0);
    EXPECT_EQ (expected.drive, 21.0);
    EXPECT_EQ (expected.comp, 15.0);
    EXPECT_EQ (expected.driveInA, 12.0);
    EXPECT_EQ (expected.normalized, driveNormalized (21.0));
    EXPECT_EQ (expected.savedDrive, 21.0);
    EXPECT_EQ (expected.savedComp, 15.0);

    const struct
    {
        const char* name;
        int32 blockSize;
        int32 mode;
    } cases[] {
        { "64-sample blocks, real time", 64, kRealtime },
        { "8192-sample blocks, offline", 8192, kOffline },
        { "8192-sample blocks, real time", 8192, kRealtime },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const DenseEnd ends = renderDenseLanes (c.blockSize, c.mode);
        EXPECT_EQ (ends.engineDrive, expected.engineDrive) << "the engine";
        EXPECT_EQ (ends.engineComp, expected.engineComp);
        EXPECT_EQ (ends.drive, expected.drive) << "the instance";
        EXPECT_EQ (ends.comp, expected.comp);
        EXPECT_EQ (ends.driveInA, expected.driveInA) << "register A";
        EXPECT_EQ (ends.normalized, expected.normalized) << "what the host reads back";
        EXPECT_EQ (ends.savedDrive, expected.savedDrive) << "the saved state";
        EXPECT_EQ (ends.savedComp, expected.savedComp);
    }
}
