// The host restarts processing (Ardour 7.3 does after every export: setProcessing (false),
// setActive (false), setActive (true), setProcessing (true), on its audio thread before the next
// block): the engine starts clean, so the next render equals the first, and a new instance's.
#include "Vst3HostFakes.h"

#include "core/model/IQRAPlugIn.h"
#include "support/KXRealtimeChecker.h"
#include "support/ProductParameters.h"
#include "support/SampleDifference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

using namespace KXVst3Test;

namespace
{
constexpr double kRestartRate = 48000.0;
constexpr int32 kRestartBlockSize = 512;
constexpr int kRestartBlocks = 24;
constexpr int kRestartStepBlock = 9;       // Drive steps from -12 to +18 dB inside this block
constexpr int32 kRestartStepOffset = 200;

/** An effect at 48 kHz, active and processing in mode, with Comp 20 and O/S 4x (the editor's
    edits), as a session has it when its export starts. */
struct RestartedVst3Effect
{
    explicit RestartedVst3Effect (int32 mode)
    {
        holder.setup (kRestartRate, kRestartBlockSize, mode);
        holder->setActive (true);
        holder->setProcessing (true);
        IQRAPlugIn* plugIn = holder->getPlugIn();
        for (const auto& [id, value] : { std::pair { KXTest::Product::kCompId, 20.0 }, std::pair { KXTest::Product::kOversamplingId, 2.0 } })
        {
            const int32_t index = plugIn->findParameterIndex (id);
            plugIn->beginParameterGesture (index);
            plugIn->setParameterValue (index, value, true);
            plugIn->endParameterGesture (index);
        }
    }

    KXShellVST3* operator->() const { return holder.effect.get(); }

    ParamID id (uint32_t parameterId) const { return ParamID (holder->getPlugIn()->findParameterIndex (parameterId)); }

    EffectHolder holder;
};

double restartDriveNormalized (double decibels)
{
    return (decibels + 24.0) / 48.0;
}

/** The session's render: a 110 Hz sine at -12 dBFS on both channels, Drive automated as Ardour
    sends it, in process's queues: -12 dB from the first block's start, +18 dB from a point
    inside a later block. Both channels, one after the other, block by block. */
std::vector<float> renderRestartSession (RestartedVst3Effect& effect, int32 mode)
{
    std::vector<float> rendered;
    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    for (int b = 0; b < kRestartBlocks; ++b)
    {
        AudioFixture audio (2, kRestartBlockSize);
        for (auto& channel : audio.inputStore)
            for (int32 i = 0; i < kRestartBlockSize; ++i)
                channel[size_t (i)] = amplitude * float (std::sin (2.0 * M_PI * 110.0 * double (b * kRestartBlockSize + i) / kRestartRate));

        auto changes = owned (new FakeChanges());
        int32 index = 0;
        if (b == 0)
            changes->addParameterData (effect.id (KXTest::Product::kDriveId), index)->addPoint (0, restartDriveNormalized (-12.0), index);
        if (b == kRestartStepBlock)
            changes->addParameterData (effect.id (KXTest::Product::kDriveId), index)
                ->addPoint (kRestartStepOffset, restartDriveNormalized (18.0), index);
        audio.data.inputParameterChanges = changes;
        audio.data.processMode = mode;

        effect->process (audio.data);
        for (const auto& channel : audio.outputStore)
            rendered.insert (rendered.end(), channel.begin(), channel.end());
    }
    return rendered;
}

/** Ardour 7.3's VST3PI::deactivate then VST3PI::activate (Plugin::flush, after an export). */
void restartAsArdour (KXShellVST3& effect)
{
    effect.setProcessing (false);
    effect.setActive (false);
    effect.setActive (true);
    effect.setProcessing (true);
}
} // namespace

//==============================================================================
TEST (Vst3EffectRestart, ARenderAfterArdoursRestartEqualsTheFirstAndANewInstances)
{
    for (const int32 mode : { int32 (kRealtime), int32 (kOffline) })
    {
        SCOPED_TRACE (mode == kRealtime ? "real-time" : "offline");
        RestartedVst3Effect effect (mode);
        const auto first = renderRestartSession (effect, mode);
        ASSERT_GT (*std::max_element (first.begin(), first.end()), 0.1f) << "the render is not silent";

        restartAsArdour (*effect.holder.effect);
        const auto second = renderRestartSession (effect, mode);
        EXPECT_LE (KXTest::largestSampleDifference (first, second), 1.0e-6);

        RestartedVst3Effect fresh (mode);
        EXPECT_LE (KXTest::largestSampleDifference (renderRestartSession (fresh, mode), second), 1.0e-6);
    }
}

TEST (Vst3EffectRestart, EitherHalfOfTheRestartStartsClean)
{
    const struct
    {
        const char* name;
        std::function<void (KXShellVST3&)> restart;
    } cases[] = {
        { "setActive (false), setActive (true)", [] (KXShellVST3& e) { e.setActive (false); e.setActive (true); } },
        { "setProcessing (false), setProcessing (true)", [] (KXShellVST3& e) { e.setProcessing (false); e.setProcessing (true); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        RestartedVst3Effect effect (kRealtime);
        const auto first = renderRestartSession (effect, kRealtime);
        c.restart (*effect.holder.effect);
        EXPECT_LE (KXTest::largestSampleDifference (first, renderRestartSession (effect, kRealtime)), 1.0e-6);
    }
}

TEST (Vst3EffectRestart, ValuesUndoAndStateStay)
{
    RestartedVst3Effect effect (kOffline);
    renderRestartSession (effect, kOffline);
    IQRAPlugIn* plugIn = effect.holder->getPlugIn();
    const auto stateOf = [&] {
        auto stream = owned (new FakeStream());
        EXPECT_EQ (effect->getState (stream), kResultOk);
        return stream->bytes();
    };

    const auto before = stateOf();
    const int32_t undoCount = plugIn->getUndoCount();
    ASSERT_GT (undoCount, 0) << "the editor's edits are undoable";
    std::vector<double> values;
    for (int32_t i = 0; i < plugIn->getNumParameters(); ++i)
        values.push_back (plugIn->getParameterValue (i));

    restartAsArdour (*effect.holder.effect);

    ASSERT_EQ (plugIn, effect.holder->getPlugIn()) << "the instance stays";
    for (int32_t i = 0; i < plugIn->getNumParameters(); ++i)
        EXPECT_EQ (plugIn->getParameterValue (i), values[size_t (i)]) << "parameter " << i;
    EXPECT_EQ (plugIn->getUndoCount(), undoCount);
    EXPECT_EQ (stateOf(), before);
}

TEST (Vst3EffectRestart, SetProcessingOnTheAudioThreadAndTheCleanBlockNeitherLockNorAllocate)
{
    RestartedVst3Effect effect (kRealtime);
    renderRestartSession (effect, kRealtime);
    effect->setProcessing (false);

    AudioFixture audio (2, kRestartBlockSize);
    KXTest::RealtimeChecker checker;
    checker.markCurrentThread();
    effect->setProcessing (true);
    effect->process (audio.data);
    effect->process (audio.data);
    checker.unmarkCurrentThread();

    EXPECT_EQ (checker.counts().allocations, 0u);
    EXPECT_EQ (checker.counts().locks, 0u);
    EXPECT_EQ (checker.counts().lockWaits, 0u);
}
