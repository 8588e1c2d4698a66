/*
 * Compares two presets over the ids they share and stops at the first value that differs.
 */
#include "core/presets/KXGenericPresetManager.h"

#include "core/presets/KXGenericPreset.h"

#include <cmath>

bool KXGenericPresetManager::arePresetsEqual (const KXGenericPreset& a,
                                              const KXGenericPreset& b,
                                              const std::set<uint32_t>* skipIds,
                                              ValueTransform transform)
{
    if (a.mIdentity[0] != b.mIdentity[0])
        return false;

    for (const auto& [id, valueOfA] : a)
    {
        if (skipIds != nullptr && skipIds->count (id) != 0)
            continue;

        if (! b.hasValue (id))
            continue;

        double va = valueOfA;
        double vb = b.getValue (id);

        if (transform)
        {
            va = transform (id, va);
            vb = transform (id, vb);
        }

        if (va == vb)
            continue;

        // The tolerance scales with the magnitudes above a sum of 1: 1000 and 1000.01 allow about
        // 0.02 and agree, while 0 and 0.01 allow 1e-5 and differ.
        const double sum = std::fabs (va) + std::fabs (vb);
        const double tolerance = sum > 1.0 ? sum * 1e-5 : 1e-5;

        // NaN needs its own test: a difference of NaN is never >= the tolerance, so it would pass
        // as equal.
        if (std::isnan (va) || std::isnan (vb) || std::fabs (vb - va) >= tolerance)
            return false;
    }

    return true;
}
