// The VST3 effect's host state: the exact frame, round trips, damaged frames refused with
// nothing changed, the project flag, and the import of a VST 2 bank of our VST 2 build.
#include "Vst3HostFakes.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/common/BlendStateRoundTrip.h"
#include "tests/adapters/unit/common/RefusedPresetStreams.h"

#include "adapters/common/KXVST2Chunk.h"
#include "core/model/IQRAPlugIn.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetStream.h"
#include "core/presets/MemoryStream.h"
#include "core/support/KXCodes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>

using namespace KXVst3Test;

namespace
{
using KXTest::Product::kCompId;
using KXTest::Product::kDriveId;

// Overwrites four bytes in place, lowest first, whatever the machine's byte order; the vector must
// already reach to at + 4. The unsigned cast keeps the shifts well defined for negative values: -1
// becomes four 0xFF bytes, 5 becomes 05 00 00 00.
void putLE (std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    const auto word = uint32_t (value);
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t (i)] = uint8_t (word >> (8 * i));
}

// The inverse of putLE, with the same need for four bytes from at. Assembling in an unsigned word
// avoids shifting into the sign bit.
int32_t getLE (const std::vector<uint8_t>& bytes, size_t at)
{
    uint32_t word = 0;
    for (int i = 0; i < 4; ++i)
        word |= uint32_t (bytes[at + size_t (i)]) << (8 * i);
    return int32_t (word);
}

// Bank headers are big-endian, unlike the state frame: 8 becomes 00 00 00 08. Unlike putLE, this
// one grows the vector.
void appendBE (std::vector<uint8_t>& bytes, uint32_t word)
{
    for (int i = 3; i >= 0; --i)
        bytes.push_back (uint8_t (word >> (8 * i)));
}

// Leaves out the terminating zero, so a four-letter marker takes exactly four bytes.
void appendText (std::vector<uint8_t>& bytes, const char* text)
{
    bytes.insert (bytes.end(), text, text + std::strlen (text));
}

/** A "VstW"-wrapped opaque-chunk bank around chunk. */
std::vector<uint8_t> makeChunkBank (const std::vector<uint8_t>& chunk)
{
    std::vector<uint8_t> bank;
    appendText (bank, "VstW");
    // Size of the rest of the wrapper: the two words that follow.
    appendBE (bank, 8);
    appendBE (bank, 1);
    appendBE (bank, 0);
    appendText (bank, "CcnK");
    // Counts what comes after this field: six words (24), the 124 zero bytes, the chunk's length
    // word (4) and the chunk itself, so 152 plus the chunk.
    appendBE (bank, uint32_t (152 + chunk.size()));
    appendText (bank, "FBCh");
    appendBE (bank, 1);
    appendBE (bank, KXFourCC ("ZKD2"));
    appendBE (bank, 1);
    appendBE (bank, 1);
    appendBE (bank, 0);
    bank.insert (bank.end(), 124, 0);
    // Always the real length of the chunk given, so a damaged or shortened chunk still sits in a
    // consistent bank and the importer has to find the fault in the chunk.
    appendBE (bank, uint32_t (chunk.size()));
    bank.insert (bank.end(), chunk.begin(), chunk.end());
    return bank;
}

// Each test starts with an effect at its defaults, Drive 0 dB and Comp 0. drive() and comp() read
// plain values straight from the instance, past the VST3 parameter objects.
class Vst3State : public ::testing::Test
{
protected:
    IQRAPlugIn* plugIn() { return effect->getPlugIn(); }
    double drive() { return plugIn()->getParameterValue (plugIn()->findParameterIndex (kDriveId)); }
    double comp() { return plugIn()->getParameterValue (plugIn()->findParameterIndex (kCompId)); }

    // Takes the effect as an argument so that a second effect can serve as the source of a state.
    // A failed save is reported but does not stop the test, and the bytes written so far are
    // returned.
    std::vector<uint8_t> stateOf (KXShellVST3* source)
    {
        auto stream = owned (new FakeStream());
        EXPECT_EQ (source->getState (stream), kResultOk);
        return stream->bytes();
    }

    // Wraps the bytes in a new stream for each load, so no load depends on where an earlier one
    // stopped. Without a state type the stream carries no such attribute, as from a host that does
    // not set one.
    tresult load (const std::vector<uint8_t>& bytes, const char* stateType = nullptr)
    {
        auto stream = owned (new FakeStream (bytes));
        if (stateType != nullptr)
            stream->setStateType (stateType);
        return effect->setState (stream);
    }

