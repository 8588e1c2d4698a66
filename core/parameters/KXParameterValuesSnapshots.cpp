#include "core/parameters/KXParameterValues.h"

#include "core/parameters/KXScopedAccumulation.h"
#include "core/presets/KXGenericPreset.h"

#include <algorithm>
#include <cmath>

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

constexpr uint32_t kRecallMode = 1;
} // namespace

void KXParameterValues::selectSnapshot (int32_t index, uint32_t mode, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);
    const auto count = static_cast<int32_t> (mSnapshots.size());

    if (index == mActiveSnapshot || index >= count || index < -2)
        return;

    if (index == -2)
    {
        if (mBlendCommandPending)
        {
            recordBlendCommand();
            mBlendCommandPending = false;
        }

        blendSnapshots (mBlendX, mBlendY, changes, true);
        return;
    }

    // "No register" has no storage: capturing into it would write outside the registers.
    if (index == -1)
    {
        if (mode == 0)
            mActiveSnapshot = -1;
        return;
    }

    const auto slot = static_cast<size_t> (index);

    if (mode == kRecallMode && mSnapshotPopulated[slot])
    {
        recordPresetCommand();
        mActiveSnapshot = index;
        mPresetUniqueId = mSnapshotsUIDs[slot];
        applySnapshotValues (mSnapshots[slot], changes);
        return;
    }

    mActiveSnapshot = index;

    if (mode != 0)
    {
        mSnapshots[slot] = mValues;
        mSnapshotsUIDs[slot] = mPresetUniqueId;
        mSnapshotPopulated[slot] = true;
    }
}

void KXParameterValues::applySnapshotValues (const std::vector<double>& snapshot, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    KXIndexValueList pairs;
    const auto count = std::min (snapshot.size(), static_cast<size_t> (mNumParameters));

    for (size_t i = 0; i < count; ++i)
    {
        if (static_cast<int32_t> (i) == mBlendIndex)
            continue;

        const double value = snapshot[i];
        const double live = mValues[i];
        if (std::isnan (value) || std::isnan (live) || value != live)
            pairs.emplace_back (static_cast<int32_t> (i), value);
    }

    if (pairs.empty())
        return;

    presetLoadBegan();
    KXScopedAccumulation bracket (*this);

    for (const auto& [index, value] : pairs)
        setParameterValueLinked (index, value, changes);

    bracket.close();
    presetLoadEnded();
}

void KXParameterValues::storePresetInSnapshot (int32_t index, const KXGenericPreset& preset, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    if (index < 0 || static_cast<size_t> (index) >= mSnapshots.size())
        return;

    KXIndexValueList pairs;
    presetToIndexValueList (preset, pairs, changes);
    if (pairs.empty())
        return;

    const auto slot = static_cast<size_t> (index);
    auto& snapshot = mSnapshots[slot];

    for (const auto& [parameter, value] : pairs)
        if (parameter >= 0 && static_cast<size_t> (parameter) < snapshot.size())
            snapshot[static_cast<size_t> (parameter)] = value;

    mSnapshotsUIDs[slot] = preset.getUniqueId();

    if (index == mActiveSnapshot)
    {
        recordPresetCommand();
        // A copy: the stores that apply it also write into the active register.
        const std::vector<double> values = snapshot;
        applySnapshotValues (values, changes);
        setCurrentPresetUniqueId (preset.getUniqueId());
    }
}

void KXParameterValues::copySnapshot (int32_t from, int32_t to, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);
    const auto count = static_cast<int32_t> (mSnapshots.size());

    if (from < 0 || from >= count || to < 0 || to >= count || ! mSnapshotPopulated[static_cast<size_t> (from)])
        return;

    if (from != to)
        mSnapshots[static_cast<size_t> (to)] = mSnapshots[static_cast<size_t> (from)];

    mSnapshotPopulated[static_cast<size_t> (to)] = true;

    if (to == mActiveSnapshot)
    {
        recordPresetCommand();
        const std::vector<double> values = mSnapshots[static_cast<size_t> (to)];
        applySnapshotValues (values, changes);
    }
}

void KXParameterValues::setSnapshotBlend (float x, float y, QRAParameterChangeList* changes)
{
    blendSnapshots (x, y, changes, false);
}

void KXParameterValues::blendSnapshots (float x, float y, QRAParameterChangeList* changes, bool force)
{
    if (std::isnan (x) || std::isnan (y))
        return;

    // Outside 0..1 the mix would extrapolate beyond A and B.
    x = std::clamp (x, 0.0f, 1.0f);
    y = std::clamp (y, 0.0f, 1.0f);

    const Lock lock (mParameterLock);

    if (! force && x == mBlendX && y == mBlendY && mActiveSnapshot == -2)
        return;

    if (mSnapshots.size() < 2 || mSnapshotPopulated.size() < 2 || ! mSnapshotPopulated[0] || ! mSnapshotPopulated[1])
        return;

    if (mBlendCommandPending)
    {
        recordBlendCommand();
        mBlendCommandPending = false;
    }

    mActiveSnapshot = -2;
    mBlendX = x;
    mBlendY = y;

    const auto& a = mSnapshots[0];
    const auto& b = mSnapshots[1];
    const auto count = std::min ({ a.size(), b.size(), static_cast<size_t> (mNumParameters) });
    const int32_t bypass = getBypassParameterIndex();

    std::vector<double> targets (mValues);
    for (size_t k = 0; k < count; ++k)
    {
        const auto i = static_cast<int32_t> (k);

        if (! isParameterAutomatable (i) || i == bypass)
            targets[k] = mValues[k];
        else if (a[k] == b[k])
            targets[k] = a[k];
        else
        {
            const double na = parameterValueToNormalized (i, a[k]);
            const double nb = parameterValueToNormalized (i, b[k]);
            targets[k] = normalizedToParameterValue (i, na + (nb - na) * static_cast<double> (x));
        }
    }

    struct BlendScope
    {
        bool& flag;
        ~BlendScope() { flag = false; }
    } scope { mApplyingBlend };

    mApplyingBlend = true;
    applySnapshotValues (targets, changes);
}

void KXParameterValues::restoreActiveSnapshot (int32_t index)
{
    const Lock lock (mParameterLock);
    const bool valid = index == -1 || index == -2 || (index >= 0 && static_cast<size_t> (index) < mSnapshots.size());
    mActiveSnapshot = valid ? index : -1;
}

void KXParameterValues::setCurrentPresetUniqueId (uint64_t uniqueId)
{
    const Lock lock (mParameterLock);
    mPresetUniqueId = uniqueId;

    if (mActiveSnapshot >= 0 && static_cast<size_t> (mActiveSnapshot) < mSnapshotsUIDs.size())
        mSnapshotsUIDs[static_cast<size_t> (mActiveSnapshot)] = uniqueId;
}

uint64_t KXParameterValues::getCurrentPresetUniqueId()
{
    const Lock lock (mParameterLock);
    return mPresetUniqueId;
}
} // namespace KX
