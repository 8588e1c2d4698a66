/*
 * Pins down the product's parameter table, the text its bypass switch shows, and the set that is
 * built from the table. The descriptor rows are compared column by column, then the set is checked
 * for appending its built-in parameters behind those rows, so an index or id that shifts shows up
 * here. The last test lets the set create its values object and checks rate, oversampling limit
 * and clamping. Tests that need a set get it from one helper, which assigns the family and plug-in
 * codes before anything is asked of it.
 */
#include "core/parameters/KXParameterFormatters.h"
#include "dsp/product/SorvikSoundStudiosDIParameterSet.h"
#include "dsp/product/SorvikSoundStudiosDIParameterValues.h"
#include "dsp/product/SorvikSoundStudiosDIParameters.h"
#include "support/ProductParameters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace KX;

namespace
{
using KXTest::Product::kMonoCode;
constexpr uint32_t kFamily = KXFourCC ("KXQ ");

/** A set built the way the plug-in type builds it. */
std::unique_ptr<SorvikSoundStudiosDIParameterSet> makeSet()
{
    auto set = std::make_unique<SorvikSoundStudiosDIParameterSet>();
    set->setPluginFamilyCode (kFamily);
    set->setPluginCode (kMonoCode);
    return set;
}

// Runs a formatter on a value alone, with a null first argument and index 0. The buffer starts
// full of '#', so an empty result means the formatter really wrote a terminator at the front
// rather than leaving the buffer alone.
std::string format (KXParameterFormatter formatter, double value, int32_t size = 32)
{
    std::string buffer (static_cast<size_t> (size), '#');
    formatter (nullptr, 0, value, buffer.data(), size);
    return std::string (buffer.c_str());
}
} // namespace

//==============================================================================
TEST (SorvikSoundStudiosDIParameters, DescriptorRows)
{
    // Holds the columns that differ between the rows; the columns that are the same for each row
    // are compared with constants in the loop.
    struct Row
    {
        const char* name;
        const char* unit;
        double min, max, def;
        uint32_t taper;
        double step;
        uint32_t id;
        KXParameterFormatter formatter;
    };

    // The order matters: the position in this array is the parameter index, and the loop compares
    // row i with entry i.
    const Row expected[] = {
        { "Master Bypass", "", 0.0, 1.0, 0.0, kKXTaperStepped, 1.0, KXFourCC ("mbyp"), kxFormatValueListName },
        { "Drive", "dB", -24.0, 24.0, 0.0, kKXTaperLinear, 0.01, KXFourCC ("driv"), kxFormatEngineering },
        { "Comp", "dB", 0.0, 40.0, 0.0, kKXTaperLinear, 0.01, KXFourCC ("thrs"), kxFormatEngineering },
    };

    // Must stop the test on a mismatch, because the loop below indexes the table up to 2.
    ASSERT_EQ (kNumSorvikSoundStudiosDIParameters, 3);

    for (int i = 0; i < 3; ++i)
    {
        SCOPED_TRACE (i);
        const auto& row = kSorvikSoundStudiosDIParameterDescriptors[i];
        const auto& e = expected[i];

        EXPECT_STREQ (row.name, e.name);
        // Null for the stepped bypass row as well: its On and Off texts come from the formatter,
        // not from a list in the row.
        EXPECT_EQ (row.valueNames, nullptr);
        EXPECT_STREQ (row.unit, e.unit);
        EXPECT_EQ (row.formatter, e.formatter);
        EXPECT_EQ (row.unitFormatter, e.formatter);
        EXPECT_EQ (row.minValue, e.min);
        EXPECT_EQ (row.maxValue, e.max);
        EXPECT_EQ (row.defaultValue, e.def);
        EXPECT_EQ (row.taper, e.taper);
        EXPECT_EQ (row.step, e.step);
        EXPECT_EQ (row.scale, 1.0);
        EXPECT_EQ (row.id, e.id);
        EXPECT_EQ (row.nameGroup, 0u);
        EXPECT_EQ (row.nameGroupMember, 0u);
        EXPECT_EQ (row.auxWord, 0u);
        EXPECT_TRUE (row.automatable);
        EXPECT_EQ (row.unitType, 0u);
        EXPECT_EQ (row.parser, nullptr);
        EXPECT_EQ (row.extraValue, 0.0);
        EXPECT_FALSE (row.hidden);
    }

    EXPECT_STREQ (kSorvikSoundStudiosDINameGroups[0].prefix, "");
    ASSERT_EQ (kSorvikSoundStudiosDINameGroups[0].memberCount, 1);
    EXPECT_STREQ (kSorvikSoundStudiosDINameGroups[0].memberNames[0], "");

    EXPECT_EQ (kSorvikSoundStudiosDIAuxEntries[0].name, "Comp Input");
    EXPECT_EQ (kSorvikSoundStudiosDIAuxEntries[0].id, 0x63696E20u); // 'cin ' with its trailing blank
}

