/*
 * Holds a plug-in instance's live parameter values, sends them to their listener, and answers
 * metadata queries mostly by forwarding to the parameter set. A store passes through
 * storeParameterValue, which refuses stale or non-finite values, limits ordinary ones, writes the
 * active register, raises the changed flag and notes the result in the host handoff. The public
 * setters then call notifyParametersChanged, which flushes the listener unless an accumulation is
 * open. Linked stores do the same and afterwards tell the link managers. One recursive mutex
 * guards the shared state, so methods call each other freely while holding it.
 */
#include "core/parameters/KXParameterValues.h"

#include "core/parameters/KXParameterSet.h"
#include "core/parameters/KXParameterValuesCoefficientFlusher.h"
#include "core/parameters/KXScopedAccumulation.h"
#include "core/support/KXCodes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace KX
{
namespace
{
using Lock = std::lock_guard<std::recursive_mutex>;

// Two registers are the fewest for which isSnapshotPopulated (-2) can answer true, since it looks
// at registers 0 and 1.
constexpr int32_t kInitialSnapshotCount = 2;

// Turns the set's unsigned answer into the signed form used here, with -1 for a missing parameter.
// Indices beyond the int32_t range also become -1, so isValidIndex rejects both cases with one
// test.
int32_t toSignedIndex (uint32_t index)
{
    return index == kKXNoParameterIndex || index > static_cast<uint32_t> (std::numeric_limits<int32_t>::max())
               ? -1
               : static_cast<int32_t> (index);
}
} // namespace

// The set is dereferenced in the initialisers, so it must not be null. A negative parameter count
// is taken as 0. The sample rate is kept as given; the limits of setSampleRate apply to later
// changes.
KXParameterValues::KXParameterValues (IKXParameterSet* parameterSet, double sampleRate)
    : mParameterSet (parameterSet),
      mNumParameters (std::max (0, parameterSet->getNumParameters())),
      mSampleRate (sampleRate),
      mMaxOversamplingExponent (parameterSet->getMaxOversamplingExponent())
{
    // The per-parameter arrays get their length first, because the loops below index them and
    // isValidIndex checks only against mNumParameters, not against the vectors.
    const auto count = static_cast<size_t> (mNumParameters);
    mChangedFlags.assign (count, false);
    mValues.assign (count, 0.0);
    mGestureCounts.assign (count, 0);
    mHostHandoff.resize (mNumParameters);

    // Defaults are written straight into mValues, so filling them neither moves the blend nor
    // reaches a change list or the handoff.
    for (int32_t i = 0; i < mNumParameters; ++i)
        mValues[static_cast<size_t> (i)] = mParameterSet->getParameterDefault (i);

    // With every flag raised, the first reader of the flags treats each parameter as new.
    for (int32_t i = 0; i < mNumParameters; ++i)
        markParameterChanged (i);

    // Each register is made mNumParameters long, so that count must be settled before this call.
    setNumSnapshots (kInitialSnapshotCount);

    // Both lookups happen once. A set without one of these parameters leaves -1, and the store
    // path then treats every index as an ordinary parameter in that respect.
    mBlendIndex = toSignedIndex (mParameterSet->findParameterIndex (kBlendParameterId));
    mOversamplingIndex = toSignedIndex (mParameterSet->findParameterIndex (kOversamplingParameterId));
}

KXParameterValues::~KXParameterValues()
{
    // The values own the listener: it must come from new and must not be deleted by whoever
    // installed it.
    delete mChangeListener;
}

void KXParameterValues::reservedOperation() {}

void KXParameterValues::setUserData (void* userData)
{
    const Lock lock (mParameterLock);
    mUserData = userData;
}

void* KXParameterValues::getUserData()
{
    const Lock lock (mParameterLock);
    return mUserData;
}

const KXParameterIdGroups& KXParameterValues::getParameterIdGroups()
{
    return mParameterSet->getParameterIdGroups();
}

bool KXParameterValues::needsCoefficientRefresh()
{
    return false;
}

//==============================================================================
void KXParameterValues::setNumSnapshots (int32_t count)
{
    // A negative count has to stop here, as the cast to size_t below would turn it into an
    // enormous size.
    if (count < 0)
        return;

    const Lock lock (mParameterLock);
    const auto registers = static_cast<size_t> (count);

    // Registers that remain keep their contents. Added ones start unpopulated, with a unique id of
    // 0 and, after the loop below, all values 0.0.
    mSnapshots.resize (registers);
    mSnapshotsUIDs.resize (registers, 0);
    mSnapshotPopulated.resize (registers, false);

    for (auto& snapshot : mSnapshots)
        snapshot.resize (static_cast<size_t> (mNumParameters), 0.0);

    // The active index may not name a removed register. Going from 2 registers to 1 while register
    // 1 is active gives 1 >= 1, so the index becomes -1; the negative states -1 and -2 are left as
    // they are.
    if (mActiveSnapshot >= count)
        mActiveSnapshot = -1;
}

int32_t KXParameterValues::getNumSnapshots()
{
    const Lock lock (mParameterLock);
    return static_cast<int32_t> (mSnapshots.size());
}

// Accepts the special indices as well: -1 stands for no register and always counts as populated,
// while -2, the blend, needs both of the first two registers. Any other index outside the
// registers answers false.
bool KXParameterValues::isSnapshotPopulated (int32_t index)
{
    const Lock lock (mParameterLock);

    if (index == -1)
        return true;

    if (index == -2)
        return mSnapshotPopulated.size() >= 2 && mSnapshotPopulated[0] && mSnapshotPopulated[1];

    if (index >= 0 && static_cast<size_t> (index) < mSnapshotPopulated.size())
        return mSnapshotPopulated[static_cast<size_t> (index)];

    return false;
}

int32_t KXParameterValues::getActiveSnapshot()
{
    const Lock lock (mParameterLock);
    return mActiveSnapshot;
}

// Axis 0 reads X; every other number reads Y.
float KXParameterValues::getSnapshotBlend (int32_t axis)
{
    const Lock lock (mParameterLock);
    return axis == 0 ? mBlendX : mBlendY;
}

//==============================================================================
bool KXParameterValues::collectChanges (QRAParameterChangeList*)
{
    return false;
}

bool KXParameterValues::collectMoreChanges (QRAParameterChangeList*)
{
    return false;
}

bool KXParameterValues::isFirstOption()
{
    return mParameterSet->isFirstOption();
}

bool KXParameterValues::isSecondOption()
{
    return mParameterSet->isSecondOption();
}

bool KXParameterValues::isThirdOption()
{
    return mParameterSet->isThirdOption();
}

float KXParameterValues::getMeterValue()
{
    return 1.0f;
}

bool KXParameterValues::getEqCurveData (int32_t, const float*, float*)
{
    return false;
}

bool KXParameterValues::getEqCurveDisplayRange (float&, float&, float&, float&)
{
    return false;
}

bool KXParameterValues::getCurveData (int32_t, int32_t, const float*, float*)
{
    return false;
}

bool KXParameterValues::getCurveDataDisplayRange (int32_t, float&, float&, float&, float&)
{
    return false;
}

//==============================================================================
void KXParameterValues::notifyParametersChanged()
{
    // The lock stays held through the flush. The listener can call back into these values on the
    // same thread, while other threads wait until it returns.
    const Lock lock (mParameterLock);

    if (mAccumulateDepth != 0 || mChangeListener == nullptr)
        return;

    // An engine that runs the host's points ahead of these values makes of them what the
    // registers make: a change of theirs that the values made by themselves (an edit, a recall, a
    // preset, undo; not one a host's value made while it was stored) reaches it with this flush.
    auto picture = getBlendPicture();
    // The picture is remembered whichever side caused the change. One made while a host value was
    // stored is therefore not mistaken for the values' own change at a later flush.
    if (picture != mFlushedPicture)
    {
        if (mHostValueIndex < 0)
            mHostHandoff.noteOwnPictureChange();
        mFlushedPicture = std::move (picture);
    }

    // Only flushes that reach the listener are counted; calls that returned early above leave the
    // count alone.
    ++mFlushCount;
    mChangeListener->flush (this);
}

// Takes ownership of the listener and deletes the one it replaces; null just removes the current
// one.
void KXParameterValues::setChangeListener (KXParameterValuesCoefficientFlusher* listener)
{
    const Lock lock (mParameterLock);

    // Installing the same listener again must end here, otherwise the delete below would destroy
    // the object about to be kept.
    if (listener == mChangeListener)
        return;

    delete mChangeListener;
    mChangeListener = listener;
}

//==============================================================================
int32_t KXParameterValues::getNumParameters()
{
    return mParameterSet->getNumParameters();
}

char* KXParameterValues::copyParameterName (int32_t index, char* buffer, int32_t size)
{
    return mParameterSet->copyParameterName (index, buffer, size);
}

const char* KXParameterValues::getParameterName (int32_t index)
{
    return mParameterSet->getParameterName (index);
}

const char* KXParameterValues::getParameterUnit (int32_t index)
{
    return mParameterSet->getParameterUnit (index);
}

char* KXParameterValues::copyParameterUnit (int32_t index, char* buffer, int32_t size)
{
    return mParameterSet->copyParameterUnit (index, buffer, size);
}

bool KXParameterValues::isParameterAutomatable (int32_t index)
{
    return mParameterSet->isParameterAutomatable (index);
}

uint32_t KXParameterValues::getParameterUnitType (int32_t index)
{
    return mParameterSet->getParameterUnitType (index);
}

const char* const* KXParameterValues::getParameterValueNames (int32_t index)
{
    return mParameterSet->getParameterValueNames (index);
}

KXParameterParser KXParameterValues::getParameterParser (int32_t index)
{
    return mParameterSet->getParameterParser (index);
}

KXParameterFormatter KXParameterValues::getParameterFormatter (int32_t index)
{
    return mParameterSet->getParameterFormatter (index);
}

KXParameterFormatter KXParameterValues::getParameterFormatterWithUnit (int32_t index)
{
    return mParameterSet->getParameterFormatterWithUnit (index);
}

uint32_t KXParameterValues::getParameterNameGroupMemberIndex (int32_t index)
{
    return mParameterSet->getParameterNameGroupMemberIndex (index);
}

double KXParameterValues::getParameterAuxValue (int32_t index)
{
    return mParameterSet->getParameterExtraValue (index);
}

bool KXParameterValues::isParameterHidden (int32_t index)
{
    return mParameterSet->isParameterHidden (index);
}

uint32_t KXParameterValues::getParameterNameGroup (int32_t index)
{
    return mParameterSet->getParameterNameGroup (index);
}

uint32_t KXParameterValues::getParameterNameGroupMember (int32_t index)
{
    return mParameterSet->getParameterNameGroupMember (index);
}

void* KXParameterValues::getParameterExtraInfo (int32_t)
{
    return nullptr;
}

double KXParameterValues::normalizedToParameterValue (int32_t index, double normalized)
{
    return mParameterSet->normalizedToParameterValue (static_cast<uint32_t> (index), normalized);
}

double KXParameterValues::parameterValueToNormalized (int32_t index, double value)
{
    return mParameterSet->parameterValueToNormalized (static_cast<uint32_t> (index), value);
}

double KXParameterValues::getParameterMax (int32_t index)
{
    return mParameterSet->getParameterMax (index);
}

double KXParameterValues::getParameterMin (int32_t index)
{
    return mParameterSet->getParameterMin (index);
}

double KXParameterValues::getParameterDefault (int32_t index)
{
    return mParameterSet->getParameterDefault (index);
}

void KXParameterValues::setParameterDefault (int32_t index, double value)
{
    mParameterSet->setParameterDefault (index, value);
}

// An invalid index reads as 0.0, which a caller cannot tell from a parameter that really holds
// 0.0. The same goes for an unknown id in getParameterValueById, which arrives here as -1.
double KXParameterValues::getParameterValue (int32_t index)
{
    const Lock lock (mParameterLock);
    return isValidIndex (index) ? mValues[static_cast<size_t> (index)] : 0.0;
}

double KXParameterValues::getParameterValueById (uint32_t id)
{
    return getParameterValue (toSignedIndex (findParameterIndex (id)));
}

uint32_t KXParameterValues::getParameterTaper (int32_t index)
{
    return mParameterSet->getParameterTaper (index);
}

double KXParameterValues::getParameterStep (int32_t index)
{
    return mParameterSet->getParameterStep (index);
}

double KXParameterValues::getParameterScale (int32_t index)
{
    return mParameterSet->getParameterScale (index);
}

uint32_t KXParameterValues::getParameterId (int32_t index)
{
    return mParameterSet->getParameterId (index);
}

uint32_t KXParameterValues::findParameterIndex (uint32_t id)
{
    return mParameterSet->findParameterIndex (id);
}

int32_t KXParameterValues::mapParameterIndex (int32_t index)
{
    return index;
}

//==============================================================================
void KXParameterValues::beginParameterGesture (int32_t index)
{
    const Lock lock (mParameterLock);

    if (! isValidIndex (index))
        return;

    auto& count = mGestureCounts[static_cast<size_t> (index)];
    // The hook runs before the count rises, so isParameterInGesture still answers false inside it.
    // Gestures nest: two begins followed by two ends run each hook once.
    if (count == 0)
        parameterGestureBegan (index);

    // The count stops at its maximum, since wrapping to 0 would make an open gesture look
    // released.
    if (count < std::numeric_limits<uint32_t>::max())
        ++count;
}

void KXParameterValues::endParameterGesture (int32_t index)
{
    const Lock lock (mParameterLock);

    if (! isValidIndex (index))
        return;

    // A release without a touch (a host that sends end-edit twice) must not wrap the count
    // around, which would leave the parameter in a gesture for good.
    auto& count = mGestureCounts[static_cast<size_t> (index)];
    if (count == 0)
        return;

    // The hook runs before the count drops, so the parameter still counts as in a gesture while
    // its last release is handled.
    if (count == 1)
        parameterGestureEnded (index);

    --count;
}

bool KXParameterValues::isParameterInGesture (int32_t index)
{
    const Lock lock (mParameterLock);
    return isValidIndex (index) && mGestureCounts[static_cast<size_t> (index)] > 0;
}

//==============================================================================
void KXParameterValues::setHostValueIndex (int32_t index, uint64_t sequence)
{
    // Index and sequence describe the host value now being stored and stay in force until the next
    // call. A negative index means no host value is in progress, and a sequence of 0 switches off
    // the age check in storeParameterValue.
    const Lock lock (mParameterLock);
    mHostValueIndex = index;
    mHostValueSequence = sequence;
}

// Gives the value a store would leave behind, without storing it. For a range of 0 to 10, -3 gives
// 0 and 12 gives 10, while the blend and oversampling parameters come back unchanged.
double KXParameterValues::toStoredValue (int32_t index, double value)
{
    // The tests against -1 keep an index of -1 from matching a built-in that the set does not
    // have.
    if ((mBlendIndex != -1 && index == mBlendIndex) || (mOversamplingIndex != -1 && index == mOversamplingIndex))
        return value;

    const double minValue = getParameterMin (index);
    return value < minValue ? minValue : std::min (value, getParameterMax (index));
}

bool KXParameterValues::storeParameterValue (int32_t index, double value, QRAParameterChangeList* changes)
{
    // A NaN or an infinity would poison the coefficients and every preset written afterwards.
    if (! std::isfinite (value))
        return false;

    const Lock lock (mParameterLock);
    // A host value taken for storing while the values changed the parameter by themselves is
    // older than what they hold now. So is what that value moves besides (the blend moving Drive
    // and Comp): the engine made it from the host's value already, and it gives way to a newer
    // change just as the engine did.
    const bool hostValue = index == mHostValueIndex;
    // A store to another parameter while a host value is in progress inherits that value's
    // sequence. Without a host value this is 0 and the store is never refused as old.
    const uint64_t derivedSequence = (! hostValue && mHostValueIndex >= 0) ? mHostValueSequence : 0;
    const uint64_t sequence = hostValue ? mHostValueSequence : derivedSequence;
    // Only a strictly newer stored sequence wins: with sequence 5, a parameter last stored at 7
    // refuses the value, and one last stored at 5 accepts it.
    if (sequence != 0 && mHostHandoff.getStoredSequence (index) > sequence)
        return false;

    // The value is compared before and after because the result cannot tell whether it changed:
    // the built-ins answer true even for an unchanged value. Reading it back also hands over the
    // limited value rather than the requested one.
    const double before = mValues[static_cast<size_t> (index)];
    const bool result = storeParameterValueUnnoted (index, value, changes);
    const double after = mValues[static_cast<size_t> (index)];
    // The engine may be running with a value the host handed over: it learns here whether the
    // values caught up with it or changed the parameter by themselves since.
    mHostHandoff.noteStored (index, after, hostValue, after != before, sequence);
    return result;
}

// Has three paths: blend, oversampling and ordinary parameters. The two built-ins return early, so
// they are neither limited to a range, nor written to the active register, nor flagged here. The
// caller holds the lock and has checked the index.
bool KXParameterValues::storeParameterValueUnnoted (int32_t index, double value, QRAParameterChangeList* changes)
{
    auto& stored = mValues[static_cast<size_t> (index)];

    if (mBlendIndex != -1 && index == mBlendIndex)
    {
        // While a blend result is being applied, a store to the blend parameter must not start
        // another blend.
        if (mApplyingBlend || stored == value)
            return true;

        // Stored before the blend moves, so that a store of the same value reached from
        // setSnapshotBlend ends at the check above.
        stored = value;
        if (changes != nullptr)
            changes->add (static_cast<uint32_t> (index), value);

        setSnapshotBlend (static_cast<float> (value), static_cast<float> (value), changes);
        return true;
    }

    if (mOversamplingIndex != -1 && index == mOversamplingIndex)
    {
        if (stored == value)
            return true;

        stored = value;
        if (changes != nullptr)
            changes->add (static_cast<uint32_t> (index), value);

        // Limit before converting: a negative value would otherwise become the largest
        // exponent, and a value beyond the integer range has no defined conversion.
        const double limited = std::clamp (value, 0.0, static_cast<double> (getMaxOversamplingExponent()));
        // The cast drops the fraction: with a maximum of 3, 2.9 gives exponent 2, 7 gives 3 and -1
        // gives 0, while mValues keeps the number as given. A changed exponent flags all
        // parameters and calls notifyParametersChanged from inside this store.
        setOversamplingExponent (static_cast<uint32_t> (limited));
        return true;
    }

    const double clamped = toStoredValue (index, value);

    // The register is written before the equality check below, so it takes the value even when the
    // live one already matches. With -1 or -2 active, no register is touched.
    if (mActiveSnapshot >= 0 && static_cast<size_t> (mActiveSnapshot) < mSnapshots.size())
    {
        auto& snapshot = mSnapshots[static_cast<size_t> (mActiveSnapshot)];
        if (static_cast<size_t> (index) < snapshot.size())
            snapshot[static_cast<size_t> (index)] = clamped;
    }

    // The comparison uses the limited value: a parameter at its maximum of 10 that is sent 15 has
    // not changed, so it gets no flag and no entry in the change list.
    if (stored == clamped)
        return false;

    stored = clamped;
    markParameterChanged (index);

    if (changes != nullptr)
        changes->add (static_cast<uint32_t> (index), clamped);

    return true;
}

// Notifies even when the index is invalid or the value is unchanged, so a call outside an
// accumulation reaches the listener either way.
void KXParameterValues::setParameterValue (int32_t index, double value, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    if (isValidIndex (index))
        storeParameterValue (index, value, changes);

    notifyParametersChanged();
}

void KXParameterValues::setParameterValues (int32_t count,
                                            const uint32_t* indices,
                                            const double* values,
                                            QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);

    if (count > 0 && indices != nullptr && values != nullptr)
    {
        for (int32_t k = 0; k < count; ++k)
        {
            const uint32_t index = indices[k];
            // The unsigned comparison also turns away indices too large for int32_t, which makes
            // the cast below exact. Bad entries are skipped and the rest are still stored.
            if (index < static_cast<uint32_t> (mNumParameters))
                storeParameterValue (static_cast<int32_t> (index), values[k], changes);
        }
    }

    // One notification covers the whole batch, apart from an oversampling change inside it, which
    // notifies by itself.
    notifyParametersChanged();
}

