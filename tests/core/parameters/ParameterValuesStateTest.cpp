/*
 * Pins down how KX::KXParameterValues writes its state as JSON and reads it back. The fixture
 * holds a parameter set and a values object on top of it; a test either changes the object and
 * inspects what buildStateJson returns, or puts a hand-made state in place through applyState and
 * checks the getters. Two golden tests compare the state both as text and as MessagePack bytes,
 * which Pack assembles by hand. The later tests leave JSON behind and check the generated
 * identifiers, the source text of the default values and the dump file on disk.
 */
#include "tests/core/parameters/TestParameterTable.h"

#include "core/parameters/KXParameterValues.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace KXTest;
using json = nlohmann::json;

namespace
{
/** A tiny MessagePack writer for the expected bytes, independent of the JSON library. */
struct Pack
{
    // Grows in call order. A header written by map or array only announces a count, so the caller
    // must append exactly that many entries after it; nothing here checks that.
    std::vector<uint8_t> bytes;

    Pack& raw (std::initializer_list<uint8_t> b)
    {
        bytes.insert (bytes.end(), b);
        return *this;
    }
    // The count sits in the low four bits of the header byte, so n must stay within 0 to 15: map
    // (9) gives 0x89, while map (16) would give 0x90, the header of an empty array.
    Pack& map (int n) { return raw ({ static_cast<uint8_t> (0x80 | n) }); }
    // Same limit of 15 as map: array (8) gives 0x98, and array (16) would lose its count and come
    // out as 0x90.
    Pack& array (int n) { return raw ({ static_cast<uint8_t> (0x90 | n) }); }
    Pack& str (const std::string& s)
    {
        // The short string form keeps the length in five bits, so s may have at most 31
        // characters. A 19-character key such as instance_group_data gives 0xB3, and an empty
        // string is the single byte 0xA0.
        raw ({ static_cast<uint8_t> (0xA0 | s.size()) });
        bytes.insert (bytes.end(), s.begin(), s.end());
        return *this;
    }
    // Writes the marker of a 32-bit unsigned number, then its bytes from the highest down. The
    // library picks the shortest form that fits, so this matches it only above 65535, as with
    // kBypassId, which is 0x6D627970.
    Pack& u32 (uint32_t v)
    {
        return raw ({ 0xCE,
                      static_cast<uint8_t> (v >> 24),
                      static_cast<uint8_t> (v >> 16),
                      static_cast<uint8_t> (v >> 8),
                      static_cast<uint8_t> (v) });
    }
    // Every float the state holds here is exact in 32 bits and is packed that way.
    Pack& f32 (uint32_t bits) { return raw ({ 0xCA }).u32Bits (bits); }
    // Appends the four bytes without a marker, because f32 has already written its own. f32 takes
    // the IEEE bit pattern and not the number itself, so 0.5 is passed as 0x3F000000.
    Pack& u32Bits (uint32_t v)
    {
        return raw ({ static_cast<uint8_t> (v >> 24),
                      static_cast<uint8_t> (v >> 16),
                      static_cast<uint8_t> (v >> 8),
                      static_cast<uint8_t> (v) });
    }
};

/** The values with their properties open to the test. */
class StateValues : public KX::KXParameterValues
{
public:
    using KXParameterValues::KXParameterValues;
    // Hands out a reference, so a test can replace the whole property object at once, past the
    // setters and their key prefixes and without a call to validateState.
    json& properties() { return mProperties; }
};

class StateFixture : public ::testing::Test
{
protected:
    // Declared before values, which keeps a pointer to it: members are built in this order and
    // destroyed in reverse, so the set is there for the whole life of the values.
    TestParameterSet set;
    StateValues values { &set, 48000.0 };

    /** Applies `state` the way a preset load does: replace, then read. */
    void applyState (const json& state)
    {
        // The assignment drops all earlier properties, so a key missing from `state` is really
        // missing for the three readers below, which take their input from mProperties.
        values.properties() = state;
        values.readSnapshotsJson();
        values.readVariationsJson();
        values.readInstanceGroupJson();
    }

