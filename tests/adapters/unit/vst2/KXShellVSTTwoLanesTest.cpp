// Two of the host's lanes that move one parameter (a Drive lane and an AB Blend lane, which moves
// Drive too), as Ardour 7.3 plays them into a VST2 plug-in: setParameter on its audio thread right
// before the block, only for a value that getParameter does not answer already. What the engine
// runs follows from the host's calls in their order, whenever the parameter side's thread comes
// round and whatever getParameter answered meanwhile; and however many calls pile up between two
// of the parameter side's takes, the instance ends where the engine is.
#include "tests/adapters/unit/common/TwoLanes.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"
#include "tests/adapters/unit/vst2/Vst2NewsFixture.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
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
template <typename Effect = KXShellVST>
std::unique_ptr<Effect> openLanesEffect (FakeHost& host)
{
    auto effect = makeEffect<Effect> (host);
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

namespace
{
/** More values than the parameter side's log keeps, normalised: Drive +12 dB while register A is
    active (A takes it), the blend to 0.5, Drive -12 dB (no register active any more), Comp 10 dB
    1100 times, the blend to 0.75. Played in order, Drive ends at 21 dB (A's +12, B's +24) and
    Comp at 15. */
std::vector<std::pair<int32_t, float>> denseHostValues (IQRAPlugIn& plugIn)
{
    const auto normalized = [&plugIn] (int32_t index, double plain) { return float (plugIn.parameterValueToNormalized (index, plain)); };
    std::vector<std::pair<int32_t, float>> values { { kDriveIndex, normalized (kDriveIndex, 12.0) },
                                                    { kBlendIndex, 0.5f },
                                                    { kDriveIndex, normalized (kDriveIndex, -12.0) } };
    for (int i = 0; i < 1100; ++i)
        values.emplace_back (kCompIndex, normalized (kCompIndex, 10.0));
    values.emplace_back (kBlendIndex, 0.75f);
    EXPECT_GT (values.size(), size_t (KX::KXHostParameterHandoff::kLogSize));
    return values;
}

/** Where an effect ends after the dense values. */
struct Vst2DenseEnd
{
    double engineDrive = 0.0;
    double engineComp = 0.0;
    double drive = 0.0; // the instance's
    double comp = 0.0;
    float readDrive = 0.0f; // what getParameter answers
    float readComp = 0.0f;
    float engineReadDrive = 0.0f; // what the engine runs, normalised
    float engineReadComp = 0.0f;
    std::vector<uint8_t> chunk; // what the host saves
};

/** Drive and Comp of an effect that loads chunk. (One fake host at a time: the saving effect is
    gone before this one is made.) */
std::pair<double, double> loadedDriveAndComp (std::vector<uint8_t> chunk)
{
    FakeHost host;
    auto effect = openLanesEffect (host);
    EXPECT_EQ (dispatch (*effect, effSetChunk, 0, VstIntPtr (chunk.size()), chunk.data()), 1);
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    const std::pair<double, double> values { plugIn.getParameterValue (kDriveIndex), plugIn.getParameterValue (kCompIndex) };
    effect->close();
    return values;
}

/** The dense values on the host's audio thread, perBlock before each block, the parameter side
    storing them before the next block; 0: all of them before one block, the parameter side
    stopped meanwhile right after its take of the first. Where the effect ends once the parameter
    side stored what was handed over. */
Vst2DenseEnd setDenseValuesOnTheAudioThread (size_t perBlock)
{
    FakeHost host;
    auto effect = openLanesEffect<HookedVST> (host);
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    const auto values = denseHostValues (plugIn);
    int64_t start = 0;
    const auto block = [&] {
        playBlock (*effect, start);
        start += kVst2LaneBlock;
    };
    // This thread is the host's audio thread from here on.
    block();
    // For the effect's life: the hook may run again for a later store of the same value.
    std::atomic<bool> stopped { false };
    std::atomic<bool> resume { false };
    if (perBlock == 0)
    {
        // The tick, woken by the first value, takes it and stops right before storing it: every
        // value after it piles up for its next take.
        effect->whileStoring (values[0].first, values[0].second, [&] {
            stopped.store (true);
            EXPECT_TRUE (waitUntil ([&] { return resume.load(); }));
        });
        effect->setParameter (values[0].first, values[0].second);
        EXPECT_TRUE (waitUntil ([&] { return stopped.load(); }));
        for (size_t k = 1; k < values.size(); ++k)
            effect->setParameter (values[k].first, values[k].second);
        block();
        resume.store (true);
    }
    else
    {
        for (size_t k = 0; k < values.size(); k += perBlock)
        {
            for (size_t j = k; j < std::min (k + perBlock, values.size()); ++j)
                effect->setParameter (values[j].first, values[j].second);
            block();
            // Not settle, which waits for a tick: once the host heard that its blend moved Comp to
            // 10 dB, its own Comp 10 dB may be taken for the echo and hand nothing over, and after
            // a few such blocks the tick sleeps.
            EXPECT_TRUE (waitUntil ([&] { return ! effect->hasPendingHostValues(); }));
        }
    }
    EXPECT_TRUE (settle (*effect));

    Vst2DenseEnd ends;
    ends.engineDrive = plugIn.getEngineValue (kDriveIndex).value_or (-100.0);
    ends.engineComp = plugIn.getEngineValue (kCompIndex).value_or (-100.0);
    ends.drive = plugIn.getParameterValue (kDriveIndex);
    ends.comp = plugIn.getParameterValue (kCompIndex);
    ends.readDrive = effect->getParameter (kDriveIndex);
    ends.readComp = effect->getParameter (kCompIndex);
    ends.engineReadDrive = float (plugIn.parameterValueToNormalized (kDriveIndex, ends.engineDrive));
    ends.engineReadComp = float (plugIn.parameterValueToNormalized (kCompIndex, ends.engineComp));
    void* data = nullptr;
    const auto size = dispatch (*effect, effGetChunk, 0, 0, &data);
    if (data != nullptr && size > 0)
        ends.chunk.assign (static_cast<const uint8_t*> (data), static_cast<const uint8_t*> (data) + size);
    effect->close();
    return ends;
}
} // namespace

TEST (KXShellVSTTwoLanesThreads, ThousandsOfValuesInOneBlockOnTheAudioThreadEndAsAFewPerBlock)
{
    // A few before each block, the parameter side takes them in order: the reference. All of them
    // before one block, it takes more at once than its log keeps: the instance, what getParameter
    // answers and the saved chunk must still end where the engine is.
    const Vst2DenseEnd expected = setDenseValuesOnTheAudioThread (16);
    EXPECT_EQ (expected.engineDrive, 21.0);
    EXPECT_EQ (expected.engineComp, 15.0);
    EXPECT_EQ (expected.drive, 21.0);
    EXPECT_EQ (expected.comp, 15.0);
    EXPECT_EQ (expected.readDrive, expected.engineReadDrive);
    EXPECT_EQ (expected.readComp, expected.engineReadComp);
    const auto expectedSaved = loadedDriveAndComp (expected.chunk);
    EXPECT_EQ (expectedSaved.first, 21.0);
    EXPECT_EQ (expectedSaved.second, 15.0);

    const struct
    {
        const char* name;
        size_t perBlock;
    } cases[] { { "all of them in one block on the audio thread", 0 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const Vst2DenseEnd ends = setDenseValuesOnTheAudioThread (c.perBlock);
        EXPECT_EQ (ends.engineDrive, expected.engineDrive) << "the engine";
        EXPECT_EQ (ends.engineComp, expected.engineComp);
        EXPECT_EQ (ends.drive, expected.drive) << "the instance";
        EXPECT_EQ (ends.comp, expected.comp);
        EXPECT_EQ (ends.readDrive, expected.readDrive) << "what getParameter answers";
        EXPECT_EQ (ends.readComp, expected.readComp);
        const auto saved = loadedDriveAndComp (ends.chunk);
        EXPECT_EQ (saved.first, expectedSaved.first) << "the saved chunk";
        EXPECT_EQ (saved.second, expectedSaved.second);
    }
}

TEST (KXShellVSTTwoLanesThreads, MoreValuesFromAnotherThreadThanTheEnginesReadKeepsLeaveTheEngineAndTheInstanceAgreeing)
{
    // The host sets the dense values from a thread of its own, the parameter side taking them in
    // order as they come; the engine reads them only at the next block, more than the log keeps,
    // and runs each parameter's latest. Whatever that ends on, the instance and what getParameter
    // answers must be what the engine runs: also when the parameter side's tick slept before the
    // block, and the host calls nothing after it (the block wakes it).
    for (const bool asleep : { false, true })
    {
        SCOPED_TRACE (asleep ? "the tick asleep before the block" : "the tick awake");
        FakeHost host;
        auto effect = openLanesEffect (host);
        IQRAPlugIn& plugIn = *effect->getPlugIn();
        const auto values = denseHostValues (plugIn);
        playBlock (*effect, 0);
        std::thread ([&] {
            for (size_t k = 0; k < values.size(); ++k)
            {
                effect->setParameter (values[k].first, values[k].second);
                if ((k + 1) % 256 == 0)
                    EXPECT_TRUE (settle (*effect));
            }
            EXPECT_TRUE (settle (*effect));
        }).join();
        ASSERT_EQ (plugIn.getParameterValue (kDriveIndex), 21.0) << "the parameter side took them in order";
        ASSERT_EQ (plugIn.getParameterValue (kCompIndex), 15.0);
        if (asleep)
            ASSERT_TRUE (waitUntil ([&] { return effect->areTicksAsleep(); }));

        playBlock (*effect, kVst2LaneBlock);
        const auto engine = [&plugIn] (int32_t index) { return plugIn.getEngineValue (index).value_or (-1000.0); };
        EXPECT_TRUE (waitUntil ([&] {
            return plugIn.getParameterValue (kDriveIndex) == engine (kDriveIndex) && plugIn.getParameterValue (kCompIndex) == engine (kCompIndex);
        })) << "the instance takes what the engine runs with no call of the host's";
        EXPECT_TRUE (settle (*effect));

        for (const int32_t index : { kDriveIndex, kCompIndex, kBlendIndex })
        {
            SCOPED_TRACE (index);
            ASSERT_TRUE (plugIn.getEngineValue (index).has_value());
            EXPECT_EQ (plugIn.getParameterValue (index), engine (index)) << "the instance";
            EXPECT_EQ (effect->getParameter (index), float (plugIn.parameterValueToNormalized (index, engine (index))))
                << "what getParameter answers";
        }
        effect->close();
    }
}

namespace
{
/** An effect whose parameter side runs a test's work right before each value it stores. */
class StoreWatchedVST : public KXShellVST
{
public:
    using KXShellVST::KXShellVST;
    std::function<void (int32_t index, double value)> beforeStore;

protected:
    void willStoreHostValue (int32_t index, double value) override
    {
        if (beforeStore)
            beforeStore (index, value);
    }
};
} // namespace

TEST (KXShellVSTTwoLanesThreads, MoreValuesWhileTheParameterSideTakesWhatTheEngineRanStillEndWhereTheEngineIs)
{
    // The parameter side lost values of the log and takes what the engine ran; while it stores
    // that, the host hands over more than the log keeps again. It must end where the engine is
    // all the same, not on each parameter's latest value.
    FakeHost host;
    auto effect = openLanesEffect<StoreWatchedVST> (host);
    IQRAPlugIn& plugIn = *effect->getPlugIn();
    const auto normalized = [&plugIn] (int32_t index, double plain) { return float (plugIn.parameterValueToNormalized (index, plain)); };
    int64_t start = 0;
    const auto block = [&] {
        playBlock (*effect, start);
        start += kVst2LaneBlock;
    };
    block();

    std::atomic<int> stores { 0 };
    std::atomic<bool> adopting { false };
    std::atomic<bool> resume { false };
    effect->beforeStore = [&] (int32_t, double) {
        // The first store is Drive +12 dB, taken in order; the second is the first of the
        // engine's checkpoint.
        if (stores.fetch_add (1) == 1)
        {
            adopting.store (true);
            EXPECT_TRUE (waitUntil ([&] { return resume.load(); }));
        }
    };
    KXTest::ParameterSideHold parameterSide (plugIn);
    parameterSide.hold();
    effect->setParameter (kDriveIndex, normalized (kDriveIndex, 12.0));
    ASSERT_TRUE (waitUntil ([&] { return stores.load() == 1; })) << "the tick took Drive +12 dB";
    for (int i = 0; i < 1100; ++i)
        effect->setParameter (kCompIndex, normalized (kCompIndex, 10.0));
    block();
    parameterSide.release();
    ASSERT_TRUE (waitUntil ([&] { return adopting.load(); })) << "the tick takes what the engine ran";

    effect->setParameter (kDriveIndex, normalized (kDriveIndex, 6.0));
    effect->setParameter (kBlendIndex, 0.5f);
    effect->setParameter (kDriveIndex, normalized (kDriveIndex, -12.0));
    for (int i = 0; i < 1100; ++i)
        effect->setParameter (kCompIndex, normalized (kCompIndex, 10.0));
    effect->setParameter (kBlendIndex, 0.75f);
    block();
    resume.store (true);
    EXPECT_TRUE (settle (*effect));
    EXPECT_TRUE (settle (*effect));

    // In order: A holds Drive +6 dB and Comp 10 when the blend moves; at 0.75 Drive is 19.5 dB.
    EXPECT_EQ (plugIn.getEngineValue (kDriveIndex), std::optional<double> (19.5));
    EXPECT_EQ (plugIn.getEngineValue (kCompIndex), std::optional<double> (17.5));
    EXPECT_EQ (plugIn.getParameterValue (kDriveIndex), 19.5) << "the instance";
    EXPECT_EQ (plugIn.getParameterValue (kCompIndex), 17.5);
    effect->beforeStore = nullptr;
    effect->close();
}