void KXParameterValues::setParameterValueRange (int32_t first,
                                                const double* values,
                                                int32_t count,
                                                QRAParameterChangeList* changes)
{
    // The sum is formed in 64 bits because first = 2147483647 with count = 1 would overflow
    // int32_t. A range that does not fit entirely is refused as a whole, without storing its valid
    // part.
    if (first < 0 || count < 0 || static_cast<int64_t> (first) + count > mNumParameters)
        return;

    if (count > 0 && values == nullptr)
        return;

    KXScopedAccumulation bracket (*this);

    // Each call here ends in notifyParametersChanged, which returns without flushing as long as
    // mAccumulateDepth is not 0.
    for (int32_t k = 0; k < count; ++k)
        setParameterValue (first + k, values[k], changes);

    bracket.close();
}

void KXParameterValues::invalidateAllParameters()
{
    const Lock lock (mParameterLock);
    markAllParametersChanged();
    notifyParametersChanged();
}

// Accumulations nest, and each call needs its own flushAccumulatedUpdates; until the outermost one
// is closed the listener hears nothing.
void KXParameterValues::beginAccumulatingUpdates()
{
    const Lock lock (mParameterLock);
    ++mAccumulateDepth;
}

void KXParameterValues::flushAccumulatedUpdates()
{
    const Lock lock (mParameterLock);

    // Thrown before the count is touched, so the depth never drops below 0.
    if (mAccumulateDepth < 1)
        throw std::out_of_range ("Unbalanced Accumulate/Flush Parameter Updates");

    // Only the outermost close notifies: going from 2 to 1 stays silent, going from 1 to 0
    // flushes, even if nothing was stored in between.
    if (--mAccumulateDepth == 0)
        notifyParametersChanged();
}

