/*
 * Carries parameter changes of one plug-in instance from whoever makes them to whoever must hear
 * of them. The values live in the object behind mParameterValues or, without one, in a raw array
 * described by the plug-in type. A stored change normally ends in dispatchLocked, which tells the
 * handlers under the parameter lock, releases it, and then tells grouped instances and the type's
 * list. Host values can also be handed over first and stored later by applyHostParameterValues,
 * which may adopt the engine's state as well. Sequence numbers decide which of two changes is the
 * newer one.
 */
#include "core/model/QRAPlugIn.h"

#include "core/model/IKXParameterController.h"
#include "core/model/IQRAPlugInEnvironment.h"
#include "core/model/IQRAPlugInType.h"
#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"
#include "core/parameters/KXHostValueResolver.h"
#include "core/parameters/KXParameterSet.h"
#include "core/parameters/QRAParameterChangeList.h"
#include "core/support/KXCodes.h"
#include "core/support/KXLog.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace
{
using KX::kBypassParameterId;

} // namespace

//==============================================================================
std::unique_lock<std::recursive_mutex> QRAPlugIn::lockParameters()
{
    // Without a values object there is no lock to take. The empty lock returned owns nothing,
    // which dispatchLocked checks before it unlocks.
    if (mParameterValues == nullptr)
        return {};
    return std::unique_lock<std::recursive_mutex> (mParameterValues->getParameterLock());
}

void QRAPlugIn::dispatchParameterChanges (const QRAParameterChangeList& changes, bool flag)
{
    auto lock = lockParameters();
    dispatchLocked (lock, changes, flag);
}

// Takes over the caller's lock and returns with it released. The handlers are told while it is
// still held, so they hear of changes in the order in which they were stored.
void QRAPlugIn::dispatchLocked (std::unique_lock<std::recursive_mutex>& lock, const QRAParameterChangeList& changes, bool flag)
{
    notifyHandlers (changes, flag);

    // Grouped instances take their own locks while they apply the change; holding ours across
    // that would let two grouped instances changing at once on two threads wait for each other.
    if (lock.owns_lock())
        lock.unlock();

    propagateChanges (changes);
}

// An empty change list is not reported, so a store that changed nothing stays silent.
void QRAPlugIn::notifyHandlers (const QRAParameterChangeList& changes, bool flag)
{
    if (mEnvironment != nullptr && changes.size() > 0)
        mEnvironment->parametersChanged (this, changes.size(), changes.getIndices(), changes.getValues(), flag);
}

// Must run without this instance's parameter lock. It stops at once while mSyncingFromGroup is
// set, so a change that came from the group is not sent round again.
void QRAPlugIn::propagateChanges (const QRAParameterChangeList& changes)
{
    if (mSyncingFromGroup != 0 || changes.size() == 0)
        return;

    const uint32_t group = getInstanceGroup();
    if (group != 0)
    {
        // The hook may edit the list, so it gets a copy and the caller's list stays as reported to
        // the handlers. Group 0 means no group.
        QRAParameterChangeList copy (changes);
        willApplyParameterChanges (copy);
        mPlugInType->forEachPlugIn ([this, group, &copy] (IQRAPlugIn* other)
        {
            if (other != nullptr && other != this && other->getInstanceGroup() == group)
                other->applyParameterChanges (copy);
        });
    }

    // Kind 4 is reported if the bypass is among the changes or a subclass calls the change major,
    // otherwise kind 3. If the bypass has index 7, a list with 3 and 7 gives 4 and a list with
    // only 3 gives 3. A bypass index of -1 is ruled out before the cast to unsigned.
    const int32_t bypass = getBypassParameterIndex();
    int32_t kind = 3;
    if (bypass >= 0 && changes.contains (static_cast<uint32_t> (bypass)))
        kind = 4;
    else if (isMajorParameterChange (changes))
        kind = 4;

    mPlugInType->plugInListChanged (kind, this);
}

// The receiving end of a group change. The list passes through this instance's own
// willApplyParameterChanges before it is stored, and the handlers hear of result, which the store
// fills, and not of the list that came in.
void QRAPlugIn::applyParameterChanges (const QRAParameterChangeList& changes)
{
    if (mParameterValues == nullptr)
        return;

    QRAParameterChangeList copy (changes);
    QRAParameterChangeList result;
    willApplyParameterChanges (copy);

    auto lock = lockParameters();
    if (copy.size() > 0)
        mParameterValues->setParameterValuesLinked (copy.size(), copy.getIndices(), copy.getValues(), &result);

    // One step only: no group propagation and no change report follow.
    if (mEnvironment != nullptr && result.size() > 0)
        mEnvironment->parametersChanged (this, result.size(), result.getIndices(), result.getValues(), true);
}

