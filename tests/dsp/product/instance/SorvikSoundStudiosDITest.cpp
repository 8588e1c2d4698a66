/*
 * Runs the DI instance and compares its sound, meter and latency with a bare dsp_zk_di engine fed
 * the same input and coefficients. Parameter changes or coefficient packets put records in a
 * queue, and process() takes them from there as blocks run; resetProcessing() makes the newest
 * record the next one used. Because engines carry state from block to block, a reference must see
 * the same blocks in the same order, and then outputs can be compared for exact equality. Unusual
 * fill values such as 7 or -5 reveal whether a call wrote anything, since process() returns 0 even
 * when it does nothing. Tests that attach the host detach it again before the instance goes away.
 */
#include "core/model/IQRAPlugInType.h"
#include "core/model/KXShellPlugInProcessingHost.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "core/support/KXCodes.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

using Coefficients = SorvikSoundStudiosDI::Coefficients;

namespace
{
using KXTest::Product::kOversamplingIndex;
constexpr int kFrames = 256;

/** Channels of audio with the pointer arrays a block record needs. */
struct Buffers
{
    // Sample storage is sized completely before its addresses are taken, since resizing a channel
    // later could leave its pointer dangling.
    Buffers (int channels, int frames, float fill = 0.0f)
        : data (size_t (channels), std::vector<float> (size_t (frames), fill)), pointers (size_t (channels))
    {
        for (size_t ch = 0; ch < data.size(); ++ch)
            pointers[ch] = data[ch].data();
    }

    // The returned record points into this object and owns nothing, so the Buffers must outlive
    // it.
    QRAAudioBlock block (int frames)
    {
        return { frames, int32_t (data.size()), 0, pointers.data() };
    }

    std::vector<std::vector<float>> data;
    // Moving a Buffers keeps these valid, because moved vectors keep their heap storage. A copy
    // would still point at the source's samples.
    std::vector<float*> pointers;
};

/** A sine of `amplitude` on each channel, one amplitude per channel. */
Buffers sine (const std::vector<float>& amplitudes, int frames, int offset = 0)
{
    Buffers b ((int) amplitudes.size(), frames);
    // Channel ch is shifted by ch radians, so swapped channels show even at equal amplitudes. The
    // offset continues the wave over blocks: a second block of 256 frames made with offset 256
    // starts where the first one stopped.
    for (size_t ch = 0; ch < amplitudes.size(); ++ch)
        for (int i = 0; i < frames; ++i)
            b.data[ch][size_t (i)] = amplitudes[ch] * std::sin (0.05f * float (i + offset) + float (ch));
    return b;
}

// Makes packets of any length, including wrong ones. The copy is capped at the record's size, so a
// 512-byte packet does not read past the record.
std::unique_ptr<QRAPacket> coefficientPacket (const Coefficients& record, uint64_t length)
{
    auto packet = std::make_unique<QRAPacket> (length, 0);
    if (packet->mData != nullptr) // a zero-length packet owns no data
        std::memcpy (packet->mData, &record, size_t (std::min<uint64_t> (length, sizeof (record))));
    return packet;
}

// Builds through the same builder the product uses. Tests at another rate or oversampling exponent
// must pass them, or the record will not match the instance's.
Coefficients record (double drive, double comp, double sampleRate = 44100.0, uint32_t exponent = 0)
{
    return KX::buildCoefficients ({ drive, comp, false }, sampleRate, exponent);
}

// Asks the engine directly, without the time limit of getMeterValue(). The request carries the
// address of a local that is read right after the call, so the answer has to be written
// synchronously; getting `before` back means nobody answered.
float meterAnswer (SorvikSoundStudiosDI& plugIn, float before = -5.0f)
{
    float answer = before;
    QRAPacket request (16, 1);
    request.makeRequest (QRAPacket::kRequestMeterWords, &answer);
    plugIn.receiveRequestPacket (request);
    return answer;
}

/** The instance with a wall clock the test moves. */
class ClockedDI : public SorvikSoundStudiosDI
{
public:
    using SorvikSoundStudiosDI::SorvikSoundStudiosDI;
    // Tests advance this by hand, which makes the polling interval exact and independent of the
    // machine's speed.
    int64_t now = 1000;

protected:
    int64_t getCurrentTimeMillis() override { return now; }
};

struct SorvikSoundStudiosDIInstanceTest : ::testing::Test
{
    // First in the fixture because group and host both take its address; members are destroyed in
    // reverse order, so it outlives them.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    KXShellPlugInProcessingHost host { &environment };

