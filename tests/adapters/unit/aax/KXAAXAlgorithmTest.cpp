// The render and instance-initialisation callbacks on context records laid out from the
// described components: the AAX road renders exactly what the instance renders in-process.
#include "adapters/aax/KXAAXAlgorithm.h"
#include "adapters/aax/KXAAXDescribe.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/QRAAudioBlock.h"
#include "core/model/QRAPacket.h"
#include "core/model/QRAPlugInEnvironment.h"
#include "dsp/product/SorvikSoundStudiosDI.h"
#include "dsp/product/SorvikSoundStudiosDICoefficientBuilder.h"
#include "dsp/product/SorvikSoundStudiosDIPlugInTypeGroup.h"
#include "platform/aax/AAX_CCollection.h"
#include "tests/adapters/unit/aax/KXAAXExpectedDescribe.h"
#include "tests/platform/aax/harness/AAXContextRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#if defined(__x86_64__)
 #include <xmmintrin.h>
#endif

namespace
{
using KXTest::AAXContextRecord;
using Coefficients = SorvikSoundStudiosDI::Coefficients;

// Frames in one block. Records are allocated for this many, and inputSample multiplies by it to
// place a block on the running time line, so both must keep using the same constant.
constexpr int32_t kFrames = 256;
constexpr double kSampleRate = 48000.0;

/** An instance that counts the host notifications it receives. */
class CountingDI : public SorvikSoundStudiosDI
{
public:
    using SorvikSoundStudiosDI::SorvikSoundStudiosDI;
    // Replaces the base handler without calling it, so a test sees the bare calls and the last
    // pointer passed, and nothing else happens on a notification.
    void hostNotification (void* context) override
    {
        ++notifications;
        lastContext = context;
    }
    int notifications = 0;
    void* lastContext = nullptr;
};

class KXAAXAlgorithm : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ (AAX_SUCCESS, GetEffectDescriptions (&collection));
        effect = collection.FindEffect (KXAAXExpected::kEffectId);
        ASSERT_NE (nullptr, effect);
        // makeRecord indexes the components with variant 0 or 1 and checks nothing itself. A fatal
        // failure here in SetUp keeps the test body from running.
        ASSERT_EQ (2u, effect->GetComponents().size());
    }

    /** A context record of the component of variant (0 mono, 1 stereo), as a host allocates it. */
    std::unique_ptr<AAXContextRecord> makeRecord (int variant)
    {
        const int channels = variant + 1;
        return std::make_unique<AAXContextRecord> (*effect->GetComponents()[size_t (variant)], channels, channels, kFrames);
    }

    /** What the effect's ResetFieldData puts into the private fields for plugIn. */
    static void attach (AAXContextRecord& record, IQRAPlugIn* plugIn)
    {
        // The field holds the instance's address, not the instance, so plugIn has to outlive each
        // render of the record. A failing ASSERT leaves only this helper; the calling test carries
        // on.
        ASSERT_EQ (uint32_t (kAAXPlugInFieldSize), record.fieldSize (kAAXFieldPlugIn));
        std::memcpy (record.fieldData (kAAXFieldPlugIn), &plugIn, sizeof plugIn);
        // With a null plugIn the state field stays as the record allocated it. The tests of
        // records without an instance rely on this path.
        if (plugIn != nullptr)
            plugIn->initDSPStateInBuffer (record.fieldData (kAAXFieldDSPState), record.fieldSize (kAAXFieldDSPState));
    }

    static void post (AAXContextRecord& record, const Coefficients& coefficients)
    {
        // The block is copied into the record by value, so a temporary may be passed and a later
        // change needs another post. The size check comes first because the copy writes sizeof
        // coefficients bytes whatever the field holds.
        ASSERT_EQ (uint32_t (sizeof coefficients), record.fieldSize (kAAXFieldCoefficients));
        std::memcpy (record.fieldData (kAAXFieldCoefficients), &coefficients, sizeof coefficients);
    }

    // Calls the callback as a host does, with a list of context pointers. A null record stays in
    // the list as a null pointer, so tests can place gaps anywhere in it.
    static void render (std::vector<AAXContextRecord*> records, int32_t frames)
    {
        std::vector<void*> pointers;
        for (auto* record : records)
        {
            if (record != nullptr)
                record->setFrames (frames);
            pointers.push_back (record != nullptr ? record->record() : nullptr);
        }
        // The callback takes the list as a begin and one-past-the-end pair: two records give
        // pointers 0 and 1, with the end at pointer 2.
        algorithmProcess (pointers.data(), pointers.data() + pointers.size());
    }

    // Declared before group, which is built with its address. Members are destroyed in reverse
    // order, so the group goes before the environment it was given.
    QRAPlugInEnvironment environment;
    std::unique_ptr<IQRAPlugInTypeGroup> group { createPlugInTypeGroup (&environment) };
    AAX_CCollection collection;
    const AAX_CEffectDescriptor* effect = nullptr;
};