// Hook for subclasses: may alter a group's change list before it is stored. By default the list
// stays as it is.
void QRAPlugIn::willApplyParameterChanges (QRAParameterChangeList&) {}
bool QRAPlugIn::isMajorParameterChange (const QRAParameterChangeList&) { return false; }

void QRAPlugIn::setParameterController (IKXParameterController* controller) { mParameterController = controller; }
IKXParameterController* QRAPlugIn::getParameterController() { return mParameterController; }

//==============================================================================
void QRAPlugIn::setParameterValue (int32_t index, double value, bool fromUI)
{
    // With a controller, an edit from the UI is not stored here. It goes out as a parameter id and
    // value between the two edit-depth calls, which must stay paired.
    if (fromUI && mParameterController != nullptr)
    {
        // The host adapter records the edit and brings the value back (fromUI false).
        mParameterController->adjustEditDepth (true);
        mParameterController->notifyParameterChanged (getParameterId (index), value, nullptr);
        mParameterController->adjustEditDepth (false);
        return;
    }

    if (index < 0 || index >= getNumParameters())
    {
        // Nothing could store it; handing it on would give the handlers an index they cannot use.
        logMessage (1, "Error: got unexpected parameter index: %d\n", index);
        return;
    }

    storeAndDispatch (index, value, false);
}

// The common end of single-value stores. For a host value it names the index and sequence number
// to the values object for the length of the store, then dispatches whatever the store reported as
// changed. hostSequence is used only when hostValue is true and a values object exists.
void QRAPlugIn::storeAndDispatch (int32_t index, double value, bool hostValue, uint64_t hostSequence)
{
    QRAParameterChangeList changes;

    if (mParameterValues != nullptr)
    {
        auto lock = lockParameters();
        if (hostValue)
        {
            // Only this store is the host's value: what it moves besides (the blend moving Drive
            // and Comp, linked parameters) changes those by itself, as new as the host's value.
            mParameterValues->setHostValueIndex (index, hostSequence);
            try
            {
                mParameterValues->setParameterValueLinked (index, value, &changes);
            }
            catch (...)
            {
                // Cleared on the failing path as well; otherwise the next store would still count
                // as the host's value.
                mParameterValues->setHostValueIndex (-1);
                throw;
            }
            mParameterValues->setHostValueIndex (-1);
        }
        else
        {
            mParameterValues->setParameterValueLinked (index, value, &changes);
        }
        dispatchLocked (lock, changes, false);
        return;
    }

    // Without a values object nothing is linked, so the list holds just this one change.
    changes.add (static_cast<uint32_t> (index), value);
    setParameterValueUnlinked (index, value);
    dispatchParameterChanges (changes, false);
}

//==============================================================================
std::optional<double> QRAPlugIn::toHostHandoffValue (int32_t index, double value) noexcept
{
    if (mParameterValues == nullptr || index < 0 || index >= mParameterValues->getNumParameters() || ! std::isfinite (value))
        return std::nullopt;
    return mParameterValues->toStoredValue (index, value);
}

// Records the value without storing it; applyHostParameterValues does that later. False means the
// value could not be converted or the hand-off did not take it.
bool QRAPlugIn::handOverHostParameterValue (int32_t index, double value) noexcept
{
    const auto stored = toHostHandoffValue (index, value);
    return stored && mParameterValues->getHostParameterHandoff().handOver (index, *stored);
}

bool QRAPlugIn::handOverHostParameterValueToEngine (int32_t index, double value) noexcept
{
    const auto stored = toHostHandoffValue (index, value);
    return stored && mParameterValues->getHostParameterHandoff().handOverToEngine (index, *stored);
}

bool QRAPlugIn::isUnchangedLatestHostValue (int32_t index, double value) noexcept
{
    const auto stored = toHostHandoffValue (index, value);
    return stored && mParameterValues->getHostParameterHandoff().isUnchangedLatestHostValue (index, *stored);
}

