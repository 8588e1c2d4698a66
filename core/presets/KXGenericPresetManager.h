#pragma once

#include <cstdint>
#include <functional>
#include <set>

class KXGenericPreset;

/**
    The operations of the preset library on generic preset records.
*/
class KXGenericPresetManager
{
public:
    /** A transformation applied to both sides of a compared value: (id, value) -> value. */
    using ValueTransform = std::function<double (uint32_t id, double value)>;

    /** Whether b holds the same state as a, value by value.

        False when identity word 0 (the format version) differs. Otherwise every value of a is
        compared with b's value of the same id, skipping ids in `skipIds` and ids b lacks (ids
        only b holds are not looked at). Both values pass through `transform` when one is
        given. Two values agree when equal or when they differ by less than 1e-5 times the sum
        of their magnitudes (1e-5 absolute when that sum is at most 1); a NaN never agrees. */
    static bool arePresetsEqual (const KXGenericPreset& a,
                                 const KXGenericPreset& b,
                                 const std::set<uint32_t>* skipIds = nullptr,
                                 ValueTransform transform = {});
};