// Takes no lock itself; the linked stores call it with the lock held. Managers receive the value
// as the caller gave it, not as limited by the store.
void KXParameterValues::propagateToLinks (int32_t index, double value, uint8_t mode, QRAParameterChangeList* changes)
{
    if (index < 0)
        return;
    for (auto& manager : mLinkManagers)
        manager->parameterChanged (static_cast<uint32_t> (index), value, mode, changes);
}

void KXParameterValues::addLinkManager (std::unique_ptr<LinkManager> manager)
{
    if (manager == nullptr)
        return;
    const Lock lock (mParameterLock);
    mLinkManagers.push_back (std::move (manager));
}

namespace
{
// How the link managers are told of a change: made by the user (spread to the linked groups) or
// applied from elsewhere (never spread).
constexpr uint8_t kLinkModeUser = 0;
constexpr uint8_t kLinkModeApplied = 1;
} // namespace

void KXParameterValues::setParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes)
{
    storeValueLinked (index, value, kLinkModeUser, changes);
}

void KXParameterValues::setParameterValuesLinked (int32_t count,
                                                  const uint32_t* indices,
                                                  const double* values,
                                                  QRAParameterChangeList* changes)
{
    storeValuesLinked (count, indices, values, kLinkModeUser, changes);
}

void KXParameterValues::applyParameterValueLinked (int32_t index, double value, QRAParameterChangeList* changes)
{
    storeValueLinked (index, value, kLinkModeApplied, changes);
}