// Has three answers: empty if the value cannot be converted or the engine's value is not known,
// true if the engine runs exactly this value and no word came since the hand-over, and false
// otherwise. Callers must not read empty as false.
std::optional<bool> QRAPlugIn::isEngineRunningHostValue (int32_t index, double value) noexcept
{
    const auto stored = toHostHandoffValue (index, value);
    const auto running = getEngineValue (index);
    if (! stored || ! running)
        return std::nullopt;
    // A word the host set since without a hand-over (a controller call) is in the values: a
    // point of the engine's value moves them back.
    return *running == *stored && ! mParameterValues->getHostParameterHandoff().hasWordSinceHandOver (index);
}

int32_t QRAPlugIn::getBlendParameterIndex() noexcept
{
    return mParameterValues != nullptr ? mParameterValues->getBlendParameterIndex() : -1;
}

uint64_t QRAPlugIn::getLatestChangeNumber() noexcept
{
    return mParameterValues != nullptr ? mParameterValues->getHostParameterHandoff().getLatestNumber() : 0;
}

// For the blend the newer of two numbers counts: with its own change at 12 and the registers' at
// 15 the answer is 15, while another parameter with 12 stays at 12. Zero is the answer without a
// values object.
uint64_t QRAPlugIn::getOwnChangeNumber (int32_t index) noexcept
{
    if (mParameterValues == nullptr)
        return 0;
    const auto& handoff = mParameterValues->getHostParameterHandoff();
    // What "AB Blend" stands for is the registers too: a recall or an edit of them changes it.
    const uint64_t own = handoff.getOwnSequence (index);
    return index == mParameterValues->getBlendParameterIndex() ? std::max (own, handoff.getOwnPictureChange()) : own;
}

bool QRAPlugIn::isUnchangedOneOfLastTwoHostValues (int32_t index, double value) noexcept
{
    const auto stored = toHostHandoffValue (index, value);
    return stored && mParameterValues->getHostParameterHandoff().isUnchangedOneOfLastTwoHostValues (index, *stored);
}

bool QRAPlugIn::isEngineAheadOfValues() noexcept
{
    return mParameterValues != nullptr && mParameterValues->getHostParameterHandoff().isEngineAheadOfValues();
}

bool QRAPlugIn::isLatestHandedOverHostValue (int32_t index, double value) noexcept
{
    const auto stored = toHostHandoffValue (index, value);
    if (! stored)
        return false;
    const auto latest = mParameterValues->getHostParameterHandoff().read (index);
    // Sequence 0 means that nothing was handed over for this index yet, so an equal value alone
    // proves nothing.
    return latest.sequence != 0 && latest.value == *stored;
}

// A value is pending while its sequence number is above the stored one: 9 handed over and 7 stored
// is pending, 9 and 9 is not.
bool QRAPlugIn::hasPendingHostParameterValue (int32_t index) noexcept
{
    if (mParameterValues == nullptr)
        return false;
    const auto& handoff = mParameterValues->getHostParameterHandoff();
    return handoff.read (index).sequence > handoff.getStoredSequence (index);
}

// Answers with the newest value known, which may be handed over but not stored yet. Where the
// resolver has no answer, or the index is out of range, it falls back to getParameterValue.
double QRAPlugIn::getLatestParameterValue (int32_t index)
{
    if (mParameterValues == nullptr || index < 0 || index >= mParameterValues->getNumParameters())
        return getParameterValue (index);

    // Keeps stores made under the same lock from changing the values between the resolver's reads.
    auto lock = lockParameters();
    auto& values = *mParameterValues;
    const auto& handoff = values.getHostParameterHandoff();

    using Resolver = KX::KXHostValueResolver;
    return Resolver (values, handoff)
        .resolve (Resolver::parameterNow (values, handoff, index), Resolver::blendNow (values, handoff))
        .value_or (values.getParameterValue (index));
}

