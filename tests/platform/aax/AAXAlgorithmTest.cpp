// The test effect's render callback, run by the harness on context records it allocates.
#include "tests/platform/aax/AAXTestEffectFixture.h"

#include "platform/aax/AAX_IEffectDirectData.h"
#include "platform/aax/AAX_IEffectGUI.h"
#include "tests/platform/aax/harness/AAXHarnessViewContainer.h"

#include <atomic>
#include <cmath>
#include <cstring>
#include <set>
#include <thread>

namespace
{
using namespace KXTest;

using AAXAlgorithmTest = AAXTestEffectFixture;

// Reads the engine field's storage in place, so each call shows the state left by the latest
// render, wakeup or reset. It dereferences without a check, which is why the tests assert that the
// record is not null before they call it.
const KXTestAAX::Engine& engineOf (const AAXContextRecord& record)
{
    return *static_cast<const KXTestAAX::Engine*> (record.fieldData (KXTestAAX::kFieldEngine));
}

// Gives every sample a distinct non-zero value, since the ramp starts at i + 1, and gives channel
// 0 the opposite sign and half the slope of the others. A swapped channel or a shifted sample
// therefore shows up in the comparison. Over 48 frames channel 0 ends at 0.048 and channel 1 at
// -0.096.
void fillRamp (AAXContextRecord& record, int32_t frames)
{
    for (int32_t c = 0; c < record.inputChannels(); ++c)
        for (int32_t i = 0; i < frames; ++i)
            record.input (c)[i] = static_cast<float> (i + 1) * (c == 0 ? 0.001f : -0.002f);
}

TEST_F (AAXAlgorithmTest, ContextRecordHoldsTheDeclaredFieldsAndTheEngineBuiltInPlace)
{
    EXPECT_EQ (0u, AAXHarnessEffect::findComponent (*descriptor, AAX_eStemFormat_Mono));
    EXPECT_EQ (1u, AAXHarnessEffect::findComponent (*descriptor, AAX_eStemFormat_Stereo));
    // The effect describes two components, so 2 is one past the last index: the answer for a stem
    // format that no component has.
    EXPECT_EQ (2u, AAXHarnessEffect::findComponent (*descriptor, 0x00020003));

    for (size_t component : { 0u, 1u })
    {
        SCOPED_TRACE (component);
        auto effect = insert (component);
        auto* record = effect->addAlgorithmInstance (256);
        ASSERT_NE (nullptr, record);
        ASSERT_EQ (9, record->slotCount());
        for (int32_t field = 0; field < 9; ++field)
            EXPECT_NE (nullptr, record->slot (field)) << field;

        // Field 5 is aligned for the engine, which the effect built there with its channel count.
        EXPECT_EQ (0u, reinterpret_cast<uintptr_t> (record->slot (KXTestAAX::kFieldEngine)) % AAXContextRecord::kPrivateDataAlignment);
        EXPECT_EQ (sizeof (KXTestAAX::Engine), record->fieldSize (KXTestAAX::kFieldEngine));
        // The record's storage is raw bytes, so the magic value is what tells a constructed engine
        // from memory that was merely allocated.
        EXPECT_EQ (KXTestAAX::Engine::kMagic, engineOf (*record).magic);
        // Component 0 is mono and component 1 stereo, so the index plus one is the channel count.
        EXPECT_EQ (static_cast<int32_t> (component + 1), engineOf (*record).channels);
        EXPECT_EQ (1, engineOf (*record).initCalls);
        EXPECT_EQ (AAX_InitAction_Adding, engineOf (*record).lastInitAction);

        // Field 6 holds the owning effect; field 7 stays zero.
        void* owner = nullptr;
        // The field is a block of bytes that holds a pointer, so the address is copied out before
        // it is compared.
        std::memcpy (&owner, record->fieldData (KXTestAAX::kFieldOwner), sizeof (owner));
        EXPECT_EQ (static_cast<void*> (effect->parameters()), owner);
        const auto* spare = static_cast<const uint8_t*> (record->fieldData (KXTestAAX::kFieldSpare));
        EXPECT_EQ (std::vector<uint8_t> (56, 0), std::vector<uint8_t> (spare, spare + 56));
    }
}

// The steps build on each other: each one changes a single parameter and leaves the others as they
// were. Gain is twice the normalized value, so 0.25 gives 0.5 and 1.0 gives 2.0. The last step
// only lifts the bypass, and the expected 2.0 shows that the gain set two steps earlier survived
// it.
TEST_F (AAXAlgorithmTest, RenderUsesTheNewestPostedCoefficients)
{
    auto effect = insert (1);
    auto* record = effect->addAlgorithmInstance (64);
    ASSERT_NE (nullptr, record);
    auto* p = effect->parameters();

    struct Step { const char* id; double normalized; float gain; };
    const Step steps[] = {
        { nullptr, 0.0, 1.0f },         // the packet posted at initialisation
        { "gain", 0.25, 0.5f },
        { "gain", 1.0, 2.0f },
        { "bypass", 1.0, 1.0f },        // bypassed: unity whatever the gain
        { "bypass", 0.0, 2.0f },
    };

    uint32_t blocks = 0;
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.id ? step.id : "initial");
        // The first step sets and posts nothing, so its block has to run on the coefficients that
        // were there already.
        if (step.id != nullptr)
        {
            ASSERT_EQ (AAX_SUCCESS, p->SetParameterNormalizedValue (step.id, step.normalized));
            // Setting a parameter does not post by itself; this call sends the packet, so it has
            // to come before the render that should use it.
            ASSERT_EQ (AAX_SUCCESS, p->GenerateCoefficients());
        }
        fillRamp (*record, 48);
        // Renders 48 frames although the instance was added with 64, so the block length has to
        // come from this call and not from the buffer size.
        effect->render (48);
        ++blocks;

