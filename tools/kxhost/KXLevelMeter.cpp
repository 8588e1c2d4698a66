/*
 * Keeps a running peak and sum of squares for each channel, fed by add() in as many calls as
 * needed. The RMS is worked out only when asked for, from the sums and one sample count that the
 * channels share.
 */
#include "tools/kxhost/KXLevelMeter.h"

#include <cmath>
#include <limits>

KXLevelMeter::KXLevelMeter (int numChannels)
    : mPeaks (static_cast<size_t> (numChannels), 0.0), mSumsOfSquares (static_cast<size_t> (numChannels), 0.0)
{
}

void KXLevelMeter::add (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples)
{
    for (size_t c = 0; c < mPeaks.size(); ++c)
    {
        if (static_cast<int> (c) >= buffer.getNumChannels())
            continue;
        const float* data = buffer.getReadPointer (static_cast<int> (c), startSample);
        for (int i = 0; i < numSamples; ++i)
        {
            const double value = data[i];
            mPeaks[c] = std::max (mPeaks[c], std::abs (value));
            mSumsOfSquares[c] += value * value;
        }
    }
    // Counted once for the whole block, so a channel the buffer lacks still has its RMS lowered as
    // if by silence.
    mNumSamples += numSamples;
}

double KXLevelMeter::getPeak (int channel) const
{
    return mPeaks.at (static_cast<size_t> (channel));
}

double KXLevelMeter::getRms (int channel) const
{
    if (mNumSamples == 0)
        return 0.0;
    return std::sqrt (mSumsOfSquares.at (static_cast<size_t> (channel)) / static_cast<double> (mNumSamples));
}

double KXLevelMeter::toDecibels (double level)
{
    // A level of 0.5 gives about -6.02; the test keeps log10 from being asked for 0.
    return level > 0.0 ? 20.0 * std::log10 (level) : -std::numeric_limits<double>::infinity();
}