// Stores what was handed over and returns the count takePending reports. For each stored value
// willStore runs before and stored after it, both optional and both called outside this method's
// own locking.
int32_t QRAPlugIn::applyHostParameterValues (const std::function<void (int32_t, double)>& stored,
                                             const std::function<void (int32_t, double)>& willStore)
{
    if (mParameterValues == nullptr)
        return 0;

    // Not under the parameter lock: each value is stored as setParameterValue stores it, which
    // lets that lock go before it reaches grouped instances.
    const auto storeHandedOver = [this, &stored, &willStore] (int32_t index, double value, uint64_t sequence) {
        if (willStore)
            willStore (index, value);
        storeAndDispatch (index, value, true, sequence);
        if (stored)
            stored (index, value);
    };
    // Runs when the hand-off passes on a state of the engine instead of a single value; the same
    // two callbacks are then used for each store.
    const auto adoptEngine = [this, &stored, &willStore] (const KX::KXEngineCheckpoint::State& engine) {
        return adoptEngineCheckpoint (engine, stored, willStore);
    };
    return mParameterValues->getHostParameterHandoff().takePending (storeHandedOver, adoptEngine);
}

// Brings the values to what the engine already runs: first the blend with its registers, then the
// single parameters. Needs a values object, which applyHostParameterValues has checked. Returns
// the number of stores, where the whole blend picture counts as one: the picture and three
// accepted parameters give 4.
int32_t QRAPlugIn::adoptEngineCheckpoint (const KX::KXEngineCheckpoint::State& engine,
                                       const std::function<void (int32_t, double)>& stored,
                                       const std::function<void (int32_t, double)>& willStore)
{
    auto& values = *mParameterValues;
    auto& handoff = values.getHostParameterHandoff();
    const int32_t blendIndex = engine.blendIndex;
    // Limits the count to the size of the fixed arrays below, and a negative one to 0.
    const int32_t count = std::clamp<int32_t> (engine.count, 0, KX::KXEngineCheckpoint::kMaxParameters);
    int32_t storedCount = 0;

    // Each store as the host's value it is, and what the host's blend moved as what that blend
    // moved, so that the host hears of it as of any blend's move (and nothing of its own).
    const auto storeAs = [&] (int32_t hostIndex, uint64_t hostSequence, const std::function<void (QRAParameterChangeList&)>& apply,
                              double hostValue) {
        if (willStore)
            willStore (hostIndex, hostValue);
        QRAParameterChangeList changes;
        {
            auto lock = lockParameters();
            values.setHostValueIndex (hostIndex, hostSequence);
            try
            {
                apply (changes);
            }
            catch (...)
            {
                // Ends the host mark before the exception leaves, so that it does not stick to
                // later stores.
                values.setHostValueIndex (-1);
                throw;
            }
            values.setHostValueIndex (-1);
            dispatchLocked (lock, changes, false);
        }
        if (stored)
            stored (hostIndex, hostValue);
        ++storedCount;
    };

    // The registers and the blend as the engine left them, unless the values changed them by
    // themselves since the picture the engine started from (the engine takes theirs then).
    if (engine.pictureKnown && blendIndex >= 0 && handoff.getOwnPictureChange() == engine.ownPictureChange)
    {
        int32_t indices[KX::KXEngineCheckpoint::kMaxParameters];
        KX::KXSnapshotBlendEnds ends[KX::KXEngineCheckpoint::kMaxParameters];
        for (int32_t k = 0; k < count; ++k)
        {
            indices[k] = engine.parameters[k].index;
            ends[k] = engine.parameters[k].ends;
        }
        handoff.noteAdopted (blendIndex, engine.blendSequence);
        storeAs (blendIndex, engine.blendSequence,
                 [&] (QRAParameterChangeList& changes) { values.adoptHostBlendPicture (engine.view, count, indices, ends, &changes); },
                 engine.view.value);
    }

    for (int32_t k = 0; k < count; ++k)
    {
        const auto& parameter = engine.parameters[k];
        // What the values changed by themselves after what the engine runs stays, as the engine
        // takes it from their next record.
        if (! parameter.known || parameter.index < 0 || parameter.index >= values.getNumParameters()
            || handoff.getOwnSequence (parameter.index) > parameter.sequence)
            continue;
        handoff.noteAdopted (parameter.index, parameter.sequence);
        // A parameter moved by the blend is stored with its own value but announced as the blend.
        // With blend index 4 and parameter 9 moved to 0.3, index 9 gets 0.3, while the callbacks
        // hear index 4 with the blend's value and the store carries the blend's sequence number.
        const bool moved = parameter.movedByBlend && blendIndex >= 0;
        storeAs (moved ? blendIndex : parameter.index, moved ? engine.blendSequence : parameter.sequence,
                 [&] (QRAParameterChangeList& changes) { values.setParameterValueLinked (parameter.index, parameter.value, &changes); },
                 moved ? engine.view.value : parameter.value);
    }
    return storedCount;
}

