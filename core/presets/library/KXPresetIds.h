#pragma once

#include <cstdint>

class KXGenericPreset;

/**
    Unique ids that the preset library gives to presets stored without one (stream version 0).
*/

/** An id computed from the preset's content, for a file that cannot be rewritten (a read-only
    factory folder): the same preset gives the same id on every scan, so a plug-in's reference
    to it survives a restart.

    h = 0; for each (id, value) in ascending id order h = (h + the value's 64 bits) * 37; then
    for each byte c of the stored name, sign-extended, h = (h + c) * 37; modulo 2^64. The id is
    h with bit 63 set. */
uint64_t deriveUniqueId (const KXGenericPreset& preset);

/** Gives the preset a new clock-based id (KXGenericPreset::assignNewUniqueId) that differs from
    every id this function handed out before in the process: a scan that upgrades several
    files within one microsecond would otherwise give them the same id, and the key map would
    lose all but one of them. Returns the id. */
uint64_t assignDistinctUniqueId (KXGenericPreset& preset);