    // Appends straight to the list that getVariations exposes. Each variation brings its own
    // number of offsets, all starting at 0.0.
    void addVariation (uint32_t nickname, size_t count)
    {
        KXParameterVariation variation;
        variation.mVariationNickName = nickname;
        variation.mVariation.assign (count, 0.0);
        values.getVariations().push_back (variation);
    }
};

// The keys stand in alphabetical order because the library's default object type sorts them. With
// no variations at all, mVariations is written as null and not as an empty array.
const std::string kNewStateText = R"({"instance_group_data":{"comment":"","grp":0},)"
                                  R"("variation_data":{"mEnableVariation":false,"mTolerance":0.0,"mVariations":null}})";
} // namespace

TEST_F (StateFixture, NewObjectStateWithoutSnapshotsIsGolden)
{
    const json state = values.buildStateJson (false);
    EXPECT_EQ (state.dump(), kNewStateText);

    // Each map header must match the pairs that follow: two sections on top, two entries in the
    // group, three in the variation data. 0x00 is the integer zero, 0xC2 is false and 0xC0 is
    // null.
    Pack expected;
    expected.map (2)
        .str ("instance_group_data")
        .map (2)
        .str ("comment")
        .str ("")
        .str ("grp")
        .raw ({ 0x00 })
        .str ("variation_data")
        .map (3)
        .str ("mEnableVariation")
        .raw ({ 0xC2 })
        .str ("mTolerance")
        .f32 (0)
        .str ("mVariations")
        .raw ({ 0xC0 });

    // The text cannot show how wide a number is packed or which integer form it takes; the byte
    // comparison pins that down as well.
    EXPECT_EQ (json::to_msgpack (state), expected.bytes);
}

TEST_F (StateFixture, NewObjectStateWithSnapshotsIsGolden)
{
    const json state = values.buildStateJson (true);

    // The registers of a new object hold 0.0 in all eight places, not the parameters' defaults,
    // although the frequency, for one, defaults to 1000.
    const std::string zeros = "[0.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]";
    const std::string text = R"({"instance_group_data":{"comment":"","grp":0},"mActiveSnapshot":-1,)"
                             R"("mBlendX":0.5,"mBlendY":0.5,"mParameterNicknames":[1835170160,1734437230,)"
                             R"(1718773105,1835628576,1668641398,1836016741,1633829484,1934578533],)"
                             R"("mSnapshotPopulated":[false,false],"mSnapshots":[)"
                             + zeros + "," + zeros + R"(],"mSnapshotsUIDs":[0,0],)"
                             + R"("variation_data":{"mEnableVariation":false,"mTolerance":0.0,"mVariations":null}})";
    EXPECT_EQ (state.dump(), text);

    Pack expected;
    // The nine top-level keys follow in sorted order. The capital P in mSnapshotPopulated sorts
    // before the small s, which puts that key ahead of mSnapshots and mSnapshotsUIDs.
    expected.map (9).str ("instance_group_data").map (2).str ("comment").str ("").str ("grp").raw ({ 0x00 });
    // A small negative number is its own single byte in two's complement, so -1, meaning that no
    // register is active, becomes 0xFF.
    expected.str ("mActiveSnapshot").raw ({ 0xFF });
    expected.str ("mBlendX").f32 (0x3F000000).str ("mBlendY").f32 (0x3F000000);
    expected.str ("mParameterNicknames").array (8);
    // The ids appear in parameter order, the same order in which a register lists its values, so
    // position i of both belongs to the same parameter.
    for (uint32_t id : { kBypassId, kGainId, kFreqId, kMixId, kCurveId, kModeId, kBlendId, kOversamplingId })
        expected.u32 (id);
    expected.str ("mSnapshotPopulated").array (2).raw ({ 0xC2, 0xC2 });
    expected.str ("mSnapshots").array (2);
    for (int r = 0; r < 2; ++r)
    {
        expected.array (8);
        for (int i = 0; i < 8; ++i)
            expected.f32 (0);
    }
    expected.str ("mSnapshotsUIDs").array (2).raw ({ 0x00, 0x00 });
    expected.str ("variation_data").map (3).str ("mEnableVariation").raw ({ 0xC2 });
    expected.str ("mTolerance").f32 (0).str ("mVariations").raw ({ 0xC0 });

    EXPECT_EQ (json::to_msgpack (state), expected.bytes);
}