    IQRAPlugInType* monoType() { return group->getPlugInType (0); }
    IQRAPlugInType* stereoType() { return group->getPlugInType (1); }
};
} // namespace

//==============================================================================
TEST (SorvikSoundStudiosDIStatics, BlockAndStateSizesByVariant)
{
    // Variants count from 0, so the engine has variant + 1 channels. The coefficient block is the
    // same size for both, the state is not, and an unknown variant answers 0 for each.
    const struct { int32_t variant; uint32_t block; uint32_t state; } rows[] = {
        { 0, 256, uint32_t (sizeof (dsp_zk_di<1>)) },
        { 1, 256, uint32_t (sizeof (dsp_zk_di<2>)) },
        { 2, 0, 0 },
        { -1, 0, 0 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (SorvikSoundStudiosDI::getCoefficientBlockSize (row.variant), row.block) << row.variant;
        EXPECT_EQ (SorvikSoundStudiosDI::getDSPStateSize (row.variant), row.state) << row.variant;
    }
}

TEST_F (SorvikSoundStudiosDIInstanceTest, ProcessBeforePrepareAndAfterReleaseLeavesTheOutputAlone)
{
    SorvikSoundStudiosDI plugIn (stereoType(), &environment, 2);
    auto input = sine ({ 0.5f, 0.5f }, kFrames);
    // A sine of amplitude 0.5 can never reach 7, so a surviving 7 proves the sample was not
    // written.
    Buffers output (2, kFrames, 7.0f);
    auto in = input.block (kFrames);
    auto out = output.block (kFrames);

    EXPECT_EQ (plugIn.process (in, out), 0);
    for (const auto& channel : output.data)
        for (float s : channel)
            ASSERT_EQ (s, 7.0f);
    EXPECT_EQ (meterAnswer (plugIn), -5.0f); // no engine, no answer

    plugIn.prepareToProcess();
    EXPECT_EQ (plugIn.process (in, out), 0);
    EXPECT_NE (output.data[0][100], 7.0f);

    plugIn.releaseProcessing();
    // A new fill value, so that leftovers from the earlier block cannot be mistaken for an
    // untouched output.
    Buffers untouched (2, kFrames, 3.0f);
    auto out2 = untouched.block (kFrames);
    EXPECT_EQ (plugIn.process (in, out2), 0);
    EXPECT_EQ (untouched.data[0][100], 3.0f);
    EXPECT_EQ (meterAnswer (plugIn), -5.0f);
}

TEST_F (SorvikSoundStudiosDIInstanceTest, BlocksWithoutTheEnginesChannelsAreLeftAlone)
{
    SorvikSoundStudiosDI plugIn (stereoType(), &environment, 2);
    plugIn.prepareToProcess();

    // One channel for a two-channel engine: processing it would read a second pointer that is not
    // there.
    auto input = sine ({ 0.5f }, kFrames);
    Buffers output (1, kFrames, 7.0f);
    auto in = input.block (kFrames);
    auto out = output.block (kFrames);
    EXPECT_EQ (plugIn.process (in, out), 0);
    EXPECT_EQ (output.data[0][10], 7.0f);

    // Zero frames, zero channels and null pointers, used as both input and output.
    QRAAudioBlock empty {};
    EXPECT_EQ (plugIn.process (empty, empty), 0);
}

TEST_F (SorvikSoundStudiosDIInstanceTest, OnlyWholeCoefficientBlocksReachTheQueue)
{
    SorvikSoundStudiosDI plugIn (monoType(), &environment, 1);
    plugIn.prepareToProcess();

    // The two records are far apart in both settings, so running the wrong one changes the output.
    const Coefficients kept = record (12.0, 10.0);
    const Coefficients wrong = record (-18.0, 30.0);

    plugIn.receiveCoefficientPacket (*coefficientPacket (kept, 256));
    // One byte short, one byte long, empty and double size: a length check that accepts "at least
    // 256" would let two of these through.
    for (uint64_t length : { 255u, 257u, 0u, 512u })
        plugIn.receiveCoefficientPacket (*coefficientPacket (wrong, length));
    // The length was right when this was built, but its data is gone, so the length alone cannot
    // decide.
    QRAPacket noData (256, 0);
    noData.release();
    plugIn.receiveCoefficientPacket (noData);

    // The next block runs the newest record in the queue: a wrong packet that got in would win.
    plugIn.resetProcessing();

    // Reference: a fresh engine running only the whole block.
    auto input = sine ({ 0.7f }, kFrames);
    Buffers output (1, kFrames), expected (1, kFrames);
    auto in = input.block (kFrames);
    auto out = output.block (kFrames);
    plugIn.process (in, out);

    // Must be a new engine, since one that had already run would start from different state and
    // break the exact comparison.
    auto reference = std::make_unique<dsp_zk_di<1>>();
    reference->process (input.pointers.data(), expected.pointers.data(), kept, kFrames);
    EXPECT_EQ (output.data, expected.data);
}

TEST_F (SorvikSoundStudiosDIInstanceTest, StereoMeterRequestAnswersTheSmallerChannelGain)
{
    SorvikSoundStudiosDI plugIn (stereoType(), &environment, 2);
    plugIn.prepareToProcess();

    // Enough compression for the loud channel to end with a clearly lower gain than the quiet one.
    const Coefficients c = record (0.0, 20.0);
    plugIn.receiveCoefficientPacket (*coefficientPacket (c, 256));

    // The loud channel is the second one, so "channel 0" and "the smaller" differ.
    auto input = sine ({ 0.01f, 0.9f }, 4096);
    Buffers output (2, 4096);
    auto in = input.block (4096);
    auto out = output.block (4096);
    plugIn.process (in, out);

    auto reference = std::make_unique<dsp_zk_di<2>>();
    Buffers refOut (2, 4096);
    reference->process (input.pointers.data(), refOut.pointers.data(), c, 4096);
    const float quiet = reference->getPublishedGain (0);
    const float loud = reference->getPublishedGain (1);
    // Guards the test itself: with equal gains, the answer could not show which channel was
    // chosen.
    ASSERT_LT (loud, quiet);

    EXPECT_EQ (meterAnswer (plugIn), loud);

    // Only the meter request is answered.
    float untouched = -5.0f;
    // A request of another kind with a valid buffer, so the unchanged value can only mean that the
    // kind was refused.
    QRAPacket other (16, 1);
    other.makeRequest (QRAPacket::kRequestCaptureData, &untouched);
    plugIn.receiveRequestPacket (other);
    EXPECT_EQ (untouched, -5.0f);

    QRAPacket noBuffer (16, 1);
    noBuffer.makeRequest (QRAPacket::kRequestMeterWords, nullptr);
    plugIn.receiveRequestPacket (noBuffer); // must not write through null
    // Four bytes hold the request kind and leave no room for an answer address. The call passes by
    // returning without reading past the packet.
    QRAPacket tooShort (4, 1);
    std::memcpy (tooShort.mData, &QRAPacket::kRequestMeterWords, 4);
    plugIn.receiveRequestPacket (tooShort);
}

//==============================================================================
namespace
{
struct MeterCase
{
    // Comp and bypass are doubles because setParameterValue() takes every parameter that way; a
    // bypass of 1.0 is on.
    double comp;
    double bypass;
    // True when the meter should show the engine's gain, false when it should rest at 1.0.
    bool followsEngine;
};
} // namespace

class SorvikSoundStudiosDIMeterTest : public SorvikSoundStudiosDIInstanceTest, public ::testing::WithParamInterface<MeterCase>
{
};

TEST_P (SorvikSoundStudiosDIMeterTest, MeterFollowsTheEngineOnlyWhileCompressing)
{
    const auto param = GetParam();
    auto plugIn = std::make_unique<ClockedDI> (monoType(), &environment, 1);
    plugIn->setProcessingHost (&host); // architecture 13: polls reach the instance through the host
    plugIn->prepareToProcess();

    // Compress hard first, whatever the case, so that the engine reports a reduction.
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIComp, 30.0, false);
    // Drops the waiting records so that the next block already runs with Comp at 30.
    plugIn->resetProcessing();
    auto input = sine ({ 0.9f }, 4096);
    Buffers output (1, 4096);
    auto in = input.block (4096);
    auto out = output.block (4096);
    plugIn->process (in, out);
    const float engineGain = meterAnswer (*plugIn);
    // The engine's gain must be well away from the resting 1.0, or both outcomes of the cases
    // would look alike.
    ASSERT_LT (engineGain, 0.9f);

    // No block runs after these changes, so the engine still reports the old gain. Whatever the
    // meter shows differently comes from the parameter values alone.
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIComp, param.comp, false);
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIMasterBypass, param.bypass, false);

    // One millisecond past the 33 ms limit, so the next read is free to poll.
    plugIn->now += 34;
    const float expected = param.followsEngine ? engineGain : 1.0f;
    EXPECT_EQ (plugIn->getMeterValue (1), expected);
    EXPECT_EQ (plugIn->getMeterValue (3), expected);
    // Meters 1 and 3 carry the reduction. The others, including a negative index, rest at 1.0,
    // which means no reduction.
    for (int32_t meter : { 0, 2, 4, -1 })
        EXPECT_EQ (plugIn->getMeterValue (meter), 1.0f) << meter;

    plugIn->setProcessingHost (nullptr);
}

