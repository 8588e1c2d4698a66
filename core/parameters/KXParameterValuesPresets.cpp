/*
 * Turns the parameter values into presets and presets back into values, and compares the two.
 * Saving starts from a default preset and lays the current values over it. Loading first resolves
 * a preset into a list of index and value pairs, then stores that list inside one accumulate
 * bracket, between the began and ended hooks. Mapped loading follows the same path with its own id
 * table, while the blend parameter has a separate way in. The methods that touch values or
 * exclusions hold the recursive parameter lock, so they can call one another.
 */
#include "core/parameters/KXParameterValues.h"

#include "core/parameters/KXParameterSet.h"
#include "core/parameters/KXScopedAccumulation.h"
#include "core/presets/KXGenericPreset.h"
#include "core/presets/KXGenericPresetManager.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

} // namespace

void KXParameterValues::getCurrentPreset (KXGenericPreset& preset, bool withSnapshots)
{
    const Lock lock (mParameterLock);

    // Fills in the identity words and a default for each parameter; the loop below then overwrites
    // the defaults with live values.
    getDefaultPreset (preset);

    for (int32_t i = 0; i < mNumParameters; ++i)
        preset.setValue (getParameterId (i), mValues[static_cast<size_t> (i)]);

    nlohmann::json state = buildStateJson (withSnapshots);
    if (! isEmptyState (state))
        preset.setExtraState (std::move (state));
}

void KXParameterValues::getDefaultPreset (KXGenericPreset& preset)
{
    const Lock lock (mParameterLock);

    // Starts from a blank record, so values or extra state left in the caller's object do not
    // survive.
    preset = KXGenericPreset();
    preset.mIdentity[0] = getPresetFormatVersion();
    // A zero override means none is set, and the code of the parameter set is used instead.
    preset.setIdentity1 (mFamilyCodeOverride != 0 ? mFamilyCodeOverride : mParameterSet->getPluginFamilyCode());
    preset.setIdentity2 (mPluginCodeOverride != 0 ? mPluginCodeOverride : mParameterSet->getPluginCode());
    preset.setIdentity3 (KXGenericPreset::kIdentityMark);

    for (int32_t i = 0; i < mNumParameters; ++i)
        preset.setValue (getParameterId (i), getParameterDefault (i));
}

void KXParameterValues::createDefaultPreset (KXGenericPreset& preset)
{
    getDefaultPreset (preset);
}

bool KXParameterValues::isPresetCompatible (const KXGenericPreset& preset)
{
    return mParameterSet->isCompatiblePluginCode (static_cast<int32_t> (preset.getIdentity1()),
                                                  static_cast<int32_t> (preset.getIdentity2()))
           && canLoadPresetFormatVersion (preset.mIdentity[0]);
}

bool KXParameterValues::isPluginFamilyCode (uint32_t code)
{
    return code == mParameterSet->getPluginFamilyCode();
}

bool KXParameterValues::isPluginCode (uint32_t code)
{
    return code == mParameterSet->getPluginCode();
}

bool KXParameterValues::canLoadPresetFormatVersion (uint32_t version)
{
    // Older formats load and newer ones are refused: with the base version of 0, a preset marked 0
    // passes and one marked 1 does not.
    return static_cast<int32_t> (version) <= static_cast<int32_t> (getPresetFormatVersion());
}

uint32_t KXParameterValues::getPresetFormatVersion()
{
    return 0;
}