        float peak = 0.0f;
        for (int32_t c = 0; c < 2; ++c)
            for (int32_t i = 0; i < 48; ++i)
            {
                ASSERT_FLOAT_EQ (record->input (c)[i] * step.gain, record->output (c)[i]) << c << ":" << i;
                peak = std::max (peak, std::fabs (record->output (c)[i]));
            }
        // One meter value covers both channels and uses magnitudes. The largest sample is the
        // negative end of channel 1's ramp, so at gain 2.0 the meter reads 0.192; a signed maximum
        // or channel 0 alone would give 0.096.
        EXPECT_FLOAT_EQ (peak, record->meter (0));
        EXPECT_EQ (blocks, engineOf (*record).blocks);
    }
    // The counters run on across the steps: five blocks of 48 make 240 frames, and the host clock
    // must agree.
    EXPECT_EQ (48u * blocks, engineOf (*record).frames);
    EXPECT_EQ (48 * static_cast<int64_t> (blocks), effect->clock());
}

TEST_F (AAXAlgorithmTest, FailedPostKeepsTheChangePendingUntilTheHostTakesIt)
{
    auto effect = insert();
    auto* p = effect->parameters();
    // Counts are compared with this baseline because a packet has already gone out during
    // initialisation.
    const int posted = effect->controller().packetCount (KXTestAAX::kFieldCoefficients);

    effect->controller().setPostResult (AAX_ERROR_NULL_OBJECT);
    p->SetParameterNormalizedValue ("gain", 0.25);
    EXPECT_EQ (AAX_ERROR_NULL_OBJECT, p->GenerateCoefficients());
    EXPECT_EQ (posted, effect->controller().packetCount (KXTestAAX::kFieldCoefficients));

    effect->controller().setPostResult (AAX_SUCCESS);
    // The parameter is not set again here, so the packet can only come from the change that the
    // failed post left pending.
    EXPECT_EQ (AAX_SUCCESS, p->GenerateCoefficients());
    EXPECT_EQ (posted + 1, effect->controller().packetCount (KXTestAAX::kFieldCoefficients));
    EXPECT_EQ (AAX_SUCCESS, p->GenerateCoefficients()); // nothing pending: nothing posted
    EXPECT_EQ (posted + 1, effect->controller().packetCount (KXTestAAX::kFieldCoefficients));

    // The host refuses packets to undeclared ports and packets longer than the port.
    const uint8_t bytes[32] = {};
    // The engine's field is private data and not a data port. Four bytes would fit in it, so the
    // refusal is about the kind of field and not the length.
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, effect->controller().PostPacket (KXTestAAX::kFieldEngine, bytes, 4));
    // The coefficient port is declared with 16 bytes, so 32 is too long.
    EXPECT_EQ (AAX_ERROR_INVALID_ARGUMENT, effect->controller().PostPacket (KXTestAAX::kFieldCoefficients, bytes, 32));
}

TEST_F (AAXAlgorithmTest, ResetRebuildsTheEngineAndDirectDataReachesPrivateData)
{
    auto effect = insert();
    auto* record = effect->addAlgorithmInstance (32);
    ASSERT_NE (nullptr, record);
    effect->render (32);
    effect->render (32);
    ASSERT_EQ (2u, engineOf (*record).blocks);

    ASSERT_EQ (AAX_SUCCESS, effect->directDataTimerWakeup());
    // The wakeup runs outside the render call, yet its count appears in the engine inside the
    // record, so it reached this instance's private data.
    EXPECT_EQ (1u, engineOf (*record).timerWakeups);
    ASSERT_EQ (AAX_SUCCESS, effect->directDataTimerWakeup());
    EXPECT_EQ (2u, engineOf (*record).timerWakeups);

    ASSERT_EQ (AAX_SUCCESS, effect->resetAlgorithmInstance (*record));
    EXPECT_EQ (0u, engineOf (*record).blocks);
    EXPECT_EQ (AAX_InitAction_Resetting, engineOf (*record).lastInitAction);
    // A second init on the old engine would have left 2 here; 1 means that a new engine was built
    // in the same field.
    EXPECT_EQ (1, engineOf (*record).initCalls); // counted from the rebuilt engine

}