// Comp 5 still follows the hard-driven gain, because the engine has not run since. Comp 0 rests
// the meter, and so does bypass even with Comp at 30.
INSTANTIATE_TEST_SUITE_P (CompAndBypass,
                          SorvikSoundStudiosDIMeterTest,
                          ::testing::Values (MeterCase { 30.0, 0.0, true },
                                             MeterCase { 5.0, 0.0, true },
                                             MeterCase { 0.0, 0.0, false },
                                             MeterCase { 30.0, 1.0, false }));

TEST_F (SorvikSoundStudiosDIInstanceTest, MeterIsPolledAtMostEvery33Milliseconds)
{
    auto plugIn = std::make_unique<ClockedDI> (monoType(), &environment, 1);
    plugIn->setProcessingHost (&host);
    plugIn->prepareToProcess();
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIComp, 30.0, false);
    plugIn->resetProcessing();

    // This read must come before the audio: it stores 1.0 and marks the poll at clock 1000.
    EXPECT_EQ (plugIn->getMeterValue (1), 1.0f); // fresh engine: no reduction yet

    auto input = sine ({ 0.9f }, 4096);
    Buffers output (1, 4096);
    auto in = input.block (4096);
    auto out = output.block (4096);
    plugIn->process (in, out);

    // At 1033 exactly 33 ms have passed, which is not enough, so the stored 1.0 is returned
    // although the engine has moved on. At 1034 the meter polls again.
    plugIn->now += 33;
    EXPECT_EQ (plugIn->getMeterValue (1), 1.0f);
    plugIn->now += 1;
    EXPECT_EQ (plugIn->getMeterValue (1), meterAnswer (*plugIn));
    EXPECT_LT (plugIn->getGainReduction(), 0.9f);

    plugIn->setProcessingHost (nullptr);
}

