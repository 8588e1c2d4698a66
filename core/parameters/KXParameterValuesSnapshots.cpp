/*
 * Moves whole sets of parameter values between the live values, the in-memory registers and
 * QRAPlugInSnapshot records. Register edits run inside editRegisters, which sends a change
 * notification when the blend's inputs changed and nothing was flushed meanwhile; register values
 * reach the live set through applySnapshotValues, which stores them as one preset load.
 * mActiveSnapshot ties the parts together: 0 and up names a register, -1 means none and -2 means
 * the blend between registers 0 and 1. Records are cloned and checked before use, and applying one
 * ends by reading the registers, variations and instance group from its JSON state. mParameterLock
 * is recursive, so these methods can call each other while holding it.
 */
#include "core/parameters/KXParameterValues.h"

#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/parameters/KXScopedAccumulation.h"
#include "core/presets/KXGenericPreset.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

// In selectSnapshot this mode recalls a populated register. On an unpopulated one it falls through
// and stores the live values there, as the other nonzero modes do.
constexpr uint32_t kRecallMode = 1;
} // namespace

// Runs edit under the lock and compares the blend picture from before with the one after. The edit
// may return early at any point, because the check sits outside it.
template <typename Edit>
void KXParameterValues::editRegisters (Edit&& edit)
{
    const Lock lock (mParameterLock);
    // The picture and the flush counter are read under the same lock as the edit, so a difference
    // found afterwards comes from this edit and not from another thread.
    const auto before = getBlendPicture();
    const auto flushes = mFlushCount;

    edit();

    // An edit that applied values flushed after it changed the registers already; one that
    // only changed a register the blend reads (not the active one, or the active choice itself)
    // flushes nothing by itself, and the engine would blend a host's value with the old contents.
    if (mFlushCount == flushes && getBlendPicture() != before)
        notifyParametersChanged();
}

// Gathers the position, the active choice and both end values of each parameter, so comparing two
// pictures covers what the blend reads. The cost grows with the parameter count, and editRegisters
// may pay it twice per edit.
KXParameterValues::BlendPicture KXParameterValues::getBlendPicture()
{
    const Lock lock (mParameterLock);

    BlendPicture picture;
    picture.view = getSnapshotBlendView();
    picture.ends.reserve (static_cast<size_t> (mNumParameters));
    for (int32_t k = 0; k < mNumParameters; ++k)
        picture.ends.push_back (getSnapshotBlendEnds (k));
    return picture;
}