TEST (SorvikSoundStudiosDIParameters, BypassReadsOnWhileProcessingAndOffWhenBypassed)
{
    EXPECT_EQ (format (kxFormatValueListName, 0.0), "On");
    // The text tells whether processing runs, not whether the bypass switch is set, so value 1
    // reads "Off".
    EXPECT_EQ (format (kxFormatValueListName, 1.0), "Off");
    EXPECT_EQ (format (kxFormatValueListName, 0.9), "On");   // truncated, not rounded
    // Three bytes hold two characters and the terminator, so "Off" loses its last letter.
    EXPECT_EQ (format (kxFormatValueListName, 1.0, 3), "Of"); // cut to the buffer

    // Values outside the list name nothing rather than reading past it.
    EXPECT_EQ (format (kxFormatValueListName, 2.0), "");
    EXPECT_EQ (format (kxFormatValueListName, -1.0), "");
    // NaN fails every ordered comparison, and converting it or 1e300 to an integer is undefined in
    // C++, so the range has to be checked before the conversion and in a form that rejects NaN.
    EXPECT_EQ (format (kxFormatValueListName, std::numeric_limits<double>::quiet_NaN()), "");
    EXPECT_EQ (format (kxFormatValueListName, 1e300), "");

    // With a size of 0 there is no room even for a terminator, so the one byte behind the pointer
    // must keep its value.
    char untouched = 'x';
    kxFormatValueListName (nullptr, 0, 0.0, &untouched, 0);
    EXPECT_EQ (untouched, 'x');
}

TEST (SorvikSoundStudiosDIParameterSet, AppendsTheBuiltInsAfterTheProductRows)
{
    auto set = makeSet();

    ASSERT_EQ (set->getNumParameters(), 5);
    // Indices 0 to 2 are the product's rows, 3 and 4 the built-ins. Adding a product row moves the
    // built-ins up.
    const char* names[] = { "Master Bypass", "Drive", "Comp", "AB Blend", "OS Ratio" };
    const char* ids[] = { "mbyp", "driv", "thrs", "abBl", "sOSe" };

    for (int i = 0; i < 5; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_STREQ (set->getParameterName (i), names[i]);
        EXPECT_EQ (set->getParameterId (i), fourCCFromString (ids[i]));
        EXPECT_EQ (set->findParameterIndex (fourCCFromString (ids[i])), static_cast<uint32_t> (i));
    }

    // The exponent is a power of two: the top value 4 of the last parameter stands for a factor of
    // 2^4 = 16, which is why it is shown as "16x" below.
    EXPECT_EQ (set->getMaxOversamplingExponent(), 4u);
    EXPECT_EQ (set->getParameterMax (4), 4.0);

    char buffer[32] = {};
    set->formatParameterValue (nullptr, 4, 4.0, buffer, sizeof (buffer));
    EXPECT_STREQ (buffer, "16x");

    // The plain name group adds nothing to the full name.
    set->copyParameterFullName (1, buffer, sizeof (buffer));
    EXPECT_STREQ (buffer, "Drive");

    EXPECT_FALSE (set->isFirstOption());
    EXPECT_TRUE (set->isSecondOption());
    EXPECT_TRUE (set->isThirdOption());
    EXPECT_TRUE (set->isFourthOption());

    ASSERT_EQ (set->getNumAuxEntries(), 1);
    EXPECT_EQ (set->getAuxEntryId (0), kSorvikSoundStudiosDICompInputId);
    EXPECT_EQ (set->findAuxEntryIndex (kSorvikSoundStudiosDICompInputId), 0u);
}

TEST (SorvikSoundStudiosDIParameterSet, CreatesTheProductsValuesAtTheDefaultRate)
{
    auto set = makeSet();
    // The raw pointer that comes back is owned here. The set is declared first and so is destroyed
    // last, after the values made from it.
    std::unique_ptr<IKXParameterValues> values (set->createParameterValues());

    ASSERT_NE (values, nullptr);
    // Checks the concrete class, not just the interface; code that casts the result statically to
    // the product's class depends on it.
    EXPECT_NE (dynamic_cast<SorvikSoundStudiosDIParameterValues*> (values.get()), nullptr);
    EXPECT_EQ (values->getSampleRate(), 44100.0);
    EXPECT_EQ (values->getMaxOversamplingExponent(), 4u);
    EXPECT_EQ (values->getMaxOversamplingFactor(), 16u);
    EXPECT_EQ (values->getNumParameters(), 5);
    EXPECT_EQ (values->getPresetFormatVersion(), 1u);
    EXPECT_EQ (values->getBypassParameterIndex(), 0);
    EXPECT_EQ (values->getParameterValue (1), 0.0);

    // Stores stay within the rows' ranges.
    values->setParameterValue (1, 30.0, nullptr);
    // Each store misses its range on a different side: 30 is held at Drive's maximum of 24, -5 at
    // Comp's minimum of 0.
    values->setParameterValue (2, -5.0, nullptr);
    EXPECT_EQ (values->getParameterValue (1), 24.0);
    EXPECT_EQ (values->getParameterValue (2), 0.0);
}