// Appends at least one pair for each parameter, so that a load leaves no value of the previous
// preset standing. An incompatible preset adds nothing, which loadPreset takes as a refusal.
void KXParameterValues::presetToIndexValueList (const KXGenericPreset& preset,
                                                KXIndexValueList& pairs,
                                                QRAParameterChangeList*)
{
    const Lock lock (mParameterLock);

    if (! isPresetCompatible (preset))
        return;

    KXGenericPreset copy;
    copyPresetRecord (copy, preset);

    std::set<int32_t> remaining;
    for (int32_t i = 0; i < mNumParameters; ++i)
        remaining.insert (i);

    // An index outside the parameter range becomes -1, so both branches below can skip unknown ids
    // with one test.
    auto knownIndex = [this] (uint32_t id) -> int32_t
    {
        const uint32_t index = findParameterIndex (id);
        return index < static_cast<uint32_t> (mNumParameters) ? static_cast<int32_t> (index) : -1;
    };

    if (mParameterOrder.empty())
    {
        for (const auto& [id, value] : copy)
        {
            // An old id is replaced by its current one before the lookup. If a preset holds both,
            // the index is listed twice and the later pair is stored last.
            const auto alias = mIdAliases.find (id);
            const int32_t index = knownIndex (alias != mIdAliases.end() ? alias->second : id);
            if (index < 0)
                continue;

            pairs.emplace_back (index, value);
            remaining.erase (index);
        }
    }
    else
    {
        // With an explicit order, the pairs follow that list rather than the preset, and a listed
        // id the preset lacks is given its default at its own place in the sequence.
        for (const uint32_t id : mParameterOrder)
        {
            const int32_t index = knownIndex (id);
            if (index < 0)
                continue;

            pairs.emplace_back (index, copy.hasValue (id) ? copy.getValue (id) : getParameterDefault (index));
            remaining.erase (index);
        }
    }

    // Parameters not reached above come last, by ascending index, at their defaults.
    for (const int32_t index : remaining)
        pairs.emplace_back (index, getParameterDefault (index));
}

void KXParameterValues::willApplyPresetValues (const KXIndexValueList&, QRAParameterChangeList*) {}

void KXParameterValues::copyPresetRecord (KXGenericPreset& destination, const KXGenericPreset& source)
{
    destination = source;
}

bool KXParameterValues::loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    // Everything that can refuse the preset is decided before the first value is stored: a
    // state that fails half way would leave a mix of two presets behind.
    std::string problem;
    if (! validateState (preset.getExtraState(), problem))
    {
        logMessage (1, "Preset not loaded: its extra state is unreadable (%s).\n", problem.c_str());
        return false;
    }

    KXIndexValueList pairs;
    presetToIndexValueList (preset, pairs, changes);
    willApplyPresetValues (pairs, changes);

    // Reached with nothing stored and no hook called, so a refused preset leaves the current state
    // as it was.
    if (pairs.empty())
        return false;

    // Holds back the flush while the values change one by one; otherwise the listener could be
    // called on a half-loaded preset.
    KXScopedAccumulation bracket (*this);
    recordPresetCommand();
    presetLoadBegan();

    // The blend value stays as it is here; restoreBlendParameterValue is the method that takes it
    // from a preset.
    for (const auto& [index, value] : pairs)
        if (index != mBlendIndex)
            setParameterValueLinked (index, value, changes);

    // Replaces the former extra state as a whole; nothing is merged.
    mProperties = preset.getExtraState();
    readSnapshotsJson();
    readVariationsJson();
    if (withInstanceGroup != 0)
        readInstanceGroupJson();

    presetExtrasLoaded();
    // Closed by hand rather than at scope end, so that presetLoadEnded runs after this bracket has
    // gone.
    bracket.close();
    presetLoadEnded();

    setCurrentPresetUniqueId (preset.getUniqueId());
    if (mActiveSnapshot >= 0 && static_cast<size_t> (mActiveSnapshot) < mSnapshotsUIDs.size())
        mSnapshotsUIDs[static_cast<size_t> (mActiveSnapshot)] = preset.getUniqueId();

    return true;
}

void KXParameterValues::restoreBlendParameterValue (const KXGenericPreset& preset, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    if (mBlendIndex == -1 || ! isPresetCompatible (preset) || ! preset.hasValue (kBlendParameterId))
        return;

    const double value = preset.getValue (kBlendParameterId);
    // std::clamp hands a NaN back unchanged, so without this test it would be stored.
    if (! std::isfinite (value))
        return;

    // Written past storeParameterValue on purpose: a store into the blend parameter moves the
    // blend, which would mix the registers over the values just restored.
    const double limited = std::clamp (value, getParameterMin (mBlendIndex), getParameterMax (mBlendIndex));
    auto& stored = mValues[static_cast<size_t> (mBlendIndex)];
    if (stored == limited)
        return;

    stored = limited;
    if (changes != nullptr)
        changes->add (static_cast<uint32_t> (mBlendIndex), limited);
}

