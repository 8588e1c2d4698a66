// The test effect's parameters and chunks, driven through the harness's controller and
// automation as a host drives them.
#include "tests/platform/aax/AAXTestEffectFixture.h"

#include <cmath>
#include <cstring>

namespace
{
using namespace KXTest;

using AAXEffectTest = AAXTestEffectFixture;

// The tests insert one or two instances of the test effect, act on them through parameters(), and
// check what arrives on the other side: the automation's call log, the packets posted to the
// coefficient field, or the values and texts read back. A value set here travels out as a request
// and comes back as an update, so both the effect's value and the automation's are compared. The
// last two tests carry state as a chunk from a source instance to a target. Insertion itself
// leaves calls in the log, so a test that checks later calls clears it first.
TEST_F (AAXEffectTest, InitialiseRegistersParametersAndPostsTheFirstPacket)
{
    auto effect = insert();
    EXPECT_EQ ((std::vector<std::string> { "register gain", "register bypass", "register mode" }), effect->automation().calls());

    ASSERT_EQ (1, effect->controller().packetCount (KXTestAAX::kFieldCoefficients));
    const auto packet = effect->controller().latestPacket (KXTestAAX::kFieldCoefficients);
    // The size is asserted before the copy, so memcpy never reads past a short packet.
    ASSERT_EQ (sizeof (KXTestAAX::Coefficients), packet.size());
    KXTestAAX::Coefficients c;
    std::memcpy (&c, packet.data(), sizeof (c));
    // The packet carries the real gain, 1.0 on a range of 0 to 2, not its normalised value of 0.5.
    EXPECT_EQ (1.0f, c.gain);
    EXPECT_EQ (0, c.bypass);
    EXPECT_EQ (1u, c.serial);

    int32_t count = 0;
    EXPECT_EQ (AAX_SUCCESS, effect->parameters()->GetNumberOfParameters (&count));
    EXPECT_EQ (3, count);
}

TEST_F (AAXEffectTest, SetGoesThroughTheHostAndReadsBack)
{
    // Both numbers are normalised; expected is what remains after the taper has limited or snapped
    // the value. Gain 0.75 is 1.5 on the range 0 to 2, hence "1.50 x". Mode 0.4 falls at 0.8 of
    // the way from state 0 to state 1, so it becomes state 1, which reads back as 0.5.
    struct Case { const char* id; double set; double expected; const char* text; };
    const Case cases[] = {
        { "gain", 0.75, 0.75, "1.50 x" },
        { "gain", 1.7, 1.0, "2.00 x" },              // normalised values are limited to 0..1
        { "gain", std::nan (""), 0.0, "0.00 x" },    // and a NaN never becomes a value
        { "bypass", 1.0, 1.0, "on" },
        { "bypass", 0.2, 0.0, "off" },
        { "mode", 1.0, 1.0, "Hard" },
        { "mode", 0.4, 0.5, "Mid" },                 // a state taper snaps to the nearest state
    };

    auto effect = insert();
    int32_t changes = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.id) + " " + std::to_string (c.set));
        // Without this the log would still hold the registrations or the previous row's calls, and
        // the count of two would fail.
        effect->automation().clearCalls();
        ASSERT_EQ (AAX_SUCCESS, effect->parameters()->SetParameterNormalizedValue (c.id, c.set));

        // A set request, answered by the host with a delivery that the effect confirms.
        const auto calls = effect->automation().calls();
        ASSERT_EQ (2u, calls.size());
        // A search from the end that may start no later than position 0 can match only there, so
        // this tests a prefix. The rest of the entry is not compared.
        EXPECT_EQ (0u, calls[0].rfind (std::string ("set ") + c.id, 0));
        EXPECT_EQ (0u, calls[1].rfind (std::string ("current ") + c.id, 0));

        EXPECT_DOUBLE_EQ (c.expected, normalized (*effect, c.id));
        EXPECT_DOUBLE_EQ (c.expected, effect->automation().currentValue (c.id));
        EXPECT_EQ (c.text, valueText (*effect, c.id));
        // Each row moves its parameter away from the value it had before (gain goes 0.5, 0.75, 1,
        // 0), so the expected count is one per row. A new row that repeats a value would not be
        // covered by that reasoning.
        ++changes;
    }

    int32_t counted = 0;
    EXPECT_EQ (AAX_SUCCESS, effect->parameters()->GetNumberOfChanges (&counted));
    EXPECT_EQ (changes, counted);
}

