#pragma once

// The VST3 effect as the automation tests drive it: set up for real-time or offline blocks at one
// rate, blocks of a sine with the host's points in their queues, and what a block told the host in
// its output changes.

#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include "core/model/IQRAPlugIn.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <tuple>
#include <utility>
#include <vector>

namespace KXVst3Test
{
inline constexpr double kAutomationRate = 48000.0;
inline constexpr int32 kAutomationBlock = 256;

/** Drive's normalised value for a plain value in dB (-24..24). */
inline double driveNormalized (double decibels)
{
    return (decibels + 24.0) / 48.0;
}

/** An effect at kAutomationRate, active and processing, in mode, set up for blocks of maxBlock
    samples at most. */
struct AutomatedEffect
{
    explicit AutomatedEffect (int32 mode, int32 maxBlock = kAutomationBlock, FakeRunLoopHost* host = nullptr)
        : holder (host != nullptr ? static_cast<Linux::IRunLoop*> (host) : nullptr)
    {
        holder.setup (kAutomationRate, maxBlock, mode);
        holder->setActive (true);
        holder->setProcessing (true);
    }

    KXShellVST3* operator->() const { return holder.effect.get(); }

    ParamID id (uint32_t parameterId) const { return ParamID (holder->getPlugIn()->findParameterIndex (parameterId)); }

    double plain (uint32_t parameterId) const
    {
        IQRAPlugIn* plugIn = holder->getPlugIn();
        return plugIn->getParameterValue (plugIn->findParameterIndex (parameterId));
    }

    EffectHolder holder;
};

/** A stereo block of a sine loud enough for Drive to be heard, starting at sample first. */
struct SineBlock
{
    SineBlock (int32 samples, int32 first) : audio (2, samples)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            for (int32 i = 0; i < samples; ++i)
                audio.inputStore[ch][size_t (i)] = 0.3f * std::sin (0.031f * float (first + i) + float (ch));
    }

    AudioFixture audio;
};

using Points = std::vector<std::pair<int32, double>>; // (offset, Drive in dB)

/** Renders blocks of kAutomationBlock samples through the effect; the points of each block
    come in a Drive queue of that block. */
inline std::vector<float> renderWithQueues (AutomatedEffect& effect, const std::vector<Points>& blocks)
{
    std::vector<float> rendered;
    for (size_t b = 0; b < blocks.size(); ++b)
    {
        SineBlock block (kAutomationBlock, int32 (b) * kAutomationBlock);
        auto changes = owned (new FakeChanges());
        int32 index = 0;
        if (! blocks[b].empty())
        {
            IParamValueQueue* queue = changes->addParameterData (effect.id (KXTest::Product::kDriveId), index);
            for (const auto& [offset, decibels] : blocks[b])
                queue->addPoint (offset, driveNormalized (decibels), index);
        }
        block.audio.data.inputParameterChanges = changes;
        effect->process (block.audio.data);
        rendered.insert (rendered.end(), block.audio.outputStore[0].begin(), block.audio.outputStore[0].end());
    }
    return rendered;
}

/** The user's registers apart (A: Drive -24 dB, Comp 0; B: +24 dB, 20) and a recording handler
    attached to effect, with what attaching it brought delivered. */
inline IPtr<RecordingHandler> setUpBlend (AutomatedEffect& effect)
{
    KXTest::Product::setUserRegisters (*effect->getPlugIn());
    IPtr<RecordingHandler> handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);
    EXPECT_TRUE (deliverPending (*effect.holder.effect));
    return handler;
}

/** (parameter, offset, normalised value) of every output point of a block. */
using Told = std::vector<std::tuple<ParamID, int32, double>>;

/** (parameter, offset, normalised value) of every point a block put in outputs. */
inline Told pointsOf (IParameterChanges& outputs)
{
    Told told;
    for (int32 q = 0; q < outputs.getParameterCount(); ++q)
    {
        IParamValueQueue* queue = outputs.getParameterData (q);
        for (int32 p = 0; p < queue->getPointCount(); ++p)
        {
            int32 offset = 0;
            ParamValue value = 0.0;
            queue->getPoint (p, offset, value);
            told.emplace_back (queue->getParameterId(), offset, value);
        }
    }
    return told;
}

/** (parameter id, offset, normalised value) of the host's points in a block. */
using InputPoints = std::vector<std::tuple<uint32_t, int32, double>>;

/** Block number block (kAutomationBlock samples of the sine, real time) whose queues hold
    points; channel 0 of its output. */
inline std::vector<float> renderPoints (AutomatedEffect& effect, int block, const InputPoints& points)
{
    auto changes = owned (new FakeChanges());
    for (const auto& [id, offset, value] : points)
    {
        int32 index = 0;
        changes->addParameterData (effect.id (id), index)->addPoint (offset, value, index);
    }
    SineBlock audio (kAutomationBlock, block * kAutomationBlock);
    audio.audio.data.inputParameterChanges = changes;
    effect->process (audio.audio.data);
    return audio.audio.outputStore[0];
}

/** One block of kAutomationBlock samples in mode with points in its queues: what it told the
    host in its output changes. */
inline Told processTold (AutomatedEffect& effect, int32 mode, const InputPoints& points)
{
    auto changes = owned (new FakeChanges());
    for (const auto& [id, offset, value] : points)
    {
        int32 index = 0;
        changes->addParameterData (effect.id (id), index)->addPoint (offset, value, index);
    }
    auto outputs = owned (new FakeChanges());
    SineBlock audio (kAutomationBlock, 0);
    audio.audio.data.processMode = mode;
    audio.audio.data.inputParameterChanges = changes;
    audio.audio.data.outputParameterChanges = outputs;
    effect->process (audio.audio.data);
    return pointsOf (*outputs);
}
} // namespace KXVst3Test
