/*
 * Moves whole states in and out of a plug-in instance: generic presets, flat snapshot records, the
 * reference to the current preset, and the snapshot registers with their blend position. When
 * mParameterValues is set, the work goes to it; without it, methods fall back to mRawValues or
 * give a neutral answer such as false, 0 or an empty preset. Methods that change state through
 * mParameterValues take the parameter lock, collect the effects in a QRAParameterChangeList and
 * hand both to dispatchLocked. Those that load a whole state also bracket the change with
 * KXScopedAccumulation, call stateRestored before the dispatch and refresh the controller map
 * after it.
 */
#include "core/model/QRAPlugIn.h"
#include "core/support/KXLog.h"
#include "core/support/KXRefuseOnException.h"

#include "core/model/IQRAPlugInProcessingHost.h"
#include "core/model/IQRAPlugInType.h"
#include "core/model/snapshot/QRAPlugInSnapshot.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXScopedAccumulation.h"
#include "core/parameters/QRAParameterChangeList.h"
#include "core/presets/KXGenericPreset.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>

namespace
{
// Releases records through QRAPlugInSnapshot::destroy, so the clones made for comparing and
// restoring are freed on early returns and exceptions too.
struct SnapshotDeleter
{
    void operator() (QRAPlugInSnapshot* record) const { QRAPlugInSnapshot::destroy (record); }
};

using SnapshotPtr = std::unique_ptr<QRAPlugInSnapshot, SnapshotDeleter>;

// Both marks share the 64-bit word with real preset ids, so an id with one of these two values
// would be read as a mark. getCurrentPresetRef and setCurrentPresetReference test for them before
// they treat the word as an id.
constexpr uint64_t kNoPresetReference = 0x8000000000000000ull;
constexpr uint64_t kSpecialPresetReference = 0x8000000000000001ull;
constexpr double kComparisonTolerance = 0.0001;
} // namespace

//==============================================================================
// Snapshot record forwarders
void QRAPlugIn::swapSnapshotByteOrder (QRAPlugInSnapshot* snapshot) { QRAPlugInSnapshot::swapByteOrder (snapshot); }
void QRAPlugIn::ensureSnapshotNativeOrder (QRAPlugInSnapshot* snapshot) { QRAPlugInSnapshot::makeNative (snapshot); }
void QRAPlugIn::prepareSnapshotForStorage (QRAPlugInSnapshot* snapshot) { QRAPlugInSnapshot::makeNative (snapshot); }
// The caller owns the copy and has to release it with QRAPlugInSnapshot::destroy; inside this code
// SnapshotPtr does that.
QRAPlugInSnapshot* QRAPlugIn::cloneSnapshot (QRAPlugInSnapshot* snapshot) { return QRAPlugInSnapshot::clone (snapshot); }
QRAPlugInSnapshot* QRAPlugIn::cloneSnapshotForStorage (QRAPlugInSnapshot* snapshot) { return QRAPlugInSnapshot::clone (snapshot); }
bool QRAPlugIn::rejectsSnapshot (QRAPlugInSnapshot*) { return false; }

bool QRAPlugIn::isManufacturerCode (uint32_t code) { return code == mPlugInType->getManufacturerCode(); }
bool QRAPlugIn::isPlugInTypeCode (uint32_t code) { return code == mPlugInType->getPlugInTypeCode(); }
bool QRAPlugIn::isPresetFormatVersion (int32_t version) { return version == getPresetFormatVersion(); }

// Without parameter values the version is 0. Records built from the raw values carry that 0, and
// canRestoreSnapshot expects the same 0 from them.
int32_t QRAPlugIn::getPresetFormatVersion()
{
    return mParameterValues != nullptr ? static_cast<int32_t> (mParameterValues->getPresetFormatVersion()) : 0;
}

