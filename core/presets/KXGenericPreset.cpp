/*
 * Keeps the stored count in step with the value map and makes unique ids from the system clock.
 */
#include "core/presets/KXGenericPreset.h"

#include <chrono>

void KXGenericPreset::setValue (uint32_t id, double value)
{
    mValues[id] = value;
    // Taken from the map, because replacing an existing id adds no entry.
    mStoredValueCount = static_cast<uint32_t> (mValues.size());
}

uint64_t KXGenericPreset::assignNewUniqueId()
{
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds> (sinceEpoch).count();

    mUniqueId = static_cast<uint64_t> (micros) | kUniqueIdMark;
    return mUniqueId;
}
