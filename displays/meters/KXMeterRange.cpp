/*
 * Holds the fixed table of meter display ranges with their texts, and turns parameter values into
 * row indices. The lookups limit their index first, so an out-of-range index selects the nearest
 * end row.
 */
#include "displays/meters/KXMeterRange.h"

#include <algorithm>
#include <cmath>

namespace
{
struct Table
{
    KXMeterRange rows[KXMeterRanges::kCount];

    Table()
    {
        rows[0] = { 2.0f, 0.0f, 0 };
        // These are power ratios, so dB is 10 * log10: the bottom 10^-2.4 is -24 dB and the top
        // sqrt(2) is about +1.5 dB. Each later row halves both figures.
        rows[1] = { std::sqrt (2.0f), std::pow (10.0f, -2.4f), 1 };
        rows[2] = { std::pow (2.0f, 0.25f), std::pow (10.0f, -1.2f), 1 };
        rows[3] = { std::pow (2.0f, 0.125f), std::pow (10.0f, -0.6f), 1 };
        rows[4] = { std::pow (2.0f, 0.0625f), std::pow (10.0f, -0.3f), 1 };
    }
};

const Table& table()
{
    static const Table t;
    return t;
}

int limited (int index) { return std::clamp (index, 0, KXMeterRanges::kCount - 1); }
} // namespace

namespace KXMeterRanges
{
const KXMeterRange& get (int index) { return table().rows[limited (index)]; }

int indexOf (double value)
{
    if (std::isnan (value))
        return 0;
    // Clamping comes before the cast because converting an out-of-range double to int is
    // undefined. 2.9 becomes 2, and 1e12 becomes 5 and then 4.
    return limited ((int) std::clamp (value, -1.0, (double) kCount));
}

const char* getMenuText (int index)
{
    static const char* const texts[] = { "54 dB", "24 dB", "12 dB", "6 dB", "3 dB" };
    return texts[limited (index)];
}

const char* getHelpText (int index)
{
    static const char* const texts[] = { "Set the meter display range to 54 dB", "Set the meter display range to 24 dB",
                                         "Set the meter display range to 12 dB", "Set the meter display range to 6 dB",
                                         "Set the meter display range to 3 dB" };
    return texts[limited (index)];
}
} // namespace KXMeterRanges