    EffectHolder effect;
};
} // namespace

TEST_F (Vst3State, FrameIsKindZeroLengthAndThePresetStream)
{
    effect->performParameterEdit (kDriveId, -6.0);
    const auto bytes = stateOf (effect.effect);
    // The header is two 32-bit words; getLE does not check its range, so this has to hold first.
    ASSERT_GE (bytes.size(), 8u);

    KXGenericPreset preset;
    plugIn()->getCurrentPreset (preset, true);
    // The expected payload comes from the core's own preset writer, so the frame is held to that
    // stream byte for byte and not just to values that happen to load.
    MemoryStream expected (1024);
    ASSERT_TRUE (writeGenericPreset (preset, expected));

    EXPECT_EQ (getLE (bytes, 0), 0);
    EXPECT_EQ (getLE (bytes, 4), int32_t (expected.getSize()));
    ASSERT_EQ (bytes.size(), 8u + expected.getSize());
    EXPECT_EQ (std::memcmp (bytes.data() + 8, expected.getData(), expected.getSize()), 0);
}

TEST_F (Vst3State, RoundTripIntoAnotherEffect)
{
    effect->performParameterEdit (kDriveId, 7.5);
    effect->performParameterEdit (kCompId, 20.0);
    const auto bytes = stateOf (effect.effect);

    // A new effect stands at 0 for both parameters, so 7.5 and 20 can only come from the state.
    EffectHolder other;
    auto stream = owned (new FakeStream (bytes));
    ASSERT_EQ (other->setState (stream), kResultOk);
    IQRAPlugIn* target = other->getPlugIn();
    EXPECT_DOUBLE_EQ (target->getParameterValue (target->findParameterIndex (kDriveId)), 7.5);
    EXPECT_DOUBLE_EQ (target->getParameterValue (target->findParameterIndex (kCompId)), 20.0);

    // The controller's entry is the same operation.
    EffectHolder third;
    auto again = owned (new FakeStream (bytes));
    ASSERT_EQ (third->setComponentState (again), kResultOk);
    EXPECT_DOUBLE_EQ (third->getPlugIn()->getParameterValue (third->getPlugIn()->findParameterIndex (kDriveId)), 7.5);
}

TEST_F (Vst3State, HostReadsBackTheBlendItSaved)
{
    // Gives the four-character id here, not the index; the effect accepts both.
    const auto id = [this] (int32_t index) { return ParamID (plugIn()->getParameterId (index)); };
    // The shared check knows nothing of VST3: it works through these four callbacks, which set a
    // value, read a value, save and load.
    KXTest::checkHostReadsBackTheSavedBlend (
        *plugIn(), { [&] (int32_t index, double value) { effect->setParamNormalized (id (index), value); },
                     [&] (int32_t index) { return effect->getParamNormalized (id (index)); },
                     [&] { return stateOf (effect.effect); },
                     [&] (const std::vector<uint8_t>& bytes) { return load (bytes) == kResultOk; } });
}

TEST_F (Vst3State, KindIsOnlyCheckedForItsSign)
{
    auto bytes = stateOf (effect.effect);
    // Moves Drive away from the saved 0 dB, so the final check can tell an applied state from one
    // that was accepted and ignored.
    effect->performParameterEdit (kDriveId, 3.0);
    // Any kind that is not negative passes; -1 is refused in the test of damaged states below.
    putLE (bytes, 0, 5);
    EXPECT_EQ (load (bytes), kResultOk);
    EXPECT_DOUBLE_EQ (drive(), 0.0);
}