TEST_F (AAXEffectTest, GesturesTextsAndUnknownIds)
{
    auto effect = insert();
    auto* p = effect->parameters();
    effect->automation().clearCalls();
    EXPECT_EQ (AAX_SUCCESS, p->TouchParameter ("gain"));
    EXPECT_EQ (AAX_SUCCESS, p->ReleaseParameter ("gain"));
    EXPECT_EQ ((std::vector<std::string> { "touch gain", "release gain" }), effect->automation().calls());

    AAX_CString text;
    // "1.50 x" needs six characters and only five are allowed: the unit takes two, which leaves
    // three for "1.5".
    EXPECT_EQ (AAX_SUCCESS, p->GetParameterStringFromValue ("gain", 0.75, &text, 5));
    EXPECT_EQ ("1.5 x", text.StdString()); // the number gives up decimals so that the unit fits
    EXPECT_EQ (AAX_SUCCESS, p->GetParameterStringFromValue ("gain", 0.75, &text, 1));
    EXPECT_EQ ("2", text.StdString());     // no room for the unit: it is cut
    // The start value lies outside 0 to 1, so the 0 expected below can only have been written by
    // the call.
    double value = -1.0;
    EXPECT_EQ (AAX_SUCCESS, p->GetParameterValueFromString ("mode", &value, AAX_CString ("Soft")));
    EXPECT_EQ (0.0, value);
    EXPECT_EQ (AAX_SUCCESS, p->GetParameterValueFromString ("gain", &value, AAX_CString ("1.5 x")));
    EXPECT_DOUBLE_EQ (0.75, value);

    EXPECT_EQ (AAX_SUCCESS, p->GetParameterIDFromIndex (2, &text));
    EXPECT_EQ ("mode", text.StdString());
    EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_INDEX, p->GetParameterIDFromIndex (3, &text));
    EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_INDEX, p->GetParameterIDFromIndex (-1, &text));

    AAX_EParameterType type = AAX_eParameterType_Continuous;
    EXPECT_EQ (AAX_SUCCESS, p->GetParameterType ("mode", &type));
    EXPECT_EQ (AAX_eParameterType_Discrete, type);
    int32_t steps = 0;
    EXPECT_EQ (AAX_SUCCESS, p->GetParameterNumberofSteps ("gain", &steps));
    EXPECT_EQ (201, steps);

    // "gai" is the start of a real id: ids must match as a whole.
    for (const char* unknown : { "nope", "", "gai" })
    {
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, p->SetParameterNormalizedValue (unknown, 0.5)) << unknown;
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, p->GetParameterNormalizedValue (unknown, &value)) << unknown;
        EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, p->UpdateParameterNormalizedValue (unknown, 0.5, 0)) << unknown;
    }
    EXPECT_EQ (AAX_ERROR_INVALID_PARAMETER_ID, p->GetParameterNormalizedValue (nullptr, &value));
}

