/*
 * Checks how parameter values turn into the coefficient record the engine runs on and into the
 * compressor curve a display draws. A store triggers the change listener, which pulls packets from
 * the values; other tests pull the packets or build the record directly, without a listener.
 * Building a record also renews the curve, so tests store, then build, then read. The last two
 * tests read curves on one thread while others replace them, and count any read that mixes two
 * curves.
 */
#include "core/model/flushers/KXCoefficientUpdateBatch.h"
#include "core/parameters/KXParameterValuesCoefficientFlusher.h"
#include "dsp/product/SorvikSoundStudiosDIParameterSet.h"
#include "dsp/product/SorvikSoundStudiosDIParameterValues.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "tests/dsp/product/ProductTestMath.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

using namespace KX;
using Coefficients = dsp_zk_di_types::Coefficients;

namespace
{
/** The values of one instance over a set built the way the plug-in type builds it. */
struct Instance
{
    // The codes are set before the values are created. The static cast relies on the set creating
    // the product's own class.
    Instance()
    {
        set.setPluginFamilyCode (KXFourCC ("KXQ "));
        set.setPluginCode (KXFourCC ("ZKD2"));
        values.reset (static_cast<SorvikSoundStudiosDIParameterValues*> (set.createParameterValues()));
    }

    // Declared before the values so that it outlives them: members are destroyed in reverse order.
    SorvikSoundStudiosDIParameterSet set;
    std::unique_ptr<SorvikSoundStudiosDIParameterValues> values;
};

/** Stands in for the instance's flusher: runs the framework's packet protocol on every flush
    (ask the values for packets through their interface, deliver, give the vector back) and
    keeps what was delivered. */
class CollectingFlusher : public KXParameterValuesCoefficientFlusher
{
public:
    // A copy of one packet that stays readable after the packet has gone back. A packet without
    // data leaves bytes empty while length keeps the size the packet stated.
    struct Delivery
    {
        uint32_t code;
        uint64_t length;
        std::vector<uint8_t> bytes;
    };

    CollectingFlusher() : KXParameterValuesCoefficientFlusher (nullptr) {}

    void flush (IKXParameterValues* values) override
    {
        ++flushes;
        // The packets are read and copied while the batch is alive; nothing may keep a packet
        // pointer past the end of this function.
        KXCoefficientUpdateBatch batch (*values, false);

        for (const auto* packet : batch.getPackets())
        {
            Delivery d { packet->mCode, packet->mByteLength, {} };
            if (packet->mData != nullptr)
                d.bytes.assign (packet->mData, packet->mData + packet->mByteLength);
            deliveries.push_back (std::move (d));
        }
    }

    uint32_t getHostStatus() override { return 0; }

    // Counted apart from the deliveries, so a flush that brought no packet can be told from no
    // flush at all.
    int flushes = 0;
    std::vector<Delivery> deliveries;
};

// Maps the inputs through one kind of curve. The outputs start at -999, far from the levels used
// here, so a slot the call skipped makes the caller's comparison fail.
std::vector<float> curve (SorvikSoundStudiosDIParameterValues& values, int32_t kind, const std::vector<float>& inputs)
{
    std::vector<float> outputs (inputs.size(), -999.0f);
    EXPECT_TRUE (values.getCurveData (kind, (int32_t) inputs.size(), inputs.data(), outputs.data()));
    return outputs;
}

using producttest::gainOfDb;
} // namespace