void QRAPlugIn::storeHostParameterValue (int32_t index, double value)
{
    if (index < 0 || index >= getNumParameters())
    {
        logMessage (1, "Error: got unexpected parameter index: %d\n", index);
        return;
    }
    // Stored as the value handed over when it is that one, so that what it moves besides is as
    // new as it (see KXParameterValues::storeParameterValue). One the host set before its latest
    // (taken for storing just as a newer one came: the ramp's last two values a host sets a
    // slice apart) is older than that latest, and so is what it moves: as a change of the values'
    // own it would be newer, and what the latest moves (the blend's end moving Drive and Comp)
    // would be refused.
    uint64_t sequence = 0;
    if (const auto stored = toHostHandoffValue (index, value))
    {
        const auto latest = mParameterValues->getHostParameterHandoff().read (index);
        // With 0.5 handed over last as number 12, storing 0.5 gets 12 and storing 0.4 gets 11. If
        // nothing was handed over the number stays 0, and the test for 0 also keeps the
        // subtraction from wrapping round.
        sequence = latest.value == *stored || latest.sequence == 0 ? latest.sequence : latest.sequence - 1;
    }
    storeAndDispatch (index, value, true, sequence);
}

// Stores a host value that did not come through a hand-over. Unlike storeHostParameterValue, it
// takes a fresh number instead of looking for a matching one.
void QRAPlugIn::storeHostWord (int32_t index, double value)
{
    if (index < 0 || index >= getNumParameters())
    {
        logMessage (1, "Error: got unexpected parameter index: %d\n", index);
        return;
    }
    // Numbered after every value handed over so far: stored as the host's, it is newer than
    // those, and so is what it moves besides (the blend moving Drive and Comp).
    const uint64_t number = mParameterValues != nullptr ? mParameterValues->getHostParameterHandoff().takeWordNumber() : 0;
    storeAndDispatch (index, value, true, number);
}

// An id that no parameter has is ignored without a message.
void QRAPlugIn::setParameterValueById (uint32_t id, double value, bool fromUI)
{
    const int32_t index = findParameterIndex (id);
    if (index >= 0)
        setParameterValue (index, value, fromUI);
}

void QRAPlugIn::setParameterValues (int32_t count, const uint32_t* indices, const double* values)
{
    if (count <= 0 || indices == nullptr || values == nullptr)
        return;

    if (mParameterValues != nullptr)
    {
        // The whole batch is stored under one lock and dispatched as one list, so handlers and
        // grouped instances get a single change report.
        QRAParameterChangeList changes;
        auto lock = lockParameters();
        mParameterValues->setParameterValuesLinked (count, indices, values, &changes);
        dispatchLocked (lock, changes, false);
        return;
    }

    // Without a values object the caller's own arrays are reported, and the type's list is told
    // with kind 3.
    setParameterValuesUnlinked (count, indices, values);
    if (mEnvironment != nullptr)
        mEnvironment->parametersChanged (this, count, indices, values, false);
    mPlugInType->plugInListChanged (3, this);
}

// Stores a value and tells nobody: no change list is collected, so neither handlers nor grouped
// instances hear of it. Callers that need a report dispatch it themselves, as storeAndDispatch
// does.
void QRAPlugIn::setParameterValueUnlinked (int32_t index, double value)
{
    if (mParameterValues != nullptr)
    {
        mParameterValues->setParameterValue (index, value, nullptr);
        return;
    }

    // The built-in descriptors of this system carry no value-applier callbacks.
    if (index >= 0 && index < mRawParameterCount && std::isfinite (value))
        mRawValues[static_cast<size_t> (index)] = value;
}

void QRAPlugIn::setParameterValuesUnlinked (int32_t count, const uint32_t* indices, const double* values)
{
    if (count <= 0 || indices == nullptr || values == nullptr)
        return;

    if (mParameterValues != nullptr)
    {
        mParameterValues->setParameterValues (count, indices, values, nullptr);
        return;
    }

    beginAccumulatingUpdates();
    // An index too large for int32_t turns negative in the cast and is then dropped by the range
    // check: 4294967295 becomes -1.
    for (int32_t k = 0; k < count; ++k)
        setParameterValueUnlinked (static_cast<int32_t> (indices[k]), values[k]);
    flushAccumulatedUpdates();
}