TEST_F (StateFixture, PropertiesRoundTripUnderTheirPrefixes)
{
    values.setJsonProperty ("map", json { { "a", 1 } });
    values.setStringProperty ("note", "hello");
    values.setDataProperty ("x", { 1, 2, 255 });

    const json state = values.buildStateJson (false);
    // The expected value is wrapped in parentheses because the preprocessor would otherwise split
    // the macro's arguments at the commas inside the braces.
    EXPECT_EQ (state["j_map"], (json { { "a", 1 } }));
    EXPECT_EQ (state["s_note"], "hello");
    // Data is kept as a plain array of numbers, one per byte, and not as a binary value of the
    // JSON library.
    EXPECT_EQ (state["d_x"], (json { 1, 2, 255 }));

    json j;
    std::string s;
    std::vector<uint8_t> d;
    EXPECT_TRUE (values.getJsonProperty ("map", j));
    EXPECT_EQ (j, (json { { "a", 1 } }));
    EXPECT_TRUE (values.getStringProperty ("note", s));
    EXPECT_EQ (s, "hello");
    EXPECT_TRUE (values.getDataProperty ("x", d));
    EXPECT_EQ (d, (std::vector<uint8_t> { 1, 2, 255 }));

    // The prefix keeps the three kinds apart.
    EXPECT_FALSE (values.getStringProperty ("map", s));
    EXPECT_FALSE (values.getJsonProperty ("note", j));

    values.removeStringProperty ("note");
    EXPECT_FALSE (values.getStringProperty ("note", s));
    EXPECT_TRUE (s.empty());
}

TEST_F (StateFixture, MissingPropertiesAnswerFalseAndEmptyOutputs)
{
    // All three outputs start with old content, so the checks below prove that a failed getter
    // clears what it was given and does not merely leave it alone.
    std::string s = "stale";
    std::vector<uint8_t> d { 9 };
    json j = json::array ({ 1, 2 });

    EXPECT_FALSE (values.getStringProperty ("missing", s));
    EXPECT_FALSE (values.getDataProperty ("missing", d));
    EXPECT_FALSE (values.getJsonProperty ("missing", j));
    EXPECT_TRUE (s.empty());
    EXPECT_TRUE (d.empty());
    // The JSON getter answers a missing key with an empty array, not with null, so a caller cannot
    // tell the two apart without the return value.
    EXPECT_EQ (j, json::array());

    // Removing from a state that holds nothing yet is harmless.
    EXPECT_NO_THROW (values.removeJsonProperty ("missing"));
    EXPECT_NO_THROW (values.removeDataProperty ("missing"));
    EXPECT_NO_THROW (values.removeStringProperty ("missing"));
}

TEST_F (StateFixture, ForeignPropertiesOfTheWrongShapeReadAsAbsent)
{
    // The keys carry their prefixes by hand because no setter would store such values. 300 does
    // not fit into a byte, so the whole of d_y counts as absent; it is neither cut to 44 nor
    // returned up to the first good element.
    applyState ({ { "d_x", "not bytes" }, { "d_y", { 1, 300 } }, { "s_t", 5 } });

    std::vector<uint8_t> d;
    std::string s;
    EXPECT_FALSE (values.getDataProperty ("x", d));
    EXPECT_FALSE (values.getDataProperty ("y", d));
    EXPECT_FALSE (values.getStringProperty ("t", s));
}

TEST_F (StateFixture, AppliedStateMovesRegisterKeysOutAndKeepsProperties)
{
    // The two registers are uneven on purpose: the first has two values, the second one, and a
    // parameter set of eight has to be filled from them.
    applyState ({ { "j_thing", 42 },
                  { "mSnapshots", { { 1.0, 2.0 }, { 3.0 } } },
                  { "mSnapshotsUIDs", { 5u, 6u } },
                  { "mSnapshotPopulated", { true, false } },
                  { "mActiveSnapshot", 1 },
                  { "mBlendX", 0.25 },
                  { "mBlendY", 0.75 },
                  { "mParameterNicknames", { 1u } } });

    json j;
    EXPECT_TRUE (values.getJsonProperty ("thing", j));
    EXPECT_EQ (j, 42);

    const json state = values.buildStateJson (false);
    for (const char* key : { "mSnapshots", "mSnapshotsUIDs", "mSnapshotPopulated", "mActiveSnapshot", "mBlendX", "mBlendY" })
        EXPECT_FALSE (state.contains (key)) << key;
    // Unlike the register keys, the nicknames stay among the properties after reading, so they
    // turn up even in a state built without snapshots.
    EXPECT_TRUE (state.contains ("mParameterNicknames"));

    EXPECT_EQ (values.getActiveSnapshot(), 1);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 0.25f);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (1), 0.75f);
    EXPECT_TRUE (values.isSnapshotPopulated (0));
    EXPECT_FALSE (values.isSnapshotPopulated (1));

    // Short registers are completed with the parameters' defaults.
    const json written = values.buildStateJson (true);
    EXPECT_EQ (written["mSnapshots"][0][0], 1.0);
    EXPECT_EQ (written["mSnapshots"][0][1], 2.0);
    // Position 2 is the frequency with its default of 1000, and position 4 of the second register
    // below is the curve with its default of 2. Zero filling, as in a new object, would fail both
    // checks.
    EXPECT_EQ (written["mSnapshots"][0][2], 1000.0);
    EXPECT_EQ (written["mSnapshots"][1][0], 3.0);
    EXPECT_EQ (written["mSnapshots"][1][4], 2.0);
    EXPECT_EQ (written["mSnapshotsUIDs"], (json { 5u, 6u }));
}

