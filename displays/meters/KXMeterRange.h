#pragma once

#include <cstdint>

/** One display range of a level meter: top and bottom as power ratios, and whether the scale
    is logarithmic between them (else the log curve of the meter renderer). */
struct KXMeterRange
{
    float top = 2.0f;
    float bottom = 0.0f;
    uint8_t logarithmic = 0;
};

/** The five ranges a meter and its calibration strip choose from (index 0 to 4). */
namespace KXMeterRanges
{
constexpr int kCount = 5;

/** The row at index, limited to 0..4. */
const KXMeterRange& get (int index);

/** The index a parameter value selects: its integer part limited to 0..4 (NaN: 0). */
int indexOf (double value);

/** "54 dB", "24 dB", "12 dB", "6 dB", "3 dB". */
const char* getMenuText (int index);

/** "Set the meter display range to ..." */
const char* getHelpText (int index);
} // namespace KXMeterRanges
