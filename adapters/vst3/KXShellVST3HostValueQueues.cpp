// The host's values as process's parameter queues bring them: handed over up to each piece's
// start, the block cut where one changes; and what they moved besides, told back in the block.
#include "adapters/vst3/KXShellVST3.h"

#include "core/model/IQRAPlugIn.h"

#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <cmath>
#include <utility>

using namespace Steinberg;
using namespace Steinberg::Vst;

KXShellVST3::HostValueQueues::HostValueQueues (KXShellVST3& effect, IParameterChanges* changes) noexcept
    : mEffect (effect)
{
    if (changes == nullptr || effect.mPlugIn == nullptr)
        return;
    mBlendIndex = effect.mPlugIn->getBlendParameterIndex();

    const int32 queueCount = changes->getParameterCount();
    for (int32 q = 0; q < queueCount; ++q)
    {
        IParamValueQueue* queue = changes->getParameterData (q);
        if (queue == nullptr || queue->getPointCount() < 1)
            continue;

        const int32_t index = effect.mapParameterId (queue->getParameterId());
        if (index < 0)
            continue;

        const Queue entry { queue, index, queue->getPointCount(), 0 };

        if (mCount == kMaxHostValueQueues)
        {
            // More queues than parameters: the rest hand over their last value at once.
            handOverPoint (entry, entry.points - 1);
            continue;
        }
        mQueues[mCount++] = entry;
    }
}

bool KXShellVST3::handOverExpiredControllerWord (IQRAPlugIn& plugIn, int32_t index, double normalized,
                                                 uint64_t latestAtSet) noexcept
{
    // Not once the instance changed the parameter by itself after the word, nor while what was
    // handed over last is that word (taken at once while the queues were not live).
    const double plain = plugIn.normalizedToParameterValue (index, normalized);
    return plugIn.getOwnChangeNumber (index) <= latestAtSet && ! plugIn.isUnchangedLatestHostValue (index, plain)
        && plugIn.handOverHostParameterValue (index, plain);
}

void KXShellVST3::HostValueQueues::handOverExpiredControllerWords() noexcept
{
    // A word the host's controller brought that the queues did not bring within its life: the
    // engine takes it now, at the block's first sample.
    IQRAPlugIn* plugIn = mEffect.mPlugIn;
    if (plugIn == nullptr)
        return;
    mEffect.mHostWords.takeExpiredControllerWords ([this, plugIn] (int32_t index, double normalized, uint64_t latestAtSet) {
        if (handOverExpiredControllerWord (*plugIn, index, normalized, latestAtSet))
            mHandedOver = true;
    });
}

void KXShellVST3::HostValueQueues::handOverUpTo (int32 offset) noexcept
{
    // Once the block has been cut into as many pieces as it may be, every point left goes now.
    const bool lastPiece = mPieces >= kMaxBlockPieces;
    // In the order of their samples, and at one sample "AB Blend" first, then the others in the
    // order of their indices, whatever order the host filled its queues in: a lane's value of a
    // parameter the blend moves is what that parameter takes at the sample both points share (the
    // blend's lane holding still then moves nothing at the next block's start, and the lane's
    // says nothing new there).
    const auto rank = [this] (int32_t index) { return index == mBlendIndex ? -1 : index; };
    for (;;)
    {
        Queue* first = nullptr;
        int32 firstOffset = 0;
        for (int32 i = 0; i < mCount; ++i)
        {
            Queue& queue = mQueues[i];
            if (queue.next >= queue.points)
                continue;
            int32 pointOffset = 0;
            ParamValue value = 0.0;
            if (queue.queue->getPoint (queue.next, pointOffset, value) != kResultTrue)
                pointOffset = 0; // an unreadable point goes at once (handOverPoint skips it)
            if (pointOffset > offset && ! lastPiece)
                continue;
            if (first == nullptr || pointOffset < firstOffset || (pointOffset == firstOffset && rank (queue.index) < rank (first->index)))
            {
                first = &queue;
                firstOffset = pointOffset;
            }
        }
        if (first == nullptr)
            break;
        handOverPoint (*first, first->next);
        ++first->next;
    }
    ++mPieces;
}

int32 KXShellVST3::HostValueQueues::nextChange (int32 start, int32 numSamples) const noexcept
{
    int32 end = numSamples;
    for (int32 i = 0; i < mCount; ++i)
    {
        const Queue& queue = mQueues[i];
        int32 pointOffset = 0;
        ParamValue value = 0.0;
        if (queue.next < queue.points && queue.queue->getPoint (queue.next, pointOffset, value) == kResultTrue)
            end = std::min (end, std::max (pointOffset, start + 1));
    }
    return end;
}