// Mode 0 only makes a register active and leaves values and contents alone; mode 1 recalls a
// populated register; the remaining cases store the live values into it. For example, index 1 with
// mode 1 captures while register 1 is unpopulated, and recalls it when it is chosen again later
// from another register.
void KXParameterValues::selectSnapshot (int32_t index, uint32_t mode, QRAParameterChangeList* changes)
{
    editRegisters ([&] {
        const auto count = static_cast<int32_t> (mSnapshots.size());

        // Choosing what is already active does nothing in any mode, so a register cannot be
        // recalled or captured again without first leaving it.
        if (index == mActiveSnapshot || index >= count || index < -2)
            return;

        if (index == -2)
        {
            // Clearing the flag keeps blendSnapshots, which tests it too, from recording the same
            // command a second time.
            if (mBlendCommandPending)
            {
                recordBlendCommand();
                mBlendCommandPending = false;
            }

            // Blends at the last stored position. Setting the active choice is left to
            // blendSnapshots, which writes -2 only when registers 0 and 1 are both populated;
            // otherwise the previous choice stays.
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

        // The same slot indexes the values, the ids and the populated flags, so the three vectors
        // must have one length. readSnapshotsJson restores that after a state is loaded.
        const auto slot = static_cast<size_t> (index);

        if (mode == kRecallMode && mSnapshotPopulated[slot])
        {
            // Recorded before the active choice, the preset id and the values change, in the same
            // order as the other paths that load a register.
            recordPresetCommand();
            mActiveSnapshot = index;
            mPresetUniqueId = mSnapshotsUIDs[slot];
            applySnapshotValues (mSnapshots[slot], changes);
            return;
        }

        mActiveSnapshot = index;

        // Storing takes the live values together with their preset id. The live values themselves
        // do not change on this path.
        if (mode != 0)
        {
            mSnapshots[slot] = mValues;
            mSnapshotsUIDs[slot] = mPresetUniqueId;
            mSnapshotPopulated[slot] = true;
        }
    });
}

// Stores the entries that differ from the live values. A snapshot shorter than the parameter list
// leaves the remaining parameters as they are.
void KXParameterValues::applySnapshotValues (const std::vector<double>& snapshot, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    // The pairs are collected before the first store, because storing also writes into the active
    // register, which may be the very vector passed in.
    KXIndexValueList pairs;
    const auto count = std::min (snapshot.size(), static_cast<size_t> (mNumParameters));

    for (size_t i = 0; i < count; ++i)
    {
        // The blend position is a parameter as well; loading a register must not move it.
        if (static_cast<int32_t> (i) == mBlendIndex)
            continue;

        const double value = snapshot[i];
        const double live = mValues[i];
        // NaN is unequal even to itself, so a pair with NaN on either side is passed on, while 0.5
        // against a live 0.5 is skipped.
        if (std::isnan (value) || std::isnan (live) || value != live)
            pairs.emplace_back (static_cast<int32_t> (i), value);
    }

    // With nothing to change, the preset load hooks do not run at all.
    if (pairs.empty())
        return;

    presetLoadBegan();
    KXScopedAccumulation bracket (*this);

    for (const auto& [index, value] : pairs)
        setParameterValueLinked (index, value, changes);

    // Closed by hand because the destructor would run only at the end of the function, after
    // presetLoadEnded.
    bracket.close();
    presetLoadEnded();
}

// Overlays a preset on a register: parameters the preset does not list keep the value the register
// already had. The live values change only if that register is the active one.
void KXParameterValues::storePresetInSnapshot (int32_t index, const KXGenericPreset& preset, QRAParameterChangeList* changes)
{
    editRegisters ([&] {
        if (index < 0 || static_cast<size_t> (index) >= mSnapshots.size())
            return;

        KXIndexValueList pairs;
        presetToIndexValueList (preset, pairs, changes);
        // A preset that yields no pairs leaves both the register and its id untouched.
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
    });
}

// Copies the values of one register over another. Equal indices are allowed: the contents stay,
// and if that register is active its values are applied to the live set again.
void KXParameterValues::copySnapshot (int32_t from, int32_t to, QRAParameterChangeList* changes)
{
    editRegisters ([&] {
        const auto count = static_cast<int32_t> (mSnapshots.size());

        // An unpopulated source is refused, since the target would otherwise be marked populated
        // with contents nobody captured.
        if (from < 0 || from >= count || to < 0 || to >= count || ! mSnapshotPopulated[static_cast<size_t> (from)])
            return;

        if (from != to)
            mSnapshots[static_cast<size_t> (to)] = mSnapshots[static_cast<size_t> (from)];

        mSnapshotPopulated[static_cast<size_t> (to)] = true;

        if (to == mActiveSnapshot)
        {
            recordPresetCommand();
            // Copied because the stores write into the active register, which is the target here.
            const std::vector<double> values = mSnapshots[static_cast<size_t> (to)];
            applySnapshotValues (values, changes);
        }
    });
}

// The unforced entry: repeating the current position while the blend is active does nothing.
void KXParameterValues::setSnapshotBlend (float x, float y, QRAParameterChangeList* changes)
{
    blendSnapshots (x, y, changes, false);
}

// Mixes registers 0 and 1 into the live values, with x = 0 giving register 0 and x = 1 giving
// register 1. y is stored as part of the position but does not enter the mix here.
void KXParameterValues::blendSnapshots (float x, float y, QRAParameterChangeList* changes, bool force)
{
    // Tested before clamping, because NaN fails every comparison and clamp would not bring it into
    // range.
    if (std::isnan (x) || std::isnan (y))
        return;

    // Outside 0..1 the mix would extrapolate beyond A and B.
    x = std::clamp (x, 0.0f, 1.0f);
    y = std::clamp (y, 0.0f, 1.0f);

    const Lock lock (mParameterLock);

    // The position alone is not enough to skip the work: coming from a register, the same x and y
    // must still be applied, so the blend has to be active already.
    if (! force && x == mBlendX && y == mBlendY && mActiveSnapshot == -2)
        return;

    if (mSnapshots.size() < 2 || mSnapshotPopulated.size() < 2 || ! mSnapshotPopulated[0] || ! mSnapshotPopulated[1])
        return;

    // One command covers a run of moves; later moves record nothing until the flag is raised
    // again.
    if (mBlendCommandPending)
    {
        recordBlendCommand();
        mBlendCommandPending = false;
    }

    // Set before any value is stored. As -2 names no register, the stores below have no active
    // register to write into, and the two ends of the blend keep their contents.
    mActiveSnapshot = -2;
    mBlendX = x;
    mBlendY = y;

    // Starting from the live values means parameters that do not move come out equal and are
    // dropped by applySnapshotValues, NaN aside.
    std::vector<double> targets (mValues);
    for (size_t k = 0; k < targets.size(); ++k)
    {
        const auto ends = getSnapshotBlendEnds (static_cast<int32_t> (k));
        if (ends.moves)
            targets[k] = blendParameterValue (static_cast<int32_t> (k), ends, x);
    }

    // Clears the flag on every way out, also when a store throws. Being declared after the lock,
    // it is destroyed first, so the flag falls while the lock is still held.
    struct BlendScope
    {
        bool& flag;
        ~BlendScope() { flag = false; }
    } scope { mApplyingBlend };

    mApplyingBlend = true;
    applySnapshotValues (targets, changes);
}

// value is the live value of the blend parameter, or 0.0 when there is no such parameter.
KXSnapshotBlendView KXParameterValues::getSnapshotBlendView()
{
    const Lock lock (mParameterLock);

    KXSnapshotBlendView view;
    // The sizes are tested first so that short vectors are not indexed.
    view.populated = mSnapshots.size() >= 2 && mSnapshotPopulated.size() >= 2 && mSnapshotPopulated[0] && mSnapshotPopulated[1];
    view.value = isValidIndex (mBlendIndex) ? mValues[static_cast<size_t> (mBlendIndex)] : 0.0;
    view.x = mBlendX;
    view.y = mBlendY;
    view.active = mActiveSnapshot;
    return view;
}

// Returns default-constructed ends for a parameter the blend leaves alone, and sets moves only
// when both registers are populated and hold a value for it.
KXSnapshotBlendEnds KXParameterValues::getSnapshotBlendEnds (int32_t index)
{
    const Lock lock (mParameterLock);

    KXSnapshotBlendEnds ends;
    // The blend parameter must not drive itself, and bypass and parameters that cannot be
    // automated stay out of the mix.
    if (! isValidIndex (index) || index == mBlendIndex || index == getBypassParameterIndex() || ! isParameterAutomatable (index))
        return ends;
    if (mSnapshots.size() < 2 || mSnapshotPopulated.size() < 2 || ! mSnapshotPopulated[0] || ! mSnapshotPopulated[1])
        return ends;

    const auto& a = mSnapshots[0];
    const auto& b = mSnapshots[1];
    const auto k = static_cast<size_t> (index);
    if (k >= a.size() || k >= b.size())
        return ends;

    ends.moves = true;
    ends.a = a[k];
    ends.b = b[k];
    return ends;
}

// Mixes on the normalized scale and converts back. Ends that normalize to 0.2 and 0.6 at position
// 0.25 give 0.2 + 0.4 * 0.25 = 0.3, which is then turned into a parameter value; on a non-linear
// scale this differs from mixing the plain values.
double KXParameterValues::blendParameterValue (int32_t index, const KXSnapshotBlendEnds& ends, float position)
{
    // Equal ends skip the trip through the normalized scale, whose rounding could shift the value
    // slightly.
    if (ends.a == ends.b)
        return toStoredValue (index, ends.a);

    const double na = parameterValueToNormalized (index, ends.a);
    const double nb = parameterValueToNormalized (index, ends.b);
    return toStoredValue (index, normalizedToParameterValue (index, na + (nb - na) * static_cast<double> (position)));
}

// Takes over a blend picture: the end values go into registers 0 and 1, followed by the active
// choice, the position and the blend parameter's value. The end values are used only if both
// registers are populated here; the other parts are taken regardless.
void KXParameterValues::adoptHostBlendPicture (const KXSnapshotBlendView& view, int32_t count, const int32_t* indices,
                                               const KXSnapshotBlendEnds* ends, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    const bool populated = mSnapshots.size() >= 2 && mSnapshotPopulated.size() >= 2 && mSnapshotPopulated[0] && mSnapshotPopulated[1];
    // Missing arrays or unpopulated registers make the loop run zero times without stopping the
    // rest.
    for (int32_t k = 0; populated && k < count && indices != nullptr && ends != nullptr; ++k)
    {
        const int32_t index = indices[k];
        if (! ends[k].moves || ! isValidIndex (index) || index == mBlendIndex)
            continue;
        const auto slot = static_cast<size_t> (index);
        if (slot < mSnapshots[0].size() && slot < mSnapshots[1].size())
        {
            mSnapshots[0][slot] = ends[k].a;
            mSnapshots[1][slot] = ends[k].b;
        }
    }

    const bool validActive = view.active == -1 || view.active == -2
                          || (view.active >= 0 && static_cast<size_t> (view.active) < mSnapshots.size());
    // An index that names no register leaves the current choice in place, unlike
    // restoreActiveSnapshot, which falls back to -1.
    if (validActive)
        mActiveSnapshot = view.active;
    // Only NaN is refused; an infinity clamps to 0 or 1.
    if (! std::isnan (view.x) && ! std::isnan (view.y))
    {
        mBlendX = std::clamp (view.x, 0.0f, 1.0f);
        mBlendY = std::clamp (view.y, 0.0f, 1.0f);
    }

    if (isValidIndex (mBlendIndex) && std::isfinite (view.value))
    {
        auto& stored = mValues[static_cast<size_t> (mBlendIndex)];
        // The change list gets an entry only for a real difference, whereas noteStored is called
        // either way and is told which case it was.
        const bool changed = stored != view.value;
        if (changed)
        {
            stored = view.value;
            if (changes != nullptr)
                changes->add (static_cast<uint32_t> (mBlendIndex), view.value);
        }
        mHostHandoff.noteStored (mBlendIndex, view.value, mHostValueIndex == mBlendIndex, changed, mHostValueSequence);
    }
    notifyParametersChanged();
}

// Sets the choice without applying any values. With two registers, 1 is kept and 2 becomes -1.
void KXParameterValues::restoreActiveSnapshot (int32_t index)
{
    const Lock lock (mParameterLock);
    const bool valid = index == -1 || index == -2 || (index >= 0 && static_cast<size_t> (index) < mSnapshots.size());
    mActiveSnapshot = valid ? index : -1;
}

// Also tags the active register with the id. With -1 or -2 active, only the live id changes.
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

//==============================================================================
namespace KX
{
namespace
{
// Records come from QRAPlugInSnapshot::create or clone, so they go back through its own destroy
// rather than plain delete.
struct SnapshotDeleter
{
    void operator() (QRAPlugInSnapshot* record) const { QRAPlugInSnapshot::destroy (record); }
};

using SnapshotPtr = std::unique_ptr<QRAPlugInSnapshot, SnapshotDeleter>;

// An absolute difference, not a relative one: 0.5 and 0.50005 agree, 0.5 and 0.5002 do not.
constexpr double kComparisonTolerance = 0.0001;

bool valuesAgree (double a, double b)
{
    // A NaN on either side fails the test, so it never agrees.
    return std::abs (a - b) < kComparisonTolerance;
}
} // namespace

// Returns a record the caller must release with QRAPlugInSnapshot::destroy, or null when none
// could be created.
QRAPlugInSnapshot* KXParameterValues::createSnapshot (bool withSnapshots)
{
    const Lock lock (mParameterLock);

    const nlohmann::json state = buildStateJson (withSnapshots);
    const auto count = static_cast<uint32_t> (mNumParameters);
    auto* record = QRAPlugInSnapshot::create (count, isEmptyState (state) ? nullptr : &state);
    if (record == nullptr)
        return nullptr;

    record->mByteOrderMarker = 0;
    record->mFamilyCode = mParameterSet->getPluginFamilyCode();
    record->mPluginCode = mParameterSet->getPluginCode();
    record->mFormatVersion = static_cast<uint16_t> (getPresetFormatVersion());
    record->mFlag20 = 0;
    record->mPresetUniqueId = mPresetUniqueId;
    // Relies on mValues holding at least mNumParameters entries.
    std::copy (mValues.begin(), mValues.begin() + count, record->getValues());

    QRAPlugInSnapshot::makeNative (record);
    return record;
}

// Like createSnapshot, but filled with parameter defaults and the custom state instead of the live
// values and properties.
QRAPlugInSnapshot* KXParameterValues::createDefaultSnapshot()
{
    const Lock lock (mParameterLock);

    const nlohmann::json state = getCustomState();
    const auto count = static_cast<uint32_t> (mNumParameters);
    // A null or empty custom state is passed on as a null pointer instead of an empty JSON value.
    auto* record = QRAPlugInSnapshot::create (count, isEmptyState (state) ? nullptr : &state);
    if (record == nullptr)
        return nullptr;

    record->mFamilyCode = mParameterSet->getPluginFamilyCode();
    record->mPluginCode = mParameterSet->getPluginCode();
    record->mFormatVersion = static_cast<uint16_t> (getPresetFormatVersion());

    double* values = record->getValues();
    for (uint32_t i = 0; i < count; ++i)
        values[i] = getParameterDefault (static_cast<int32_t> (i));

    QRAPlugInSnapshot::makeNative (record);
    return record;
}

QRAPlugInSnapshot* KXParameterValues::makeDefaultSnapshot()
{
    return createDefaultSnapshot();
}

bool KXParameterValues::canRestoreSnapshot (QRAPlugInSnapshot* snapshot)
{
    // isValid is asked first because the later tests read fields of the record.
    if (! QRAPlugInSnapshot::isValid (snapshot) || snapshot->isForeign())
        return false;

    return mParameterSet->isCompatiblePluginCode (static_cast<int32_t> (snapshot->mFamilyCode),
                                                  static_cast<int32_t> (snapshot->mPluginCode))
           && canLoadPresetFormatVersion (snapshot->mFormatVersion);
}

// Returns false with nothing changed if the record is refused. After that the order is fixed:
// values first, then the properties, then the readers that unpack them.
bool KXParameterValues::applySnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    if (snapshot == nullptr)
        return false;

    // Everything below reads this clone, so stores that reach the caller's record cannot disturb
    // the restore.
    const SnapshotPtr copy (cloneSnapshot (snapshot));
    if (copy == nullptr || ! canRestoreSnapshot (copy.get()))
        return false;

    nlohmann::json state = QRAPlugInSnapshot::loadJson (copy.get());

    // Everything that can refuse the record is decided before the first value is stored, so a
    // bad record never leaves a mix of two states behind.
    std::string problem;
    if (! validateState (state, problem))
    {
        logMessage (1, "Snapshot not restored: its JSON state is unreadable (%s).\n", problem.c_str());
        return false;
    }

    const uint32_t storedCount = copy->getValueCount();
    const double* stored = copy->getValues();
    const auto count = std::min (static_cast<uint32_t> (mNumParameters), storedCount);

    KXIndexValueList pairs;
    // validateState has checked that every nickname is a u32 parameter id.
    if (state.is_object() && state.contains (kNicknamesKey))
    {
        const auto& nicknames = state[kNicknamesKey];
        // Only positions the record holds a value for; a longer list names values that are
        // not there.
        const auto positions = std::min (nicknames.size(), static_cast<size_t> (storedCount));
        // Values are matched by parameter id, not by position: if the second id now belongs to
        // parameter 5, the second value goes to index 5. Ids unknown here are dropped.
        for (size_t p = 0; p < positions; ++p)
        {
            const auto id = nicknames[p].get<uint32_t>();
            const uint32_t index = findParameterIndex (id);
            if (index < static_cast<uint32_t> (mNumParameters))
                pairs.emplace_back (static_cast<int32_t> (index), stored[p]);
        }
    }
    else
    {
        // Without an id list, values go by position, as far as both sides reach.
        for (uint32_t i = 0; i < count; ++i)
            pairs.emplace_back (static_cast<int32_t> (i), stored[i]);
    }

    recordPresetCommand();
    KXScopedAccumulation bracket (*this);

    // A true result means the override has stored the values itself, so the generic stores and the
    // oversampling step are skipped.
    if (! applySnapshotValuesOverride (copy.get(), changes))
    {
        willApplyPresetValues (pairs, changes);

        for (const auto& [index, value] : pairs)
            if (index != mBlendIndex)
                setParameterValueLinked (index, value, changes);

        if (mOversamplingIndex >= 0 && static_cast<uint32_t> (mOversamplingIndex) < count
            && isParameterChanged (mOversamplingIndex))
        {
            // Converting a negative, non-finite or oversized double to uint32_t is undefined, so
            // such values are refused or capped first: 3.7 becomes 3 and 1e12 becomes 1000000.
            const double exponent = stored[mOversamplingIndex];
            if (std::isfinite (exponent) && exponent >= 0.0)
                setOversamplingExponent (static_cast<uint32_t> (std::min (exponent, 1.0e6)));
        }
    }

    mPresetUniqueId = QRAPlugInSnapshot::getPresetUniqueId (copy.get());
    // The readers below take their input from mProperties, so it must be replaced before they run.
    mProperties = std::move (state);
    readSnapshotsJson();
    readVariationsJson();
    if (withInstanceGroup != 0)
        readInstanceGroupJson();

    presetExtrasLoaded();
    // Closed only after the registers, variations and extras are in place, so they fall inside the
    // same bracket as the values.
    bracket.close();
    return true;
}

// Compares the record with the live values over the positions both have; a record with fewer
// values can still match. Ids and JSON state are not compared.
bool KXParameterValues::matchesCurrentState (QRAPlugInSnapshot* snapshot)
{
    const Lock lock (mParameterLock);

    SnapshotPtr copy (cloneSnapshot (snapshot));
    if (copy == nullptr)
        return false;
    // upgradeSnapshot takes over the pointer and hands back the record to own from then on, which
    // may be null. release keeps the old holder from destroying it twice.
    copy.reset (upgradeSnapshot (copy.release()));
    if (copy == nullptr)
        return false;

    const auto count = std::min (copy->getValueCount(), static_cast<uint32_t> (mNumParameters));
    const int32_t bypass = getBypassParameterIndex();
    const double* stored = copy->getValues();

    for (uint32_t k = 0; k < count; ++k)
    {
        const auto i = static_cast<int32_t> (k);
        // Bypass is left out, so switching it does not count as a difference.
        if (i == bypass || ! isParameterComparable (i))
            continue;
        if (! valuesAgree (stored[k], mValues[k]))
            return false;
    }

    return true;
}

// Compares values only, like matchesCurrentState, but requires both records to hold the same
// number of them.
bool KXParameterValues::snapshotsEqual (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b)
{
    const Lock lock (mParameterLock);

    SnapshotPtr first (cloneSnapshot (a));
    SnapshotPtr second (cloneSnapshot (b));
    if (first == nullptr || second == nullptr)
        return false;

    first.reset (upgradeSnapshot (first.release()));
    second.reset (upgradeSnapshot (second.release()));
    if (first == nullptr || second == nullptr)
        return false;

    // Walking a's count over a shorter b would read past b's values.
    const uint32_t count = first->getValueCount();
    if (count != second->getValueCount())
        return false;

    const int32_t bypass = getBypassParameterIndex();
    const double* x = first->getValues();
    const double* y = second->getValues();

    for (uint32_t k = 0; k < count; ++k)
    {
        const auto i = static_cast<int32_t> (k);
        if (i == bypass || ! isParameterComparable (i))
            continue;
        if (! valuesAgree (x[k], y[k]))
            return false;
    }

    return true;
}

// Accepts each index; both comparison loops ask here before looking at a value.
bool KXParameterValues::isParameterComparable (int32_t)
{
    return true;
}

// Ownership passes through: callers release their record into this call and own what it returns,
// here the same record.
QRAPlugInSnapshot* KXParameterValues::upgradeSnapshot (QRAPlugInSnapshot* snapshot)
{
    return snapshot;
}

// False tells applySnapshot that nothing was stored here and it must store the values itself.
bool KXParameterValues::applySnapshotValuesOverride (QRAPlugInSnapshot*, QRAParameterChangeList*)
{
    return false;
}

void KXParameterValues::swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot)
{
    QRAPlugInSnapshot::swapByteOrder (snapshot);
}

void KXParameterValues::ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot)
{
    QRAPlugInSnapshot::makeNative (snapshot);
}

void KXParameterValues::prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot)
{
    QRAPlugInSnapshot::makeNative (snapshot);
}

QRAPlugInSnapshot* KXParameterValues::cloneSnapshot (QRAPlugInSnapshot* snapshot)
{
    return QRAPlugInSnapshot::clone (snapshot);
}

QRAPlugInSnapshot* KXParameterValues::cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot)
{
    return QRAPlugInSnapshot::clone (snapshot);
}
} // namespace KX
