// Values a host hands over on its audio thread: the engine runs the next block with them, before
// the parameter values store them, and never jumps when they do.
#include "core/model/IQRAPlugInType.h"
#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/presets/KXGenericPreset.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "support/ProductParameters.h"
#include "support/ProductRegisters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <ostream>
#include <utility>
#include <vector>

namespace
{
constexpr int kHostValueFrames = 128;

struct Settings
{
    double drive = 0.0;
    double comp = 0.0;
    bool bypassed = false;
    uint32_t exponent = 0;
};

/** A stereo instance and, beside it, the engine alone, fed with the records a build from the
    expected settings gives: the instance must sound exactly as that engine. */
struct SorvikSoundStudiosDIHostValuesTest : ::testing::Test
{
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    KXShellPlugInProcessingHost host { &environment };
    IQRAPlugIn* plugIn = nullptr;
    std::unique_ptr<dsp_zk_di<2>> reference = std::make_unique<dsp_zk_di<2>>();
    int block = 0;

    void SetUp() override
    {
        plugIn = group->getPlugInType (1)->createPlugInInstance();
        ASSERT_NE (plugIn, nullptr);
        plugIn->setProcessingHost (&host);
        plugIn->prepareToProcess();
    }

    void TearDown() override
    {
        plugIn->setProcessingHost (nullptr);
        plugIn->release();
    }

    /** One block through both; the instance's output must equal the engine's with expected. */
    void expectBlock (const Settings& expected)
    {
        std::vector<std::vector<float>> input (2, std::vector<float> (kHostValueFrames));
        for (size_t ch = 0; ch < 2; ++ch)
            for (int i = 0; i < kHostValueFrames; ++i)
                input[ch][size_t (i)] = 0.5f * std::sin (0.043f * float (block * kHostValueFrames + i) + float (ch));
        std::vector<std::vector<float>> output (2, std::vector<float> (kHostValueFrames));
        std::vector<std::vector<float>> wanted (2, std::vector<float> (kHostValueFrames));
        float* in[2] = { input[0].data(), input[1].data() };
        float* out[2] = { output[0].data(), output[1].data() };
        float* want[2] = { wanted[0].data(), wanted[1].data() };

        QRAAudioBlock inBlock { kHostValueFrames, 2, 0, in };
        QRAAudioBlock outBlock { kHostValueFrames, 2, 0, out };
        plugIn->process (inBlock, outBlock);
        const auto record = KX::buildCoefficients ({ expected.drive, expected.comp, expected.bypassed }, plugIn->getSampleRate(),
                                                   expected.exponent);
        reference->process (in, want, record, kHostValueFrames);
        EXPECT_EQ (output, wanted) << "block " << block;
        ++block;
    }

    /** One block of a steady input through the instance alone: its first channel's output. */
    std::vector<float> runBlock()
    {
        std::vector<std::vector<float>> input (2, std::vector<float> (kHostValueFrames, 0.25f));
        std::vector<std::vector<float>> output (2, std::vector<float> (kHostValueFrames));
        float* in[2] = { input[0].data(), input[1].data() };
        float* out[2] = { output[0].data(), output[1].data() };
        QRAAudioBlock inBlock { kHostValueFrames, 2, 0, in };
        QRAAudioBlock outBlock { kHostValueFrames, 2, 0, out };
        plugIn->process (inBlock, outBlock);
        return output[0];
    }

    double value (int32_t index) const { return plugIn->getParameterValue (index); }
};
} // namespace