TEST_F (AAXAlgorithmTest, EditorIsShownInTheHostWindowAndToldEveryParameter)
{
    auto effect = insert();
    auto* gui = effect->gui();
    ASSERT_NE (nullptr, gui);
    AAX_Point size;
    EXPECT_EQ (AAX_SUCCESS, gui->GetViewSize (&size));
    EXPECT_EQ (320.0f, size.horz);
    EXPECT_EQ (200.0f, size.vert);

    // Only the address of this variable is used, in place of a window handle.
    int window = 0;
    AAXHarnessViewContainer container (AAX_eViewContainer_Type_HWND, &window);
    ASSERT_EQ (AAX_SUCCESS, gui->SetViewContainer (&container));
    // The logged size puts the height first: 200x320 is the view that is 320 wide and 200 high.
    EXPECT_EQ (std::vector<std::string> { "size 200x320" }, container.calls());
    AAX_CString updates;
    // The test editor returns its count of parameter updates as the text of a custom label, which
    // lets the test read it through the ordinary interface.
    EXPECT_EQ (AAX_SUCCESS, gui->GetCustomLabel (0, &updates));
    EXPECT_EQ ("3", updates.StdString()); // one update per parameter of the effect
    // The container is declared after the effect and so is destroyed before it; passing null makes
    // the editor let go of it while it still exists.
    EXPECT_EQ (AAX_SUCCESS, gui->SetViewContainer (nullptr));
}

TEST_F (AAXAlgorithmTest, NullRecordsAndRecordsWithoutAnOwnerAreSkipped)
{
    auto effect = insert();
    auto* record = effect->addAlgorithmInstance (16);
    ASSERT_NE (nullptr, record);
    const auto process = effect->component().GetProcessProcs().front().process;

    // An instance whose owner slot was never filled is left alone.
    void* owner = nullptr;
    std::memcpy (&owner, record->fieldData (KXTestAAX::kFieldOwner), sizeof (owner));
    std::memset (record->fieldData (KXTestAAX::kFieldOwner), 0, sizeof (void*));
    // The callback takes a begin and end pointer over an array of records. The null entry comes
    // first, so a callback that stopped there instead of skipping it would never reach the real
    // record.
    void* records[] = { nullptr, record->record() };
    // The callback is called directly here and not through render, so the test sets the frame
    // count itself.
    record->setFrames (16);
    process (records, records + 2);
    EXPECT_EQ (0u, engineOf (*record).blocks);

    std::memcpy (record->fieldData (KXTestAAX::kFieldOwner), &owner, sizeof (owner));
    // Same array, with the owner put back: exactly one block is counted, so the earlier skip was
    // due to the empty owner field alone.
    process (records, records + 2);
    EXPECT_EQ (1u, engineOf (*record).blocks);
}

// Parameter changes and coefficient posts on one thread while the host renders on another:
// every block must run with exactly one of the gains that were posted, never a torn packet.
using AAXAlgorithmThreadsTest = AAXTestEffectFixture;

TEST_F (AAXAlgorithmThreadsTest, PostWhileRendering)
{
    auto effect = insert();
    auto* record = effect->addAlgorithmInstance (16);
    ASSERT_NE (nullptr, record);
    auto* p = effect->parameters();

    std::atomic<bool> done { false };
    std::thread parameterThread ([&]
    {
        for (int i = 0; i < 400; ++i)
        {
            // Cycles through normalized 0, 0.25, 0.5 and 0.75, which are gains 0, 0.5, 1.0 and
            // 1.5. These floats are exact, so the render loop can compare them without a
            // tolerance.
            p->SetParameterNormalizedValue ("gain", (i % 4) * 0.25);
            p->GenerateCoefficients();
        }
        done = true;
    });

    const std::set<float> posted { 0.0f, 0.5f, 1.0f, 1.5f };
    int blocks = 0;
    // Runs until the last post is out, and for at least 10 blocks even if the parameter thread
    // finishes first.
    while (! done.load() || blocks < 10)
    {
        for (int32_t i = 0; i < 16; ++i)
            record->input (0)[i] = 1.0f;
        effect->render (16);
        ++blocks;
        // The input is all ones, so each output sample is the gain that was applied to it; a gain
        // that changed inside the block would make the samples differ.
        const float gain = record->output (0)[0];
        ASSERT_TRUE (posted.count (gain) != 0 || gain == 1.0f) << gain;
        for (int32_t i = 1; i < 16; ++i)
            ASSERT_EQ (gain, record->output (0)[i]);
    }
    // After the join no more posts can arrive, so the next block has to use the final packet.
    parameterThread.join();

    effect->render (16);
    EXPECT_EQ (1.5f, record->output (0)[0]); // the last posted gain (399 % 4 == 3)
}
} // namespace