bool QRAPlugIn::canRestoreSnapshot (QRAPlugInSnapshot* snapshot)
{
    if (mParameterValues != nullptr)
        return mParameterValues->canRestoreSnapshot (snapshot);

    // isValid has to stay first: the short circuit keeps the header fields from being read when it
    // fails. The signed cast undoes the uint16_t cast made when a record is built, so a version of
    // -1, stored as 65535, compares as -1 again.
    return QRAPlugInSnapshot::isValid (snapshot) && ! snapshot->isForeign() && isManufacturerCode (snapshot->mFamilyCode)
           && isPlugInTypeCode (snapshot->mPluginCode) && isPresetFormatVersion (static_cast<int16_t> (snapshot->mFormatVersion));
}

//==============================================================================
// Presets
void QRAPlugIn::getCurrentPreset (KXGenericPreset& preset, bool withSnapshots)
{
    if (mParameterValues == nullptr)
    {
        preset = KXGenericPreset();
        return;
    }

    // Filled as a local and moved out at the end, so the caller's preset keeps its old content if
    // one of the calls throws.
    KXGenericPreset record;
    mParameterValues->getCurrentPreset (record, withSnapshots);

    KXPresetLocation location;
    getCurrentPresetRef (location);
    // toReference packs only the two id halves, so the mValid and mSpecial flags of the location
    // do not reach the preset's unique id.
    record.setUniqueId (toReference (location));
    preset = std::move (record);
}

void QRAPlugIn::getDefaultPreset (KXGenericPreset& preset)
{
    if (mParameterValues != nullptr)
        mParameterValues->getDefaultPreset (preset);
    else
        preset = KXGenericPreset();
}

KXGenericPreset QRAPlugIn::createDefaultPreset()
{
    KXGenericPreset preset;
    if (mParameterValues != nullptr)
        mParameterValues->createDefaultPreset (preset);
    return preset;
}

bool QRAPlugIn::isPresetCompatible (const KXGenericPreset& preset)
{
    // Without parameter values the answer is false, here and in the next three queries;
    // arePresetsEquivalent then says false even for a preset compared with itself.
    return mParameterValues != nullptr && mParameterValues->isPresetCompatible (preset);
}

bool QRAPlugIn::arePresetsEquivalent (const KXGenericPreset& a, const KXGenericPreset& b)
{
    return mParameterValues != nullptr && mParameterValues->presetsEqual (a, b);
}

bool QRAPlugIn::currentStateMatchesPreset (const KXGenericPreset& preset)
{
    return mParameterValues != nullptr && mParameterValues->presetMatchesCurrentState (preset);
}

bool QRAPlugIn::usesGenericPresetSnapshots()
{
    return mParameterValues != nullptr && mParameterValues->usesGenericPresetSnapshots();
}

// Changes are gathered in a list local to applyPreset and dispatched from there, so nothing comes
// back through the list argument.
bool QRAPlugIn::loadPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, QRAParameterChangeList*)
{
    return applyPreset (preset, withInstanceGroup, false);
}

bool QRAPlugIn::restoreHostState (const KXGenericPreset& preset, uint8_t withInstanceGroup)
{
    return applyPreset (preset, withInstanceGroup, true);
}

// Shared by loadPreset and restoreHostState. Returns false, with nothing dispatched and the preset
// reference untouched, when there are no parameter values or the preset is refused. The host
// variant additionally restores the blend parameter and empties the undo history.
bool QRAPlugIn::applyPreset (const KXGenericPreset& preset, uint8_t withInstanceGroup, bool asHostState)
{
    if (mParameterValues == nullptr)
        return false;

    QRAParameterChangeList changes;
    auto lock = lockParameters();

    // One coefficient flush for the whole preset; the guard closes the bracket on a throw. It
    // also holds the lock, so it must be gone before the change travels to the group.
    bool loaded = false;
    {
        KX::KXScopedAccumulation bracket (*mParameterValues);
        loaded = mParameterValues->loadPreset (preset, withInstanceGroup, &changes);
        // Has to follow the load, and only a successful one. It writes into the same change list
        // inside the same bracket, so the blend value travels with the preset's other changes in
        // one dispatch.
        if (loaded && asHostState)
            mParameterValues->restoreBlendParameterValue (preset, &changes);
        bracket.close();
    }

    // A refused preset changed nothing; it must not become the current preset either.
    if (! loaded)
        return false;

    // The host restores its own undo with a session or a preset of its own: its state is no step
    // of ours to undo. Cleared before the change is told, so that an editor shows no undo.
    if (asHostState)
        mParameterValues->clearUndoHistory();

    stateRestored();
    // The last argument is true where a whole state is loaded or the content of a snapshot
    // register changes, and false for selecting, blending and collecting changes.
    dispatchLocked (lock, changes, true);
    updateParameterControllerMapFromProperty();
    setCurrentPresetRef (KXPresetLocation::fromUniqueId (preset.getUniqueId()));
    return true;
}

