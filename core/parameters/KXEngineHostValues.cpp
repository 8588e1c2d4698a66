#include "core/parameters/KXEngineHostValues.h"

#include "core/parameters/IKXParameterValues.h"
#include "core/parameters/KXHostParameterHandoff.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace KX
{
KXEngineHostValues::KXEngineHostValues (IKXParameterValues& values, KXHostParameterHandoff& handoff, int count,
                                        const int32_t* indices) noexcept
    : mValues (values), mHandoff (handoff), mCheckpoint (handoff.getEngineCheckpoint()), mCount (std::clamp (count, 0, kMaxParameters)), mBlendIndex (values.getBlendParameterIndex())
{
    for (int k = 0; k < mCount; ++k)
        mFollowed[k].index = indices[k];
}

void KXEngineHostValues::followRecord (uint64_t number, const KXHostValueResolver::Parameter* parameters,
                                 const KXHostValueResolver::Blend& blend) noexcept
{
    mFollowedAny = true;
    if (number == mRecordNumber)
        return;
    mRecordNumber = number;
    // The default record was built from nothing the values held.
    if (number == 0)
        return;
    mChanged = true;

    for (int k = 0; k < mCount; ++k)
    {
        Followed& followed = mFollowed[k];
        const auto& held = parameters[k];
        followed.recordSequence = held.storedSequence;
        // What the values changed by themselves after what the engine runs; or, while the engine
        // knows nothing of it, what they hold unless the host placed something newer.
        const bool own = followed.known ? held.ownSequence > followed.sequence : held.storedSequence >= followed.sequence;
        if (own)
        {
            followed.value = held.value;
            followed.sequence = std::max (held.storedSequence, held.ownSequence);
            followed.known = true;
            followed.movedByBlend = false;
        }
    }

    // The registers and the blend as the values hold them, when they changed them by themselves
    // (an edit, a recall, a preset, undo): what the host's points did to them the engine did too.
    if (! mPictureKnown || blend.ownPictureChange != mOwnPictureChangeTaken)
    {
        mPictureKnown = true;
        mOwnPictureChangeTaken = blend.ownPictureChange;
        mView = blend.view;
        mBlendSequence = std::max (mBlendSequence, blend.storedSequence);
        for (int k = 0; k < mCount; ++k)
            mFollowed[k].ends = parameters[k].ends;
    }
}

void KXEngineHostValues::takeHandedOver() noexcept
{
    // Before the first block followed its record the registers are unknown: a blend point taken
    // now (a host adapter asking what the engine runs, between the queues' points of that block)
    // would move nothing, and the record's picture would then replace what it set. The block
    // takes them after its record.
    if (! mFollowedAny)
        return;
    // Every value handed over, in order: a parameter's earlier value went into the active register,
    // which a blend after it starts from.
    const bool complete = mHandoff.readLog (mLogPosition, [this] (const KXHostParameterHandoff::Point& point) { apply (point); });
    if (complete)
    {
        if (mChanged)
            publishCheckpoint();
        return;
    }
    ++mLaps;

    // More than the log keeps came since: the latest value of each, in the order handed over.
    KXHostParameterHandoff::Point points[kMaxParameters + 1];
    int count = 0;
    for (int k = 0; k < mCount; ++k)
        points[count++] = { mFollowed[k].index, 0.0, 0 };
    if (mBlendIndex >= 0)
        points[count++] = { mBlendIndex, 0.0, 0 };
    for (int i = 0; i < count; ++i)
    {
        const auto handed = mHandoff.read (points[i].index);
        points[i].value = handed.value;
        points[i].sequence = handed.sequence;
    }
    // A handful at most: an insertion sort.
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && points[j].sequence < points[j - 1].sequence; --j)
            std::swap (points[j], points[j - 1]);
    for (int i = 0; i < count; ++i)
        apply (points[i]);
    publishCheckpoint();
}