TEST_F (StateFixture, RegisterVectorsAreReconciledAfterReading)
{
    // One state to read, with the number of registers and the active index that must come out of
    // it.
    struct Case
    {
        json state;
        int32_t registers;
        int32_t active;
    };

    // The active index is judged after the register count is settled: with an empty list, index 0
    // is kept because two registers exist by then. Index 7 and -5 both fall back to -1, whereas -2
    // is kept as it is. A fraction is truncated, 1.9 to 1, and 1e300, which no integer holds,
    // gives -1.
    const std::vector<Case> cases = {
        // One register only: a second one is added.
        { { { "mSnapshots", { { 1.0 } } }, { "mSnapshotsUIDs", { 1u } }, { "mSnapshotPopulated", { true } } }, 2, -1 },
        // Three registers but flags and ids for one.
        { { { "mSnapshots", { json::array(), json::array(), json::array() } },
            { "mSnapshotPopulated", { true } },
            { "mActiveSnapshot", 2 } },
          3,
          2 },
        // No registers at all.
        { { { "mSnapshots", json::array() }, { "mActiveSnapshot", 0 } }, 2, 0 },
        // An active index that names no register.
        { { { "mActiveSnapshot", 7 } }, 2, -1 },
        { { { "mActiveSnapshot", -5 } }, 2, -1 },
        { { { "mActiveSnapshot", -2 } }, 2, -2 },
        { { { "mActiveSnapshot", 1.9 } }, 2, 1 },
        { { { "mActiveSnapshot", 1e300 } }, 2, -1 },
        // Longer registers than values are cut to the values.
        { { { "mSnapshots", { std::vector<double> (20, 1.0), { 2.0 } } } }, 2, -1 },
    };

    for (const auto& c : cases)
    {
        // Each case gets its own set and values, so registers left by one case cannot make the
        // next one pass.
        TestParameterSet caseSet;
        StateValues caseValues (&caseSet, 48000.0);
        caseValues.properties() = c.state;
        caseValues.readSnapshotsJson();

        SCOPED_TRACE (c.state.dump());
        EXPECT_EQ (caseValues.getNumSnapshots(), c.registers);
        EXPECT_EQ (caseValues.getActiveSnapshot(), c.active);

        const json written = caseValues.buildStateJson (true);
        EXPECT_EQ (written["mSnapshots"].size(), static_cast<size_t> (c.registers));
        EXPECT_EQ (written["mSnapshotsUIDs"].size(), static_cast<size_t> (c.registers));
        EXPECT_EQ (written["mSnapshotPopulated"].size(), static_cast<size_t> (c.registers));
        // Whatever length came in, one value, none or twenty, each register is written with
        // exactly one value per parameter.
        for (const auto& snapshot : written["mSnapshots"])
            EXPECT_EQ (snapshot.size(), 8u);
    }
}

TEST_F (StateFixture, BlendCoordinatesAreClampedWhenRead)
{
    applyState ({ { "mBlendX", 1.5 }, { "mBlendY", -3.0 } });
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (0), 1.0f);
    EXPECT_FLOAT_EQ (values.getSnapshotBlend (1), 0.0f);
}