// Follows the sequence of applyPreset with three differences: there is no result to test, so the
// restored state is announced after each call; the undo history is not cleared here; and the
// current preset reference is not set from the preset.
void QRAPlugIn::loadPresetMapped (const KXGenericPreset& preset, int32_t mapIndex)
{
    if (mParameterValues == nullptr)
        return;

    QRAParameterChangeList changes;
    auto lock = lockParameters();

    {
        KX::KXScopedAccumulation bracket (*mParameterValues);
        mParameterValues->loadPresetMapped (preset, mapIndex, &changes);
        bracket.close();
    }

    stateRestored();
    dispatchLocked (lock, changes, true);
    updateParameterControllerMapFromProperty();
}

//==============================================================================
// Snapshots
QRAPlugInSnapshot* QRAPlugIn::createSnapshot (bool withSnapshots)
{
    if (mParameterValues != nullptr)
    {
        // Runs before the record is taken. The restore paths do the opposite step,
        // updateParameterControllerMapFromProperty, after a state has been applied.
        updateParameterMapProperty();
        auto* record = mParameterValues->createSnapshot (withSnapshots);
        // Stamps the record with the reference in the form getCurrentPresetReference gives, which
        // depends on whether generic presets serve as snapshots.
        if (record != nullptr)
            QRAPlugInSnapshot::setPresetUniqueId (record, getCurrentPresetReference());
        return record;
    }

    auto* record = QRAPlugInSnapshot::create (static_cast<uint32_t> (mRawParameterCount));
    if (record == nullptr)
        return nullptr;

    record->mByteOrderMarker = 0;
    record->mFamilyCode = mPlugInType->getManufacturerCode();
    record->mPluginCode = mPlugInType->getPlugInTypeCode();
    record->mFormatVersion = static_cast<uint16_t> (getPresetFormatVersion());
    record->mFlag20 = 0;
    // The record has room for mRawParameterCount values while the copy runs over the whole of
    // mRawValues, so the vector must never be longer than that count.
    std::copy (mRawValues.begin(), mRawValues.end(), record->getValues());
    prepareSnapshotForStorage (record);
    return record;
}