void KXEngineHostValues::publishCheckpoint() noexcept
{
    mChanged = false;
    KXEngineCheckpoint::State state;
    state.position = mLogPosition;
    state.laps = mLaps;
    state.blendIndex = mBlendIndex;
    state.pictureKnown = mPictureKnown;
    state.view = mView;
    state.blendSequence = mBlendSequence;
    state.ownPictureChange = mOwnPictureChangeTaken;
    state.count = mCount;
    for (int k = 0; k < mCount; ++k)
    {
        const Followed& followed = mFollowed[k];
        state.parameters[k] = { followed.index, followed.known, followed.movedByBlend, followed.value, followed.sequence, followed.ends };
    }
    mCheckpoint.publish (state);
}

void KXEngineHostValues::apply (const KXHostParameterHandoff::Point& point) noexcept
{
    if (point.sequence == 0)
        return;
    mChanged = true;
    if (point.index == mBlendIndex)
    {
        if (point.sequence > mBlendSequence)
            applyBlend (point.value, point.sequence);
        return;
    }
    for (int k = 0; k < mCount; ++k)
        if (mFollowed[k].index == point.index)
            applyPoint (k, point.value, point.sequence);
}

void KXEngineHostValues::applyPoint (int slot, double value, uint64_t sequence) noexcept
{
    Followed& followed = mFollowed[slot];
    // A blend applied in this round may have been newer.
    if (sequence <= followed.sequence)
        return;
    followed.value = value;
    followed.sequence = sequence;
    followed.known = true;
    followed.movedByBlend = false;
    // A store goes into the active register as well, which a later blend starts from.
    if (followed.ends.moves)
        mView.storedInActiveRegister (followed.ends, value);
}

void KXEngineHostValues::applyBlend (double value, uint64_t sequence) noexcept
{
    mBlendSequence = sequence;
    const auto position = mView.positionFor (value);
    // The values keep the value of "AB Blend" whatever it moves.
    mView.value = value;
    if (! position)
        return;
    mView.active = -2;
    mView.x = *position;
    mView.y = *position;
    for (int k = 0; k < mCount; ++k)
    {
        Followed& followed = mFollowed[k];
        // What the values changed by themselves, or the host set, after the blend's point stays.
        if (! followed.ends.moves || sequence <= followed.sequence)
            continue;
        const double blended = mValues.blendParameterValue (followed.index, followed.ends, *position);
        // The values never store what is not a number.
        if (! std::isfinite (blended))
            continue;
        followed.value = blended;
        followed.sequence = sequence;
        followed.known = true;
        followed.movedByBlend = true;
    }
}

std::optional<double> KXEngineHostValues::value (int k) const noexcept
{
    if (k < 0 || k >= mCount || ! mFollowed[k].known)
        return std::nullopt;
    return mFollowed[k].value;
}

std::optional<double> KXEngineHostValues::valueOf (int32_t index, bool* movedByBlend) const noexcept
{
    if (movedByBlend != nullptr)
        *movedByBlend = false;
    if (index >= 0 && index == mBlendIndex)
        return mPictureKnown ? std::optional<double> (mView.value) : std::nullopt;
    for (int k = 0; k < mCount; ++k)
        if (mFollowed[k].index == index)
        {
            if (movedByBlend != nullptr)
                *movedByBlend = mFollowed[k].known && mFollowed[k].movedByBlend;
            return value (k);
        }
    return std::nullopt;
}

bool KXEngineHostValues::follows (int32_t index) const noexcept
{
    if (index >= 0 && index == mBlendIndex)
        return true;
    for (int k = 0; k < mCount; ++k)
        if (mFollowed[k].index == index)
            return true;
    return false;
}

bool KXEngineHostValues::runsHostValueNotInRecord (int k) const noexcept
{
    return k >= 0 && k < mCount && mFollowed[k].known && mFollowed[k].sequence > mFollowed[k].recordSequence;
}
} // namespace KX
