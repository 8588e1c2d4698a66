// The AAX side of the shipped library, loaded the way an AAX host loads it: the describe step
// call by call, effects on mono and stereo tracks rendering what the product's engine renders,
// a track the product has no type for, and the legacy state chunks through SetChunk.
#include "adapters/aax/KXAAXLegacyChunks.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "platform/aax/AAX_CChunkDataParser.h"
#include "platform/aax/AAX_IEffectParameters.h"
#include "tests/adapters/unit/aax/KXAAXExpectedDescribe.h"
#include "tests/platform/aax/harness/AAXHarnessFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace
{
using namespace KXTest;

// One render call's length, and also the stride of inputSample: block b starts at sample b * 256,
// so the blocks join into one unbroken signal.
constexpr int32_t kFrames = 256;
// Field indexes in the algorithm's context record. The coefficient index also names the controller
// port whose posted packets the tests read back.
constexpr int32_t kFieldCoefficients = 4, kFieldDSPState = 5, kFieldPlugIn = 6;

class AAXHost : public AAXHarnessFixture
{
protected:
    AAXHost() : AAXHarnessFixture (KX_AAX_BINARY, KXAAXExpected::kEffectId) {}

    /** An effect inserted on a track of the stem format, initialised by the host. */
    std::unique_ptr<AAXHarnessEffect> insert (AAX_EStemFormat stem)
    {
        // EXPECT and not ASSERT: gtest's ASSERT macros return void, which does not compile in a
        // function that returns a value.
        const size_t component = AAXHarnessEffect::findComponent (*descriptor, stem);
        EXPECT_LT (component, descriptor->GetComponents().size());
        return insertComponent (component);
    }

    static std::vector<double> allNormalized (AAXHarnessEffect& effect)
    {
        std::vector<double> values;
        // The order is relied on below: index 2 is thrs, which the legacy tests replace or leave
        // out, and 0, 1, 3 and 4 are the values that must stay put.
        for (const char* id : { "mbyp", "driv", "thrs", "abBl", "sOSe" })
            values.push_back (normalized (effect, id));
        return values;
    }
};

// The first sine is shifted by 0.9 radians per channel, so swapped or duplicated channels would
// show in a stereo comparison. The peaks add up to at most 0.9, which stays below full scale.
float inputSample (int channel, int block, int i)
{
    const int n = block * kFrames + i;
    return 0.7f * std::sin (0.029f * float (n) + 0.9f * float (channel)) + 0.2f * std::sin (0.0063f * float (n));
}

/** A big-endian 'All ' record with unity gains and the compressor threshold given. */
AAX_SPlugInChunk allChunk (double compThreshold, size_t size = kAAXAllStateRecordSize)
{
    // The buffer holds at least the full record whatever size is asked for, because the writes
    // below reach byte 1084 (1076 + 8). A smaller size only shortens the length given to SetData.
    std::vector<uint8_t> bytes (std::max (size, kAAXAllStateRecordSize), 0);
    const auto put = [&] (size_t offset, double value)
    {
        uint64_t bits;
        std::memcpy (&bits, &value, sizeof bits);
        // Most significant byte first on any machine: 1.0 has the bits 0x3FF0000000000000, so it
        // is stored as 3F F0 and six zero bytes.
        for (int i = 0; i < 8; ++i)
            bytes[offset + size_t (i)] = uint8_t (bits >> (56 - 8 * i));
    };
    for (size_t offset : { 4, 32, 104, 1076 })
        put (offset, 1.0);
    // The eight filter entries lie 120 bytes apart from byte 116, with the gain 16 bytes into
    // each: filter 0 at byte 132, filter 7 at 972.
    for (int filter = 0; filter < 8; ++filter)
        put (116 + size_t (filter) * 120 + 16, 1.0);
    // A linear gain, while Comp is in dB: the tests expect 20 * log10 of it, so 2.0 stands for
    // about 6.02 dB.
    put (72, compThreshold);

    AAX_SPlugInChunk chunk;
    chunk.fChunkID = kAAXAllStateChunkID;
    chunk.SetData (bytes.data(), size);
    return chunk;
}
// Passes the chunk's own ID, so the ID argument and the chunk cannot disagree.
AAX_Result setChunk (AAX_IEffectParameters* p, const AAX_SPlugInChunk& chunk)
{
    return p->SetChunk (chunk.fChunkID, &chunk);
}

// The return value only tells whether the comparison ran; the verdict comes back in equal, so
// callers check both.
AAX_Result compareChunk (AAX_IEffectParameters* p, const AAX_SPlugInChunk& chunk, bool& equal)
{
    return p->CompareActiveChunk (&chunk, &equal);
}
} // namespace