TEST_F (Vst3State, DamagedStatesAreRefusedAndChangeNothing)
{
    // A valid state of other values, damaged in each case below.
    EffectHolder source;
    source->performParameterEdit (kDriveId, -18.0);
    source->performParameterEdit (kCompId, 30.0);
    const auto valid = stateOf (source.effect);
    const int32_t n = getLE (valid, 4);
    // Large enough for the halved length below to be a real, non-zero length that cuts the stream
    // short.
    ASSERT_GT (n, 16);

    // Copies the valid state, damages the copy and returns it, so every case has a single fault
    // and none inherits another's.
    auto with = [&valid] (auto change) {
        auto bytes = valid;
        change (bytes);
        return bytes;
    };

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // The cases fail at different stages: a header that is too short, a negative kind, a length
    // that is negative or exceeds the data, and a payload that does not read. The garbage case
    // starts at offset 8, so its header stays valid and the preset reader has to refuse it.
    const Case cases[] = {
        { "empty", {} },
        { "three bytes", { 0, 0, 0 } },
        { "no length", { 0, 0, 0, 0 } },
        { "kind -1", with ([] (auto& b) { putLE (b, 0, -1); }) },
        { "length -1", with ([] (auto& b) { putLE (b, 4, -1); }) },
        { "length huge", with ([] (auto& b) { putLE (b, 4, std::numeric_limits<int32_t>::max()); }) },
        { "length above 64 MiB", with ([] (auto& b) { putLE (b, 4, 64 * 1024 * 1024 + 1); }) },
        { "length one more than there is", with ([n] (auto& b) { putLE (b, 4, n + 1); }) },
        { "truncated", with ([] (auto& b) { b.resize (b.size() / 2); }) },
        { "last byte missing", with ([] (auto& b) { b.pop_back(); }) },
        { "length cut short", with ([n] (auto& b) { putLE (b, 4, n / 2); }) },
        { "stream garbage", with ([] (auto& b) { std::fill (b.begin() + 8, b.end(), uint8_t (0x5A)); }) },
        { "zero length", with ([] (auto& b) { putLE (b, 4, 0); b.resize (8); }) },
    };

    // Neither the defaults (0 and 0) nor the damaged state's values (-18 and 30), so both a reset
    // and a partial load would show.
    effect->performParameterEdit (kDriveId, 4.0);
    effect->performParameterEdit (kCompId, 10.0);
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (load (c.bytes), kResultFalse);
        EXPECT_DOUBLE_EQ (drive(), 4.0);
        EXPECT_DOUBLE_EQ (comp(), 10.0);
    }

    EXPECT_EQ (effect->setState (nullptr), kResultFalse);
    // The undamaged bytes load afterwards, so it was the damage that got the others refused, and
    // the refusals left the effect usable.
    EXPECT_EQ (load (valid), kResultOk);
    EXPECT_DOUBLE_EQ (drive(), -18.0);
}

TEST_F (Vst3State, ProjectStateTypeRestoresTheInstanceGroup)
{
    EffectHolder source;
    // The state always carries the group; the stream's state type decides whether the loading
    // effect takes it. 0 is the group of an effect that did not.
    source->getPlugIn()->setInstanceGroup (3);
    const auto bytes = stateOf (source.effect);

    struct Case
    {
        const char* stateType;
        uint32_t group;
    };
    const Case cases[] = {
        { "Project", 3 },
        { "ProjectX", 3 }, // the first seven bytes decide
        { "Default", 0 },
        { "Proj", 0 },
        { nullptr, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.stateType != nullptr ? c.stateType : "(no attributes)");
        // A new target per case, as a group restored by an earlier one would hide a failure.
        EffectHolder target;
        auto stream = owned (new FakeStream (bytes));
        if (c.stateType != nullptr)
            stream->setStateType (c.stateType);
        ASSERT_EQ (target->setState (stream), kResultOk);
        EXPECT_EQ (target->getPlugIn()->getInstanceGroup(), c.group);
    }
}

//==============================================================================
TEST_F (Vst3State, ChunkBankOfTheVST2BuildAppliesItsRecords)
{
    auto handler = owned (new RecordingHandler());
    effect->setComponentHandler (handler);

    // The records carry the VST 2 adapter's normalised values.
    std::vector<uint8_t> chunk;
    // 0.75 * 48 - 24 = 12 dB and 0.5 * 40 = 20. The record with the unknown id is skipped and does
    // not make the others fail.
    KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"),
                        { { kDriveId, 0.75 }, { kCompId, 0.5 }, { KXFourCC ("nope"), 0.5 } }, nullptr, 0);
    auto stream = owned (new FakeStream (makeChunkBank (chunk)));
    ASSERT_EQ (effect->setState (stream), kResultOk);
    EXPECT_DOUBLE_EQ (drive(), 12.0);
    EXPECT_DOUBLE_EQ (comp(), 20.0);
    EXPECT_EQ (stream->position(), 0);

    // The host set this state itself and reads the values back; edits would be recorded as its
    // automation.
    EXPECT_TRUE (handler->edits().empty());
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (ParamID (plugIn()->findParameterIndex (kDriveId))), 0.75);
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (ParamID (plugIn()->findParameterIndex (kCompId))), 0.5);
}