float inputSample (int channel, int block, int i)
{
    // Counts samples across blocks, so the signal runs on without a jump: block 2, frame 3 is
    // sample 2 * 256 + 3 = 515.
    const int n = block * kFrames + i;
    // The two sines add up to at most 0.95 in magnitude. The phase offset of 1.3 per channel makes
    // left and right differ, so swapped channels would show up in a comparison.
    return 0.8f * std::sin (0.031f * float (n) + 1.3f * float (channel)) + 0.15f * std::sin (0.0071f * float (n));
}

Coefficients coefficients (double drive, double comp, bool bypass, uint32_t exponent)
{
    return KX::buildCoefficients ({ drive, comp, bypass }, kSampleRate, exponent);
}
} // namespace

//==============================================================================
TEST_F (KXAAXAlgorithm, RenderEqualsTheInstancesOwnRender)
{
    // The rows hold settings only. The expected samples come from the reference instance, so a
    // deliberate change to the engine's sound needs no new numbers here.
    const struct { int variant; double drive; double comp; bool bypass; uint32_t exponent; } rows[] = {
        { 0, 0.0, 0.0, false, 0 },
        { 0, 12.0, 20.0, false, 0 },
        { 0, -6.0, 35.0, false, 2 },
        { 1, 0.0, 0.0, false, 0 },
        { 1, 18.0, 10.0, false, 1 },
        { 1, 6.0, 30.0, true, 0 },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (testing::Message() << "variant " << row.variant << " drive " << row.drive << " comp " << row.comp
                                         << " bypass " << row.bypass << " exponent " << row.exponent);
        const int channels = row.variant + 1;
        IQRAPlugInType* type = group->getPlugInType (row.variant);
        const Coefficients block = coefficients (row.drive, row.comp, row.bypass, row.exponent);

        // In-process: the instance's own engine, fed through its queue.
        SorvikSoundStudiosDI reference (type, &environment, uint32_t (channels));
        reference.prepareToProcess();
        QRAPacket packet (sizeof block, 0);
        std::memcpy (packet.mData, &block, sizeof block);
        reference.receiveCoefficientPacket (packet);

        // AAX: the engine built in the host's field 5, the block in the port.
        SorvikSoundStudiosDI aax (type, &environment, uint32_t (channels));
        // The record is declared after aax and therefore destroyed before it, so the address
        // stored by attach stays valid for as long as the record exists.
        auto record = makeRecord (row.variant);
        attach (*record, &aax);
        post (*record, block);

        const auto silence = std::vector<float> (size_t (kFrames), 0.0f);
        std::vector<std::vector<float>> in (size_t (channels), silence);
        std::vector<std::vector<float>> out (size_t (channels), silence);
        std::vector<float*> inPointers, outPointers;
        for (int c = 0; c < channels; ++c)
        {
            // These addresses are reused for all six blocks, so the vectors in in and out must not
            // be resized from here on.
            inPointers.push_back (in[size_t (c)].data());
            outPointers.push_back (out[size_t (c)].data());
        }

        double energy = 0.0;
        // Six blocks make 1536 consecutive frames through the same two engines. State that one of
        // them failed to carry over a block boundary would show as a difference in a later block.
        for (int b = 0; b < 6; ++b)
        {
            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < kFrames; ++i)
                    in[size_t (c)][size_t (i)] = record->input (c)[i] = inputSample (c, b, i);

            QRAAudioBlock inBlock { kFrames, channels, 0, inPointers.data() };
            QRAAudioBlock outBlock { kFrames, channels, 0, outPointers.data() };
            ASSERT_EQ (0, reference.process (inBlock, outBlock));
            render ({ record.get() }, kFrames);

            for (int c = 0; c < channels; ++c)
                for (int i = 0; i < kFrames; ++i)
                {
                    // Compared exactly, without a tolerance: both roads have to do the same
                    // arithmetic on the same state, so even a rounding difference fails.
                    ASSERT_EQ (out[size_t (c)][size_t (i)], record->output (c)[i]) << "block " << b << " channel " << c << " frame " << i;
                    energy += double (out[size_t (c)][size_t (i)]) * double (out[size_t (c)][size_t (i)]);
                }
        }
        // Two silent outputs would also compare equal, so the comparison alone proves little. The
        // sum of squares runs over all blocks and channels of the row.
        EXPECT_GT (energy, 1.0); // the engine really ran
    }
}

