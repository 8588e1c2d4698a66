// Two of the host's lanes that move one parameter (a Drive lane and an AB Blend lane, which moves
// Drive too), as Ardour 7.3 plays them into a VST2 plug-in: setParameter on its audio thread right
// before the block, only for a value that getParameter does not answer already. What the engine
// runs follows from the host's calls in their order, whenever the parameter side's thread comes
// round and whatever getParameter answered meanwhile.
#include "tests/adapters/unit/common/TwoLanes.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

using namespace KXTest;

namespace
{
using KXTest::Product::kBlendIndex;
using KXTest::Product::kCompIndex;
using KXTest::Product::kDriveIndex;
using KXTest::kTwoLaneBlocks;

constexpr int kVst2LaneBlock = 256;

struct Vst2LaneTiming
{
    const char* name;
    bool skipsWhatItReads = true;  // the host sets only what getParameter does not answer (Ardour)
    bool storesAfterEachBlock = false; // the parameter side is let run to its end after every block
    std::optional<std::pair<int, int>> free; // the parameter side runs on its own from block first to before last
    bool fromAnotherThread = false; // the host sets its values from a thread of its own between blocks
};

/** A VST2 effect at 48 kHz, blocks of kVst2LaneBlock, switched on, with the user's registers. */
std::unique_ptr<KXShellVST> openLanesEffect (FakeHost& host)
{
    auto effect = makeEffect<KXShellVST> (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (*effect, effSetBlockSize, 0, kVst2LaneBlock);
    dispatch (*effect, effOpen);
    dispatch (*effect, effMainsChanged, 0, 1);
    KXTest::Product::setUserRegisters (*effect->getPlugIn());
    EXPECT_TRUE (settle (*effect));
    return effect;
}

/** A host's values before a block as timing sets them: Ardour sets only what getParameter does
    not answer already. */
void setAsHost (KXShellVST& effect, const Vst2LaneTiming& timing, int32_t index, float value)
{
    if (! timing.skipsWhatItReads || effect.getParameter (index) != value)
        effect.setParameter (index, value);
}

/** One block of kVst2LaneBlock samples starting at sample start (a sine, or silence); channel 0
    of its output. */
std::vector<float> playBlock (KXShellVST& effect, int64_t start, bool silent = false)
{
    std::vector<float> input (kVst2LaneBlock, 0.0f), left (kVst2LaneBlock), right (kVst2LaneBlock);
    if (! silent)
        for (int i = 0; i < kVst2LaneBlock; ++i)
            input[size_t (i)] = 0.3f * std::sin (0.031f * float (start + i));
    float* inputs[2] = { input.data(), input.data() };
    float* outputs[2] = { left.data(), right.data() };
    effect.processReplacing (inputs, outputs, kVst2LaneBlock);
    return left;
}

/** The two lanes through effect, the parameter side held but where timing lets it run; channel 0
    of the output. */
std::vector<float> renderLanes (KXShellVST& effect, const Vst2LaneTiming& timing)
{
    KXTest::ParameterSideHold parameterSide (*effect.getPlugIn());
    std::vector<float> rendered;
    for (int b = 0; b < kTwoLaneBlocks; ++b)
    {
        const bool free = timing.free && b >= timing.free->first && b < timing.free->second;
        if (free)
            parameterSide.release();
        else
            parameterSide.hold();

        const int64_t start = int64_t (b) * kVst2LaneBlock;
        const auto setLanes = [&] {
            setAsHost (effect, timing, kDriveIndex, float (KXTest::driveLaneAt (start, kVst2LaneBlock)));
            setAsHost (effect, timing, kBlendIndex, float (KXTest::blendLaneAt (start, kVst2LaneBlock)));
        };
        if (timing.fromAnotherThread)
            std::thread (setLanes).join();
        else
            setLanes();

        const auto block = playBlock (effect, start);
        rendered.insert (rendered.end(), block.begin(), block.end());

        if (timing.storesAfterEachBlock)
        {
            parameterSide.release();
            EXPECT_TRUE (settle (effect));
        }
    }
    parameterSide.release();
    return rendered;
}

/** The two lanes through a fresh effect, as renderLanes; the blend ends on B. */
std::vector<float> renderVst2TwoLanes (const Vst2LaneTiming& timing)
{
    FakeHost host;
    auto effect = openLanesEffect (host);
    const std::vector<float> rendered = renderLanes (*effect, timing);

    // The blend ends on B: the values and what the host reads back.
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    EXPECT_TRUE (settle (*effect));
    EXPECT_EQ (plugIn.getParameterValue (kBlendIndex), 1.0);
    EXPECT_EQ (plugIn.getParameterValue (kDriveIndex), 24.0);
    EXPECT_EQ (plugIn.getParameterValue (kCompIndex), 20.0);
    EXPECT_TRUE (waitUntil ([&] { return effect->getParameter (kDriveIndex) == 1.0f; })) << effect->getParameter (kDriveIndex);
    effect->close(); // effClose would delete the effect, which the test owns
    return rendered;
}
} // namespace

TEST (KXShellVSTTwoLanesThreads, EveryRenderOfTwoLanesThatMoveDriveIsTheSameWhateverTheThreadsTiming)
{
    const Vst2LaneTiming reference { "the parameter side held until the end" };
    const std::vector<float> expected = renderVst2TwoLanes (reference);
    const Vst2LaneTiming timings[] {
        { "the parameter side let run to its end after every block", true, true },
        { "the parameter side on its own tick", true, false, std::make_pair (0, kTwoLaneBlocks) },
        { "the parameter side on its own while both lanes move", true, false, std::make_pair (4, 6) },
        { "the parameter side on its own from the blend's start", true, false, std::make_pair (4, kTwoLaneBlocks) },
        { "a host that sets every value every block", false, true },
        { "a host that sets them from a thread of its own between blocks", true, true, std::nullopt, true },
    };
    for (const auto& timing : timings)
    {
        SCOPED_TRACE (timing.name);
        const std::vector<float> rendered = renderVst2TwoLanes (timing);
        ASSERT_EQ (rendered.size(), expected.size());
        EXPECT_EQ (KXTest::firstDifference (rendered, expected), rendered.size()) << "the render differs from the reference there";
    }
}

TEST (KXShellVSTTwoLanesThreads, ARenderAfterArdoursRestartEqualsTheFirst)
{
    // Ardour 7.3 between two exports: it switches the plug-in off and on, then runs a few blocks of
    // silence at rest, setting each lane's value at the session's start where getParameter
    // answers another, then exports again. The blend ended on B and starts from A again: Drive,
    // which the blend moved, is set again, so the second render starts as the first.
    FakeHost host;
    auto effect = openLanesEffect (host);
    const Vst2LaneTiming exportRun { "an export", true, true };
    const std::vector<float> first = renderLanes (*effect, exportRun);

    dispatch (*effect, effMainsChanged, 0, 0);
    dispatch (*effect, effMainsChanged, 0, 1);
    for (int b = 0; b < 4; ++b)
    {
        setAsHost (*effect, exportRun, kDriveIndex, float (KXTest::driveLaneAt (0, kVst2LaneBlock)));
        setAsHost (*effect, exportRun, kBlendIndex, float (KXTest::blendLaneAt (0, kVst2LaneBlock)));
        playBlock (*effect, 0, true);
    }
    EXPECT_TRUE (settle (*effect));

    const std::vector<float> second = renderLanes (*effect, exportRun);
    ASSERT_EQ (second.size(), first.size());
    EXPECT_EQ (KXTest::firstDifference (second, first), second.size()) << "the second render differs from the first there";
    effect->close();
}