TEST_F (StateFixture, ValidationFindsEveryMistypedKey)
{
    // Each state holds one mistake, so one missing check in validateState shows up as one failing
    // entry. A number does not pass for a flag here, nor null for a blend coordinate.
    const std::vector<json> bad = {
        { { "mSnapshots", "text" } },
        { { "mSnapshots", { "text" } } },
        { { "mSnapshots", { { 1.0, "x" } } } },
        { { "mSnapshotsUIDs", { -1 } } },
        { { "mSnapshotPopulated", { 1 } } },
        { { "mActiveSnapshot", "1" } },
        { { "mBlendX", nullptr } },
        { { "variation_data", { { "mEnableVariation", 1 } } } },
        { { "variation_data", { { "mVariations", 3 } } } },
        { { "variation_data", { { "mVariations", { 1, 2 } } } } },
        { { "instance_group_data", { { "comment", 3 } } } },
        // Parameter ids that would convert out of range or not at all.
        { { "mParameterNicknames", { "x" } } },
        { { "mParameterNicknames", { 1e20 } } },
        { { "mParameterNicknames", { -1 } } },
        { { "mParameterNicknames", { 4294967296ull } } },
        { { "mParameterNicknames", { 1.5 } } },
        { { "mParameterNicknames", "text" } },
    };

    for (const auto& state : bad)
    {
        std::string problem;
        EXPECT_FALSE (KX::KXParameterValues::validateState (state, problem)) << state.dump();
        // A refusal must also explain itself: the caller gets a text in `problem` along with the
        // false.
        EXPECT_FALSE (problem.empty());
    }

    // Validation is lenient where the reader has nothing to convert: a state that is no object, or
    // a section of the wrong type, passes. A boolean passes as the active index, and 4294967295 is
    // the largest id that still fits 32 bits.
    const std::vector<json> good = {
        nullptr,
        json::array ({ 1, 2 }),
        42,
        json::object(),
        { { "variation_data", "ignored" }, { "instance_group_data", 5 } },
        { { "variation_data", { { "mVariations", nullptr } } } },
        { { "mActiveSnapshot", true }, { "mSnapshotsUIDs", { 0u, 7u } } },
        { { "mParameterNicknames", { 0u, 4294967295u } } },
        { { "mParameterNicknames", json::array() } },
    };

    for (const auto& state : good)
    {
        std::string problem;
        EXPECT_TRUE (KX::KXParameterValues::validateState (state, problem)) << state.dump();
    }
}

TEST_F (StateFixture, ReaderKeepsTheLibraryTypeErrorForAMistypedRegisterList)
{
    try
    {
        // Nothing validates the state on this path, so the library's own exception has to come out
        // of readSnapshotsJson unchanged. FAIL returns from the test without throwing, so the
        // catch below does not swallow it.
        applyState ({ { "mSnapshots", "text" } });
        FAIL() << "expected a type error";
    }
    catch (const json::type_error& error)
    {
        EXPECT_EQ (error.id, 302);
        EXPECT_NE (std::string (error.what()).find ("type must be array, but is string"), std::string::npos);
    }
}

TEST_F (StateFixture, StateThatIsNotAnObjectLeavesBuildingWorking)
{
    // The readers must cope with an array in place of the object, and the two calls after it must
    // work on what they left behind.
    applyState (json::array ({ 1, 2, 3 }));
    EXPECT_NO_THROW (values.buildStateJson (true));
    EXPECT_NO_THROW (values.setJsonProperty ("after", 1));
}

TEST_F (StateFixture, VariationsRoundTripByNickname)
{
    addVariation (11, 3);
    addVariation (22, 3);
    values.setVariationsEnabled (true);
    values.setVariationTolerance (0.5);
    // The first argument is the position in the list, not the nickname: this writes the third
    // offset of the variation with nickname 22.
    values.setVariationValue (1, 2, 0.25);
    values.setVariationEnabled (1, true);

    const json state = values.buildStateJson (false);
    EXPECT_EQ (state["variation_data"]["mVariations"][1],
               (json { { "mEnable", true }, { "mVariation", { 0.0, 0.0, 0.25 } }, { "mVariationNickName", 22 } }));

    // Reorder on the way back: nicknames decide, unknown ones are skipped.
    json incoming = state;
    auto& list = incoming["variation_data"]["mVariations"];
    // Nickname 22 now comes first. A reader that matched by position would give its 0.25 to the
    // variation with nickname 11.
    std::swap (list[0], list[1]);
    list.push_back ({ { "mEnable", true }, { "mVariation", { 9.0 } }, { "mVariationNickName", 99 } });
    list.push_back ({ { "mEnable", true } }); // no nickname: skipped

    // Wipes the live values, so that only the incoming state can bring 0.25 and the enabled flag
    // back.
    values.setVariationValue (1, 2, 0.0);
    values.setVariationEnabled (1, false);
    applyState (incoming);

    EXPECT_DOUBLE_EQ (values.getVariationValue (1, 2), 0.25);
    EXPECT_TRUE (values.isVariationEnabled (1));
    EXPECT_FALSE (values.isVariationEnabled (0));
    EXPECT_TRUE (values.areVariationsEnabled());
    EXPECT_DOUBLE_EQ (values.getVariationTolerance(), 0.5);
    // The entry with nickname 99 was skipped and not appended: reading fills existing variations
    // and creates none.
    EXPECT_EQ (values.getVariations().size(), 2u);

    // A state without variation data resets them.
    applyState (json::object());
    EXPECT_FALSE (values.areVariationsEnabled());
    EXPECT_DOUBLE_EQ (values.getVariationTolerance(), 0.0);
    EXPECT_DOUBLE_EQ (values.getVariationValue (1, 2), 0.0);
    // The reset covers the common switch, the tolerance and the offsets, but each variation keeps
    // its own enabled flag.
    EXPECT_TRUE (values.isVariationEnabled (1));
}

