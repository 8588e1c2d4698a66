#pragma once

#include <cmath>
#include <deque>

/**
    The samples of a scrolling history, oldest first; each sample has a `time` in seconds.
*/
template <typename Sample>
class KXHistorySamples
{
public:
    /** Drops samples from the oldest end while they are older than cutoff. */
    void dropBefore (double cutoff)
    {
        while (! mSamples.empty() && mSamples.front().time < cutoff)
            mSamples.pop_front();
    }

    void append (const Sample& s) { mSamples.push_back (s); }
    void clear() { mSamples.clear(); }

    bool empty() const { return mSamples.empty(); }
    int size() const { return (int) mSamples.size(); }
    Sample& back() { return mSamples.back(); }
    const Sample& back() const { return mSamples.back(); }
    const Sample& front() const { return mSamples.front(); }
    auto begin() const { return mSamples.begin(); }
    auto end() const { return mSamples.end(); }

private:
    std::deque<Sample> mSamples;
};

/** 20 log10 of a level, or `ifZero` for a level that is 0; NaN and infinite results count as 0
    dB, so no path ever carries a non-finite point. */
inline double historyDecibels (double level, double ifZero = 0.0)
{
    if (level == 0.0)
        return ifZero;
    const double db = 20.0 * std::log10 (level);
    return std::isfinite (db) ? db : 0.0;
}