TEST_F (SorvikSoundStudiosDIHostValuesTest, TheNextBlockRunsAHandedOverValueAndNothingMovesWhenItIsStored)
{
    struct Case
    {
        const char* name;
        int32_t index;
        double handedOver;
        Settings expected;
    };
    const Case cases[] = {
        { "Drive", KX::kSorvikSoundStudiosDIDrive, 12.5, { 12.5, 0.0, false } },
        { "Comp", KX::kSorvikSoundStudiosDIComp, 27.0, { 0.0, 27.0, false } },
        { "Master Bypass", KX::kSorvikSoundStudiosDIMasterBypass, 1.0, { 0.0, 0.0, true } },
        { "Drive past its range, kept as a store keeps it", KX::kSorvikSoundStudiosDIDrive, 99.0, { 24.0, 0.0, false } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown();
        SetUp();
        reference = std::make_unique<dsp_zk_di<2>>();

        expectBlock ({});
        ASSERT_TRUE (plugIn->handOverHostParameterValue (c.index, c.handedOver));
        EXPECT_EQ (value (c.index), 0.0) << "the parameter values have not stored it yet";
        expectBlock (c.expected);
        expectBlock (c.expected);

        plugIn->storeHostParameterValue (c.index, c.handedOver);
        EXPECT_NE (value (c.index), 0.0);
        expectBlock (c.expected);
        expectBlock (c.expected);
    }
}

TEST_F (SorvikSoundStudiosDIHostValuesTest, TheValuesOwnLaterChangeWinsOverAnOlderHandedOverValue)
{
    plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, 12.0);
    expectBlock ({ 12.0 });

    // The editor, a preset or undo after the host's value: the engine follows the values.
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIDrive, -6.0, false);
    expectBlock ({ -6.0 });
    // The parameter side, coming round later, leaves the older value alone as well.
    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 0);
    EXPECT_EQ (value (KX::kSorvikSoundStudiosDIDrive), -6.0);
    expectBlock ({ -6.0 });

    // A value handed over after that is newer again.
    plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, 3.0);
    expectBlock ({ 3.0 });
    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 1);
    EXPECT_EQ (value (KX::kSorvikSoundStudiosDIDrive), 3.0);
    expectBlock ({ 3.0 });
}

TEST_F (SorvikSoundStudiosDIHostValuesTest, ALateStoreOfAnOlderValueLeavesTheEngineOnTheNewer)
{
    plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, 6.0);
    plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIComp, 10.0);
    plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, 12.0);
    expectBlock ({ 12.0, 10.0 });

    // The parameter side stores what it took before the newer value came.
    plugIn->storeHostParameterValue (KX::kSorvikSoundStudiosDIDrive, 6.0);
    EXPECT_EQ (value (KX::kSorvikSoundStudiosDIDrive), 6.0);
    expectBlock ({ 12.0, 10.0 });

    std::vector<std::pair<int32_t, double>> stored;
    EXPECT_EQ (plugIn->applyHostParameterValues ([&] (int32_t index, double v) { stored.emplace_back (index, v); }), 3);
    const std::vector<std::pair<int32_t, double>> expected { { KX::kSorvikSoundStudiosDIDrive, 6.0 },
                                                            { KX::kSorvikSoundStudiosDIComp, 10.0 },
                                                            { KX::kSorvikSoundStudiosDIDrive, 12.0 } };
    EXPECT_EQ (stored, expected) << "every value handed over, in the order it was";
    expectBlock ({ 12.0, 10.0 });
    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 0);
}

TEST_F (SorvikSoundStudiosDIHostValuesTest, OversamplingWaitsForTheParameterValues)
{
    // The record of another factor is made of filters only the parameter side designs.
    plugIn->handOverHostParameterValue (KXTest::Product::kOversamplingIndex, 2.0);
    expectBlock ({});
    const uint32_t latencyBefore = plugIn->getLatencySamples();

    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 1);
    expectBlock ({ 0.0, 0.0, false, 2 });
    EXPECT_EQ (plugIn->getLatencySamples(), latencyBefore + 64);
}

TEST_F (SorvikSoundStudiosDIHostValuesTest, WhatCannotBeAParameterValueIsNotHandedOver)
{
    EXPECT_FALSE (plugIn->handOverHostParameterValue (-1, 1.0));
    EXPECT_FALSE (plugIn->handOverHostParameterValue (plugIn->getNumParameters(), 1.0));
    EXPECT_FALSE (plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, std::nan ("")));
    EXPECT_FALSE (plugIn->handOverHostParameterValue (KX::kSorvikSoundStudiosDIDrive, INFINITY));
    expectBlock ({});
    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 0);
}

