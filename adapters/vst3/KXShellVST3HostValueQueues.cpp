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

namespace
{
// Hosts keep values as floats (Ardour's shadow values): a value back from one is that close.
bool isSameHostValue (double a, double b) noexcept
{
    return std::abs (a - b) <= 1.0e-6;
}
} // namespace

KXShellVST3::HostValueQueues::HostValueQueues (KXShellVST3& effect, IParameterChanges* changes) noexcept
    : mEffect (effect)
{
    // Values the host set through the controller since the previous call started (it may have
    // filled this call's queues before them) are its latest word.
    mControllerSince = std::exchange (effect.mControllerSerialSeen, effect.mControllerSerial.load());
    if (changes == nullptr || effect.mPlugIn == nullptr)
        return;

    const int32 queueCount = changes->getParameterCount();
    for (int32 q = 0; q < queueCount; ++q)
    {
        IParamValueQueue* queue = changes->getParameterData (q);
        if (queue == nullptr || queue->getPointCount() < 1)
            continue;

        const int32_t index = effect.mapParameterId (queue->getParameterId());
        if (index < 0)
            continue;

        const Queue entry { queue, index, queue->getPointCount(), 0,
                            index < kMaxControllerValues ? &effect.mControllerValues[index] : nullptr };

        if (mCount == kMaxHostValueQueues)
        {
            // More queues than parameters: the rest hand over their last value at once.
            handOverPoint (entry, entry.points - 1);
            continue;
        }
        mQueues[mCount++] = entry;
    }
}

void KXShellVST3::HostValueQueues::handOverUpTo (int32 offset) noexcept
{
    // Once the block has been cut into as many pieces as it may be, every point left goes now.
    const bool lastPiece = mPieces >= kMaxBlockPieces;
    for (int32 i = 0; i < mCount; ++i)
    {
        Queue& queue = mQueues[i];
        while (queue.next < queue.points)
        {
            int32 pointOffset = 0;
            ParamValue value = 0.0;
            if (queue.queue->getPoint (queue.next, pointOffset, value) == kResultTrue && pointOffset > offset && ! lastPiece)
                break;
            handOverPoint (queue, queue.next);
            ++queue.next;
        }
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

    // A host that sets the controller and queues the same value for the processor may deliver a
    // block queued before its latest controller call after it: right after that call, a queue
    // value equal to the controller's value before it is that older word.
    const auto controllerSaysOtherwise = [&] {
        const ControllerValue* controller = queue.controller;
        return controller != nullptr && controller->serial.load() > mControllerSince && controller->previousSerial.load() != 0
            && value == controller->previous.load() && value != controller->normalized.load();
    };
    if (controllerSaysOtherwise())
        return;

    const int32_t index = queue.index;
    IQRAPlugIn& plugIn = *mEffect.mPlugIn;
    const double plain = plugIn.normalizedToParameterValue (index, value);
    // A lane that holds still brings the same value every block: it changes nothing and wakes
    // nothing.
    if (plugIn.isLatestHostParameterValue (index, plain))
        return;
    if (mEffect.isEchoOfEdit (index, value))
        return;
    mEffect.forgetEdits (index);

    // The host's own value: noted first, so that it never comes back to the host as news.
    mEffect.mHostPicture.note (index, value);
    if (plugIn.handOverHostParameterValue (index, plain))
        mHandedOver = true;

    // The controller may have been set while this was handed over, and the instance may have
    // stored that already, before this: the host's latest word goes after it, so that it stays.
    // (Set after this look, it is stored after this value and stays anyway.)
    if (controllerSaysOtherwise())
        plugIn.handOverHostParameterValue (index, plugIn.normalizedToParameterValue (index, queue.controller->normalized.load()));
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
        // The host's own value (its lane of Drive) is never told back to it.
        if (mHostPicture.believes (plugIn, index, values[i]) || plugIn.isLatestHostParameterValue (index, values[i]))
            continue;
        const double normalized = plugIn.parameterValueToNormalized (index, values[i]);
        int32 queueIndex = 0;
        int32 pointIndex = 0;
        IParamValueQueue* queue = std::isfinite (normalized) ? outputs->addParameterData (static_cast<ParamID> (index), queueIndex) : nullptr;
        if (queue != nullptr && queue->addPoint (offset, normalized, pointIndex) == kResultTrue)
        {
            mHostPicture.note (index, normalized);
            noteToldValue (index, normalized);
        }
    }
}

