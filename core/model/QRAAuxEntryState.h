#pragma once

#include <cstdint>

/**
    The live reading of one aux entry (meter source) of an instance.

    The instance keeps one record per aux entry of its parameter set. When the number of entries
    changes the records are rebuilt: all zero, with index holding the entry's position. Display
    widgets keep a pointer to one record and read it on the message thread; levels are linear.
*/
struct QRAAuxEntryState
{
    uint32_t index = 0;
    float level = 0.0f;
    float peak = 0.0f;
    float level2 = 0.0f;
    float peak2 = 0.0f;
    float aux = 0.0f;
    uint32_t spare = 0;
};

static_assert (sizeof (QRAAuxEntryState) == 7 * 4, "seven 32-bit words");