void KXParameterValues::applyParameterValuesLinked (int32_t count,
                                                    const uint32_t* indices,
                                                    const double* values,
                                                    QRAParameterChangeList* changes)
{
    storeValuesLinked (count, indices, values, kLinkModeApplied, changes);
}

// One lock spans the store and the report, so no other thread can change the value in between.
// Outside an accumulation the listener is flushed before the managers hear of the change.
void KXParameterValues::storeValueLinked (int32_t index, double value, uint8_t mode, QRAParameterChangeList* changes)
{
    if (index < 0)
        return;
    const Lock lock (mParameterLock);
    setParameterValue (index, value, changes);
    propagateToLinks (index, value, mode, changes);
}

void KXParameterValues::storeValuesLinked (int32_t count, const uint32_t* indices, const double* values, uint8_t mode, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);
    setParameterValues (count, indices, values, changes);

    // Managers are told only after the whole batch is stored, so the first report already finds
    // every new value in place. An index too large for int32_t turns negative in the cast and is
    // dropped by propagateToLinks.
    if (count > 0 && indices != nullptr && values != nullptr)
        for (int32_t k = 0; k < count; ++k)
            propagateToLinks (static_cast<int32_t> (indices[k]), values[k], mode, changes);
}

bool KXParameterValues::usesGenericPresetSnapshots()
{
    return mParameterSet->isFourthOption();
}