// Takes one of three routes: an object starting with the generic preset tag goes to loadPreset,
// other records go to applySnapshot, and without parameter values a clone is written through
// setParameterValues. False means that the record was refused or that something threw.
bool QRAPlugIn::restoreSnapshot (QRAPlugInSnapshot* snapshot, uint8_t withInstanceGroup)
{
    // Records come from editors, undo and hosts; nothing thrown while applying one may leave.
    return KX::refuseOnException ("QRAPlugIn::restoreSnapshot", false, [&]() -> bool {
        if (mParameterValues != nullptr && snapshot != nullptr)
        {
            // Instances that keep generic presets as snapshots hand those in through this entry.
            uint32_t tag = 0;
            // The pointer may lead to either type, so the first four bytes are copied out instead
            // of being read through a snapshot field. This relies on a generic preset starting
            // with its tag.
            std::memcpy (&tag, snapshot, sizeof (tag));
            if (tag == KXGenericPreset::kTag)
            {
                const auto* preset = reinterpret_cast<const KXGenericPreset*> (snapshot);
                // A tagged preset with a stored value count of 0 passes both tests when generic
                // snapshots are in use, and goes on to applySnapshot below.
                if (usesGenericPresetSnapshots() && preset->mStoredValueCount > 0)
                    return loadPreset (*preset, withInstanceGroup, nullptr);

                // A preset object is no snapshot record: read as one, its header checks would run
                // past the end of the object.
                if (! usesGenericPresetSnapshots())
                {
                    logMessage (1, "Error: generic preset handed in as a snapshot record; ignored\n");
                    return false;
                }
            }
        }

        if (mParameterValues != nullptr)
        {
            QRAParameterChangeList changes;
            auto lock = lockParameters();

            bool applied = false;
            {
                KX::KXScopedAccumulation bracket (*mParameterValues);
                // A null snapshot skips the tag test and arrives here as well, so applySnapshot
                // decides what becomes of it.
                applied = mParameterValues->applySnapshot (snapshot, withInstanceGroup, &changes);
                bracket.close();
            }

            // A refused record changed nothing, so there is nothing to announce.
            if (! applied)
                return false;

            stateRestored();
            dispatchLocked (lock, changes, true);
            updateParameterControllerMapFromProperty();
            return true;
        }

        bool applied = false;
        if (snapshot != nullptr)
        {
            // Checks and reads work on a clone, which leaves the caller's record as it was.
            const SnapshotPtr copy (cloneSnapshot (snapshot));
            if (copy != nullptr && canRestoreSnapshot (copy.get()) && ! rejectsSnapshot (copy.get()))
            {
                // Only the overlap is written. With 10 raw parameters, a record of 12 values sets
                // indices 0 to 9, and one of 8 values sets 0 to 7 while parameters 8 and 9 keep
                // their values.
                const auto count = std::min (copy->getValueCount(), static_cast<uint32_t> (mRawParameterCount));
                std::vector<uint32_t> indices (count);
                std::iota (indices.begin(), indices.end(), 0u);
                setParameterValues (static_cast<int32_t> (count), indices.data(), copy->getValues());
                applied = true;
            }
        }

        // Sent on this path even when the record was null or refused.
        mPlugInType->plugInListChanged (3, this);
        return applied;
    });
}

QRAPlugInSnapshot* QRAPlugIn::createDefaultSnapshot()
{
    if (mParameterValues != nullptr)
        return mParameterValues->makeDefaultSnapshot();

    // Without parameter values the default is the state at the first call.
    if (mReferenceSnapshot == nullptr)
    {
        mReferenceSnapshot = createSnapshot (false);
        QRAPlugInSnapshot::makeNative (mReferenceSnapshot);
        if (mReferenceSnapshot == nullptr)
            return nullptr;
    }

    const uint32_t count = mReferenceSnapshot->getValueCount();
    // Each call builds a new record for the caller to own, while mReferenceSnapshot stays with the
    // instance as the source for later calls.
    auto* record = QRAPlugInSnapshot::create (count);
    if (record == nullptr)
        return nullptr;

    record->mByteOrderMarker = mReferenceSnapshot->mByteOrderMarker;
    record->mFamilyCode = mReferenceSnapshot->mFamilyCode;
    record->mPluginCode = mReferenceSnapshot->mPluginCode;
    record->mFormatVersion = mReferenceSnapshot->mFormatVersion;
    record->mFlag20 = 0;
    std::copy_n (mReferenceSnapshot->getValues(), count, record->getValues());
    prepareSnapshotForStorage (record);
    return record;
}

// Differs from createDefaultSnapshot when there are no parameter values: this one asks
// getParameterDefault for each value. If a parameter defaults to 0.5 but stood at 0.8 when
// createDefaultSnapshot was first called, that method gives 0.8 and this one 0.5.
QRAPlugInSnapshot* QRAPlugIn::createDefaultSnapshotRecord()
{
    if (mParameterValues != nullptr)
        return mParameterValues->createDefaultSnapshot();

    auto* record = QRAPlugInSnapshot::create (static_cast<uint32_t> (mRawParameterCount));
    if (record == nullptr)
        return nullptr;

    double* values = record->getValues();
    for (int32_t i = 0; i < mRawParameterCount; ++i)
        values[i] = getParameterDefault (i);

    record->mFamilyCode = mPlugInType->getManufacturerCode();
    record->mPluginCode = mPlugInType->getPlugInTypeCode();
    record->mFormatVersion = static_cast<uint16_t> (getPresetFormatVersion());
    // The marker comes from the processing host if there is one; otherwise it is 0, as in
    // createSnapshot.
    record->mByteOrderMarker = mProcessingHost != nullptr ? mProcessingHost->getRemoteByteOrderMarker() : 0;
    prepareSnapshotForStorage (record);
    return record;
}

