// The VST2 effect's answers to a host: capabilities, vendor extensions, parameter names, labels
// and display texts, program names, and the limits of every text it writes.
#include "adapters/common/KXPluginFormatTag.h"
#include "adapters/common/KXVST3ClassDescription.h"
#include "platform/vst2/KXVSTPluginMain.h"
#include "adapters/vst2/KXVST2Text.h"
#include "core/model/IQRAPlugIn.h"
#include "core/support/KXCodes.h"
#include "support/ProductParameters.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace KXTest;

namespace
{
using KXTest::Product::kBypassIndex;
using KXTest::Product::kCompIndex;
using KXTest::Product::kDriveIndex;
using KXTest::Product::kOversamplingIndex;

// Gives each test a fresh effect on its own fake host. The host is declared first, so it is built
// before the effect that is given it and destroyed after it.
struct KXShellVSTAnswers : ::testing::Test
{
    FakeHost host;
    std::unique_ptr<KXShellVST> effect = makeEffect (host);

    std::string display (int32_t index)
    {
        // Zeroed, so a query that writes nothing reads as an empty string and not as leftover
        // bytes.
        char text[64] = {};
        dispatch (*effect, effGetParamDisplay, index, 0, text);
        return text;
    }
};
} // namespace

//==============================================================================
TEST_F (KXShellVSTAnswers, CanDoTable)
{
    // Known capabilities answer 1 or -1 and unknown texts 0. The match is on the whole text and
    // its case, so "Bypass" and "bypass " count as unknown. The cast to int32_t makes 0xBEEF0000
    // negative, and it stays negative when widened to a 64-bit VstIntPtr.
    const struct { const char* text; VstIntPtr answer; } rows[] = {
        { "sendVstEvents", -1 },
        { "sendVstMidiEvent", -1 },
        { "receiveVstEvents", -1 },
        { "receiveVstMidiEvent", -1 },
        { "receiveVstTimeInfo", -1 },
        { "offline", -1 },
        { "midiProgramNames", -1 },
        { "bypass", 1 },
        { "openCloseAnyThread", -1 },
        { "hasCockosExtensions", static_cast<int32_t> (0xBEEF0000u) },
        { "Bypass", 0 },
        { "bypass ", 0 },
        { "", 0 },
        { "plugAsChannelInsert", 0 },
    };
    for (const auto& row : rows)
    {
        char text[64];
        std::strcpy (text, row.text);
        EXPECT_EQ (dispatch (*effect, effCanDo, 0, 0, text), row.answer) << row.text;
    }
}

TEST_F (KXShellVSTAnswers, VendorSpecificClassIdCopiesTheVST3ClassId)
{
    const auto expected = KX::makeVST3ClassDescription().mClassId;
    ASSERT_TRUE (expected.isValid());

    for (const uint32_t selector : { KXFourCC ("stCA"), KXFourCC ("stCa") })
    {
        // Four bytes longer than the id, filled with a marker, so that a write past byte 15 shows
        // up.
        unsigned char buffer[20];
        std::memset (buffer, 0xAB, sizeof (buffer));
        EXPECT_EQ (dispatch (*effect, effVendorSpecific, int32_t (selector), KXFourCC ("FUID"), buffer), 1);
        EXPECT_EQ (std::memcmp (buffer, expected.toTUID(), 16), 0);
        for (size_t i = 16; i < sizeof (buffer); ++i)
            EXPECT_EQ (buffer[i], 0xAB) << "byte " << i << " written past the 16-byte id";
    }
}

TEST_F (KXShellVSTAnswers, VendorSpecificTable)
{
    const auto stCA = int32_t (KXFourCC ("stCA"));
    // 0xBEEF means the request was handled and 0 that it was not. Drive runs from -24 to 24 dB, so
    // 0.75 shows as 0.75 * 48 - 24 = 12.00. Oversampling has steps 0 to 4, so 0.5 is step 2, "4x".
    // For selector 27, "0.500000" loses its last digit to leave room for the terminator in 8
    // bytes.
    const struct { int32_t selector; VstIntPtr value; bool withBuffer; float opt; VstIntPtr answer; const char* text; } rows[] = {
        { stCA, KXFourCC ("FUID"), false, 0.0f, 0, nullptr },          // no buffer: the base's answer
        { stCA, KXFourCC ("FUIE"), true, 0.0f, 0, "untouched" },        // another value: the base's
        { 7, kDriveIndex, true, 0.75f, 0xBEEF, "12.00" },                   // display of a normalised value
        { 7, kOversamplingIndex, true, 0.5f, 0xBEEF, "4x" },
        { 7, kDriveIndex, false, 0.75f, 0, nullptr },
        { 8, kOversamplingIndex, true, 0.0f, 0xBEEF, "untouched" },          // stepped
        { 8, kDriveIndex, true, 0.0f, 0, "untouched" },                      // continuous
        { 27, kOversamplingIndex, true, 0.0f, 0xBEEF, "0.50000" },           // "4x" parsed, %f in 8 bytes
        { 12345, 0, true, 0.0f, 0, "untouched" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.selector);
        char text[64];
        // Selector 27 reads its name from the buffer and writes the number back into the same
        // place. For the other selectors "untouched" is a marker that shows whether anything was
        // written.
        std::strcpy (text, row.selector == 27 ? "4x" : "untouched");
        EXPECT_EQ (dispatch (*effect, effVendorSpecific, row.selector, row.value, row.withBuffer ? text : nullptr, row.opt),
                   row.answer);
        if (row.text != nullptr)
            EXPECT_STREQ (text, row.text);
    }
}

