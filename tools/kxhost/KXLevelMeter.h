#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Peak and RMS of each channel of a signal, accumulated block by block. */
class KXLevelMeter
{
public:
    explicit KXLevelMeter (int numChannels);

    /** Adds numSamples samples from startSample of each channel the meter has; channels the
        buffer lacks count as silence. */
    void add (const juce::AudioBuffer<float>& buffer, int startSample, int numSamples);

    int getNumChannels() const { return static_cast<int> (mPeaks.size()); }
    double getPeak (int channel) const;
    double getRms (int channel) const;

    /** A level in dBFS; silence gives -inf. */
    static double toDecibels (double level);

private:
    std::vector<double> mPeaks;
    std::vector<double> mSumsOfSquares;
    juce::int64 mNumSamples = 0;
};