//==============================================================================
TEST_F (SorvikSoundStudiosDIInstanceTest, LatencyIsTheTypesPlus64WhileOversampling)
{
    auto* plugIn = stereoType()->createPlugInInstance();
    const uint32_t base = stereoType()->getLatencySamples();
    EXPECT_EQ (base, 0u);

    // The value is an exponent, so 2 means 4x. Each factor above 1x adds the same 64 samples, and
    // the final return to 0 shows that the addition goes away again.
    const struct { double exponent; uint32_t latency; } rows[] = {
        { 0, base }, { 1, base + 64 }, { 2, base + 64 }, { 3, base + 64 }, { 4, base + 64 }, { 0, base },
    };
    for (const auto& row : rows)
    {
        plugIn->setParameterValue (kOversamplingIndex, row.exponent, false);
        EXPECT_EQ (plugIn->getOversamplingExponent(), int32_t (row.exponent));
        EXPECT_EQ (plugIn->getLatencySamples(), row.latency) << row.exponent;
    }
    plugIn->release();
}

// A host's record of the latency is written by the thread that pushed the coefficients as soon
// as it pushed them, and by the audio thread from what the engine ran: the engine answers its
// latency once it runs the newest latency, and coefficients of another latency are the very next
// block's, whatever records wait before them. Records of the latency it runs that wait behind its
// record change nothing the host's record holds: the engine answers that latency meanwhile (a
// block that answered nothing there left the host's record at the old latency for as many blocks
// as the producer took to write it).
TEST_F (SorvikSoundStudiosDIInstanceTest, TheEngineAnswersItsLatencyOnceItRunsTheNewestLatency)
{
    auto* plugIn = stereoType()->createPlugInInstance();
    ASSERT_EQ (plugIn->setProcessingHost (&host), 0);
    plugIn->prepareToProcess();
    // -1 stands for "no settled latency", which is different from a true latency of 0.
    EXPECT_EQ (plugIn->getEngineLatencySamples(), -1) << "before the first block";

    // A failed ASSERT in here leaves the lambda, not the test, so the checks after a call still
    // run.
    auto runBlock = [&] {
        auto input = sine ({ 0.5f, 0.5f }, kFrames);
        Buffers output (2, kFrames);
        auto in = input.block (kFrames);
        auto out = output.block (kFrames);
        ASSERT_EQ (plugIn->process (in, out), 0);
    };
    runBlock();
    EXPECT_EQ (plugIn->getEngineLatencySamples(), 0);

    // Two records of Drive wait when 4x comes.
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIDrive, 6.0, false);
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIDrive, 12.0, false);
    EXPECT_EQ (plugIn->getEngineLatencySamples(), 0) << "newer coefficients of the same latency wait";
    plugIn->setParameterValue (kOversamplingIndex, 2.0, false);
    EXPECT_EQ (plugIn->getEngineLatencySamples(), -1) << "coefficients of another latency are on their way";
    // One block is enough although two Drive records are ahead in the queue: the jump from 0 to 64
    // does not wait for them.
    runBlock();
    EXPECT_EQ (plugIn->getEngineLatencySamples(), 64) << "the next block runs the new latency";

    // A record of the same latency waits its turn.
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIDrive, -6.0, false);
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIComp, 20.0, false);
    runBlock();
    EXPECT_EQ (plugIn->getEngineLatencySamples(), 64) << "one record of the same latency still waits";
    runBlock();
    EXPECT_EQ (plugIn->getEngineLatencySamples(), 64);

    // Back to none, and a block runs before the record's producer is done pushing it: the block
    // took it, and answers its latency (the producer may be held there for many blocks).
    auto* instance = dynamic_cast<SorvikSoundStudiosDI*> (plugIn);
    ASSERT_NE (instance, nullptr);
    std::vector<int32_t> answered;
    // The hook runs inside setParameterValue(), in the middle of the push. Running blocks from it
    // plays the audio thread overtaking a held producer, on one thread and without timing luck.
    instance->setPushHook ([&] {
        for (int b = 0; b < 3; ++b)
        {
            runBlock();
            answered.push_back (plugIn->getEngineLatencySamples());
        }
    });
    plugIn->setParameterValue (kOversamplingIndex, 0.0, false);
    // Cleared at once, because the lambda refers to locals of this test and a later push would
    // call it again.
    instance->setPushHook (nullptr);
    // Without this the loop below would pass with nothing checked if the hook had never been
    // called.
    ASSERT_FALSE (answered.empty());
    for (size_t b = 0; b < answered.size(); ++b)
        EXPECT_EQ (answered[b], 0) << "block " << b << " run while the producer was held";

    plugIn->setProcessingHost (nullptr);
    plugIn->release();
}