// The answer is 0xBEEF even though the name is unknown, so the host can't tell this zero from that
// of the first name. Setting a parameter by text differs: there an unknown name leaves the value
// alone.
TEST_F (KXShellVSTAnswers, VendorParseOfAnUnknownNameWritesZero)
{
    char text[64] = "32x";
    EXPECT_EQ (dispatch (*effect, effVendorSpecific, 27, kOversamplingIndex, text), 0xBEEF);
    EXPECT_STREQ (text, "0.00000");
}

//==============================================================================
TEST (KXVST2ParameterNames, ShortenedToSevenCharacters)
{
    // The steps run in order and stop once the name fits: "Compressor" becomes "Cmp", blanks go,
    // lower-case vowels go, and the rest is cut. "Compressor Threshold" passes through "Cmp
    // Threshold", "CmpThreshold" and "CmpThrshld" to "CmpThrs". "OS Ratio" fits once its blank is
    // gone, so it keeps its vowels.
    const struct { const char* name; const char* shortName; } rows[] = {
        { "Compressor Threshold", "CmpThrs" },
        { "Master Bypass", "MstrByp" },
        { "OS Ratio", "OSRatio" },
        { "AB Blend", "ABBlend" },
        { "Drive", "Drive" },
        { "Comp", "Comp" },
        { "Compressor", "Cmp" },                // 10 characters: the replacement applies
        { "Compressor Mix", "Cmp Mix" },       // fits once "Cmp" replaced the word
        { "Input Gain Level", "InptGnL" },
        { "XYZ XYZ XYZ", "XYZXYZX" },           // no vowels left to drop: cut
        { "Compressr Out", "Cmprssr" },         // no "Compressor" in it: blanks, vowels, cut
        { "", "" },
    };
    for (const auto& row : rows)
    {
        const std::string shortName = KX::shortenParameterName (row.name);
        EXPECT_EQ (shortName, row.shortName) << row.name;
        // Seven characters and the terminator fill the 8 bytes that a VST2 parameter name may
        // take.
        EXPECT_LE (shortName.size(), 7u);
    }
    EXPECT_EQ (KX::shortenParameterName ("Compressor Threshold").rfind ("Cmp", 0), 0u);
}

TEST_F (KXShellVSTAnswers, ParameterNamesLabelsAndDisplays)
{
    dispatch (*effect, effSetProgram, 0, 0); // no effect, just a host habit
    effect->setParameter (kOversamplingIndex, 0.5f); // "4x"

    // Only oversampling has a list of names and shows one; the others show a number with two
    // decimals, the bypass included, although it is a stepped parameter. A parameter without a
    // unit gives an empty label.
    const struct { int32_t index; const char* name; const char* label; const char* display; } rows[] = {
        { kBypassIndex, "MstrByp", "", "0.00" },
        { kDriveIndex, "Drive", "dB", "0.00" },
        { kCompIndex, "Comp", "dB", "0.00" },
        { kOversamplingIndex, "OSRatio", "", "4x" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.index);
        char name[64] = {}, label[64] = {};
        dispatch (*effect, effGetParamName, row.index, 0, name);
        dispatch (*effect, effGetParamLabel, row.index, 0, label);
        EXPECT_STREQ (name, row.name);
        EXPECT_STREQ (label, row.label);
        EXPECT_EQ (display (row.index), row.display);
    }

    effect->setParameter (kDriveIndex, 0.0f);
    EXPECT_EQ (display (kDriveIndex), "-24.00");
}