//==============================================================================
TEST_F (AAXHost, GoldenLogOfTheDescribeCalls)
{
    // The state sizes come from the engine linked into this test, so the expected lines follow a
    // change in the engine's size without being edited.
    const auto expected = KXAAXExpected::describeCalls (int (SorvikSoundStudiosDI::getDSPStateSize (0)),
                                                        int (SorvikSoundStudiosDI::getDSPStateSize (1)));
    const auto& actual = collection.log().lines();
    // Only the common length is walked, which keeps both indexes in range. The size check after
    // the loop catches calls that are missing or surplus at the end.
    for (size_t i = 0; i < std::min (expected.size(), actual.size()); ++i)
        EXPECT_EQ (expected[i], actual[i]) << "call " << i;
    EXPECT_EQ (expected.size(), actual.size());
    EXPECT_TRUE (services.assertions().empty());
    EXPECT_EQ (std::vector<std::string> { "TarvelDI" }, collection.GetPackageNames());
}

TEST_F (AAXHost, RenderEqualsTheProductEngineMonoAndStereo)
{
    const struct { AAX_EStemFormat stem; int channels; double drive; double comp; } rows[] = {
        { AAX_eStemFormat_Mono, 1, 0.5, 0.0 },
        { AAX_eStemFormat_Mono, 1, 0.8, 0.6 },
        { AAX_eStemFormat_Stereo, 2, 0.5, 0.0 },
        { AAX_eStemFormat_Stereo, 2, 0.9, 0.4 },
    };
    // Declared before the group and the reference engines that get its address, so it is destroyed
    // after them.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group (createPlugInTypeGroup (&environment));

    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "channels " << row.channels << " drive " << row.drive << " comp " << row.comp);
        auto effect = insert (row.stem);
        auto* record = effect->addAlgorithmInstance (kFrames);
        ASSERT_NE (nullptr, record);
        void* owner = nullptr;
        // The field is raw bytes that hold a pointer, so it is copied out and not cast. Null would
        // mean that the record has no instance to render with.
        std::memcpy (&owner, record->fieldData (kFieldPlugIn), sizeof owner);
        ASSERT_NE (nullptr, owner);

        auto* p = effect->parameters();
        ASSERT_EQ (AAX_SUCCESS, p->SetParameterNormalizedValue ("driv", row.drive));
        ASSERT_EQ (AAX_SUCCESS, p->SetParameterNormalizedValue ("thrs", row.comp));
        ASSERT_EQ (AAX_SUCCESS, p->GenerateCoefficients());
        ASSERT_GT (effect->controller().packetCount (kFieldCoefficients), 0);
        const auto packet = effect->controller().latestPacket (kFieldCoefficients);
        ASSERT_EQ (size_t (SorvikSoundStudiosDI::kCoefficientBlockSize), packet.size());

        // The product's engine in this process, with the block the effect posted.
        SorvikSoundStudiosDI reference (group->getPlugInType (row.channels - 1), &environment, uint32_t (row.channels));
        reference.prepareToProcess();
        // Using the posted bytes, and not coefficients computed here, means that a mismatch below
        // points at rendering and not at the conversion of parameters.
        QRAPacket coefficients (packet.size(), 0);
        std::memcpy (coefficients.mData, packet.data(), packet.size());
        reference.receiveCoefficientPacket (coefficients);

        std::vector<std::vector<float>> in (size_t (row.channels), std::vector<float> (size_t (kFrames), 0.0f));
        auto out = in;
        std::vector<float*> inPointers, outPointers;
        for (int c = 0; c < row.channels; ++c)
        {
            inPointers.push_back (in[size_t (c)].data());
            outPointers.push_back (out[size_t (c)].data());
        }

        double difference = 0.0;
        for (int b = 0; b < 5; ++b)
        {
            // One assignment feeds the same float to both sides; without identical input the exact
            // comparison below could not hold.
            for (int c = 0; c < row.channels; ++c)
                for (int i = 0; i < kFrames; ++i)
                    in[size_t (c)][size_t (i)] = record->input (c)[i] = inputSample (c, b, i);
            QRAAudioBlock inBlock { kFrames, row.channels, 0, inPointers.data() };
            QRAAudioBlock outBlock { kFrames, row.channels, 0, outPointers.data() };
            // Both sides carry state from block to block, so each must process every block exactly
            // once and in the same order.
            ASSERT_EQ (0, reference.process (inBlock, outBlock));
            effect->render (kFrames);

            for (int c = 0; c < row.channels; ++c)
                for (int i = 0; i < kFrames; ++i)
                {
                    // No tolerance: input and coefficients are bit for bit the same. ASSERT stops
                    // at the first wrong sample, as the samples after it would mostly repeat the
                    // same failure.
                    ASSERT_EQ (out[size_t (c)][size_t (i)], record->output (c)[i]) << "block " << b << " channel " << c << " frame " << i;
                    difference += std::fabs (double (record->output (c)[i] - record->input (c)[i]));
                }
        }
        // Drive away from its middle really changed the signal.
        if (row.drive != 0.5)
            EXPECT_GT (difference, 1.0);
    }
}

