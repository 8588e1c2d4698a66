/*
 * Checks how a position, normally between 0 and 1, is mapped onto a range and back in several
 * modes, with optional rounding to a step. A helper builds a transformer from range, step and
 * mode; the tests compare its results with worked values, with the inverse mapping, and with NaN
 * where the range allows no mapping.
 */
#include "core/control/events/KXEventTransformer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
KXEventTransformer make (double min, double max, double step, uint32_t mode)
{
    KXEventTransformer t;
    t.setMinimum (min);
    t.setMaximum (max);
    t.setStep (step);
    t.setMode (mode);
    return t;
}
} // namespace

TEST (EventTransformer, Defaults)
{
    KXEventTransformer t;
    EXPECT_EQ (t.getMinimum(), 0.0);
    EXPECT_EQ (t.getMaximum(), 1.0);
    EXPECT_EQ (t.getScaler(), 1.0);
    EXPECT_EQ (t.getStep(), 0.0);
    EXPECT_EQ (t.getMode(), 0u);
    // A negative step reads back as 0, which means no rounding.
    t.setStep (-0.5);
    EXPECT_EQ (t.getStep(), 0.0);
}

TEST (EventTransformer, ModeTable)
{
    struct Case
    {
        double min, max, step;
        uint32_t mode;
        double x, expected;
    };
    // In the first row 0.33 maps to 3.3, which is 6.6 steps of 0.5, rounds to 7 steps and gives
    // 3.5. In the mode 3 row the root of 1001 is about 31.64, so the result is about 0.0306.
    const Case cases[] {
        { 0, 10, 0.5, 0, 0.33, 3.5 },
        { 0, 10, 0.5, 0, 0.125, 1.5 },                                 // 1.25 is 2.5 steps: away from zero
        { -10, 0, 0.5, 0, 0.375, -6.5 },                               // -6.25 is -12.5 steps
        { 0, 10, 0, 2, 0.25, 2.5 },
        { 0, 1, 0, 3, 0.5, (std::sqrt (1001.0) - 1.0) / 1000.0 },
        { 2, 5, 0, 1, 0.5, 2.0 + (2.0 - 1.0) },                        // (3 + 1)^0.5 - 1 = 1
        { 0, 40, 0, 4, 0.25, 10.0 },                                   // exponent 1: linear
        { 0, 40, 0, 9, 0.25, 10.0 },                                   // unknown modes map linearly
        { 0, 1, 0, 0, 1.5, 1.5 },                                      // no clamping
    };
    for (const auto& c : cases)
    {
        const auto t = make (c.min, c.max, c.step, c.mode);
        EXPECT_DOUBLE_EQ (t.toValue (c.x), c.expected) << "mode " << c.mode << " x " << c.x;
    }
}

TEST (EventTransformer, NormalisedIsTheInverseWithoutStep)
{
    for (uint32_t mode : { 0u, 1u, 2u, 3u, 4u })
        for (double x : { 0.0, 0.1, 0.5, 0.77, 1.0 })
        {
            // The step is 0 because rounding sends many positions to one value, which no inverse
            // could undo.
            const auto t = make (-3.0, 40.0, 0.0, mode);
            EXPECT_NEAR (t.toNormalised (t.toValue (x)), x, 1e-12) << "mode " << mode;
        }
}

TEST (EventTransformer, RangesWithoutAMappingGiveNaN)
{
    // Mode 2 is not in this list, so the test says nothing about what it returns for such ranges.
    for (uint32_t mode : { 0u, 1u, 3u, 4u })
        for (auto range : std::initializer_list<std::pair<double, double>> { { 1.0, 1.0 }, { 1.0, 0.0 }, { 0.0, INFINITY }, { NAN, 1.0 } })
        {
            const auto t = make (range.first, range.second, 0.0, mode);
            EXPECT_TRUE (std::isnan (t.toValue (0.5))) << "mode " << mode;
            EXPECT_TRUE (std::isnan (t.toNormalised (0.5))) << "mode " << mode;
        }
}
