#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <optional>
#include <string>

/** The generated signals of kxhost: the same on every channel.

    sine[:hz[:dBFS]] (1000 Hz, -12 dBFS by default), noise[:dBFS] (uniform white noise from a fixed
    seed, peak at the level, -12 dBFS by default) and impulse (one full-scale sample at the start).
*/
class KXTestSignal
{
public:
    /** The signal a description names, or nothing with the reason in error. */
    static std::optional<juce::AudioBuffer<float>> make (const std::string& description, int numChannels, int numSamples,
                                                         double sampleRate, std::string& error);
};