TEST_F (AAXHost, DriveChangesReachTheCoefficientPort)
{
    auto effect = insert (AAX_eStemFormat_Stereo);
    auto* p = effect->parameters();
    // Posts a baseline. Drive is all that the test alters between the two posts, so a difference
    // between the packets comes from it.
    ASSERT_EQ (AAX_SUCCESS, p->GenerateCoefficients());
    const auto before = effect->controller().latestPacket (kFieldCoefficients);
    ASSERT_EQ (AAX_SUCCESS, p->SetParameterNormalizedValue ("driv", 0.9));
    ASSERT_EQ (AAX_SUCCESS, p->GenerateCoefficients());
    EXPECT_NE (before, effect->controller().latestPacket (kFieldCoefficients));
}

TEST_F (AAXHost, TrackWithoutAPlugInTypeFailsCleanly)
{
    // A three-channel track: the product has no type for it. The host still makes algorithm
    // instances and renders; nothing may touch a missing instance.
    AAX_CComponentDescriptor component (*descriptor->GetComponents()[0]);
    // The parts are put together by hand because insert() looks up a component by stem format and
    // returns an effect the host has initialised, whereas here Initialize has to fail.
    AAXHarnessController controller (0x00020003, 0x00020003, 48000.0f);
    controller.declarePort (kFieldCoefficients, SorvikSoundStudiosDI::kCoefficientBlockSize);
    AAXHarnessAutomation automation;
    AAXHarnessTransport transport;

    // The test owns this object, so it must call Uninitialize and delete itself.
    auto* p = static_cast<AAX_IEffectParameters*> (descriptor->GetProcedures().Create (AAX_ProcPtrID_Create_EffectParameters));
    ASSERT_NE (nullptr, p);
    automation.setEffect (p);
    // The object stays in use after the refusal: the field reset, the algorithm calls and
    // GenerateCoefficients below all run against a parameters object that was not initialised.
    EXPECT_NE (AAX_SUCCESS, p->Initialize (&controller, &automation, &transport));

    AAXContextRecord record (component, 3, 3, kFrames);
    for (const auto& f : record.fields())
        if (f.kind == AAX_CComponentDescriptor::FieldKind::privateData)
            p->ResetFieldData (f.index, record.fieldData (f.index), f.size);
    // Starts as a non-null marker, so the check passes only if the reset really left null in the
    // field; starting from nullptr would prove nothing.
    void* owner = reinterpret_cast<void*> (1);
    std::memcpy (&owner, record.fieldData (kFieldPlugIn), sizeof owner);
    EXPECT_EQ (nullptr, owner);

    const auto& proc = component.GetProcessProcs().at (0);
    EXPECT_EQ (0, proc.instanceInit (record.record(), AAX_InitAction_Adding));
    // A marker value: if it is still there after process, the algorithm wrote nothing to that
    // sample.
    for (int i = 0; i < kFrames; ++i)
        record.output (0)[i] = 5.0f;
    record.setFrames (kFrames);
    // process takes a range of record pointers, with the end one past the last, so a single record
    // needs a one-element array.
    void* records[] = { record.record() };
    proc.process (records, records + 1);
    EXPECT_EQ (5.0f, record.output (0)[kFrames / 2]);
    EXPECT_EQ (0, proc.instanceInit (record.record(), AAX_InitAction_Removing));
    EXPECT_EQ (AAX_SUCCESS, p->GenerateCoefficients());

    p->Uninitialize();
    // Unlinked before the delete, so the automation object is not left with a dangling pointer.
    automation.setEffect (nullptr);
    delete p;
}

//==============================================================================
TEST_F (AAXHost, LegacyRecordChangesOnlyComp)
{
    auto effect = insert (AAX_eStemFormat_Stereo);
    auto* p = effect->parameters();
    auto expected = allNormalized (*effect);

    // A threshold gain of 10 is Comp 20 dB, the middle of its 0..40 range.
    ASSERT_EQ (AAX_SUCCESS, setChunk (p, allChunk (10.0)));
    // thrs alone moves, from 20 / 40; the other entries keep what was read before the chunk.
    expected[2] = 0.5;
    const auto after = allNormalized (*effect);
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR (expected[i], after[i], 1e-6) << i;

    bool equal = false;
    EXPECT_EQ (AAX_SUCCESS, compareChunk (p, allChunk (10.0), equal));
    EXPECT_TRUE (equal);
    // A gain of 2 is about 6.02 dB, or 0.15 normalised, which is clearly apart from the active
    // 0.5.
    EXPECT_EQ (AAX_SUCCESS, compareChunk (p, allChunk (2.0), equal));
    EXPECT_FALSE (equal);
}

