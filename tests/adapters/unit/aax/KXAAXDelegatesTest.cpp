// The framework's own AAX taper and display delegates: the power-curve taper and the scaled
// number display.
#include "adapters/aax/VNQ_AAX_ExpTaperDelegate.h"
#include "adapters/aax/VNQ_AAX_ScaledNumberDisplayDelegate.h"
#include "platform/aax/AAX_CUnitDisplayDelegateDecorator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{
using ExpTaper = VNQ_AAX_ExpTaperDelegate<float, -1>;
using ScaledNumber = VNQ_AAX_ScaledNumberDisplayDelegate<float, 2, 0>;

TEST (KXAAXExpTaper, MapsAlongItsCurveAndConstrainsToItsRange)
{
    const ExpTaper taper (0.0f, 1000.0f, 4.0f);
    EXPECT_EQ (0.0f, taper.GetMinimumValue());
    EXPECT_EQ (1000.0f, taper.GetMaximumValue());

    struct Case { double normalized; float real; };
    const Case cases[] = {
        { 0.0, 0.0f },
        { 0.5, 840.896f },   // 1000 * 0.5^(1/4)
        { 0.0625, 500.0f },  // 1000 * 0.0625^(1/4)
        { 1.0, 1000.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.normalized);
        EXPECT_NEAR (c.real, taper.NormalizedToReal (c.normalized), 1e-2);
        EXPECT_NEAR (c.normalized, taper.RealToNormalized (c.real), 1e-5);
    }

    // Outside the range values are held at its ends; NaN passes the constraint unchanged.
    EXPECT_EQ (1.0, taper.RealToNormalized (2000.0f));
    EXPECT_EQ (0.0, taper.RealToNormalized (-5.0f));
    EXPECT_EQ (1000.0f, taper.ConstrainRealValue (1e9f));
    EXPECT_EQ (0.0f, taper.ConstrainRealValue (-1.0f));
    EXPECT_TRUE (std::isnan (taper.ConstrainRealValue (std::nanf (""))));

    // The normalised position is computed in single precision.
    const float real = 123.456f;
    const float position = (real - 0.0f) / 1000.0f;
    EXPECT_EQ (double (std::pow (position, 4.0f)), taper.RealToNormalized (real));

    // A clone is the same curve.
    std::unique_ptr<AAX_ITaperDelegate<float>> clone (taper.Clone());
    EXPECT_EQ (taper.NormalizedToReal (0.3), clone->NormalizedToReal (0.3));

    // A range of zero width has nowhere to go.
    EXPECT_EQ (0.0, ExpTaper (5.0f, 5.0f, 2.0f).RealToNormalized (5.0f));
}

TEST (KXAAXScaledNumberDisplay, ShowsScaledValuesWithinTheLengthAsked)
{
    struct Case { float scale; float value; int32_t maxChars; const char* text; };
    const Case cases[] = {
        { 1000.0f, 0.0125f, 32, "12.50m" },
        { 1000.0f, 0.0125f, 6, "12.50m" },
        { 1000.0f, 0.0125f, 5, "12.50" },   // no room left for the "m"
        { 1000.0f, 0.0125f, 4, "12.5" },
        { 1000.0f, 0.0125f, 3, "12m" },     // cut to "12.", the point dropped, then the "m"
        { 1.0f, 3.14159f, 32, "3.14" },
        { 1.0f, 3.14159f, 2, "3" },         // "3." loses its point
        { 1.0f, -20.0f, 32, "-20.00" },
        { 100.0f, 0.5f, 32, "50.00" },
        { 1.0f, 1.0f, 0, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (std::string (c.text) + " " + std::to_string (c.maxChars));
        const ScaledNumber display (c.scale);
        AAX_CString text ("old");
        EXPECT_TRUE (display.ValueToString (c.value, c.maxChars, &text));
        EXPECT_EQ (c.text, text.StdString());
        EXPECT_LE (static_cast<int32_t> (text.Length()), std::max (c.maxChars, 0));
    }

    AAX_CString full;
    EXPECT_TRUE (ScaledNumber (1000.0f).ValueToString (0.0125f, &full));
    EXPECT_EQ ("12.50m", full.StdString());
    EXPECT_TRUE (ScaledNumber (2.0f).ValueToString (1.25f, &full));
    EXPECT_EQ ("2.50", full.StdString());

    // Inside a unit decorator the "m" and the unit make milliseconds.
    const AAX_CUnitDisplayDelegateDecorator<float> seconds (ScaledNumber (1000.0f), "s");
    EXPECT_TRUE (seconds.ValueToString (0.0125f, &full));
    EXPECT_EQ ("12.50ms", full.StdString());
}

TEST (KXAAXScaledNumberDisplay, ParsesNumbersBackThroughTheScale)
{
    struct Case { float scale; const char* text; bool parsed; float value; };
    const Case cases[] = {
        { 1000.0f, "12.5", true, 0.0125f },
        { 1.0f, " -3 ", true, -3.0f },
        { 100.0f, "50", true, 0.5f },
        { 1.0f, "abc", false, 0.0f },
        { 1.0f, "", false, 0.0f },
        { 1.0f, "nan", false, 0.0f },
        { 1.0f, "12abc", false, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        float value = 99.0f;
        EXPECT_EQ (c.parsed, ScaledNumber (c.scale).StringToValue (AAX_CString (c.text), &value));
        EXPECT_FLOAT_EQ (c.value, value);
    }
}
} // namespace
