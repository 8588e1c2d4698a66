/*
 * Makes preset ids, either as a hash of the content alone or from the preset's own new id, checked
 * against one process-wide atomic that holds the last id issued.
 */
#include "core/presets/library/KXPresetIds.h"

#include "core/presets/KXGenericPreset.h"

#include <atomic>
#include <cstring>

namespace
{
constexpr uint64_t kMultiplier = 37;

std::atomic<uint64_t> gLastIssuedId { 0 };
} // namespace

uint64_t deriveUniqueId (const KXGenericPreset& preset)
{
    uint64_t hash = 0;

    for (const auto& [id, value] : preset)
    {
        uint64_t bits = 0;
        static_assert (sizeof (bits) == sizeof (value));
        std::memcpy (&bits, &value, sizeof (bits));
        hash = (hash + bits) * kMultiplier;
    }

    for (const char c : preset.mName)
        hash = (hash + static_cast<uint64_t> (static_cast<int64_t> (static_cast<signed char> (c)))) * kMultiplier;

    return hash | KXGenericPreset::kUniqueIdMark;
}

uint64_t assignDistinctUniqueId (KXGenericPreset& preset)
{
    uint64_t id = preset.assignNewUniqueId();
    uint64_t last = gLastIssuedId.load();

    for (;;)
    {
        if (id <= last)
            id = (last + 1) | KXGenericPreset::kUniqueIdMark;

        // A failed exchange loads the current value into last, so the next pass compares id again:
        // with last at mark + 5, an id of mark + 5 becomes mark + 6.
        if (gLastIssuedId.compare_exchange_weak (last, id))
            break;
    }

    preset.setUniqueId (id);
    return id;
}