//==============================================================================
TEST (SorvikSoundStudiosDIParameterValues, OneChangeYieldsExactlyOnePacketHoldingTheRecord)
{
    Instance instance;
    auto& values = *instance.values;
    auto* flusher = new CollectingFlusher;
    values.setChangeListener (flusher);

    values.setParameterValue (kSorvikSoundStudiosDIDrive, 6.0, nullptr);

    // Exactly one also means that installing the listener did not cause a flush by itself.
    EXPECT_EQ (flusher->flushes, 1);
    ASSERT_EQ (flusher->deliveries.size(), 1u);
    const auto& packet = flusher->deliveries[0];
    EXPECT_EQ (packet.code, 0u);
    EXPECT_EQ (packet.length, 256u);
    // Has to stop the test on a wrong size, because the memcmp below reads 256 bytes.
    ASSERT_EQ (packet.bytes.size(), 256u);

    // Starts from the default settings and changes Drive alone; 44100 and exponent 0 are what a
    // fresh instance runs at.
    SorvikSoundStudiosDISettings expected;
    expected.drive = 6.0;
    const Coefficients record = buildCoefficients (expected, 44100.0, 0);
    // Compares raw bytes, so padding and unused fields count too: two builds from equal settings
    // have to agree in every byte.
    EXPECT_EQ (std::memcmp (packet.bytes.data(), &record, 256), 0);

    // A bracket of several changes is still one flush and one packet, built from the end state.
    values.beginAccumulatingUpdates();
    values.setParameterValue (kSorvikSoundStudiosDIComp, 20.0, nullptr);
    values.setParameterValue (kSorvikSoundStudiosDIMasterBypass, 1.0, nullptr);
    values.flushAccumulatedUpdates();

    // The count goes from 1 to 2, so neither store inside the bracket flushed on its own.
    EXPECT_EQ (flusher->flushes, 2);
    ASSERT_EQ (flusher->deliveries.size(), 2u);
    // Drive is still 6 dB from the first part: a record holds the complete settings, not just what
    // changed.
    expected.comp = 20.0;
    expected.bypassed = true;
    const Coefficients second = buildCoefficients (expected, 44100.0, 0);
    ASSERT_EQ (flusher->deliveries[1].bytes.size(), 256u);
    EXPECT_EQ (std::memcmp (flusher->deliveries[1].bytes.data(), &second, 256), 0);

    values.setChangeListener (nullptr);
}

TEST (SorvikSoundStudiosDIParameterValues, EachFlushReplacesWhatTheVectorHeld)
{
    Instance instance;
    auto& values = *instance.values;

    // Whatever a caller left in the vector is released, null entries included.
    std::vector<QRAPacket*> packets { new QRAPacket (16, 0x1000000), nullptr, new QRAPacket (256, 0) };
    values.getCoefficientUpdates (packets);
    ASSERT_EQ (packets.size(), 1u);

    // The vector still holds the packet of the first call. A size of 1 afterwards shows that the
    // packet was replaced, not added to.
    values.getCoefficientUpdates (packets);
    ASSERT_EQ (packets.size(), 1u);
    EXPECT_EQ (packets[0]->mCode, 0u);
    EXPECT_EQ (packets[0]->mByteLength, 256u);

    values.releaseCoefficientUpdates (packets);
    EXPECT_TRUE (packets.empty());
}

