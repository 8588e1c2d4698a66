/*
 * Checks number formatting and parsing against two tables of cases. expectTables runs both tables
 * through one transformer, and both tests call it, first in the locale the process already has,
 * then under a German one with decimal commas. The locale and LOCPATH are process-wide, so the
 * second test resets them before it ends.
 */
#include "widgets/controls/KXParameterTextTransformer.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace
{
struct FormatCase
{
    double value;
    int decimals;
    const char* text;
};

const FormatCase formatCases[] = {
    { 2500.0, 2, "2.50k" },      { 0.0005, 2, "0.50m" },     { 3000000.0, 1, "3.0M" },  { 0.0, 2, "0.00" },
    { -2500.0, 2, "-2.50k" },    { 999.0, 0, "999" },        { 1000.0, 1, "1.0k" },     { 0.001, 3, "0.001" },
    { 0.0000005, 1, "0.5u" },    { 2.0e12, 1, "2000000000000.0" }, { 12.345, 2, "12.35" }, { -0.0000002, 1, "-0.2u" },
};

struct ParseCase
{
    const char* text;
    bool ok;
    double value;
};

// Suffixes are case-sensitive and multiply when repeated: "1kk" is 1 * 1000 * 1000. "1e300MMM"
// would be 1e318, past the range of a double, so it must fail like "1e400".
const ParseCase parseCases[] = {
    { "1,5k", true, 1500.0 },  { "2m", true, 0.002 },      { "10 kHz", true, 10000.0 }, { "1.5", true, 1.5 },
    { " -3", true, -3.0 },      { "+4.25", true, 4.25 },    { "2M", true, 2.0e6 },       { "5u", true, 5.0e-6 },
    { "1kk", true, 1.0e6 },     { "1e3", true, 1000.0 },    { "abc", false, 0.0 },       { "", false, 0.0 },
    { "nan", false, 0.0 },      { "inf", false, 0.0 },      { "-inf", false, 0.0 },      { "1e400", false, 0.0 },
    { "--5", false, 0.0 },      { "1e300MMM", false, 0.0 },
};

void expectTables()
{
    KXParameterTextTransformer t;
    for (const auto& c : formatCases)
        EXPECT_EQ (t.formatValue (c.value, c.decimals), juce::String (c.text)) << c.value;
    for (const auto& c : parseCases)
    {
        // Starts as the opposite of the expected flag, so a parser that leaves ok unset fails the
        // check.
        bool ok = ! c.ok;
        const double v = t.parseText (c.text, ok);
        EXPECT_EQ (ok, c.ok) << c.text;
        // The tolerance is relative, 1.5e-9 for 1500. For an expected 0 it is 0, so a failed parse
        // must return exactly 0.
        EXPECT_NEAR (v, c.value, std::abs (c.value) * 1e-12) << c.text;
    }
}
} // namespace

TEST (TextTransformer, FormatAndParseTables) { expectTables(); }

// Hosts may run with a comma locale; texts and parsing must not follow it. The test builds a
// German locale into a temporary folder (no locale is installed on a bare system).
TEST (TextTransformer, TablesHoldUnderACommaLocale)
{
    const auto dir = juce::File::createTempFile ("locale");
    ASSERT_TRUE (dir.createDirectory());
    juce::ChildProcess localedef;
    const bool started = localedef.start (juce::StringArray { "localedef", "-i", "de_DE", "-f", "UTF-8",
                                                              dir.getChildFile ("de_DE.UTF-8").getFullPathName() });
    if (started)
        localedef.waitForProcessToFinish (60000);
    ::setenv ("LOCPATH", dir.getFullPathName().toRawUTF8(), 1);
    // LOCPATH has to be set by now, because the C library looks there when it loads the locale.
    const char* set = std::setlocale (LC_ALL, "de_DE.UTF-8");
    if (set == nullptr)
    {
        ::unsetenv ("LOCPATH");
        dir.deleteRecursively();
        GTEST_SKIP() << "no comma locale could be built";
    }
    EXPECT_DOUBLE_EQ (std::atof ("1,5"), 1.5); // the locale really reads commas

    expectTables();

    std::setlocale (LC_ALL, "C");
    ::unsetenv ("LOCPATH");
    dir.deleteRecursively();
}