// Passes no change list, so nothing is reported from here. Without a values object there are no
// links to follow and this is a plain store.
void QRAPlugIn::applyParameterValueLinked (int32_t index, double value)
{
    if (mParameterValues != nullptr)
        mParameterValues->applyParameterValueLinked (index, value, nullptr);
    else
        setParameterValueUnlinked (index, value);
}

void QRAPlugIn::applyParameterValuesLinked (int32_t count, const uint32_t* indices, const double* values)
{
    if (mParameterValues != nullptr)
    {
        if (count > 0 && indices != nullptr && values != nullptr)
            mParameterValues->applyParameterValuesLinked (count, indices, values, nullptr);
    }
    else
    {
        setParameterValuesUnlinked (count, indices, values);
    }
}

void QRAPlugIn::invalidateAllParameters()
{
    if (mParameterValues != nullptr)
        mParameterValues->invalidateAllParameters();
}

// Pairs with flushAccumulatedUpdates; both do nothing without a values object.
void QRAPlugIn::beginAccumulatingUpdates()
{
    if (mParameterValues != nullptr)
        mParameterValues->beginAccumulatingUpdates();
}

void QRAPlugIn::flushAccumulatedUpdates()
{
    if (mParameterValues != nullptr)
        mParameterValues->flushAccumulatedUpdates();
}

// Handlers hear of the touch before the values object does, and endParameterGesture keeps the same
// order. Each part is skipped if its object is missing.
void QRAPlugIn::beginParameterGesture (int32_t index)
{
    if (mEnvironment != nullptr)
        mEnvironment->parameterTouched (this, index);
    if (mParameterValues != nullptr)
        mParameterValues->beginParameterGesture (index);
}

void QRAPlugIn::endParameterGesture (int32_t index)
{
    if (mEnvironment != nullptr)
        mEnvironment->parameterReleased (this, index);
    if (mParameterValues != nullptr)
        mParameterValues->endParameterGesture (index);
}

//==============================================================================
void QRAPlugIn::setBypass (bool on)
{
    // With a controller the bypass is sent out as an edit and not stored here, the same route as a
    // UI edit in setParameterValue.
    if (mParameterController != nullptr)
    {
        mParameterController->adjustEditDepth (true);
        mParameterController->notifyParameterChanged (kBypassParameterId, on ? 1.0 : 0.0, nullptr);
        mParameterController->adjustEditDepth (false);
        return;
    }

    if (mParameterValues != nullptr)
    {
        QRAParameterChangeList changes;
        auto lock = lockParameters();
        mParameterValues->setBypassed (on, &changes);
        // Passes true as the flag, where setParameterValue and setParameterValues pass false.
        dispatchLocked (lock, changes, true);
        return;
    }

    // Without a values object the bypass is an ordinary raw parameter, and a plug-in that has none
    // ignores the call.
    const int32_t bypass = getBypassParameterIndex();
    if (bypass != -1)
        setParameterValue (bypass, on ? 1.0 : 0.0, false);
}

bool QRAPlugIn::isBypassed()
{
    if (mParameterValues != nullptr)
        return mParameterValues->isBypassed();

    // In the raw array any value other than 0.0 counts as bypassed, so 0.5 does too. A plug-in
    // without a bypass parameter answers false.
    const int32_t bypass = getBypassParameterIndex();
    return bypass >= 0 && bypass < mRawParameterCount && mRawValues[static_cast<size_t> (bypass)] != 0.0;
}

int32_t QRAPlugIn::getBypassParameterIndex()
{
    if (mParameterValues != nullptr)
        return mParameterValues->getBypassParameterIndex();

    // -2 means not looked up yet, and -1 is a remembered "none". The search by id thus runs once,
    // also for plug-ins without a bypass.
    if (mBypassIndex == -2)
        mBypassIndex = findParameterIndex (kBypassParameterId);
    return mBypassIndex;
}

void QRAPlugIn::setOversamplingExponent (int32_t exponent)
{
    if (mParameterValues == nullptr)
        return;

    {
        // A negative exponent would wrap to the largest factor.
        auto lock = lockParameters();
        mParameterValues->setOversamplingExponent (static_cast<uint32_t> (std::max (0, exponent)));
    }
    mPlugInType->plugInListChanged (3, this);
}

