/*
 * Compares the built-in meter scales with expected tables of names, marks, labels and limits. The
 * first test walks the indexed list and the lookups into it; the second covers two scales that
 * have getters of their own, and two colours. Levels are written as powers of ten through p10, and
 * labels joins the mark texts of a scale into one string for comparison.
 */
#include "widgets/drawing/KXMeterScales.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace
{
// Adds a comma after each label, so an unlabelled mark still shows up: ",4,," stands for three
// marks of which the second reads 4.
std::string labels (const KXMeterScale& s)
{
    std::string out;
    for (int i = 0; i < s.count; ++i)
        out += std::string (s.marks[i].label) + ",";
    return out;
}

// Works in single precision. The double fields are compared with this float result widened to
// double, so a limit computed in double precision would not match.
float p10 (float e) { return std::pow (10.0f, e); }
} // namespace

TEST (MeterScales, TheListAndItsScales)
{
    struct Row
    {
        const char* name;
        int count;
        // Exponents of ten, not levels: 1.2 stands for a first mark at 10^1.2, about 15.85.
        float first, last;
        double top, bottom, curve;
        const char* labels;
    };
    // Both powers are computed as floats and then widened, about 0.0666 and 0.139.
    const double bbc = std::pow (10.0f, (float) (-20.0 / 17.0)), broadcast = std::pow (10.0f, -0.857f);
    const Row rows[] = {
        { "UK PPM", 7, 1.2f, -1.2f, p10 (1.4f), p10 (-1.4f), bbc, "7,6,5,4,3,2,1," },
        { "EBU PPM", 7, 1.2f, -1.2f, p10 (1.4f), p10 (-1.4f), bbc, "12,8,4,Test,-4,-8,-12," },
        { "IEEE PPM", 15, 1.4f, -1.4f, p10 (1.6f), p10 (-1.6f), broadcast, ",4,,0,,-4,,Test,,-12,,-16,,-20,," },
        { "IEEE VU", 13, 0.8f, -1.8f, p10 (0.8f), p10 (-1.8f), broadcast, ",3,,,0,,,-3,-5,-7,-10,-20,," },
        { "DIN PPM", 23, 1.1f, -4.4f, p10 (1.1f), p10 (-4.4f), broadcast, "5,,,,,0,,,,,-5,,,,,-10,,-20,,-30,,-40,-50," },
        { "Nordic PPM", 19, 1.8f, -3.6f, p10 (1.8f), p10 (-3.6f), broadcast, "12,,6,,Test,,-6,,-12,,-18,,-24,,-30,,-36,,-42," },
        { "Digital PPM", 27, 0.0f, -6.0f, 1.0, p10 (-6.0f), broadcast,
          "0,,,,,-5,,,,,-10,,,,,-15,,,,,-20,-25,-30,-35,-40,-50,-60," },
    };
    ASSERT_EQ (KXMeterScales::kScaleCount, 7);
    for (int i = 0; i < 7; ++i)
    {
        const auto& s = KXMeterScales::getScaleList()[i];
        const auto& r = rows[i];
        SCOPED_TRACE (r.name);
        EXPECT_STREQ (s.name, r.name);
        EXPECT_EQ (s.count, r.count);
        // The last scale in the list, Digital PPM, is the one with absolute set.
        EXPECT_EQ (s.absolute, i == 6 ? 1u : 0u);
        EXPECT_FLOAT_EQ (s.marks[0].level, p10 (r.first));
        EXPECT_FLOAT_EQ (s.marks[s.count - 1].level, p10 (r.last));
        // Marks must run strictly downwards from the highest level.
        for (int m = 1; m < s.count; ++m)
            EXPECT_LT (s.marks[m].level, s.marks[m - 1].level);
        EXPECT_DOUBLE_EQ (s.topLevel, r.top);
        EXPECT_DOUBLE_EQ (s.bottomLevel, r.bottom);
        EXPECT_DOUBLE_EQ (s.curveConstant, r.curve);
        EXPECT_EQ (labels (s), r.labels);
    }

    EXPECT_EQ (&KXMeterScales::getDefaultScale(), &KXMeterScales::getScaleList()[6]);
    // An index outside the list is limited to its ends: 99 gives entry 6, which is also the
    // default, and -1 gives entry 0.
    EXPECT_EQ (&KXMeterScales::getScale (99), &KXMeterScales::getScaleList()[6]);
    EXPECT_EQ (&KXMeterScales::getScale (-1), &KXMeterScales::getScaleList()[0]);
    // IEEE VU's marks are not evenly spaced.
    EXPECT_FLOAT_EQ (KXMeterScales::getScale (3).marks[11].level, p10 (-1.6f));
    EXPECT_FLOAT_EQ (KXMeterScales::getScale (4).marks[16].level, p10 (-0.9f));
    // Marks 0 to 20 go down in steps of 0.1 in the exponent, then the steps widen. Mark 21 is
    // labelled -25, ten times its exponent of -2.5.
    EXPECT_FLOAT_EQ (KXMeterScales::getScale (6).marks[21].level, p10 (-2.5f));
}

TEST (MeterScales, ScalesOutsideTheList)
{
    const auto& u = KXMeterScales::getUnsignedDigitalScale();
    EXPECT_STREQ (u.name, "Digital PPM");
    EXPECT_EQ (labels (u), "0,,,,,5,,,,,10,,,,,15,,,,,20,25,30,35,40,50,60,");
    // It shares its name with the default scale but is a separate object, with labels that carry
    // no minus sign.
    EXPECT_NE (&u, &KXMeterScales::getDefaultScale());

    const auto& f = KXMeterScales::getFrontPanelScale();
    EXPECT_STREQ (f.name, "QRA Front Panel");
    EXPECT_EQ (f.count, 12);
    EXPECT_EQ (f.absolute, 1u);
    EXPECT_EQ (labels (f), "0,3,6,9,12,18,24,30,36,42,48,54,");
    EXPECT_FLOAT_EQ (f.marks[5].level, p10 (-1.8f));
    EXPECT_DOUBLE_EQ (f.topLevel, 1.0);
    // The scale reaches below its last mark: that one is labelled 54, while the bottom is at
    // 10^-6.
    EXPECT_DOUBLE_EQ (f.bottomLevel, p10 (-6.0f));

    EXPECT_EQ (KXMeterScales::getMidGrey(), juce::Colour (0xFF808080));
    EXPECT_EQ (KXMeterScales::getSilver(), juce::Colour (0xFFC0C0C0));
}
