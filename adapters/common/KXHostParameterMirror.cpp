#include "adapters/common/KXHostParameterMirror.h"

#include "core/model/IQRAPlugIn.h"
#include "core/model/IQRAPlugInEnvironment.h"

#include <algorithm>
#include <cmath>

namespace KX
{
namespace
{
// Plain values that differ by less than this share of their range are one value to a host: a
// VST2 host keeps values as floats, and the round trip through them is not exact.
constexpr double kSameValueShare = 1.0e-6;

bool holdsSameValue (IQRAPlugIn& plugIn, int32_t index, double believedNormalized, double actual)
{
    const double believed = plugIn.normalizedToParameterValue (index, believedNormalized);
    if (! std::isfinite (believed) || ! std::isfinite (actual))
        return believed == actual;
    const double range = std::abs (plugIn.getParameterMax (index) - plugIn.getParameterMin (index));
    return std::abs (believed - actual) <= kSameValueShare * std::max (1.0, range);
}
} // namespace

void KXHostParameterMirror::watch (IQRAPlugIn& plugIn, KXInstanceChangeWatcher::Callback onChange)
{
    stopWatching();
    {
        const std::lock_guard<std::mutex> lock (mTakeLock);
        mCount = std::max (0, plugIn.getNumParameters());
        mValues = std::make_unique<std::atomic<double>[]> (static_cast<size_t> (mCount));
        for (int32_t i = 0; i < mCount; ++i)
            mValues[static_cast<size_t> (i)].store (plugIn.parameterValueToNormalized (i, plugIn.getParameterValue (i)),
                                                    std::memory_order_relaxed);
    }
    mWatcher = std::make_unique<KXInstanceChangeWatcher> (plugIn, std::move (onChange));
    mWatched = &plugIn;
}

void KXHostParameterMirror::stopWatching()
{
    mWatcher.reset();
    mWatched = nullptr;
}

void KXHostParameterMirror::note (int32_t index, double normalized) noexcept
{
    if (index >= 0 && index < mCount)
        mValues[static_cast<size_t> (index)].store (normalized, std::memory_order_relaxed);
}

bool KXHostParameterMirror::believes (IQRAPlugIn& plugIn, int32_t index, double plain) const noexcept
{
    return index >= 0 && index < mCount
        && holdsSameValue (plugIn, index, mValues[static_cast<size_t> (index)].load (std::memory_order_relaxed), plain);
}

void KXHostParameterMirror::noteAll (IQRAPlugIn& plugIn)
{
    const std::lock_guard<std::mutex> lock (mTakeLock);
    const int32_t count = std::min (mCount, plugIn.getNumParameters());
    for (int32_t i = 0; i < count; ++i)
        note (i, plugIn.parameterValueToNormalized (i, plugIn.getParameterValue (i)));
}

std::vector<KXHostParameterMirror::Change> KXHostParameterMirror::takeChanges (IQRAPlugIn& plugIn)
{
    return takeChanges (plugIn, {});
}

std::vector<KXHostParameterMirror::Change> KXHostParameterMirror::takeChanges (IQRAPlugIn& plugIn,
                                                                               const std::function<bool (int32_t)>& considered)
{
    std::vector<Change> changes;
    const std::lock_guard<std::mutex> lock (mTakeLock);
    const int32_t count = std::min (mCount, plugIn.getNumParameters());
    for (int32_t i = 0; i < count; ++i)
    {
        if (considered && ! considered (i))
            continue;
        auto& believed = mValues[static_cast<size_t> (i)];
        if (holdsSameValue (plugIn, i, believed.load (std::memory_order_relaxed), plugIn.getParameterValue (i)))
            continue;
        // The host handed over a value the instance has not stored yet, or the instance holds the
        // host's latest while the picture is a moment behind or ahead of it: the host's own
        // values, never news to it. One of the last two rather than the latest: while the host
        // hands its next value over, the handoff holds the new value a moment before its number,
        // and the one the instance stored is then the one before it.
        if (plugIn.hasPendingHostParameterValue (i) || plugIn.isUnchangedOneOfLastTwoHostValues (i, plugIn.getParameterValue (i)))
            continue;
        const double normalized = plugIn.parameterValueToNormalized (i, plugIn.getParameterValue (i));
        if (! std::isfinite (normalized))
            continue;
        believed.store (normalized, std::memory_order_relaxed);
        changes.push_back ({ i, normalized });
    }
    return changes;
}

//==============================================================================
KXInstanceChangeWatcher::KXInstanceChangeWatcher (IQRAPlugIn& plugIn, Callback callback)
    : QRAParameterHandler (&plugIn), mCallback (std::move (callback)), mEnvironment (plugIn.getEnvironment())
{
    if (mEnvironment != nullptr)
        mEnvironment->addParameterHandler (this);
}

KXInstanceChangeWatcher::~KXInstanceChangeWatcher()
{
    if (mEnvironment != nullptr)
        mEnvironment->removeParameterHandler (this);
}

void KXInstanceChangeWatcher::parameterChanged (uint32_t index, double value, bool)
{
    mCallback (1, &index, &value);
}

void KXInstanceChangeWatcher::parametersChanged (int32_t count, const uint32_t* indices, const double* values, bool)
{
    if (count > 0 && indices != nullptr && values != nullptr)
        mCallback (count, indices, values);
}
} // namespace KX