TEST (SorvikSoundStudiosDIParameterValues, RecordFollowsEveryInput)
{
    Instance instance;
    auto& values = *instance.values;

    // No listener is installed here, so the stores deliver nothing and the test fetches the record
    // itself once all inputs are set.
    values.setSampleRate (48000.0);
    values.setOversamplingExponent (2);
    values.setParameterValue (kSorvikSoundStudiosDIDrive, -24.0, nullptr);
    values.setParameterValue (kSorvikSoundStudiosDIComp, 20.0, nullptr);
    values.setBypassed (true, nullptr);

    std::vector<QRAPacket*> packets;
    values.getCoefficientUpdates (packets);
    ASSERT_EQ (packets.size(), 1u);

    // The record is copied out before the packets are released, since mData belongs to the packet.
    Coefficients c;
    std::memcpy (&c, packets[0]->mData, sizeof (c));
    values.releaseCoefficientUpdates (packets);
    EXPECT_TRUE (packets.empty());

    // Decibels become linear gain as 10^(dB / 20): -24 dB gives 10^-1.2 = 0.0631, and the inverse
    // 10^1.2 = 15.85.
    EXPECT_FLOAT_EQ (c.driveGain, 0.0630957f);
    EXPECT_FLOAT_EQ (c.inverseDriveGain, 15.848932f);
    EXPECT_EQ (c.bypass, 1u);
    EXPECT_EQ (c.oversamplingFactor, 4u);
    // The stages run at the oversampled rate: exponent 2 is a factor of 4, and 4 * 48000 = 192000.
    EXPECT_EQ (c.stage1.sampleRate, 192000.0f);
    EXPECT_EQ (c.stage2.sampleRate, 192000.0f);
    // Comp sets the threshold below full scale: 20 dB gives 10^(-20 / 20) = 0.1.
    EXPECT_FLOAT_EQ (c.stage2.threshold, 0.1f);
    // One over a time in samples at the oversampled rate: 76.8 samples at 192000 Hz are 0.4 ms,
    // and the 14400 of the release are 75 ms. A change of rate or factor therefore changes both.
    EXPECT_FLOAT_EQ (c.stage2.attack, 1.0f / 76.8f);
    EXPECT_FLOAT_EQ (c.stage2.release, 1.0f / 14400.0f);

    // The "OS Ratio" row reaches the record the same way.
    values.setParameterValue (values.getNumParameters() - 1, 4.0, nullptr);
    // The last parameter takes over from the exponent set directly above: 4 gives 2^4 = 16 instead
    // of 4.
    EXPECT_EQ (values.buildCurrentCoefficients().oversamplingFactor, 16u);
}

//==============================================================================
TEST (SorvikSoundStudiosDIParameterValues, CurveIsFlatUntilTheCompressorIsOn)
{
    Instance instance;
    auto& values = *instance.values;
    // The comparisons are exact, so a flat curve has to copy its input; a trip through linear gain
    // and back could change the last bits.
    const std::vector<float> levels { -80.0f, -40.0f, -12.5f, 0.0f };

    // Before any build, and with Comp at 0, every kind copies its input.
    for (int32_t kind = 0; kind < 4; ++kind)
        EXPECT_EQ (curve (values, kind, levels), levels);

    // A build with Comp at its default of 0 yields a curve marked as off, which must read as flat
    // just like the state before any build.
    values.buildCurrentCoefficients();
    EXPECT_EQ (values.getCompressorCurve().mEnabled, 0u);
    EXPECT_EQ (curve (values, 1, levels), levels);
}

