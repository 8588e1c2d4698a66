// Value texts take one road in every format: the same value shows the same text in VST2, VST3
// and AAX, and a text means the same value to all three. What each format keeps of its own is
// the room of its texts and its text for a value outside the names.
#include "tests/adapters/unit/aax/KXShellEffectFixture.h"
#include "tests/adapters/unit/vst2/KXVST2FakeHost.h"
#include "tests/adapters/unit/vst3/Vst3HostFakes.h"

#include "core/parameters/KXParameterDescriptor.h"
#include "core/support/KXCodes.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace
{
struct KXParameterValueTextFormats : KXTest::KXShellEffectFixture
{
    void SetUp() override
    {
        aax = insert();
        ASSERT_EQ (initResult, AAX_SUCCESS);
    }

    KXTest::FakeHost host;
    std::unique_ptr<KXShellVST> vst2 = KXTest::makeEffect (host);
    KXVst3Test::EffectHolder vst3;
    std::unique_ptr<KXTest::KXShellInsertedEffect> aax;

    /** The three formats' texts of a normalised value; VST3's without the unit it adds. */
    std::array<std::string, 3> texts (const char* id, float normalized)
    {
        const uint32_t code = fourCCFromString (id);
        char vst2Text[64] = {};
        vst2->formatParameterDisplay (vst2->mapParameterIndex (code), normalized, vst2Text);

        Steinberg::Vst::String128 vst3Text {};
        auto* plugIn = vst3->getPlugIn();
        vst3->getParamStringByValue (Steinberg::Vst::ParamID (plugIn->findParameterIndex (code)), normalized, vst3Text);
        std::string vst3String = KXVst3Test::toUtf8 (vst3Text);
        char unit[64] = {};
        plugIn->copyParameterUnit (plugIn->findParameterIndex (code), unit, sizeof (unit));
        vst3String.resize (vst3String.size() - std::strlen (unit) - 1);

        return { vst2Text, vst3String, aax->text (id, normalized) };
    }

    /** The three formats' normalised values of a text; nothing where a format refuses it. */
    std::array<std::optional<double>, 3> values (const char* id, const std::string& text)
    {
        const uint32_t code = fourCCFromString (id);
        std::array<std::optional<double>, 3> found;

        float vst2Value = 0.0f;
        if (vst2->parseParameterText (vst2->mapParameterIndex (code), text.c_str(), vst2Value))
            found[0] = vst2Value;

        auto utf16 = KXVst3Test::toUtf16 (text);
        Steinberg::Vst::ParamValue vst3Value = 0.0;
        if (vst3->getParamValueByString (Steinberg::Vst::ParamID (vst3->getPlugIn()->findParameterIndex (code)), utf16.data(),
                                         vst3Value)
            == Steinberg::kResultTrue)
            found[1] = vst3Value;

        double aaxValue = 0.0;
        if (aax->effect->GetParameterValueFromString (id, &aaxValue, AAX_CString (text.c_str())) == AAX_SUCCESS)
            found[2] = aaxValue;
        return found;
    }
};
} // namespace

TEST_F (KXParameterValueTextFormats, AValueShowsTheSameTextInEveryFormat)
{
    // VST2 keeps two decimals for a parameter without value names, as its hosts have always
    // been shown; names read the same everywhere.
    const struct { const char* id; float normalized; const char* text; const char* vst2; } rows[] = {
        { "driv", 0.75f, "12", "12.00" },  // the parameter's own formatter
        { "driv", 0.0f, "-24", "-24.00" },
        { "thrs", 0.25f, "10", "10.00" },
        { "mbyp", 0.0f, "On", "0.00" },     // a formatter with names of its own
        { "mbyp", 1.0f, "Off", "1.00" },
        { "sOSe", 0.5f, "4x", "4x" },       // value names
        { "sOSe", 1.0f, "16x", "16x" },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.id << " " << row.normalized);
        const auto shown = texts (row.id, row.normalized);
        EXPECT_EQ (shown[0], row.vst2);
        EXPECT_EQ (shown[1], row.text);
        EXPECT_EQ (shown[2], row.text);
    }
}