bool QRAPlugIn::snapshotsAreEquivalent (QRAPlugInSnapshot* a, QRAPlugInSnapshot* b)
{
    if (mParameterValues != nullptr)
        return mParameterValues->snapshotsEqual (a, b);

    const SnapshotPtr first (cloneSnapshot (a));
    const SnapshotPtr second (cloneSnapshot (b));
    // Records of different lengths cannot hold the same state (and b may be the shorter one).
    if (first == nullptr || second == nullptr || first->getValueCount() != second->getValueCount())
        return false;

    const int32_t bypass = getBypassParameterIndex();
    const double* x = first->getValues();
    const double* y = second->getValues();
    // Stored values are compared exactly, without kComparisonTolerance, so 0.5 and 0.50005 count
    // as different. The bypass parameter is left out: two records that differ only there are
    // equivalent.
    for (uint32_t i = 0; i < first->getValueCount(); ++i)
        if (static_cast<int32_t> (i) != bypass && x[i] != y[i])
            return false;
    return true;
}

bool QRAPlugIn::snapshotMatchesCurrentValues (QRAPlugInSnapshot* snapshot)
{
    if (mParameterValues != nullptr)
        return mParameterValues->matchesCurrentState (snapshot);

    const SnapshotPtr copy (cloneSnapshot (snapshot));
    // The length must match exactly, whereas restoreSnapshot accepts shorter and longer records. A
    // failed clone counts as no match.
    if (copy == nullptr || copy->getValueCount() != static_cast<uint32_t> (mRawParameterCount))
        return false;

    const int32_t bypass = getBypassParameterIndex();
    const double* stored = copy->getValues();
    // Live values get a tolerance: a stored 0.50005 matches a current 0.5, while 0.5002 does not.
    // The negated less-than matters for NaN, which fails the comparison and so counts as a
    // mismatch; a plain >= test would let it pass as equal.
    for (int32_t i = 0; i < mRawParameterCount; ++i)
        if (i != bypass && ! (std::abs (stored[i] - mRawValues[static_cast<size_t> (i)]) < kComparisonTolerance))
            return false;
    return true;
}

//==============================================================================
// Preset reference
uint64_t QRAPlugIn::toReference (const KXPresetLocation& location)
{
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // High 1 and low 2 give 0x0000000100000002.
    return (uint64_t (location.mIdHigh) << 32) | location.mIdLow;
}

void QRAPlugIn::getCurrentPresetRef (KXPresetLocation& location)
{
    if (mParameterValues == nullptr)
    {
        location = mPresetReference;
        return;
    }
    // The values keep one 64-bit word: the two marks stand for "no preset" and the factory
    // defaults, which are no preset ids.
    const uint64_t id = mParameterValues->getCurrentPresetUniqueId();
    if (id == kSpecialPresetReference)
        location = { 0, 0, 0, 1 };
    else if (id == kNoPresetReference)
        location = {};
    else
        location = KXPresetLocation::fromUniqueId (id);
}

void QRAPlugIn::setCurrentPresetRef (const KXPresetLocation& location)
{
    // The special mark is written only if the location is not valid; when mValid is set, the id is
    // stored even if mSpecial is set too.
    if (mParameterValues != nullptr)
        mParameterValues->setCurrentPresetUniqueId (location.mValid == 0 && location.mSpecial != 0 ? kSpecialPresetReference
                                                                                                   : toReference (location));
    // Kept in both cases, though getCurrentPresetRef reads it only when there are no parameter
    // values.
    mPresetReference = location;
}

// The result has two forms. With generic presets as snapshots, a location that is not valid is
// reported as 0, so the marks do not show; otherwise the stored word is returned unchanged, marks
// included.
uint64_t QRAPlugIn::getCurrentPresetReference()
{
    if (mParameterValues == nullptr)
        return 0;

    if (usesGenericPresetSnapshots())
    {
        KXPresetLocation location;
        getCurrentPresetRef (location);
        return location.mValid != 0 ? toReference (location) : 0;
    }

    return mParameterValues->getCurrentPresetUniqueId();
}

