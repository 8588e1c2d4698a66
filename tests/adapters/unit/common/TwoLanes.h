#pragma once

// Two of the host's lanes that move one parameter, as the render tables of both formats play
// them: a Drive lane, and an AB Blend lane that moves Drive too, over kTwoLaneBlocks blocks.

#include "core/model/IQRAPlugIn.h"
#include "core/model/QRAPlugIn.h"
#include "core/parameters/IKXParameterValues.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <vector>

namespace KXTest
{
/** Blocks of a two-lane render. */
inline constexpr int kTwoLaneBlocks = 12;

/** A lane's value at sample t: from at start, to at end, held before and after. */
inline double rampAt (int64_t t, int64_t start, int64_t end, double from, double to)
{
    if (t <= start)
        return from;
    if (t >= end)
        return to;
    return from + (to - from) * double (t - start) / double (end - start);
}

/** The Drive lane at sample t, normalised: -12 dB, up to +24 dB over blocks 2 to 6 of block
    samples each. */
inline double driveLaneAt (int64_t t, int64_t block)
{
    return (rampAt (t, 2 * block, 6 * block, -12.0, 24.0) + 24.0) / 48.0;
}

/** The AB Blend lane at sample t: A, over to B across blocks 4 to 8 of block samples each. */
inline double blendLaneAt (int64_t t, int64_t block)
{
    return rampAt (t, 4 * block, 8 * block, 0.0, 1.0);
}

/** The first sample where two renders differ (their length when they do not). */
inline size_t firstDifference (const std::vector<float>& a, const std::vector<float>& b)
{
    const auto mismatch = std::mismatch (a.begin(), a.end(), b.begin(), b.end());
    return size_t (mismatch.first - a.begin());
}

/** Holds the parameter side's thread: the instance's parameter lock, which it takes to store
    what the host handed over (the audio thread never takes it). */
class ParameterSideHold
{
public:
    explicit ParameterSideHold (IQRAPlugIn& plugIn)
        : mLock (dynamic_cast<QRAPlugIn&> (plugIn).getParameterValues()->getParameterLock(), std::defer_lock)
    {
    }

    void hold()
    {
        if (! mLock.owns_lock())
            mLock.lock();
    }

    void release()
    {
        if (mLock.owns_lock())
            mLock.unlock();
    }

private:
    std::unique_lock<std::recursive_mutex> mLock;
};
} // namespace KXTest