void KXShellVST3::noteToldValue (int32_t index, ParamValue normalized) noexcept
{
    if (index < 0 || index >= kMaxControllerValues)
        return;
    ToldValues& told = mToldValues[index];
    const uint32_t n = told.count.load (std::memory_order_relaxed);
    const size_t slot = n % kToldValuesKept;
    told.normalized[slot].store (normalized, std::memory_order_relaxed);
    told.serial[slot].store (mControllerSerial.load(), std::memory_order_relaxed);
    told.count.store (n + 1, std::memory_order_release);
}

void KXShellVST3::noteEditedValue (int32_t index, ParamValue normalized) noexcept
{
    if (index < 0 || index >= kMaxControllerValues)
        return;
    EditedValues& edited = mEditedValues[index];
    const uint32_t n = edited.count.load (std::memory_order_relaxed);
    edited.normalized[n % kEditedValuesKept].store (normalized, std::memory_order_relaxed);
    edited.count.store (n + 1, std::memory_order_release);
}

bool KXShellVST3::isEchoOfEdit (int32_t index, ParamValue normalized) const noexcept
{
    if (index < 0 || index >= kMaxControllerValues)
        return false;
    const EditedValues& edited = mEditedValues[index];
    const uint32_t n = edited.count.load (std::memory_order_acquire);
    const uint32_t kept = std::min<uint32_t> (n, kEditedValuesKept);
    const uint32_t from = std::max (n - kept, edited.forgottenBefore.load (std::memory_order_relaxed));
    // A slot the editor writes again meanwhile holds a newer edit: as much the host's echo.
    for (uint32_t k = from; k < n; ++k)
        if (isSameHostValue (edited.normalized[k % kEditedValuesKept].load (std::memory_order_relaxed), normalized))
            return true;
    return false;
}

void KXShellVST3::forgetEdits (int32_t index) noexcept
{
    if (index >= 0 && index < kMaxControllerValues)
        mEditedValues[index].forgottenBefore.store (mEditedValues[index].count.load (std::memory_order_acquire), std::memory_order_relaxed);
}

bool KXShellVST3::isEchoOfOlderTold (int32_t index, ParamValue normalized)
{
    if (index < 0 || index >= kMaxControllerValues || mPlugIn == nullptr)
        return false;
    const ToldValues& told = mToldValues[index];
    const uint32_t n = told.count.load (std::memory_order_acquire);
    if (n == 0)
        return false;
    const uint64_t hostSince = mControllerValues[index].serial.load();
    const double current = mPlugIn->parameterValueToNormalized (index, mPlugIn->getLatestParameterValue (index));

    const auto same = isSameHostValue;
    if (same (normalized, current))
        return false;

    // Newest first, back to the host's own last word: the instance must still hold a value told
    // after the one the host repeats (whatever else moved it since makes the host's value new).
    bool holdsNewerTold = false;
    for (uint32_t back = 1; back <= std::min<uint32_t> (n, kToldValuesKept); ++back)
    {
        const size_t slot = (n - back) % kToldValuesKept;
        if (told.serial[slot].load (std::memory_order_relaxed) < hostSince)
            break;
        const double value = told.normalized[slot].load (std::memory_order_relaxed);
        if (same (value, normalized))
            return holdsNewerTold;
        holdsNewerTold = holdsNewerTold || same (value, current);
    }
    return false;
}