TEST_F (KXAAXAlgorithm, EachRecordRendersWithItsOwnInstanceAndBlock)
{
    IQRAPlugInType* type = group->getPlugInType (0);
    SorvikSoundStudiosDI quiet (type, &environment, 1), loud (type, &environment, 1);
    auto a = makeRecord (0), b = makeRecord (0);
    attach (*a, &quiet);
    attach (*b, &loud);
    post (*a, coefficients (-24.0, 0.0, false, 0));
    post (*b, coefficients (24.0, 0.0, false, 0));
    // Both records get the same input, scaled down to a peak below 0.1, so the instance and the
    // coefficient block are all that sets them apart.
    for (int i = 0; i < kFrames; ++i)
        a->input (0)[i] = b->input (0)[i] = inputSample (0, 0, i) * 0.1f;

    // Both records go into one call, which makes the callback look up instance and block anew for
    // each of them.
    render ({ a.get(), b.get() }, kFrames);

    float peakA = 0.0f, peakB = 0.0f;
    for (int i = 0; i < kFrames; ++i)
    {
        peakA = std::max (peakA, std::fabs (a->output (0)[i]));
        peakB = std::max (peakB, std::fabs (b->output (0)[i]));
    }
    EXPECT_GT (peakA, 0.0f);
    EXPECT_NE (peakA, peakB);
}

TEST_F (KXAAXAlgorithm, NullRecordsAndRecordsWithoutInstanceAreSkipped)
{
    // 7.0 is a marker far from the 0.5 input. If it is still in the output afterwards, the
    // callback neither rendered, copied nor cleared that channel.
    auto orphan = makeRecord (1);
    attach (*orphan, nullptr);
    for (int i = 0; i < kFrames; ++i)
    {
        orphan->input (0)[i] = 0.5f;
        orphan->output (0)[i] = 7.0f;
    }
    // The leading null checks that the callback steps over it and goes on to the orphan instead of
    // reading through it.
    render ({ nullptr, orphan.get(), nullptr }, kFrames);
    for (int i = 0; i < kFrames; ++i)
        ASSERT_EQ (7.0f, orphan->output (0)[i]);

    // Begin equals end here, an empty list, so no pointer may be read.
    algorithmProcess (nullptr, nullptr);
    EXPECT_EQ (nullptr, getAAXContextPlugIn (nullptr));
    EXPECT_EQ (nullptr, getAAXContextPlugIn (orphan->record()));
}