TEST_F (KXShellVSTAnswers, DisplayOfAValueOutsideTheNamesIsOutOfRangeCut)
{
    char text[64];
    std::memset (text, 'Z', sizeof (text));
    effect->formatParameterDisplay (kOversamplingIndex, 2.0f, text); // plain 8: past max 4
    EXPECT_STREQ (text, "<out-of");
    std::memset (text, 'Z', sizeof (text));
    // Normalised -1 is step -4, below the first name. It gives the same text as a value past the
    // last one and is not clamped to "None".
    effect->formatParameterDisplay (kOversamplingIndex, -1.0f, text);
    EXPECT_STREQ (text, "<out-of");
    // Seven characters and the terminator take bytes 0 to 7, so byte 8 must still hold the fill.
    EXPECT_EQ (text[8], 'Z');
}

// The base class built from the callback alone has no plug-in behind it. Its queries must still
// answer: a cut "<no-plug..." text, the value 0, or a refusal.
TEST (KXShellVSTWithoutInstance, AnswersNoPlugIn)
{
    FakeHost host;
    KXShellVSTEffectBase effect (host.callback());
    char text[64];

    std::memset (text, 'Z', sizeof (text));
    dispatch (effect, effGetParamLabel, 0, 0, text);
    EXPECT_STREQ (text, "<no-plu");
    dispatch (effect, effGetParamDisplay, 0, 0, text);
    EXPECT_STREQ (text, "<no-plu");
    EXPECT_EQ (effect.getParameter (0), 0.0f);
    EXPECT_FALSE (effect.canParameterBeAutomated (0));
    float normalized = 0.25f;
    EXPECT_FALSE (effect.parseParameterText (0, "1", normalized));
    KXVST2::VstParameterProperties properties {};
    EXPECT_EQ (dispatch (effect, KXVST2::effGetParameterProperties, 0, 0, &properties), 0);
}

TEST_F (KXShellVSTAnswers, EveryNameOfAListParsesTheLastOneIncluded)
{
    // Five names share the range 0 to 1 evenly, so a name's value is its position divided by 4:
    // "8x" is 3 / 4 = 0.75.
    const struct { const char* text; float normalized; } rows[] = {
        { "None", 0.0f }, { "2x", 0.25f }, { "4x", 0.5f }, { "8x", 0.75f }, { "16x", 1.0f },
    };
    for (const auto& row : rows)
    {
        char text[16];
        std::strcpy (text, row.text);
        // Starts from a value other than the expected one; otherwise a text that was ignored could
        // pass on what the parameter already held.
        effect->setParameter (kOversamplingIndex, row.normalized == 0.0f ? 0.5f : 0.0f);
        EXPECT_EQ (dispatch (*effect, effString2Parameter, kOversamplingIndex, 0, text), 1);
        EXPECT_FLOAT_EQ (effect->getParameter (kOversamplingIndex), row.normalized) << row.text;
    }

    // An unknown name changes nothing, and the host still hears true.
    char unknown[] = "32x";
    EXPECT_EQ (dispatch (*effect, effString2Parameter, kOversamplingIndex, 0, unknown), 1);
    // 1.0 is what "16x", the last row of the loop, left behind.
    EXPECT_FLOAT_EQ (effect->getParameter (kOversamplingIndex), 1.0f);

    // Without names the text is a number.
    char number[] = "12";
    EXPECT_EQ (dispatch (*effect, effString2Parameter, kDriveIndex, 0, number), 1);
    // 12 dB is (12 + 24) / 48 = 0.75 of the range. The "inf" that follows must leave this value in
    // place, as text that gives no finite number is not stored.
    EXPECT_FLOAT_EQ (effect->getParameter (kDriveIndex), 0.75f);
    char notFinite[] = "inf";
    dispatch (*effect, effString2Parameter, kDriveIndex, 0, notFinite);
    EXPECT_FLOAT_EQ (effect->getParameter (kDriveIndex), 0.75f);

    // A stepped parameter without names reads the texts its formatter shows for its steps (the
    // editor's, VST3's and AAX's) as well as the numbers a VST2 host shows it with; a text it never
    // shows changes nothing.
    const struct { const char* text; float normalized; } bypassRows[] = {
        { "Off", 1.0f }, { "On", 0.0f }, { "1.00", 1.0f }, { "0.00", 0.0f }, { "Off", 1.0f }, { "on", 1.0f }, { "Of", 1.0f },
    };
    // The order of the rows matters, since a refused text is seen only by the value the row before
    // it left. The second "Off" brings the value back to 1.0, so that "on", if it were taken for
    // "On", would show as 0.0.
    for (const auto& row : bypassRows)
    {
        char text[16];
        std::strcpy (text, row.text);
        EXPECT_EQ (dispatch (*effect, effString2Parameter, kBypassIndex, 0, text), 1);
        EXPECT_FLOAT_EQ (effect->getParameter (kBypassIndex), row.normalized) << row.text;
    }
}