//==============================================================================
void KXParameterValues::setBypassed (bool bypassed, QRAParameterChangeList* changes)
{
    const Lock lock (mParameterLock);
    const int32_t index = getBypassParameterIndex();

    if (index < 0)
        return;

    // Sent as a linked user change, so the link managers are told of a bypass just as of any other
    // edit.
    setParameterValueLinked (index, bypassed ? 1.0 : 0.0, changes);
}

bool KXParameterValues::isBypassed()
{
    const Lock lock (mParameterLock);
    const int32_t index = getBypassParameterIndex();

    // Any nonzero value counts as bypassed; without a bypass parameter the answer is false.
    return isValidIndex (index) && mValues[static_cast<size_t> (index)] != 0.0;
}

int32_t KXParameterValues::getBypassParameterIndex()
{
    const Lock lock (mParameterLock);

    // Here -2 means not looked up yet and -1 means looked up and absent, so the set is searched
    // only once in either case.
    if (mBypassIndex == -2)
        mBypassIndex = toSignedIndex (findParameterIndex (kBypassParameterId));

    return mBypassIndex;
}

//==============================================================================
void KXParameterValues::setSampleRate (const double& sampleRate)
{
    // A NaN would slip through the limits below: it is not less than the minimum, and std::min
    // would then return its first argument, the maximum rate.
    if (std::isnan (sampleRate))
        return;

    // The audio runs at the host's real rate, so coefficients are built for that rate; only
    // rates no host uses are pulled into range.
    const double rate = sampleRate < kMinSampleRate ? kMinSampleRate : std::min (kMaxSampleRate, sampleRate);

    const Lock lock (mParameterLock);

    if (rate == mSampleRate)
        return;

    // Rate, rebuild request and flags are all set before the notification, because the listener
    // may read them during its flush.
    mSampleRate = rate;
    mCoefficientsNeedRebuild = true;
    markAllParametersChanged();
    notifyParametersChanged();
}