void QRAPlugIn::setCurrentPresetReference (uint64_t reference)
{
    if (mParameterValues == nullptr)
        return;

    // In this mode the word is opaque and passes straight through, matching the last return of
    // getCurrentPresetReference.
    if (! usesGenericPresetSnapshots())
    {
        mParameterValues->setCurrentPresetUniqueId (reference);
        return;
    }

    KXPresetLocation location;
    if (reference == kNoPresetReference)
        location = {};
    else if (reference == kSpecialPresetReference)
        location = { 0, 0, 0, 1 };
    else
        location = KXPresetLocation::fromUniqueId (reference);

    // Turns the word back into a location first, so that mPresetReference is updated along with
    // the parameter values.
    setCurrentPresetRef (location);
}

//==============================================================================
// Snapshot registers and blend
void QRAPlugIn::setNumSnapshots (int32_t count)
{
    if (mParameterValues != nullptr)
        mParameterValues->setNumSnapshots (count);
}

int32_t QRAPlugIn::getNumSnapshots() { return mParameterValues != nullptr ? mParameterValues->getNumSnapshots() : 0; }

bool QRAPlugIn::isSnapshotPopulated (int32_t index)
{
    return mParameterValues != nullptr && mParameterValues->isSnapshotPopulated (index);
}

// Without parameter values the answer is -1, because 0 could be taken for a register index.
int32_t QRAPlugIn::getActiveSnapshot() { return mParameterValues != nullptr ? mParameterValues->getActiveSnapshot() : -1; }

float QRAPlugIn::getSnapshotBlend (int32_t axis)
{
    return mParameterValues != nullptr ? mParameterValues->getSnapshotBlend (axis) : 0.5f;
}

void QRAPlugIn::selectSnapshot (int32_t index, uint32_t mode)
{
    if (mParameterValues == nullptr)
        return;

    QRAParameterChangeList changes;
    auto lock = lockParameters();
    // A selection needs no accumulation bracket or stateRestored here; the list carries whatever
    // parameters moved, and the lock is held from before the change until dispatchLocked takes
    // over.
    mParameterValues->selectSnapshot (index, mode, &changes);
    dispatchLocked (lock, changes, false);
}

void QRAPlugIn::setSnapshotBlend (float x, float y)
{
    if (mParameterValues == nullptr)
        return;

    QRAParameterChangeList changes;
    auto lock = lockParameters();
    mParameterValues->setSnapshotBlend (x, y, &changes);
    dispatchLocked (lock, changes, false);
}

void QRAPlugIn::storePresetInSnapshot (int32_t index, const KXGenericPreset& preset)
{
    if (mParameterValues == nullptr)
        return;

    QRAParameterChangeList changes;
    auto lock = lockParameters();
    mParameterValues->storePresetInSnapshot (index, preset, &changes);
    dispatchLocked (lock, changes, true);
}

void QRAPlugIn::copySnapshot (int32_t from, int32_t to)
{
    if (mParameterValues == nullptr)
        return;

    QRAParameterChangeList changes;
    auto lock = lockParameters();
    mParameterValues->copySnapshot (from, to, &changes);
    dispatchLocked (lock, changes, true);
}

bool QRAPlugIn::collectChanges()
{
    if (mParameterValues == nullptr)
        return false;

    QRAParameterChangeList changes;
    auto lock = lockParameters();
    // The result is kept in a local because the dispatch comes between collecting and returning.
    // The list is dispatched even when nothing was collected, and collectMoreChanges works the
    // same way.
    const bool collected = mParameterValues->collectChanges (&changes);
    dispatchLocked (lock, changes, false);
    return collected;
}

bool QRAPlugIn::collectMoreChanges()
{
    if (mParameterValues == nullptr)
        return false;

    QRAParameterChangeList changes;
    auto lock = lockParameters();
    const bool collected = mParameterValues->collectMoreChanges (&changes);
    dispatchLocked (lock, changes, false);
    return collected;
}