TEST_F (SorvikSoundStudiosDIInstanceTest, IOConnectionControllerCommandsAndMeterWords)
{
    SorvikSoundStudiosDI plugIn (monoType(), &environment, 1);
    EXPECT_EQ (plugIn.getMeterPacketWordCount(), 1u);

    struct Recorder : KXIOConnectionController
    {
        using KXIOConnectionController::KXIOConnectionController;
        // One list for all three commands, each tagged with a letter, so their order is compared
        // as well as their values.
        std::vector<std::pair<char, uint32_t>> calls;
        void connectOutput (int32_t, uint32_t) override {}
        void connectInput (int32_t, uint32_t) override {}
        void sendPacket (QRAPacket&, int32_t, const QRAPacketSegment*) override {}
        void setInputCommand (uint32_t c) override { calls.push_back ({ 'i', c }); }
        void setOutputCommand (uint32_t c) override { calls.push_back ({ 'o', c }); }
        void setPacketCommand (uint32_t c) override { calls.push_back ({ 'p', c }); }
    } recorder (&plugIn);

    plugIn.configureIOConnectionController (&recorder);
    EXPECT_EQ (recorder.calls, (std::vector<std::pair<char, uint32_t>> { { 'i', 3 }, { 'o', 4 }, { 'p', 2 } }));
    // A null controller must be tolerated; returning at all is the check.
    plugIn.configureIOConnectionController (nullptr);
}

