// Two of the host's lanes that move one parameter (a Drive lane and an AB Blend lane, which moves
// Drive too), as Ardour 7.3 plays them into a VST2 plug-in: setParameter on its audio thread right
// before the block, only for a value that getParameter does not answer already. What the engine
// runs follows from the host's calls in their order, whenever the parameter side's thread comes
// round and whatever getParameter answered meanwhile.
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

constexpr int kBlock = 256;
constexpr int kLaneBlocks = 12;

double rampAt (int64_t t, int64_t start, int64_t end, double from, double to)
{
    if (t <= start)
        return from;
    if (t >= end)
        return to;
    return from + (to - from) * double (t - start) / double (end - start);
}

/** The Drive lane, normalised: -12 dB, up to +24 dB over blocks 2 to 6. */
float driveLaneAt (int64_t t)
{
    return float ((rampAt (t, 2 * kBlock, 6 * kBlock, -12.0, 24.0) + 24.0) / 48.0);
}

/** The AB Blend lane: A, over to B across blocks 4 to 8. */
float blendLaneAt (int64_t t)
{
    return float (rampAt (t, 4 * kBlock, 8 * kBlock, 0.0, 1.0));
}

struct Timing
{
    const char* name;
    bool skipsWhatItReads = true;  // the host sets only what getParameter does not answer (Ardour)
    bool storesAfterEachBlock = false; // the parameter side is let run to its end after every block
    std::optional<std::pair<int, int>> free; // the parameter side runs on its own from block first to before last
    bool fromAnotherThread = false; // the host sets its values from a thread of its own between blocks
};

/** The two lanes through a fresh effect with the user's registers, the parameter side held but
    where timing lets it run; channel 0 of the output. */
std::vector<float> renderTwoLanes (const Timing& timing)
{
    FakeHost host;
    auto effect = makeEffect<KXShellVST> (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, 48000.0f);
    dispatch (*effect, effSetBlockSize, 0, kBlock);
    dispatch (*effect, effOpen);
    dispatch (*effect, effMainsChanged, 0, 1);
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    KXTest::Product::setUserRegisters (plugIn);
    EXPECT_TRUE (settle (*effect));

    std::unique_lock<std::recursive_mutex> parameterSide (dynamic_cast<QRAPlugIn&> (plugIn).getParameterValues()->getParameterLock(),
                                                          std::defer_lock);
    const auto hold = [&] {
        if (! parameterSide.owns_lock())
            parameterSide.lock();
    };
    const auto release = [&] {
        if (parameterSide.owns_lock())
            parameterSide.unlock();
    };
    const auto set = [&] (int32_t index, float value) {
        if (! timing.skipsWhatItReads || effect->getParameter (index) != value)
            effect->setParameter (index, value);
    };

    std::vector<float> rendered;
    std::vector<float> input (kBlock), left (kBlock), right (kBlock);
    for (int b = 0; b < kLaneBlocks; ++b)
    {
        const bool free = timing.free && b >= timing.free->first && b < timing.free->second;
        if (free)
            release();
        else
            hold();

        const int64_t start = int64_t (b) * kBlock;
        const auto setLanes = [&] {
            set (kDriveIndex, driveLaneAt (start));
            set (kBlendIndex, blendLaneAt (start));
        };
        if (timing.fromAnotherThread)
            std::thread (setLanes).join();
        else
            setLanes();

        for (int i = 0; i < kBlock; ++i)
            input[size_t (i)] = 0.3f * std::sin (0.031f * float (start + i));
        float* inputs[2] = { input.data(), input.data() };
        float* outputs[2] = { left.data(), right.data() };
        effect->processReplacing (inputs, outputs, kBlock);
        rendered.insert (rendered.end(), left.begin(), left.end());

        if (timing.storesAfterEachBlock)
        {
            release();
            EXPECT_TRUE (settle (*effect));
        }
    }
    release();

    // The blend ends on B: the values and what the host reads back.
    EXPECT_TRUE (settle (*effect));
    EXPECT_EQ (plugIn.getParameterValue (kBlendIndex), 1.0);
    EXPECT_EQ (plugIn.getParameterValue (kDriveIndex), 24.0);
    EXPECT_EQ (plugIn.getParameterValue (kCompIndex), 20.0);
    EXPECT_TRUE (waitUntil ([&] { return effect->getParameter (kDriveIndex) == 1.0f; })) << effect->getParameter (kDriveIndex);
    effect->close(); // effClose would delete the effect, which the test owns
    return rendered;
}

size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto [left, right] = std::mismatch (a.begin(), a.end(), b.begin(), b.end());
    return size_t (left - a.begin());
}
} // namespace

TEST (KXShellVSTTwoLanesThreads, EveryRenderOfTwoLanesThatMoveDriveIsTheSameWhateverTheThreadsTiming)
{
    const Timing reference { "the parameter side held until the end" };
    const std::vector<float> expected = renderTwoLanes (reference);
    const Timing timings[] {
        { "the parameter side let run to its end after every block", true, true },
        { "the parameter side on its own tick", true, false, std::make_pair (0, kLaneBlocks) },
        { "the parameter side on its own while both lanes move", true, false, std::make_pair (4, 6) },
        { "the parameter side on its own from the blend's start", true, false, std::make_pair (4, kLaneBlocks) },
        { "a host that sets every value every block", false, true },
        { "a host that sets them from a thread of its own between blocks", true, true, std::nullopt, true },
    };
    for (const auto& timing : timings)
    {
        SCOPED_TRACE (timing.name);
        const std::vector<float> rendered = renderTwoLanes (timing);
        ASSERT_EQ (rendered.size(), expected.size());
        EXPECT_EQ (firstDifference (rendered, expected), rendered.size()) << "the render differs from the reference there";
    }
}