void KXShellVST3::HostValueQueues::handOverPoint (const Queue& queue, int32 point) noexcept
{
    int32 offset = 0;
    ParamValue value = 0.0;
    if (queue.queue->getPoint (point, offset, value) != kResultTrue || ! std::isfinite (value))
        return;

    const int32_t index = queue.index;
    IQRAPlugIn& plugIn = *mEffect.mPlugIn;
    const double plain = plugIn.normalizedToParameterValue (index, value);
    // A lane that holds still brings the same value every block: it changes nothing and wakes
    // nothing while the engine runs that value; once something else moved the parameter (the
    // host's blend, the plug-in itself) it sets it again, the lane's the later word. It is the
    // host's word all the same: a controller word held for the queues is behind it.
    const auto running = plugIn.isEngineRunningHostValue (index, plain);
    if (running ? *running : plugIn.isUnchangedLatestHostValue (index, plain))
    {
        mEffect.mHostWords.laneHeldStill (index, value);
        return;
    }
    // The echo of what we told, or the queue's repeat of a word stored already: the instance has
    // it, or has moved on since. The queue bringing a word the controller brought is the host's
    // timing of it: the engine takes it here, on its sample, in this block, and the parameter
    // side stores what it holds already, or what the host held it for; nothing goes back to the
    // host.
    const KX::KXHostValueWords::ChangeNumbers numbers { plugIn.getLatestChangeNumber(), plugIn.getOwnChangeNumber (index) };
    switch (mEffect.mHostWords.hostSet (index, value, KX::KXHostValueWords::Road::kQueue, numbers))
    {
        case KX::KXHostValueWords::Word::kEchoOrRepeat:
            return;
        case KX::KXHostValueWords::Word::kOlderControllerWordsPoint:
            // The controller set a later word since: the instance keeps it, or waits for its point.
            plugIn.handOverHostParameterValueToEngine (index, plain);
            return;
        case KX::KXHostValueWords::Word::kHostsWord:
        case KX::KXHostValueWords::Word::kControllerWordsPoint:
        case KX::KXHostValueWords::Word::kHeldForQueues:
            if (plugIn.handOverHostParameterValue (index, plain))
                mHandedOver = true;
            return;
    }
}

void KXShellVST3::tellEngineHostValues (IParameterChanges* outputs, int32 offset) noexcept
{
    // A host that reads the block's output changes takes each value on its sample, on the thread
    // it processes on, whatever its other threads do: the values the host's blend moved go there
    // and into the host picture, so that no restart is needed for them.
    if (outputs == nullptr || mPlugIn == nullptr)
        return;
    int32_t indices[kMaxEngineHostValues];
    double values[kMaxEngineHostValues];
    IQRAPlugIn& plugIn = *mPlugIn;
    const int32_t count = plugIn.getEngineHostValues (kMaxEngineHostValues, indices, values);
    for (int32_t i = 0; i < count; ++i)
    {
        const int32_t index = indices[i];
        // The host's own value (its lane of Drive) is never told back to it: also not the one its
        // queues handed over last while the picture holds a newer word its controller brought,
        // which the queues are still to hand over at its sample (told, it would be an echo to
        // expect, and the queues' point of that word would be taken for an older one). Only
        // then: once the parameter values changed by another hand since (the editor), the host
        // believes that, and the handed-over value the blend comes back to is news to it.
        if (mHostWords.picture().believes (plugIn, index, values[i]) || plugIn.isUnchangedLatestHostValue (index, values[i])
            || (mHostWords.awaitsQueue (index) && plugIn.isLatestHandedOverHostValue (index, values[i])))
            continue;
        const double normalized = plugIn.parameterValueToNormalized (index, values[i]);
        int32 queueIndex = 0;
        int32 pointIndex = 0;
        IParamValueQueue* queue = std::isfinite (normalized) ? outputs->addParameterData (static_cast<ParamID> (index), queueIndex) : nullptr;
        if (queue != nullptr && queue->addPoint (offset, normalized, pointIndex) == kResultTrue)
        {
            mHostWords.told (index, normalized);
            noteBlendEdit (index, normalized);
        }
    }
}

void KXShellVST3::noteBlendEdit (int32_t index, ParamValue normalized) noexcept
{
    if (index < 0 || index >= kMaxBlendEdits)
        return;
    mBlendEdits[index].value.store (normalized, std::memory_order_relaxed);
    mBlendEdits[index].pending.store (true, std::memory_order_release);
    mBlendEditsPending.store (true, std::memory_order_release);
}