// The rate after oversampling: exponent 2 at 48000 gives 4 * 48000 = 192000.
double KXParameterValues::getProcessingSampleRate()
{
    const Lock lock (mParameterLock);
    return static_cast<double> (getOversamplingFactor()) * mSampleRate;
}

double KXParameterValues::getSampleRate()
{
    const Lock lock (mParameterLock);
    return mSampleRate;
}

uint32_t KXParameterValues::getMaxOversamplingExponent()
{
    return mMaxOversamplingExponent;
}

uint32_t KXParameterValues::getMaxOversamplingFactor()
{
    // The remainder keeps the shift below the width of the type, where a shift of 32 or more is
    // undefined. An exponent of 3 gives a factor of 8.
    return 1u << (mMaxOversamplingExponent % 32u);
}

// Changes only the exponent, not the value in mValues; the store path writes that value before
// calling here. Requests that end up at the current exponent after limiting cause no rebuild and
// no notification.
void KXParameterValues::setOversamplingExponent (uint32_t exponent)
{
    const Lock lock (mParameterLock);
    const uint32_t limited = clampOversamplingExponent (exponent);

    if (limited == mOversamplingExponent)
        return;

    mOversamplingExponent = limited;
    mCoefficientsNeedRebuild = true;
    markAllParametersChanged();
    notifyParametersChanged();
}

