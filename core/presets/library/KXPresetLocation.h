#pragma once

#include <cstdint>

/**
    Where a preset is: the record that the plug-in keeps as its current preset, and that the
    preset library, the header bar and the preset browser hand to each other.

    The first two words are either a preset's 64-bit unique id (high word first; every id the
    system makes has bit 63 set, so the high word is negative as a signed value), or a pair
    (folder index, index among that folder's presets), where the folder index is
    category << 16 | position. A plain record of four words, compared word by word.
*/
struct KXPresetLocation
{
    /** Unique id bits 63..32, or a folder index. */
    uint32_t mIdHigh = 0;

    /** Unique id bits 31..0, or the index among the folder's presets. */
    uint32_t mIdLow = 0;

    /** Non-zero when the location names a preset. */
    uint32_t mValid = 0;

    /** Non-zero when the plug-in's state is marked as having no preset. */
    uint32_t mSpecial = 0;

    /** The location of a preset by its unique id: {id >> 32, id, id != 0, 0}. */
    static KXPresetLocation fromUniqueId (uint64_t uniqueId)
    {
        return { static_cast<uint32_t> (uniqueId >> 32), static_cast<uint32_t> (uniqueId), uniqueId != 0 ? 1u : 0u, 0 };
    }

    bool operator== (const KXPresetLocation&) const = default;
};
