// The host suspends and resumes the effect (Ardour 7.3 does after every export: effMainsChanged 0
// then 1, on its audio thread before the next block): the engine starts clean, so the next render
// equals the first, and a new instance's.
#include "core/model/IQRAPlugIn.h"
#include "support/KXRealtimeChecker.h"
#include "support/ProductParameters.h"
#include "support/SampleDifference.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

using namespace KXTest;

namespace
{
constexpr float kVst2RestartRate = 48000.0f;
constexpr int kVst2RestartBlockSize = 512;
constexpr int kVst2RestartBlocks = 24;
constexpr int kVst2RestartStepBlock = 9;    // Drive steps from -12 to +18 dB inside this block
constexpr int kVst2RestartStepOffset = 200;

/** An effect opened and resumed at 48 kHz with Comp 20 and O/S 4x (the editor's edits). */
std::unique_ptr<KXShellVST> openRestartEffect (const FakeHost& host)
{
    auto effect = makeEffect (host);
    dispatch (*effect, effSetSampleRate, 0, 0, nullptr, kVst2RestartRate);
    dispatch (*effect, effSetBlockSize, 0, kVst2RestartBlockSize);
    dispatch (*effect, effOpen);
    dispatch (*effect, effMainsChanged, 0, 1);
    IQRAPlugIn* plugIn = effect->getPlugIn();
    for (const auto& [index, value] : { std::pair { Product::kCompIndex, 20.0 }, std::pair { Product::kOversamplingIndex, 2.0 } })
    {
        plugIn->beginParameterGesture (index);
        plugIn->setParameterValue (index, value, true);
        plugIn->endParameterGesture (index);
    }
    return effect;
}

float vst2RestartDrive (KXShellVST& effect, double decibels)
{
    return float (effect.getPlugIn()->parameterValueToNormalized (Product::kDriveIndex, decibels));
}

/** The session's render: a 110 Hz sine at -12 dBFS on both channels, Drive automated as Ardour
    does it for a VST2 plug-in: setParameter on the audio thread right before the part of the
    cycle that starts at the event (-12 dB before the first block, +18 dB inside a later one,
    which is cut there). Both channels, one after the other, block by block. */
std::vector<float> renderVst2RestartSession (KXShellVST& effect)
{
    std::vector<float> rendered;
    const float amplitude = std::pow (10.0f, -12.0f / 20.0f);
    std::vector<float> in (kVst2RestartBlockSize), left (kVst2RestartBlockSize), right (kVst2RestartBlockSize);
    for (int b = 0; b < kVst2RestartBlocks; ++b)
    {
        for (int i = 0; i < kVst2RestartBlockSize; ++i)
            in[size_t (i)] = amplitude * float (std::sin (2.0 * M_PI * 110.0 * double (b * kVst2RestartBlockSize + i) / kVst2RestartRate));

        const auto run = [&] (int start, int end) {
            float* inputs[2] = { in.data() + start, in.data() + start };
            float* outputs[2] = { left.data() + start, right.data() + start };
            effect.processReplacing (inputs, outputs, end - start);
        };
        if (b == 0)
            effect.setParameter (Product::kDriveIndex, vst2RestartDrive (effect, -12.0));
        if (b == kVst2RestartStepBlock)
        {
            run (0, kVst2RestartStepOffset);
            effect.setParameter (Product::kDriveIndex, vst2RestartDrive (effect, 18.0));
            run (kVst2RestartStepOffset, kVst2RestartBlockSize);
        }
        else
        {
            run (0, kVst2RestartBlockSize);
        }
        rendered.insert (rendered.end(), left.begin(), left.end());
        rendered.insert (rendered.end(), right.begin(), right.end());
    }
    return rendered;
}

/** Ardour 7.3's VSTPlugin::deactivate then VSTPlugin::activate (Plugin::flush, after an export). */
void suspendAndResumeAsArdour (KXShellVST& effect)
{
    dispatch (effect, effMainsChanged, 0, 0);
    dispatch (effect, effMainsChanged, 0, 1);
}
} // namespace

//==============================================================================
TEST (KXShellVSTRestart, ARenderAfterSuspendAndResumeEqualsTheFirstAndANewInstances)
{
    FakeHost host;
    auto effect = openRestartEffect (host);
    const auto first = renderVst2RestartSession (*effect);
    ASSERT_GT (*std::max_element (first.begin(), first.end()), 0.1f) << "the render is not silent";

    suspendAndResumeAsArdour (*effect);
    const auto second = renderVst2RestartSession (*effect);
    EXPECT_LE (KXTest::largestSampleDifference (first, second), 1.0e-6);

    auto fresh = openRestartEffect (host);
    EXPECT_LE (KXTest::largestSampleDifference (renderVst2RestartSession (*fresh), second), 1.0e-6);
    fresh->close();
    effect->close();
}

TEST (KXShellVSTRestart, ValuesUndoAndStateStay)
{
    FakeHost host;
    auto effect = openRestartEffect (host);
    renderVst2RestartSession (*effect);
    IQRAPlugIn* plugIn = effect->getPlugIn();
    const auto chunk = [&] {
        void* data = nullptr;
        const auto size = dispatch (*effect, effGetChunk, 0, 0, &data);
        const auto* bytes = static_cast<const uint8_t*> (data);
        return data != nullptr && size > 0 ? std::vector<uint8_t> (bytes, bytes + size) : std::vector<uint8_t>();
    };

    const auto before = chunk();
    const int32_t undoCount = plugIn->getUndoCount();
    ASSERT_GT (undoCount, 0) << "the editor's edits are undoable";
    std::vector<float> values;
    for (int32_t i = 0; i < plugIn->getNumParameters(); ++i)
        values.push_back (effect->getParameter (i));

    suspendAndResumeAsArdour (*effect);

    ASSERT_EQ (plugIn, effect->getPlugIn()) << "the instance stays";
    for (int32_t i = 0; i < plugIn->getNumParameters(); ++i)
        EXPECT_EQ (effect->getParameter (i), values[size_t (i)]) << "parameter " << i;
    EXPECT_EQ (plugIn->getUndoCount(), undoCount);
    EXPECT_EQ (chunk(), before);
    effect->close();
}

TEST (KXShellVSTRestart, TheCleanBlockAfterAResumeNeitherLocksNorAllocates)
{
    FakeHost host;
    auto effect = openRestartEffect (host);
    renderVst2RestartSession (*effect);
    suspendAndResumeAsArdour (*effect);

    std::vector<float> in (kVst2RestartBlockSize, 0.25f), left (kVst2RestartBlockSize), right (kVst2RestartBlockSize);
    float* inputs[2] = { in.data(), in.data() };
    float* outputs[2] = { left.data(), right.data() };
    RealtimeChecker checker;
    checker.markCurrentThread();
    effect->processReplacing (inputs, outputs, kVst2RestartBlockSize);
    effect->processReplacing (inputs, outputs, kVst2RestartBlockSize);
    checker.unmarkCurrentThread();

    EXPECT_EQ (checker.counts().allocations, 0u);
    EXPECT_EQ (checker.counts().locks, 0u);
    EXPECT_EQ (checker.counts().lockWaits, 0u);
    effect->close();
}