TEST_F (SorvikSoundStudiosDIInstanceTest, ContextRecordRunsTheEngineInHostMemory)
{
    SorvikSoundStudiosDI plugIn (stereoType(), &environment, 2);
    const uint32_t size = SorvikSoundStudiosDI::getDSPStateSize (1);

    // At least eight bytes short of the needed size. Elements of 64 bits keep the memory aligned
    // to eight bytes, as for the valid buffer below.
    std::vector<uint64_t> tooSmall ((size - 8) / 8);
    std::memset (tooSmall.data(), 0xAB, tooSmall.size() * 8);
    EXPECT_EQ (plugIn.initDSPStateInBuffer (tooSmall.data(), uint32_t (tooSmall.size() * 8)), 0);
    // Both calls return 0, so the untouched pattern is the sole sign that the short buffer was
    // refused.
    EXPECT_EQ (tooSmall[0], 0xABABABABABABABABull); // left as it was

    // Rounds up to whole words: a size of 20 bytes would give 27 / 8 = 3 words, or 24 bytes.
    std::vector<uint64_t> state ((size + 7) / 8);
    EXPECT_EQ (plugIn.initDSPStateInBuffer (state.data(), size), 0);

    const Coefficients c = record (6.0, 12.0);
    auto input = sine ({ 0.6f, 0.4f }, kFrames);
    Buffers output (2, kFrames), expected (2, kFrames);
    int32_t length = kFrames;

    // The record holds addresses only, even for the length, so buffers, coefficients and state
    // must all stay alive during the call. prepareToProcess() is not needed, as the engine lives
    // in the caller's memory.
    SorvikSoundStudiosDI::ContextRecord context { input.pointers.data(), output.pointers.data(), &length, nullptr, &c, state.data() };
    EXPECT_EQ (plugIn.processContext (&context), 0);

    auto reference = std::make_unique<dsp_zk_di<2>>();
    reference->process (input.pointers.data(), expected.pointers.data(), c, kFrames);
    EXPECT_EQ (output.data, expected.data);

    // Without an engine or a coefficient block nothing runs.
    Buffers untouched (2, kFrames, 7.0f);
    // Each of the two records lacks one pointer and shares the same output, so a single check
    // afterwards covers both, and the null context too.
    SorvikSoundStudiosDI::ContextRecord noEngine { input.pointers.data(), untouched.pointers.data(), &length, nullptr, &c, nullptr };
    SorvikSoundStudiosDI::ContextRecord noCoefficients { input.pointers.data(), untouched.pointers.data(), &length, nullptr, nullptr, state.data() };
    EXPECT_EQ (plugIn.processContext (&noEngine), 0);
    EXPECT_EQ (plugIn.processContext (&noCoefficients), 0);
    EXPECT_EQ (plugIn.processContext (nullptr), 0);
    EXPECT_EQ (untouched.data[1][5], 7.0f);
}