// Loads just the ids named in the chosen map; other parameters keep their values. There is no
// compatibility check, and extra state and unique id are not taken over. Unlike loadPreset, it
// runs the bracket and the hooks even when no pair was found.
void KXParameterValues::loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    if (mapIndex < 0 || static_cast<size_t> (mapIndex) >= mIdMapGroups.size())
        return;

    const auto& map = mIdMapGroups[static_cast<size_t> (mapIndex)];
    KXIndexValueList pairs;

    for (const auto& [id, value] : preset)
    {
        const auto entry = map.find (id);
        if (entry == map.end() || (id == 0 && entry->second == 0))
            continue;

        // A target of 0 means the id is kept: 7 mapped to 12 stores into 12, 7 mapped to 0 stores
        // into 7. Id 0 mapped to 0 was skipped above.
        const uint32_t target = entry->second != 0 ? entry->second : id;
        const uint32_t index = findParameterIndex (target);
        if (index < static_cast<uint32_t> (mNumParameters))
            pairs.emplace_back (static_cast<int32_t> (index), value);
    }

    KXScopedAccumulation bracket (*this);
    recordPresetCommand();
    presetLoadBegan();

    for (const auto& [index, value] : pairs)
        if (index != mBlendIndex)
            setParameterValueLinked (index, value, changes);

    bracket.close();
    presetLoadEnded();
}

void KXParameterValues::resetComparisonExclusions()
{
    const Lock lock (mParameterLock);
    mComparisonExclusions.clear();
    mComparisonExclusions.insert (kBypassParameterId);
}

void KXParameterValues::addComparisonExclusion (uint32_t id)
{
    const Lock lock (mParameterLock);
    mComparisonExclusions.insert (id);
}

// Builds the result apart from its input, so both arguments may be the same object. Identity words
// and values are carried over, extra state is not.
void KXParameterValues::translatePresetIds (KXGenericPreset& destination, const KXGenericPreset& source)
{
    const Lock lock (mParameterLock);

    KXGenericPreset result;
    for (int k = 0; k < 4; ++k)
        result.mIdentity[k] = source.mIdentity[k];

    for (const auto& [id, value] : source)
    {
        const auto alias = mIdAliases.find (id);
        result.setValue (alias != mIdAliases.end() ? alias->second : id, value);
    }

    destination = std::move (result);
}

bool KXParameterValues::presetsEqual (const KXGenericPreset& a, const KXGenericPreset& b)
{
    const Lock lock (mParameterLock);

    KXGenericPreset first;
    KXGenericPreset second;
    copyPresetRecord (first, a);
    copyPresetRecord (second, b);
    const auto transform = mPresetValueTransform;

    // The exclusion set is a member shared by both comparisons, so it is rebuilt each time and
    // earlier additions are dropped.
    resetComparisonExclusions();
    addComparisonExclusion (kBlendParameterId);

    // Only the second preset is translated; the first is expected to use current ids already.
    if (! mIdAliases.empty())
        translatePresetIds (second, KXGenericPreset (second));

    return KXGenericPresetManager::arePresetsEqual (first, second, &mComparisonExclusions, transform);
}

bool KXParameterValues::presetMatchesCurrentState (const KXGenericPreset& preset)
{
    const Lock lock (mParameterLock);

    KXGenericPreset current;
    getCurrentPreset (current, false);

    KXGenericPreset other;
    copyPresetRecord (other, preset);
    const auto transform = mPresetValueTransform;

    resetComparisonExclusions();
    // Loading skips the blend parameter, so a preset just loaded could otherwise count as changed.
    addComparisonExclusion (kBlendParameterId);

    if (! mIdAliases.empty())
        translatePresetIds (other, KXGenericPreset (other));

    return KXGenericPresetManager::arePresetsEqual (current, other, &mComparisonExclusions, transform);
}

// Called by loadPreset alone, with the bracket still open, so stores made in an override join the
// same flush.
void KXParameterValues::presetExtrasLoaded() {}

void KXParameterValues::presetLoadBegan() {}

void KXParameterValues::presetLoadEnded() {}
} // namespace KX