namespace
{
// The registers as a user sets them by clicks (KXTest::Product::setUserRegisters).
struct SorvikSoundStudiosDIHostBlendTest : SorvikSoundStudiosDIHostValuesTest
{
    static constexpr int32_t kDrive = KX::kSorvikSoundStudiosDIDrive;
    static constexpr int32_t kComp = KX::kSorvikSoundStudiosDIComp;
    static constexpr int32_t kBlend = KXTest::Product::kBlendIndex;
    static constexpr uint32_t kCapture = 2;
    static constexpr uint32_t kRecall = 1;

    void SetUp() override
    {
        SorvikSoundStudiosDIHostValuesTest::SetUp();
        KXTest::Product::setUserRegisters (*plugIn);
        ASSERT_EQ (value (kDrive), -24.0);
        ASSERT_EQ (value (kComp), 0.0);
        expectBlock ({ -24.0, 0.0 });
    }

    double latest (int32_t index) const { return plugIn->getLatestParameterValue (index); }
};
} // namespace

TEST_F (SorvikSoundStudiosDIHostBlendTest, TheNextBlockRunsTheBlendAHostHandsOverAndNothingMovesWhenItIsStored)
{
    struct Case
    {
        double blend;
        Settings expected; // Drive and Comp blended on their normalised ranges, Drive on its 0.01 dB steps
    };
    const Case cases[] = {
        { 1.0, { 24.0, 20.0 } },
        { 0.5, { 0.0, 10.0 } },
        { 0.25, { -12.0, 5.0 } },
        { 0.375, { -6.0, 7.5 } },
        { 0.0, { -24.0, 0.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.blend);
        ASSERT_TRUE (plugIn->handOverHostParameterValue (kBlend, c.blend));
        expectBlock (c.expected);
        // A host reading its values back hears what it placed, and what that makes of the rest.
        EXPECT_EQ (latest (kBlend), c.blend);
        EXPECT_EQ (latest (kDrive), c.expected.drive);
        EXPECT_EQ (latest (kComp), c.expected.comp);
        EXPECT_NE (value (kBlend), c.blend) << "not stored yet";

        EXPECT_EQ (plugIn->applyHostParameterValues ({}), 1);
        EXPECT_EQ (value (kBlend), c.blend);
        EXPECT_EQ (value (kDrive), latest (kDrive));
        EXPECT_EQ (value (kComp), latest (kComp));
        expectBlock (c.expected);
        expectBlock (c.expected);
    }
}

TEST_F (SorvikSoundStudiosDIHostBlendTest, WithinABlockTheLaterPointWins)
{
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, double>> points;
        Settings expected;
    };
    const Case cases[] = {
        { "the blend, then Drive", { { kBlend, 1.0 }, { kDrive, 6.0 } }, { 6.0, 20.0 } },
        { "Drive, then the blend", { { kDrive, 6.0 }, { kBlend, 1.0 } }, { 24.0, 20.0 } },
        // Comp stored while A is active goes into A as well: the blend starts from 30 dB there.
        { "Comp, the blend, Drive", { { kComp, 30.0 }, { kBlend, 0.5 }, { kDrive, -3.0 } }, { -3.0, 25.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown();
        reference = std::make_unique<dsp_zk_di<2>>();
        SetUp();

        for (const auto& [index, v] : c.points)
            ASSERT_TRUE (plugIn->handOverHostParameterValue (index, v));
        expectBlock (c.expected);
        EXPECT_EQ (latest (kDrive), c.expected.drive);
        EXPECT_EQ (latest (kComp), c.expected.comp);

        EXPECT_EQ (plugIn->applyHostParameterValues ({}), int (c.points.size()));
        EXPECT_EQ (value (kDrive), c.expected.drive) << "the editor and the host read this";
        EXPECT_EQ (value (kComp), c.expected.comp);
        expectBlock (c.expected);
    }
}

TEST_F (SorvikSoundStudiosDIHostBlendTest, TheValuesOwnChangeAfterAHandedOverBlendStays)
{
    plugIn->handOverHostParameterValue (kBlend, 1.0);
    expectBlock ({ 24.0, 20.0 });

    // The editor moves Drive before the parameter side came round to the blend.
    plugIn->setParameterValue (kDrive, -6.0, false);
    expectBlock ({ -6.0, 20.0 });
    EXPECT_EQ (latest (kDrive), -6.0);

    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 1);
    EXPECT_EQ (value (kDrive), -6.0);
    EXPECT_EQ (value (kComp), 20.0);
    expectBlock ({ -6.0, 20.0 });
}

TEST_F (SorvikSoundStudiosDIHostBlendTest, ABlendThatMovesNothingLeavesTheEngineAsItIs)
{
    // Handed over again at the value the values hold: the values leave everything as it is.
    plugIn->handOverHostParameterValue (kBlend, 1.0);
    EXPECT_EQ (plugIn->applyHostParameterValues ({}), 1);
    plugIn->selectSnapshot (0, kRecall);
    plugIn->resetProcessing(); // the blend's records and the recall's: the engine runs the newest
    expectBlock ({ -24.0, 0.0 });
    plugIn->handOverHostParameterValue (kBlend, 1.0);
    expectBlock ({ -24.0, 0.0 });
    EXPECT_EQ (latest (kDrive), -24.0);
    plugIn->applyHostParameterValues ({});
    EXPECT_EQ (value (kDrive), -24.0);
    expectBlock ({ -24.0, 0.0 });

    // Without both registers there is nothing to blend.
    plugIn->selectSnapshot (-1, 0);
    TearDown();
    SorvikSoundStudiosDIHostValuesTest::SetUp();
    reference = std::make_unique<dsp_zk_di<2>>();
    plugIn->setParameterValue (kDrive, 6.0, false);
    plugIn->selectSnapshot (0, kCapture);
    expectBlock ({ 6.0 });
    plugIn->handOverHostParameterValue (kBlend, 0.8);
    expectBlock ({ 6.0 });
    plugIn->applyHostParameterValues ({});
    EXPECT_EQ (value (kDrive), 6.0);
    expectBlock ({ 6.0 });
}

TEST_F (SorvikSoundStudiosDIHostBlendTest, ARegisterEditReachesTheEngineBeforeTheBlendAHostHandsOver)
{
    // B written while A is active changes no value, yet the blend a host hands over next reads
    // B: the engine blends with B as edited, as the values do when they store the blend.
    const auto intoB = [] (double drive, double comp, double bypass) {
        return [=] (IQRAPlugIn& p) {
            KXGenericPreset preset;
            p.getDefaultPreset (preset);
            preset.setValue (KXTest::Product::kDriveId, drive);
            preset.setValue (KXTest::Product::kCompId, comp);
            preset.setValue (KXTest::Product::kBypassId, bypass);
            p.storePresetInSnapshot (1, preset);
        };
    };
    struct Case
    {
        const char* name;
        std::function<void (IQRAPlugIn&)> edit;
        double blend;
        Settings expected;
    };
    const Case cases[] = {
        { "Drive of B", intoB (12.0, 20.0, 0.0), 0.5, { -6.0, 10.0 } },
        { "Comp of B", intoB (24.0, 40.0, 0.0), 0.5, { 0.0, 20.0 } },
        { "Drive of B, the blend at B", intoB (-12.0, 20.0, 0.0), 1.0, { -12.0, 20.0 } },
        // The blend never moves Master Bypass: B's does not matter to it.
        { "Master Bypass of B", intoB (24.0, 20.0, 1.0), 0.5, { 0.0, 10.0 } },
        { "A copied to B", [] (IQRAPlugIn& p) { p.copySnapshot (0, 1); }, 0.5, { -24.0, 0.0 } },
        // The live values go into B, and B becomes the active register.
        { "the values captured into B", [] (IQRAPlugIn& p) { p.selectSnapshot (1, kCapture); }, 1.0, { -24.0, 0.0 } },
        // Copied into the active register: applied, the values change.
        { "B copied to A", [] (IQRAPlugIn& p) { p.copySnapshot (1, 0); }, 0.5, { 24.0, 20.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown();
        reference = std::make_unique<dsp_zk_di<2>>();
        SetUp();

        c.edit (*plugIn);
        ASSERT_TRUE (plugIn->handOverHostParameterValue (kBlend, c.blend));
        expectBlock (c.expected);
        EXPECT_EQ (latest (kDrive), c.expected.drive);
        EXPECT_EQ (latest (kComp), c.expected.comp);

        EXPECT_EQ (plugIn->applyHostParameterValues ({}), 1);
        EXPECT_EQ (value (kDrive), c.expected.drive) << "what the values store for the blend";
        EXPECT_EQ (value (kComp), c.expected.comp);
        expectBlock (c.expected);
        expectBlock (c.expected);
    }
}

TEST_F (SorvikSoundStudiosDIHostBlendTest, TheEngineRunsTheHostsPointsInTheirOrderWheneverTheValuesStoreThem)
{
    // The host's points, with blocks between them, and the parameter side storing what was
    // handed over at different moments: never before the end, after every block, after every
    // point. The engine must render the same each time: its values follow from the points in
    // their order alone. A point goes into the active register (A, recalled by the user's
    // registers) until the blend moves, which the blend then starts from.
    struct Step
    {
        int32_t index; // -1: a block
        double value;
    };
    const Step run { -1, 0.0 }; // a block
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        { "Drive, the blend, Drive, the blend, then blocks",
          { { kDrive, -6.0 }, { kBlend, 0.5 }, { kDrive, 6.0 }, { kBlend, 0.75 }, run, run } },
        { "Drive into A over blocks, then the blend and Drive in turns",
          { { kDrive, -6.0 }, run, { kDrive, 0.0 }, run, { kBlend, 0.5 }, run, { kDrive, 12.0 }, run, { kBlend, 0.75 }, run, run } },
        { "Comp into A, the blend, Comp, the blend", { { kComp, 30.0 }, { kBlend, 0.5 }, { kComp, 10.0 }, { kBlend, 1.0 }, run, run } },
        { "two lanes a block each, then the blend alone",
          { { kDrive, -12.0 }, { kBlend, 0.0 }, run, { kDrive, 0.0 }, { kBlend, 0.25 }, run, { kDrive, 12.0 }, { kBlend, 0.5 }, run,
            { kBlend, 0.75 }, run, { kBlend, 1.0 }, run, run } },
    };
    enum class Stores
    {
        kAtTheEnd,
        kAfterEachBlock,
        kAfterEachPoint
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        std::vector<float> renders[3];
        std::pair<double, double> finals[3]; // Drive and Comp the values end with
        for (const Stores stores : { Stores::kAtTheEnd, Stores::kAfterEachBlock, Stores::kAfterEachPoint })
        {
            TearDown();
            reference = std::make_unique<dsp_zk_di<2>>();
            this->block = 0; // the same first block's input in each run
            SetUp();
            std::vector<float>& rendered = renders[static_cast<int> (stores)];
            for (const auto& step : c.steps)
            {
                if (step.index >= 0)
                {
                    ASSERT_TRUE (plugIn->handOverHostParameterValue (step.index, step.value));
                    if (stores == Stores::kAfterEachPoint)
                        plugIn->applyHostParameterValues ({});
                    continue;
                }
                const auto output = runBlock();
                rendered.insert (rendered.end(), output.begin(), output.end());
                if (stores == Stores::kAfterEachBlock)
                    plugIn->applyHostParameterValues ({});
            }
            plugIn->applyHostParameterValues ({});
            finals[static_cast<int> (stores)] = { value (kDrive), value (kComp) };
        }
        // The values, which the editor shows and a host saves, end the same too.
        EXPECT_EQ (finals[0], finals[2]) << "stored at the end";
        EXPECT_EQ (finals[1], finals[2]) << "stored after each block";
        EXPECT_EQ (renders[0], renders[2]) << "stored at the end";
        EXPECT_EQ (renders[1], renders[2]) << "stored after each block";
    }
}

TEST_F (SorvikSoundStudiosDIHostBlendTest, MoreHandedOverBetweenTwoStoresThanTheLogKeepsEndsWhereTheEngineIs)
{
    // Drive +12 dB into register A, the blend, Drive -12 dB, Comp 10 dB again and again, the
    // blend once more. More points come between two of the parameter side's takes than the log
    // keeps: the instance, its registers and what it answers must still end where the engine is.
    std::vector<std::pair<int32_t, double>> points { { kDrive, 12.0 }, { kBlend, 0.5 }, { kDrive, -12.0 } };
    for (int i = 0; i < 1100; ++i)
        points.emplace_back (kComp, 10.0);
    points.emplace_back (kBlend, 0.75);
    ASSERT_GT (points.size(), size_t (KX::KXHostParameterHandoff::kLogSize));

    struct Case
    {
        const char* name;
        size_t pointsPerBlock; // a block after so many points (0: one block after them all)
        size_t pointsPerStore; // the parameter side takes after so many points (0: once, at the end)
        double drive;          // what the engine ends with, and the instance
        double comp;
        double driveInA;       // register A's, and so the instance's
        double compInA;
    };
    const Case cases[] = {
        // Played in order: A keeps Drive's +12 dB, and the blend ends Drive at 21 dB, Comp at 15.
        { "a block every 64 points, stored after each block", 64, 64, 21.0, 15.0, 12.0, 0.0 },
        { "a block every 64 points, stored once at the end", 64, 0, 21.0, 15.0, 12.0, 0.0 },
        { "a block every 64 points, stored every 700 points", 64, 700, 21.0, 15.0, 12.0, 0.0 },
        // The engine lost points itself: each parameter's latest, in the order handed over; the
        // instance takes that too, also where it had read the points in order.
        { "every point, then one block, then stored", 0, 0, 15.0, 17.5, -12.0, 10.0 },
        { "every point, stored every 700 points, then one block", 0, 700, 15.0, 17.5, -12.0, 10.0 },
    };
    const auto ends = [this] (int32_t index) { return dynamic_cast<QRAPlugIn&> (*plugIn).getParameterValues()->getSnapshotBlendEnds (index); };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        TearDown();
        reference = std::make_unique<dsp_zk_di<2>>();
        this->block = 0;
        SetUp();
        for (size_t k = 0; k < points.size(); ++k)
        {
            ASSERT_TRUE (plugIn->handOverHostParameterValue (points[k].first, points[k].second));
            const size_t done = k + 1;
            if (c.pointsPerBlock != 0 && done % c.pointsPerBlock == 0)
                runBlock();
            if (c.pointsPerStore != 0 && done % c.pointsPerStore == 0)
                plugIn->applyHostParameterValues ({});
        }
        runBlock();
        plugIn->applyHostParameterValues ({});

        EXPECT_EQ (*plugIn->getEngineValue (kDrive), c.drive) << "the engine";
        EXPECT_EQ (*plugIn->getEngineValue (kComp), c.comp);
        EXPECT_EQ (*plugIn->getEngineValue (kBlend), 0.75);
        EXPECT_EQ (value (kDrive), c.drive) << "the instance";
        EXPECT_EQ (value (kComp), c.comp);
        EXPECT_EQ (value (kBlend), 0.75);
        EXPECT_EQ (latest (kDrive), c.drive) << "what a host reads back";
        EXPECT_EQ (latest (kComp), c.comp);
        const KX::KXSnapshotBlendEnds drive { true, c.driveInA, 24.0 };
        const KX::KXSnapshotBlendEnds comp { true, c.compInA, 20.0 };
        EXPECT_EQ (ends (kDrive), drive) << "the registers";
        EXPECT_EQ (ends (kComp), comp);
        EXPECT_EQ (plugIn->getActiveSnapshot(), -2) << "the blend";
        // The records the values build from here on hold what the engine ran: nothing moves.
        runBlock();
        EXPECT_EQ (*plugIn->getEngineValue (kDrive), c.drive);
        EXPECT_EQ (*plugIn->getEngineValue (kComp), c.comp);
    }
}