int32_t QRAPlugIn::getMaxOversamplingExponent()
{
    return mParameterValues != nullptr ? static_cast<int32_t> (mParameterValues->getMaxOversamplingExponent()) : 0;
}

int32_t QRAPlugIn::getOversamplingExponent()
{
    return mParameterValues != nullptr ? static_cast<int32_t> (mParameterValues->getOversamplingExponent()) : 0;
}

bool QRAPlugIn::checkCoefficientsChanged()
{
    // True means that new coefficients are due, whether or not a controller is there to be told.
    if (mParameterValues == nullptr || ! mParameterValues->needsCoefficientRefresh())
        return false;

    if (mParameterController != nullptr)
        mParameterController->coefficientsChanged();
    return true;
}

// Fills the list with packets that go back through releaseCoefficientUpdates. Without a values
// object both leave the list as it is.
void QRAPlugIn::getCoefficientUpdates (std::vector<QRAPacket*>& packets)
{
    if (mParameterValues != nullptr)
        mParameterValues->getCoefficientUpdates (packets);
}

void QRAPlugIn::releaseCoefficientUpdates (std::vector<QRAPacket*>& packets)
{
    if (mParameterValues != nullptr)
        mParameterValues->releaseCoefficientUpdates (packets);
}

// Returns the value unchanged, whatever the id.
double QRAPlugIn::convertLegacyParameterValue (uint32_t, double value) { return value; }
bool QRAPlugIn::usesIndexAsHostParameterId() { return true; }

//==============================================================================
// Parameter queries
int32_t QRAPlugIn::getNumParameters()
{
    return mParameterValues != nullptr ? mParameterValues->getNumParameters() : mPlugInType->getParameterCount();
}

void QRAPlugIn::copyParameterName (int32_t index, char* buffer, int32_t size)
{
    if (mParameterValues != nullptr)
        mParameterValues->copyParameterName (index, buffer, size);
    else
        mPlugInType->copyParameterName (index, buffer, size);
}

const char* QRAPlugIn::getParameterName (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterName (index) : "";
}

// Null without a values object, whereas getParameterName gives an empty string, so callers have to
// check the unit before using it.
const char* QRAPlugIn::getParameterUnit (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterUnit (index) : nullptr;
}

void QRAPlugIn::copyParameterUnit (int32_t index, char* buffer, int32_t size)
{
    if (mParameterValues != nullptr)
        mParameterValues->copyParameterUnit (index, buffer, size);
    else
        mPlugInType->copyParameterUnit (index, buffer, size);
}

// Goes to the type even when a values object exists, because the text depends on the value passed
// in and not on the stored one.
void QRAPlugIn::formatParameterValue (int32_t index, double value, char* buffer, int32_t size)
{
    mPlugInType->formatParameterValue (index, value, buffer, size);
}

void QRAPlugIn::formatParameterValueWithUnit (int32_t index, double value, char* buffer, int32_t size)
{
    mPlugInType->formatParameterValueWithUnit (index, value, buffer, size);
}

// Formats the stored value, so a host value that is handed over but not yet stored does not show.
void QRAPlugIn::copyParameterValueText (int32_t index, char* buffer, int32_t size)
{
    formatParameterValue (index, getParameterValue (index), buffer, size);
}

void QRAPlugIn::copyParameterValueTextWithUnit (int32_t index, char* buffer, int32_t size)
{
    formatParameterValueWithUnit (index, getParameterValue (index), buffer, size);
}

bool QRAPlugIn::isParameterAutomatable (int32_t index)
{
    return mParameterValues != nullptr && mParameterValues->isParameterAutomatable (index);
}

uint32_t QRAPlugIn::getParameterUnitType (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterUnitType (index) : 0;
}

const char* const* QRAPlugIn::getParameterValueNames (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterValueNames (index) : nullptr;
}

// Null means there is no parser, as happens without a values object; the two formatter queries
// below behave the same way.
KXParameterParser QRAPlugIn::getParameterParser (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterParser (index) : nullptr;
}

KXParameterFormatter QRAPlugIn::getParameterFormatter (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterFormatter (index) : nullptr;
}

KXParameterFormatter QRAPlugIn::getParameterFormatterWithUnit (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterFormatterWithUnit (index) : nullptr;
}

