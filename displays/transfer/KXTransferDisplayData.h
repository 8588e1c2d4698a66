#pragma once

#include <cstdint>

/** The construction record of the transfer-function and crossover displays, pointed to by their
    widget descriptor's data. */
struct KXTransferDisplayData
{
    /** Bits 0-7: the number of bands (at most 32 are used); bit 31: kernel mode (transfer-function
        display only). */
    int32_t config = 0;

    /** Red, green, blue and alpha (0..255) per band; null for white bands. */
    const int32_t* bandColours = nullptr;
};