uint32_t KXParameterValues::getOversamplingExponent()
{
    const Lock lock (mParameterLock);
    return mOversamplingExponent;
}

uint32_t KXParameterValues::getOversamplingFactor()
{
    const Lock lock (mParameterLock);
    return 1u << (mOversamplingExponent % 32u);
}

uint32_t KXParameterValues::clampOversamplingExponent (uint32_t exponent)
{
    return std::min (exponent, getMaxOversamplingExponent());
}

bool KXParameterValues::coefficientsNeedRebuild()
{
    const Lock lock (mParameterLock);
    return mCoefficientsNeedRebuild;
}

// Neither a flush nor a store in this class resets the request, so the code that rebuilds the
// coefficients has to call this.
void KXParameterValues::clearCoefficientsNeedRebuild()
{
    const Lock lock (mParameterLock);
    mCoefficientsNeedRebuild = false;
}

//==============================================================================
bool KXParameterValues::isParameterChangedById (uint32_t id)
{
    // An unknown id becomes -1 and reads as unchanged; the clear and mark variants ignore it in
    // the same way.
    return isParameterChanged (toSignedIndex (findParameterIndex (id)));
}

bool KXParameterValues::isParameterChanged (int32_t index)
{
    const Lock lock (mParameterLock);
    return isValidIndex (index) && mChangedFlags[static_cast<size_t> (index)];
}