TEST_F (AAXEffectTest, ControlsChunkHasItsExactBytesAndRoundTrips)
{
    auto source = insert();
    auto* p = source->parameters();
    // In real terms the three values are 1.5, true and state 2; those are what the chunk stores,
    // not the normalised numbers.
    p->SetParameterNormalizedValue ("gain", 0.75);
    p->SetParameterNormalizedValue ("bypass", 1.0);
    p->SetParameterNormalizedValue ("mode", 1.0);

    int32_t chunks = 0;
    AAX_CTypeID chunkId = 0;
    EXPECT_EQ (AAX_SUCCESS, p->GetNumberOfChunks (&chunks));
    EXPECT_EQ (1, chunks);
    EXPECT_EQ (AAX_SUCCESS, p->GetChunkIDFromIndex (0, &chunkId));
    EXPECT_EQ (AAX_FourCC ("elck"), chunkId);
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_INDEX, p->GetChunkIDFromIndex (1, &chunkId));

    uint32_t size = 0;
    ASSERT_EQ (AAX_SUCCESS, p->GetChunkSize (chunkId, &size));
    AAX_SPlugInChunk chunk;
    ASSERT_EQ (AAX_SUCCESS, p->GetChunk (chunkId, &chunk));
    EXPECT_EQ (AAX_FourCC ("elck"), chunk.fChunkID);
    EXPECT_EQ (0, chunk.fVersion);
    ASSERT_EQ (size, chunk.GetDataSize());

    // The data opens with the number of entries as four little-endian bytes.
    std::vector<uint8_t> expected { 3, 0, 0, 0 };
    // An entry is the id's length, the id without a terminator, a type byte, the value's length
    // and the value. The gain entry therefore takes 1 + 4 + 1 + 1 + 8 = 15 bytes.
    const auto add = [&expected] (const char* id, uint8_t type, std::vector<uint8_t> value)
    {
        expected.push_back (static_cast<uint8_t> (std::strlen (id)));
        expected.insert (expected.end(), id, id + std::strlen (id));
        expected.push_back (type);
        expected.push_back (static_cast<uint8_t> (value.size()));
        expected.insert (expected.end(), value.begin(), value.end());
    };
    add ("gain", 3, { 0, 0, 0, 0, 0, 0, 0xF8, 0x3F }); // 1.5 as a little-endian double
    add ("bypass", 2, { 1, 0, 0, 0 });
    add ("mode", 2, { 2, 0, 0, 0 });
    EXPECT_EQ (expected, chunk.fData);

    auto target = insert();
    bool equal = true;
    // The target still has its defaults. A difference is an answer, not an error: the call
    // succeeds and reports it through equal, which starts as true so that the false must have been
    // written.
    EXPECT_EQ (AAX_SUCCESS, target->parameters()->CompareActiveChunk (&chunk, &equal));
    EXPECT_FALSE (equal);
    const int packetsBefore = target->controller().packetCount (KXTestAAX::kFieldCoefficients);
    ASSERT_EQ (AAX_SUCCESS, target->parameters()->SetChunk (chunkId, &chunk));
    EXPECT_DOUBLE_EQ (0.75, normalized (*target, "gain"));
    EXPECT_EQ ("on", valueText (*target, "bypass"));
    EXPECT_EQ ("Hard", valueText (*target, "mode"));
    EXPECT_EQ (AAX_SUCCESS, target->parameters()->CompareActiveChunk (&chunk, &equal));
    EXPECT_TRUE (equal);

    // The restored state reaches the algorithm with the next coefficient generation.
    EXPECT_EQ (AAX_SUCCESS, target->parameters()->GenerateCoefficients());
    // Restoring three parameters costs one packet, because SetChunk only marks the coefficients as
    // out of date and GenerateCoefficients builds them once.
    EXPECT_EQ (packetsBefore + 1, target->controller().packetCount (KXTestAAX::kFieldCoefficients));
}

TEST_F (AAXEffectTest, DamagedOrForeignChunksChangeNothing)
{
    auto source = insert();
    // 0.25 differs from the target's default of 0.5, so a chunk that was wrongly applied would
    // show up in the gain below.
    source->parameters()->SetParameterNormalizedValue ("gain", 0.25);
    AAX_SPlugInChunk good;
    ASSERT_EQ (AAX_SUCCESS, source->parameters()->GetChunk (AAX_ControlsChunkID, &good));

    auto target = insert();
    AAX_SPlugInChunk truncated = good;
    // Only the data shrinks here; fSize still states the old length.
    truncated.fData.resize (truncated.fData.size() - 1);    // the last value is cut short
    AAX_SPlugInChunk understated = good;
    understated.fSize -= 1;                                   // the header leaves the last byte out
    AAX_SPlugInChunk tooMany = good;
    tooMany.fData[0] = 4;                                     // counts an entry that is missing

    for (const auto* chunk : { &truncated, &understated, &tooMany })
    {
        EXPECT_NE (AAX_SUCCESS, target->parameters()->SetChunk (AAX_ControlsChunkID, chunk));
        EXPECT_DOUBLE_EQ (0.5, normalized (*target, "gain"));
        // A chunk that cannot be parsed still compares with success, and the answer is "not
        // equal".
        bool equal = true;
        EXPECT_EQ (AAX_SUCCESS, target->parameters()->CompareActiveChunk (chunk, &equal));
        EXPECT_FALSE (equal);
    }

    // The data is valid here, so the refusal comes from the id alone.
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, target->parameters()->SetChunk (AAX_FourCC ("kxps"), &good));
    // A start value other than 0 proves that the failing call resets the size.
    uint32_t size = 1;
    EXPECT_EQ (AAX_ERROR_INVALID_CHUNK_ID, target->parameters()->GetChunkSize (AAX_FourCC ("kxps"), &size));
    EXPECT_EQ (0u, size);
    EXPECT_NE (AAX_SUCCESS, target->parameters()->SetChunk (AAX_ControlsChunkID, nullptr));
}
} // namespace