TEST_F (Vst3State, ChunkWithAPresetTrailerLoadsTheTrailer)
{
    // The trailer is the whole state: it wins over records that say otherwise.
    EffectHolder source;
    source->performParameterEdit (kDriveId, -6.0);
    source->performParameterEdit (kCompId, 10.0);
    const auto frame = stateOf (source.effect);
    // The frame without its 8-byte header is the bare preset stream, which is what a trailer
    // holds.
    const std::vector<uint8_t> presetStream (frame.begin() + 8, frame.end());

    std::vector<uint8_t> chunk;
    // Records (12 and 20) and trailer (-6 and 10) disagree in both parameters, so the result shows
    // which was used.
    KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), { { kDriveId, 0.75 }, { kCompId, 0.5 } },
                        presetStream.data(), uint32_t (presetStream.size()));
    ASSERT_EQ (load (makeChunkBank (chunk)), kResultOk);
    EXPECT_DOUBLE_EQ (drive(), -6.0);
    EXPECT_DOUBLE_EQ (comp(), 10.0);

    // A trailer that does not read leaves it to the records.
    auto damaged = presetStream;
    // The first four bytes stay, so the trailer still begins like a preset stream and fails only
    // further in.
    std::fill (damaged.begin() + 4, damaged.end(), uint8_t (0x5A));
    KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), { { kDriveId, 0.75 }, { kCompId, 0.5 } },
                        damaged.data(), uint32_t (damaged.size()));
    ASSERT_EQ (load (makeChunkBank (chunk)), kResultOk);
    EXPECT_DOUBLE_EQ (drive(), 12.0);
    EXPECT_DOUBLE_EQ (comp(), 20.0);
}

TEST_F (Vst3State, ByteSwappedChunkReadsTheSame)
{
    std::vector<uint8_t> chunk;
    KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), { { kDriveId, 0.25 } }, nullptr, 0);
    // The bank around the chunk is built as before and has no mark for byte order, so the reader
    // must tell it from the chunk itself. 0.25 * 48 - 24 = -12 dB.
    const auto swapped = KX::swapVST2Chunk (chunk.data(), chunk.size());
    ASSERT_EQ (load (makeChunkBank (swapped)), kResultOk);
    EXPECT_DOUBLE_EQ (drive(), -12.0);
}

TEST_F (Vst3State, BanksThatAreNoChunkOfOursFallThroughToTheFrame)
{
    effect->performParameterEdit (kDriveId, 2.0);

    // A bank with parameter values stored per program instead of an opaque chunk, and without the
    // "VstW" wrapper. The plug-in id matches, so the format alone must rule it out.
    std::vector<uint8_t> regular;
    appendText (regular, "CcnK");
    appendBE (regular, 100);
    appendText (regular, "FxBk");
    appendBE (regular, 0);
    appendBE (regular, KXFourCC ("ZKD2"));
    appendBE (regular, 1);
    appendBE (regular, 1);
    appendText (regular, "CcnK");
    appendBE (regular, 60);
    appendText (regular, "FxCk");
    appendBE (regular, 1);
    appendBE (regular, KXFourCC ("ZKD2"));
    appendBE (regular, 1);
    appendBE (regular, 1);
    regular.insert (regular.end(), 28, 0);
    appendBE (regular, 0x3F000000); // 0.5f

    std::vector<uint8_t> foreign (200, 0x11);
    std::vector<uint8_t> badMarker;
    KX::writeVST2Chunk (badMarker, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), { { kDriveId, 0.75 } }, nullptr, 0);
    // Flipping every bit of the byte changes it whatever its value was.
    badMarker[64] ^= 0xFF;
    std::vector<uint8_t> nanRecord;
    // The good Comp record comes before the bad one. Comp must still be 0 afterwards, so no record
    // may be applied until all have been checked.
    KX::writeVST2Chunk (nanRecord, KXFourCC ("KXQ "), KXFourCC ("ZKD2"),
                        { { kCompId, 0.5 }, { kDriveId, std::numeric_limits<double>::quiet_NaN() } }, nullptr, 0);
    std::vector<uint8_t> shortChunk;
    KX::writeVST2Chunk (shortChunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), { { kDriveId, 0.75 } }, nullptr, 0);
    shortChunk.resize (90);

    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        { "regular bank", regular },
        { "chunk bank of foreign bytes", makeChunkBank (foreign) },
        { "unknown marker", makeChunkBank (badMarker) },
        { "record that is no number", makeChunkBank (nanRecord) },
        { "chunk shorter than its records", makeChunkBank (shortChunk) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto stream = owned (new FakeStream (c.bytes));
        // Called directly first: a refusal has to put the stream back at its start, or setState
        // would go on to read the frame from the wrong place.
        EXPECT_FALSE (effect->loadVST2CompatibleState (stream));
        EXPECT_EQ (stream->position(), 0);
        stream->rewind();
        // Read as a frame, "VstW" is a positive kind and passes, but the big-endian 8 after it
        // reads as 0x08000000, a length of 134217728, far more than there is, so the bank is
        // refused here too.
        EXPECT_EQ (effect->setState (stream), kResultFalse);
        EXPECT_DOUBLE_EQ (drive(), 2.0);
        EXPECT_DOUBLE_EQ (comp(), 0.0);
    }
}