void KXParameterValues::clearParameterChangedById (uint32_t id)
{
    clearParameterChanged (toSignedIndex (findParameterIndex (id)));
}

void KXParameterValues::clearParameterChanged (int32_t index)
{
    const Lock lock (mParameterLock);
    if (isValidIndex (index))
        mChangedFlags[static_cast<size_t> (index)] = false;
}

void KXParameterValues::markParameterChangedById (uint32_t id)
{
    markParameterChanged (toSignedIndex (findParameterIndex (id)));
}

void KXParameterValues::markParameterChanged (int32_t index)
{
    const Lock lock (mParameterLock);
    // Neighbouring flags of a vector<bool> can share storage, so even writes to different
    // parameters need the lock.
    if (isValidIndex (index))
        mChangedFlags[static_cast<size_t> (index)] = true;
}

// An installed listener answers in place of the stored status, so a value given to setHostStatus
// shows only while there is no listener.
uint32_t KXParameterValues::getHostStatus()
{
    const Lock lock (mParameterLock);
    return mChangeListener != nullptr ? mChangeListener->getHostStatus() : mHostStatus;
}

IKXParameterSet* KXParameterValues::getParameterSet()
{
    return mParameterSet;
}

void KXParameterValues::setHostStatus (uint32_t status)
{
    const Lock lock (mParameterLock);
    mHostStatus = status;
}

// Flags everything under one lock, so no other thread sees a half-marked set. It does not notify;
// callers do that once their other changes are in place.
void KXParameterValues::markAllParametersChanged()
{
    const Lock lock (mParameterLock);
    for (int32_t i = 0; i < mNumParameters; ++i)
        markParameterChanged (i);
}

void KXParameterValues::clearAllParametersChanged()
{
    const Lock lock (mParameterLock);
    for (int32_t i = 0; i < mNumParameters; ++i)
        clearParameterChanged (i);
}

std::recursive_mutex& KXParameterValues::getParameterLock()
{
    // Lets a caller hold the lock across several calls so that they act as one step. Being
    // recursive, it does not block the calls made meanwhile on the same thread.
    return mParameterLock;
}
} // namespace KX