TEST_F (AAXHost, LegacyRecordAsksTheHostForCompOnly)
{
    auto effect = insert (AAX_eStemFormat_Mono);
    auto* p = effect->parameters();
    const auto before = allNormalized (*effect);
    // Drops what inserting the effect logged, so the list below holds only the calls that SetChunk
    // caused.
    effect->automation().clearCalls();

    ASSERT_EQ (AAX_SUCCESS, setChunk (p, allChunk (0.5)));

    // Only Comp is asked for. The record's -6.0206 dB lies below Comp's 0..40 range, so the
    // request carries the bottom of the range.
    std::vector<std::string> sets;
    for (const auto& call : effect->automation().calls())
        if (call.rfind ("set ", 0) == 0)
            sets.push_back (call);
    ASSERT_EQ (1u, sets.size()) << testing::PrintToString (effect->automation().calls());
    EXPECT_EQ (0u, sets[0].rfind ("set thrs ", 0)) << sets[0];
    // "set thrs " is nine characters long, so the number starts at index 9.
    const double requested = std::stod (sets[0].substr (9));
    // Exact, because a value clamped to the bottom of the range carries no rounding from the dB
    // conversion.
    EXPECT_EQ (0.0, requested);

    const auto after = allNormalized (*effect);
    for (size_t i : { 0, 1, 3, 4 })
        EXPECT_EQ (before[i], after[i]) << i;
}

TEST_F (AAXHost, ShortOrNonFiniteLegacyRecordChangesNothing)
{
    auto effect = insert (AAX_eStemFormat_Stereo);
    auto* p = effect->parameters();
    // Comp is first moved to 0.5, so a wrongly applied record would show: a gain of 2 would give
    // about 0.15, a clamp to the bottom 0.
    ASSERT_EQ (AAX_SUCCESS, setChunk (p, allChunk (10.0)));
    const auto before = allNormalized (*effect);
    int32_t changes = 0;
    // The counter also catches a parameter that is set again to the value it already has, which
    // comparing values would miss.
    p->GetNumberOfChanges (&changes);

    // One byte short. The threshold at byte 72 is still complete, so only the length can be the
    // reason for refusing it.
    EXPECT_NE (AAX_SUCCESS, setChunk (p, allChunk (2.0, kAAXAllStateRecordSize - 1)));
    EXPECT_EQ (before, allNormalized (*effect));

    // A threshold gain of 0 has no level in dB: Comp keeps its value, the record is taken.
    EXPECT_EQ (AAX_SUCCESS, setChunk (p, allChunk (0.0)));
    EXPECT_EQ (before, allNormalized (*effect));
    int32_t changesAfter = 0;
    p->GetNumberOfChanges (&changesAfter);
    EXPECT_EQ (changes, changesAfter);
}

TEST_F (AAXHost, ControlsChunkSetsTheParameters)
{
    auto effect = insert (AAX_eStemFormat_Mono);
    auto* p = effect->parameters();
    AAX_CChunkDataParser parser;
    // Controls chunks carry plain dB values: 30 of 0..40 is 0.75, and 12 on -24..24 is (12 + 24) /
    // 48 = 0.75. One is written as a double and the other as a float, so both kinds must be read.
    parser.AddDouble ("thrs", 30.0);
    parser.AddFloat ("driv", 12.0f);
    AAX_SPlugInChunk chunk;
    chunk.fChunkID = AAX_ControlsChunkID;
    ASSERT_TRUE (parser.WriteChunk (&chunk));

    ASSERT_EQ (AAX_SUCCESS, p->SetChunk (AAX_ControlsChunkID, &chunk));
    EXPECT_NEAR (0.75, normalized (*effect, "thrs"), 1e-6);
    EXPECT_NEAR (0.75, normalized (*effect, "driv"), 1e-6);

    AAX_SPlugInChunk empty;
    empty.fChunkID = AAX_ControlsChunkID;
    // A chunk without a single entry has to be refused and not accepted as a change of nothing.
    ASSERT_TRUE (AAX_CChunkDataParser().WriteChunk (&empty));
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, p->SetChunk (AAX_ControlsChunkID, &empty));
}