TEST (SorvikSoundStudiosDIParameterValues, CurveMapsLevelsThroughTheSecondStage)
{
    Instance instance;
    auto& values = *instance.values;
    values.setParameterValue (kSorvikSoundStudiosDIComp, 40.0, nullptr);
    // The curve follows the last build, so the new Comp value has to go through one before the
    // curve is read.
    values.buildCurrentCoefficients();

    const auto c = values.getCompressorCurve();
    EXPECT_EQ (c.mType, 2u);
    EXPECT_EQ (c.mEnabled, 1u);
    // 40 dB of Comp gives 10^(-40 / 20) = 0.01. The gain below is +7 dB, 10^(7 / 20) = 2.2387, and
    // the floor is its reciprocal, -7 dB.
    EXPECT_FLOAT_EQ ((float) c.mThreshold, 0.01f);
    EXPECT_FLOAT_EQ ((float) c.mGain, 2.2387211f);
    EXPECT_FLOAT_EQ ((float) c.mRatio, 4.1f);
    EXPECT_EQ (c.mKneeShape, 1.0);
    EXPECT_FLOAT_EQ ((float) c.mFloor, 0.44668359f);

    // Independent evaluation of the stage: g = 2r - r^2 above threshold, at least the floor.
    auto expectedDb = [] (double inDb)
    {
        const double x = gainOfDb (inDb), t = 0.01, m = gainOfDb (7.0);
        double g = 1.0;
        if (x >= t)
        {
            // At the threshold r is 1 and g = 2 - 1 = 1, so the curve has no step there. At -30
            // dB, x / t is 3.162, r is 0.419 and g is 0.662, or -3.58 dB; with 7 dB of make-up the
            // output is -26.58 dB.
            const double r = std::pow (x / t, 1.0 / 4.1 - 1.0);
            // Limits the reduction to 7 dB. At 0 dB the formula alone would give g = 0.06, so the
            // floor of 0.447 takes over.
            g = std::max (2.0 * r - r * r, gainOfDb (-7.0));
        }
        return 20.0 * std::log10 (g * x * m);
    };

    // Covers each part of the curve: -60 and -45 lie below the -40 dB threshold, -39 just above
    // it, -30 on the bend, and -10 and 0 where the floor holds.
    const std::vector<float> levels { -60.0f, -45.0f, -39.0f, -30.0f, -10.0f, 0.0f };
    for (int32_t kind : { 1, 3 })
    {
        const auto out = curve (values, kind, levels);
        for (size_t i = 0; i < levels.size(); ++i)
            EXPECT_NEAR (out[i], expectedDb (levels[i]), 1e-4) << "kind " << kind << " at " << levels[i] << " dB";
    }

    // Below the threshold only the make-up shows; at full scale the floor and make-up cancel.
    EXPECT_NEAR (curve (values, 1, { -45.0f })[0], -38.0f, 1e-4);
    EXPECT_NEAR (curve (values, 1, { 0.0f })[0], 0.0f, 1e-4);

    // Kinds 0 and 2 stay flat while the compressor is on.
    EXPECT_EQ (curve (values, 0, levels), levels);
    EXPECT_EQ (curve (values, 2, levels), levels);
}

TEST (SorvikSoundStudiosDIParameterValues, UnknownCurveKindsWriteNothing)
{
    Instance instance;
    auto& values = *instance.values;
    const float in[] = { -20.0f };

    for (int32_t kind : { -1, 4, 100 })
    {
        // A value the curve would not produce, so an unchanged 123 proves that a refused call left
        // the output alone.
        float out[] = { 123.0f };
        EXPECT_FALSE (values.getCurveData (kind, 1, in, out));
        EXPECT_EQ (out[0], 123.0f);
    }

    float out[] = { 123.0f };
    // A known kind with no points succeeds and still writes nothing.
    EXPECT_TRUE (values.getCurveData (1, 0, in, out));
    EXPECT_EQ (out[0], 123.0f);

    // The display range does not depend on the kind: 4 gets the same -80 to 0 dB although
    // getCurveData refuses it.
    for (int32_t kind : { 0, 1, 4 })
    {
        // Starts at 1, which is neither expected bound, so each of the four has to be written by
        // the call.
        float xMin = 1, xMax = 1, yMin = 1, yMax = 1;
        EXPECT_TRUE (values.getCurveDataDisplayRange (kind, xMin, xMax, yMin, yMax));
        EXPECT_EQ (xMin, -80.0f);
        EXPECT_EQ (xMax, 0.0f);
        EXPECT_EQ (yMin, -80.0f);
        EXPECT_EQ (yMax, 0.0f);
    }
}