#if defined(__x86_64__)
TEST_F (KXAAXAlgorithm, CallersFloatingPointControlWordIsRestored)
{
    SorvikSoundStudiosDI plugIn (group->getPlugInType (0), &environment, 1);
    auto record = makeRecord (0);
    attach (*record, &plugIn);
    post (*record, coefficients (0.0, 0.0, false, 0));

    // The caller's MXCSR is kept because the loop changes it for the whole thread.
    const unsigned int saved = _mm_getcsr();
    // The mask 0x8040 clears flush-to-zero (bit 15) and denormals-are-zero (bit 6), so a render
    // that switched either on and left it on would be noticed. The second word also changes the
    // rounding mode.
    for (const unsigned int word : { saved & ~0x8040u, (saved & ~0x8040u) | 0x6000u /* round toward zero */ })
    {
        _mm_setcsr (word);
        render ({ record.get() }, kFrames);
        // The whole word is compared, including the sticky exception flags in its low bits that
        // ordinary float arithmetic can raise.
        EXPECT_EQ (word, _mm_getcsr());
        render ({ nullptr }, kFrames);
        EXPECT_EQ (word, _mm_getcsr());
    }
    // Reached even after a mismatch, since EXPECT_EQ does not leave the test. Later tests on this
    // thread thus get their usual rounding and denormal handling.
    _mm_setcsr (saved);
}
#endif

//==============================================================================
TEST_F (KXAAXAlgorithm, InstanceInitNotifiesOnAddingAndResettingOnly)
{
    CountingDI plugIn (group->getPlugInType (1), &environment, 2);
    auto record = makeRecord (1);
    attach (*record, &plugIn);

    // The counts are running totals on one instance, so the row order matters: adding gives 1,
    // resetting 2, and removing and the unlisted action 7 leave it at 2.
    const struct { int32_t action; int notifications; } rows[] = {
        { AAX_InitAction_Adding, 1 },
        { AAX_InitAction_Resetting, 2 },
        { AAX_InitAction_Removing, 2 },
        { 7, 2 },
    };
    for (const auto& row : rows)
    {
        EXPECT_EQ (0, algorithmInstanceInit (record->record(), row.action)) << row.action;
        EXPECT_EQ (row.notifications, plugIn.notifications) << row.action;
    }
    EXPECT_EQ (record->record(), plugIn.lastContext);
}

TEST_F (KXAAXAlgorithm, InstanceInitWithoutAnInstanceAnswersZero)
{
    // An effect whose initialisation found no type for the track's channel count leaves the
    // field empty; the host still adds and resets its algorithm instances.
    auto record = makeRecord (0);
    attach (*record, nullptr);
    // Each action is tried with an empty instance field and with no record at all. Both must
    // answer 0 and not follow the null pointer.
    for (int32_t action : { AAX_InitAction_Adding, AAX_InitAction_Resetting, AAX_InitAction_Removing })
    {
        EXPECT_EQ (0, algorithmInstanceInit (record->record(), action));
        EXPECT_EQ (0, algorithmInstanceInit (nullptr, action));
    }
}

TEST_F (KXAAXAlgorithm, PrivateFieldsAreAlignedForTheEngine)
{
    // The engine is built in place in field 5: the component asks for exactly its size, and a
    // host record gives storage aligned for it.
    for (int variant : { 0, 1 })
    {
        auto record = makeRecord (variant);
        EXPECT_EQ (SorvikSoundStudiosDI::getDSPStateSize (variant), record->fieldSize (kAAXFieldDSPState));
        const auto address = reinterpret_cast<uintptr_t> (record->fieldData (kAAXFieldDSPState));
        // The mono record is held to the alignment of the stereo engine as well.
        EXPECT_EQ (0u, address % alignof (SorvikSoundStudiosDI::StereoEngine));
        EXPECT_EQ (uint32_t (kAAXSpareFieldSize), record->fieldSize (kAAXFieldSpare));
    }
}