TEST_F (StateFixture, VariationQueriesOutOfRange)
{
    EXPECT_EQ (values.getNumVariationValues(), 0);
    EXPECT_FALSE (values.hasVariations());
    addVariation (1, 4);
    EXPECT_EQ (values.getNumVariationValues(), 4);
    // Four values have the indices 0 to 3, so 4 is the first one outside. A bad value index and a
    // bad variation index both read as 0.0.
    EXPECT_DOUBLE_EQ (values.getVariationValue (0, 4), 0.0);
    EXPECT_DOUBLE_EQ (values.getVariationValue (1, 0), 0.0);
    EXPECT_FALSE (values.isVariationEnabled (-1));
    values.setVariationValue (0, 4, 1.0); // ignored
    values.setVariationValue (0, -1, 1.0);
    EXPECT_EQ (values.findVariationIndex (1), 0);
    EXPECT_EQ (values.findVariationIndex (2), -1);
}

TEST_F (StateFixture, RandomizedVariationsAreReproducibleAndInRange)
{
    addVariation (1, 5);
    addVariation (2, 5);

    // The generator is seeded through the class and not through an object, so seeding it again
    // restarts the sequence for whatever draws next.
    KX::KXParameterValues::seedVariationGenerator (1234);
    values.randomizeVariations (0);
    // const auto makes a copy here, so the second run cannot overwrite the values it is to be
    // compared with.
    const auto first = values.getVariations();

    KX::KXParameterValues::seedVariationGenerator (1234);
    values.randomizeVariations (0);
    EXPECT_EQ (values.getVariations()[0].mVariation, first[0].mVariation);
    EXPECT_EQ (values.getVariations()[1].mVariation, first[1].mVariation);

    for (const auto& variation : first)
        for (double offset : variation.mVariation)
        {
            EXPECT_GE (offset, -1.0);
            EXPECT_LT (offset, 1.0);
        }
    EXPECT_NE (first[0].mVariation[0], first[0].mVariation[1]);

    // With 0 every offset was drawn on its own; with all bits set, the offsets inside one
    // variation share a single draw, while two variations still differ. The fixed seed above keeps
    // this outcome repeatable.
    values.randomizeVariations (0xFFFFFFFFu);
    for (const auto& variation : values.getVariations())
        for (double offset : variation.mVariation)
            EXPECT_EQ (offset, variation.mVariation[0]);
    EXPECT_NE (values.getVariations()[0].mVariation[0], values.getVariations()[1].mVariation[0]);
}

TEST_F (StateFixture, InstanceGroupTravelsInTheState)
{
    values.setInstanceGroup (3);
    values.setInstanceGroupComment ("drums");
    const json state = values.buildStateJson (false);
    EXPECT_EQ (state["instance_group_data"], (json { { "comment", "drums" }, { "grp", 3 } }));

    // Clears both settings first, so the values found after applyState can only have come from the
    // saved state.
    values.setInstanceGroup (0);
    values.setInstanceGroupComment ("");
    applyState (state);
    EXPECT_EQ (values.getInstanceGroup(), 3u);
    EXPECT_EQ (values.getInstanceGroupComment(), "drums");

    // A group number that is no u32 is ignored.
    applyState ({ { "instance_group_data", { { "grp", -4 }, { "comment", "x" } } } });
    EXPECT_EQ (values.getInstanceGroup(), 3u);
    // The bad number spoils only itself: the comment from the same section is still taken over.
    EXPECT_EQ (values.getInstanceGroupComment(), "x");
}