//==============================================================================
// A display thread reads the curve while the parameter side rebuilds it: every read must be
// one whole curve, never the threshold of one build with the make-up of another.
TEST (SorvikSoundStudiosDIParameterValuesThreads, CurveReadsAreNeverTorn)
{
    Instance instance;
    auto& values = *instance.values;

    values.setParameterValue (kSorvikSoundStudiosDIComp, 10.0, nullptr);
    // Keeps the stage of both builds as the two curves a read may show. The second build leaves
    // the 40 dB curve in place before the reader starts, so its first read already matches one of
    // them.
    const auto low = values.buildCurrentCoefficients().stage2;
    values.setParameterValue (kSorvikSoundStudiosDIComp, 40.0, nullptr);
    const auto high = values.buildCurrentCoefficients().stage2;
    // If the two curves shared a threshold or a make-up gain, a mixture of them would go
    // unnoticed. The check comes before the thread starts, as leaving the test with a running
    // thread would end the program.
    ASSERT_NE (low.threshold, high.threshold);
    ASSERT_NE (low.makeupGain, high.makeupGain);

    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };
    std::atomic<int> reads { 0 };

    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto c = values.getCompressorCurve();
            // Widening a float to double is exact, so equality is the right test: a value that
            // differs at all came from somewhere else.
            const bool isLow = c.mThreshold == (double) low.threshold && c.mGain == (double) low.makeupGain;
            const bool isHigh = c.mThreshold == (double) high.threshold && c.mGain == (double) high.makeupGain;
            if (! (isLow || isHigh) || c.mEnabled != 1 || c.mType != 2)
                ++torn;
            ++reads;

            // Goes through the mapping as well, which reads the curve separately; a mixed curve
            // might show up as an infinite or undefined output.
            float out = 0.0f;
            const float in = -20.0f;
            values.getCurveData (1, 1, &in, &out);
            if (! std::isfinite (out))
                ++torn;
        }
    });

    std::vector<QRAPacket*> packets;
    // Runs at least 3000 rebuilds, and longer if the reader has not made 100 reads by then, so a
    // slow thread start cannot let the test pass without any overlap.
    for (int i = 0; i < 3000 || reads.load() < 100; ++i)
    {
        values.setParameterValue (kSorvikSoundStudiosDIComp, (i & 1) ? 10.0 : 40.0, nullptr);
        // Rebuilds the record and with it the curve. The call also releases the packet of the
        // round before, so the vector does not grow and one release after the loop is enough.
        values.getCoefficientUpdates (packets);
    }

    // Has to come before the join, because the reader loops until it sees the flag.
    done = true;
    reader.join();
    values.releaseCoefficientUpdates (packets);

    EXPECT_EQ (torn.load(), 0);
}

TEST (SorvikSoundStudiosDIParameterValuesThreads, ConcurrentPublishersLeaveWholeCurves)
{
    KXPublishedTransferCurve published;
    // Fills each field from one number, so a read is whole exactly when its fields agree with each
    // other. The values 1 and 2 survive the conversion to the integer fields.
    auto make = [] (double v)
    {
        KXTransferCurve c;
        c.mType = (uint32_t) v;
        c.mThreshold = c.mKneeStart = c.mGain = c.mRatio = c.mKneeShape = c.mFloor = v;
        c.mEnabled = (uint32_t) v;
        return c;
    };

    std::atomic<bool> done { false };
    std::atomic<int> torn { 0 };

    auto writer = [&] (double v)
    {
        for (int i = 0; i < 5000; ++i)
            published.publish (make (v));
    };

    // Starts before the writers and may read the curve as it was first constructed; the fields of
    // that one have to agree as well.
    std::thread reader ([&]
    {
        while (! done.load())
        {
            const auto c = published.read();
            const double v = c.mThreshold;
            if (c.mKneeStart != v || c.mGain != v || c.mRatio != v || c.mKneeShape != v || c.mFloor != v
                || c.mType != (uint32_t) v || c.mEnabled != (uint32_t) v)
                ++torn;
        }
    });

    // Two threads publish into the same object at once, so publishing must hold up against another
    // publisher and not just against a reader.
    std::thread a (writer, 1.0), b (writer, 2.0);
    a.join();
    b.join();
    // Set after both writers have finished, so the reader keeps checking for as long as anything
    // is published.
    done = true;
    reader.join();

    EXPECT_EQ (torn.load(), 0);
    // Which writer comes last is left to the scheduler, so either value is right, but nothing else
    // is.
    const double last = published.read().mThreshold;
    EXPECT_TRUE (last == 1.0 || last == 2.0);
}