TEST_F (KXShellVSTAnswers, ProgramNameAndProductTexts)
{
    char text[128] = {};
    dispatch (*effect, effGetProgramName, 0, 0, text);
    EXPECT_STREQ (text, "Program 0");

    IQRAPlugIn* plugIn = effect->getPlugIn();
    ASSERT_NE (plugIn, nullptr);
    dispatch (*effect, effGetVendorString, 0, 0, text);
    // The maker's name is asked for only when the instance has a type; without one the expected
    // text is empty.
    EXPECT_EQ (std::string (text), plugIn->getPlugInType() != nullptr ? plugIn->getManufacturerName() : "");
    dispatch (*effect, effGetEffectName, 0, 0, text);
    EXPECT_GT (std::strlen (text), 0u);
    EXPECT_EQ (effect->getAeffect()->uniqueID, int32_t (KXFourCC ("ZKD2")));
    EXPECT_EQ (effect->getAeffect()->numParams, plugIn->getNumParameters());
    EXPECT_EQ (dispatch (*effect, effGetPlugCategory), kPlugCategEffect);
    EXPECT_NE (effect->getAeffect()->flags & effFlagsProgramChunks, 0);
    EXPECT_NE (effect->getAeffect()->flags & effFlagsCanReplacing, 0);
    EXPECT_NE (effect->getAeffect()->flags & effFlagsHasEditor, 0);
}

TEST_F (KXShellVSTAnswers, TextsNeverPassTheHostsBuffer)
{
    // Each limit counts the terminator, so a text may have at most limit - 1 characters. Index 99
    // lies past the five parameters and checks that the answer to a bad index keeps to the limit
    // too.
    const struct { int32_t opcode; int32_t index; size_t limit; } rows[] = {
        { effGetParamName, kBypassIndex, 8 },  { effGetParamName, kOversamplingIndex, 8 }, { effGetParamName, 99, 8 },
        { effGetParamLabel, kDriveIndex, 8 },  { effGetParamLabel, 99, 8 },
        { effGetParamDisplay, kDriveIndex, 8 }, { effGetParamDisplay, kOversamplingIndex, 8 }, { effGetParamDisplay, 99, 8 },
        { effGetProgramName, 0, 24 },     { effGetEffectName, 0, 32 },
        { effGetVendorString, 0, 64 },    { effGetProductString, 0, 64 },
    };
    // Gives 0.01 * 48 - 24 = -23.52, a display with a sign and two digits before the point.
    effect->setParameter (kDriveIndex, 0.01f);
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << "opcode " << row.opcode << " index " << row.index);
        char text[128];
        // The fill is not zero, so a missing terminator makes strnlen run past the limit, and an
        // overrun changes a byte that the loop below compares.
        std::memset (text, 0x7F, sizeof (text));
        dispatch (*effect, row.opcode, row.index, 0, text);
        EXPECT_LT (::strnlen (text, sizeof (text)), row.limit);
        for (size_t i = row.limit; i < sizeof (text); ++i)
            ASSERT_EQ (text[i], 0x7F) << "byte " << i;
    }

    KXVST2::VstParameterProperties properties;
    EXPECT_EQ (dispatch (*effect, KXVST2::effGetParameterProperties, kDriveIndex, 0, &properties), 1);
    EXPECT_STREQ (properties.label, "Drive");
    // Compared as a whole and not as a mask: a continuous parameter such as Drive must carry the
    // ramp flag and no other.
    EXPECT_EQ (properties.flags, KXVST2::kVstParameterCanRamp);
}

TEST (KXShellVSTEntry, CreationNamesTheFormatAndThePlatform)
{
    FakeHost host;
    // Both names are first set to another format's, so the checks below pass only if the entry
    // point itself sets them.
    KX::setPluginFormatTag ("aax");
    KX::setPluginPlatformName ("aax");
    AEffect* record = KX::runVSTPluginMain (host.callback(), createEffectInstance);
    ASSERT_NE (record, nullptr);
    EXPECT_STREQ (KX::getPluginFormatTag(), "vst2");
    EXPECT_STREQ (KX::getPluginPlatformName(), "vst");
    EXPECT_EQ (record->numParams, 5);
    EXPECT_EQ (record->uniqueID, int32_t (KXFourCC ("ZKD2")));
    // The record belongs to the effect and goes with it, so it must not be used after this call.
    record->dispatcher (record, effClose, 0, 0, nullptr, 0.0f); // deletes the effect
}