TEST_F (KXParameterValueTextFormats, EachFormatKeepsItsOwnOutOfRangeTextAndRoom)
{
    // Plain 8 is past the last name (exponent 4).
    const auto outside = texts ("sOSe", 2.0f);
    EXPECT_EQ (outside[0], "<out-of"); // "<out-of-range>" in a VST2 host's 8 bytes
    EXPECT_EQ (outside[1], "<not-set>");
    EXPECT_EQ (outside[2], "<oor>");
    EXPECT_EQ (aax->text ("sOSe", 0.5, 1), "4");
}

TEST_F (KXParameterValueTextFormats, ATextMeansTheSameValueInEveryFormat)
{
    const struct { const char* id; const char* text; std::optional<double> normalized; } rows[] = {
        { "driv", "12", 0.75 },
        { "driv", "6 dB", 30.0 / 48.0 },   // the unit is allowed
        { "thrs", "2.5k", 1.0 },           // engineering suffix, then the range
        { "sOSe", "4x", 0.5 },
        { "sOSe", "4x ", 0.5 },            // a text handed out with a blank behind it
        { "sOSe", "16x", 1.0 },            // the name of the maximum
        { "sOSe", "32x", std::nullopt },
        { "driv", "abc", std::nullopt },
        { "driv", "inf", std::nullopt },
        { "driv", "", std::nullopt },
        { "mbyp", "On", 0.0 },             // the texts a stepped parameter's formatter shows
        { "mbyp", "Off", 1.0 },
        { "mbyp", "Off ", 1.0 },
        { "mbyp", "0", 0.0 },              // its numbers read as before
        { "mbyp", "1", 1.0 },
        { "mbyp", "on", std::nullopt },    // what it does not show
        { "mbyp", "Of", std::nullopt },
        { "mbyp", "", std::nullopt },
        { "sOSe", "<not-set>", std::nullopt }, // nor what stands for no value
        { "sOSe", "<oor>", std::nullopt },
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (::testing::Message() << row.id << " \"" << row.text << "\"");
        const auto found = values (row.id, row.text);
        for (size_t format = 0; format < found.size(); ++format)
        {
            SCOPED_TRACE (format);
            ASSERT_EQ (found[format].has_value(), row.normalized.has_value());
            if (row.normalized.has_value())
                EXPECT_NEAR (*found[format], *row.normalized, 1.0e-6);
        }
    }
}

// Every text a format shows for a value reads back in that format as that value: each step of a
// stepped parameter, the ends and the middle of any other.
TEST_F (KXParameterValueTextFormats, EveryTextShownReadsBackAsItsValue)
{
    IQRAPlugIn& plugIn = *vst3->getPlugIn();
    for (int32_t index = 0; index < plugIn.getNumParameters(); ++index)
    {
        char id[5] = {};
        fourCCToString (plugIn.getParameterId (index), id);
        const double minimum = plugIn.getParameterMin (index);
        const double maximum = plugIn.getParameterMax (index);
        std::vector<double> plains { minimum, (minimum + maximum) / 2.0, maximum };
        if (plugIn.getParameterTaper (index) == kKXTaperStepped)
        {
            plains.clear();
            for (double plain = minimum; plain <= maximum; plain += plugIn.getParameterStep (index))
                plains.push_back (plain);
        }
        for (const double plain : plains)
        {
            const double normalized = plugIn.parameterValueToNormalized (index, plain);
            const auto shown = texts (id, float (normalized));
            for (size_t format = 0; format < shown.size(); ++format)
            {
                SCOPED_TRACE (::testing::Message() << id << " " << plain << " shown as \"" << shown[format] << "\" in format " << format);
                const auto read = values (id, shown[format])[format];
                ASSERT_TRUE (read.has_value());
                EXPECT_NEAR (*read, normalized, 1.0e-6);
            }
        }
    }
}