//==============================================================================
TEST_F (SorvikSoundStudiosDIInstanceTest, EndToEndStereoOutputEqualsTheEngineWithTheBuildersRecord)
{
    // The environment becomes the owner, which leaves group null; the type is therefore taken from
    // owned and not from stereoType().
    auto* owned = group.release();
    environment.addPlugInTypeGroup (owned);
    auto* type = owned->getPlugInType (1);

    auto* plugIn = type->createPlugInInstance();
    ASSERT_NE (plugIn, nullptr);
    EXPECT_EQ (plugIn->setProcessingHost (&host), 0);
    ASSERT_EQ (plugIn->getRuntimeArchitecture(), 13);

    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIDrive, 12.0, false);
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIComp, 20.0, false);
    plugIn->setParameterValue (kOversamplingIndex, 2.0, false);
    plugIn->prepareToProcess();

    // Taken from the instance because the builder's result depends on the rate; the helper's
    // default of 44100 need not be the one in use.
    const double rate = plugIn->getSampleRate();
    auto reference = std::make_unique<dsp_zk_di<2>>();
    // The exponent 2 repeats the oversampling set above. The lambda reads this record by
    // reference, so replacing it later changes what the reference engine runs.
    Coefficients expectedRecord = record (12.0, 20.0, rate, 2);

    auto runBlocks = [&] (int blocks, int offset)
    {
        for (int b = 0; b < blocks; ++b)
        {
            // Block b starts at offset + b * 256: the first run covers frames 0 to 1023, and the
            // second continues at 1024 without a jump in the sine.
            auto input = sine ({ 0.8f, 0.3f }, kFrames, offset + b * kFrames);
            Buffers output (2, kFrames), expected (2, kFrames);
            auto in = input.block (kFrames);
            auto out = output.block (kFrames);
            ASSERT_EQ (plugIn->process (in, out), 0);
            reference->process (input.pointers.data(), expected.pointers.data(), expectedRecord, kFrames);
            // Checked per block, so a failure names the first block where the engines part. After
            // that their states differ and later blocks would tell nothing new.
            ASSERT_EQ (output.data, expected.data) << "block " << b;
        }
    };

    runBlocks (4, 0);
    EXPECT_EQ (plugIn->getLatencySamples(), type->getLatencySamples() + 64);

    // A later change reaches the next block after a reset drops the waiting records.
    plugIn->setParameterValue (KX::kSorvikSoundStudiosDIDrive, -6.0, false);
    // The reference engine is neither rebuilt nor reset here, so equality below also requires that
    // a reset leaves the running engine's history alone.
    plugIn->resetProcessing();
    expectedRecord = record (-6.0, 20.0, rate, 2);
    runBlocks (3, 4 * kFrames);

    // Detached while host and instance are both alive, and before the release ends the instance.
    plugIn->setProcessingHost (nullptr);
    plugIn->release();
}