//==============================================================================
namespace
{
// Puts a bare preset stream back into a state frame. The kind stays 0 from the fill, so only the
// length has to be written.
std::vector<uint8_t> frameOf (const std::vector<uint8_t>& presetStream)
{
    std::vector<uint8_t> frame (8 + presetStream.size(), 0);
    putLE (frame, 4, int32_t (presetStream.size()));
    std::copy (presetStream.begin(), presetStream.end(), frame.begin() + 8);
    return frame;
}
} // namespace

TEST_F (Vst3State, StatesTheInstanceRefusesAnswerFalseAndChangeNothing)
{
    effect->performParameterEdit (kDriveId, 4.0);
    KXGenericPreset before;
    // A snapshot of the whole state, so a change to a parameter other than Drive is noticed as
    // well.
    plugIn()->getCurrentPreset (before, true);

    // Each used to answer kResultOk with nothing applied, so a host took the load for done.
    for (const auto& [what, stream] : KXTest::refusedPresetStreams (*plugIn(), kDriveId, -24.0))
    {
        SCOPED_TRACE (what);
        // Header and length are correct here; the refusal comes from the instance and must reach
        // the host as kResultFalse, with and without the project flag.
        EXPECT_EQ (load (frameOf (stream)), kResultFalse);
        EXPECT_EQ (load (frameOf (stream), "Project"), kResultFalse);
        EXPECT_DOUBLE_EQ (drive(), 4.0);
        EXPECT_TRUE (plugIn()->currentStateMatchesPreset (before));
    }
}

TEST_F (Vst3State, ChunkWhoseTrailerTheInstanceRefusesFallsBackToItsRecords)
{
    for (const auto& [what, stream] : KXTest::refusedPresetStreams (*plugIn(), kDriveId, -24.0))
    {
        SCOPED_TRACE (what);
        // Set again on every pass, since the pass before left Comp at 20 and the checks below
        // would hold even if nothing was loaded.
        effect->performParameterEdit (kDriveId, 4.0);
        effect->performParameterEdit (kCompId, 0.0);

        std::vector<uint8_t> chunk;
        KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), { { kDriveId, 0.75 }, { kCompId, 0.5 } },
                            stream.data(), uint32_t (stream.size()));
        ASSERT_EQ (load (makeChunkBank (chunk)), kResultOk);
        EXPECT_DOUBLE_EQ (drive(), 12.0) << "the records, not the refused trailer's -24";
        EXPECT_DOUBLE_EQ (comp(), 20.0);

        // Without records the refused trailer leaves nothing to take.
        effect->performParameterEdit (kDriveId, 4.0);
        // With neither records nor a usable trailer, the import has no values to apply, and the
        // load must report failure instead of an empty success.
        KX::writeVST2Chunk (chunk, KXFourCC ("KXQ "), KXFourCC ("ZKD2"), {}, stream.data(), uint32_t (stream.size()));
        EXPECT_EQ (load (makeChunkBank (chunk)), kResultFalse);
        EXPECT_DOUBLE_EQ (drive(), 4.0);
    }
}