int32_t QRAPlugIn::getParameterNameGroupMemberIndex (int32_t index)
{
    return mParameterValues != nullptr ? static_cast<int32_t> (mParameterValues->getParameterNameGroupMemberIndex (index)) : 0;
}

bool QRAPlugIn::isParameterHidden (int32_t index)
{
    return mParameterValues != nullptr && mParameterValues->isParameterHidden (index);
}

double QRAPlugIn::getParameterAuxValue (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterAuxValue (index) : 0.0;
}

int32_t QRAPlugIn::getParameterNameGroup (int32_t index)
{
    return static_cast<int32_t> (mParameterValues != nullptr ? mParameterValues->getParameterNameGroup (index)
                                                             : mPlugInType->getParameterNameGroup (index));
}

int32_t QRAPlugIn::getParameterNameGroupMember (int32_t index)
{
    return static_cast<int32_t> (mParameterValues != nullptr ? mParameterValues->getParameterNameGroupMember (index)
                                                             : mPlugInType->getParameterNameGroupMember (index));
}

int32_t QRAPlugIn::getGenericUIColumns()
{
    if (mParameterValues == nullptr)
        return 0;

    // This slot holds a small number in place of an address. It is cast back through intptr_t,
    // which has the width of a pointer, and must not be dereferenced.
    return static_cast<int32_t> (reinterpret_cast<intptr_t> (mParameterValues->getParameterExtraInfo (KX::IKXParameterValues::kInstanceExtraInfo)));
}

// Without a values object no range is applied, and both conversions return their input unchanged.
double QRAPlugIn::normalizedToParameterValue (int32_t index, double normalized)
{
    return mParameterValues != nullptr ? mParameterValues->normalizedToParameterValue (index, normalized) : normalized;
}

double QRAPlugIn::parameterValueToNormalized (int32_t index, double value)
{
    return mParameterValues != nullptr ? mParameterValues->parameterValueToNormalized (index, value) : value;
}

double QRAPlugIn::getParameterMax (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterMax (index) : mPlugInType->getParameterMax (index);
}

double QRAPlugIn::getParameterMin (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterMin (index) : mPlugInType->getParameterMin (index);
}

double QRAPlugIn::getParameterDefault (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterDefault (index) : mPlugInType->getParameterDefault (index);
}

double QRAPlugIn::getParameterValue (int32_t index)
{
    if (mParameterValues != nullptr)
        return mParameterValues->getParameterValue (index);
    // An index outside the raw array reads as 0.0 instead of failing.
    return index >= 0 && index < mRawParameterCount ? mRawValues[static_cast<size_t> (index)] : 0.0;
}

double QRAPlugIn::getParameterValueById (uint32_t id)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterValueById (id) : 0.0;
}

uint32_t QRAPlugIn::getParameterTaper (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterTaper (index) : mPlugInType->getParameterTaper (index);
}

double QRAPlugIn::getParameterStep (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterStep (index) : mPlugInType->getParameterStep (index);
}

double QRAPlugIn::getParameterScale (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterScale (index) : mPlugInType->getParameterScale (index);
}

uint32_t QRAPlugIn::getParameterId (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->getParameterId (index) : mPlugInType->getParameterId (index);
}

int32_t QRAPlugIn::findParameterIndex (uint32_t id)
{
    const uint32_t index = mParameterValues != nullptr ? mParameterValues->findParameterIndex (id) : mPlugInType->findParameterIndex (id);
    const int32_t count = getNumParameters();
    // Turns any index outside the parameters into -1. With 40 parameters, 39 stays 39, while 40
    // and 4294967295 both give -1. The test for a positive count comes first because a negative
    // one would become huge as unsigned and let anything through.
    return count > 0 && index < static_cast<uint32_t> (count) ? static_cast<int32_t> (index) : -1;
}

// Gives -1 without a values object, so callers must be ready for an index that maps to nothing.
int32_t QRAPlugIn::mapParameterIndex (int32_t index)
{
    return mParameterValues != nullptr ? mParameterValues->mapParameterIndex (index) : -1;
}

const KX::KXParameterIdGroups& QRAPlugIn::getParameterIdGroups()
{
    // Static because a reference is returned: it has to outlive the call, and all instances
    // without a values object share this one empty object.
    static const KX::KXParameterIdGroups kNoGroups;
    return mParameterValues != nullptr ? mParameterValues->getParameterIdGroups() : kNoGroups;
}