TEST (ParameterValuesIdentifier, MakesIdentifiers)
{
    // A space becomes an underscore, but a space beside a bracket or comma yields just one. In the
    // second case the closing bracket gives another underscore, and plus and minus turn into p and
    // m.
    const std::pair<std::string, std::string> cases[] = {
        { "AB Blend", "AB_Blend" }, { "a (b)+-", "a_b_pm" }, { "x, y", "x_y" }, { "", "" }, { "plain", "plain" },
    };

    for (const auto& [input, output] : cases)
        EXPECT_EQ (KX::KXParameterValues::makeIdentifier (input), output) << input;
}

TEST_F (StateFixture, DefaultValuesSourceFormat)
{
    // A temporary file is open for both writing and reading, so the output can be rewound and read
    // back; closing it also deletes it.
    std::FILE* file = std::tmpfile();
    ASSERT_NE (file, nullptr);
    values.printDefaultValuesSource ("Test", file);
    std::rewind (file);
    std::string text;
    char buffer[256];
    // fgets returns at most 255 characters at a time, so a longer line simply arrives in pieces
    // and is joined again here.
    while (std::fgets (buffer, sizeof buffer, file) != nullptr)
        text += buffer;
    std::fclose (file);

    // Numbers are padded to 14 characters with eight decimals. The last row has a space where the
    // others have a comma, which keeps the columns aligned and the initializer list free of a
    // trailing comma.
    const std::string expected = "// parameters for Test \n"
                                 "static QRAPlugInParameter kTest[] =  {\n\t"
                                 "\t    0.00000000,\t// 0 'mbyp' 'Bypass'\n\t"
                                 "\t    0.00000000,\t// 1 'gain' 'Gain'\n\t"
                                 "\t 1000.00000000,\t// 2 'freq' 'Freq'\n\t"
                                 "\t    1.00000000,\t// 3 'mix ' 'Mix'\n\t"
                                 "\t    2.00000000,\t// 4 'curv' 'Curve'\n\t"
                                 "\t    0.00000000,\t// 5 'mode' 'Mode'\n\t"
                                 "\t    0.00000000,\t// 6 'abBl' 'AB Blend'\n\t"
                                 "\t    0.00000000 \t// 7 'sOSe' 'OS Ratio'\n\t"
                                 "\n};\n";
    EXPECT_EQ (text, expected);
}

TEST_F (StateFixture, StateDumpGoesIntoThePerUserFolderUnderASafeName)
{
    // The process id keeps test runs at the same time apart, and the removal below clears what an
    // earlier process with the same id may have left.
    const auto root = std::filesystem::temp_directory_path() / ("kx-state-test-" + std::to_string (::getpid()));
    std::filesystem::remove_all (root);
    const char* previous = std::getenv ("XDG_STATE_HOME");
    // Copied at once, because the setenv below may invalidate the text that getenv points to.
    const std::string saved = previous != nullptr ? previous : "";
    ::setenv ("XDG_STATE_HOME", root.c_str(), 1);

    EXPECT_TRUE (values.writeStateDumpFile ("../../etc/My Table"));

    const auto folder = root / "kx-parameter-dumps";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator (folder))
        names.push_back (entry.path().filename().string());
    ASSERT_EQ (names.size(), 1u);
    // Each of the six characters in "../../" becomes an underscore, as do the later slash and the
    // space. With no separator left, the name cannot lead out of the folder.
    EXPECT_EQ (names[0], "______etc_My_Table.h");

    std::ifstream in (folder / names[0]);
    std::stringstream content;
    content << in.rdbuf();
    // rfind starting at position 0 can match only there, so this asks whether the text begins with
    // the line. The heading keeps the name as it was given.
    EXPECT_EQ (content.str().rfind ("// parameters for ../../etc/My Table \n", 0), 0u);

    // An unset variable and an empty one are different, so the old condition is restored exactly.
    // `previous` serves only as a flag here; the text comes from the copy.
    if (previous != nullptr)
        ::setenv ("XDG_STATE_HOME", saved.c_str(), 1);
    else
        ::unsetenv ("XDG_STATE_HOME");
    std::filesystem::remove_all (root);
}
