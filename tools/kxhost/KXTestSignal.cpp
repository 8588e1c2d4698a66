/*
 * Turns a text such as "sine:440:-6" into a finished buffer. The text is split at the colons, the
 * first field picks the generator, and the rest are its numbers, with defaults for those left out.
 * A generator computes one value per sample and writes it to each channel.
 */
#include "tools/kxhost/KXTestSignal.h"

#include <cmath>

std::optional<juce::AudioBuffer<float>> KXTestSignal::make (const std::string& description, int numChannels, int numSamples,
                                                            double sampleRate, std::string& error)
{
    juce::StringArray fields = juce::StringArray::fromTokens (juce::String (description), ":", "");
    const juce::String kind = fields[0].trim().toLowerCase();
    auto numberAt = [&] (int index, double fallback, double& out) {
        if (index >= fields.size())
        {
            out = fallback;
            return true;
        }
        const juce::String text = fields[index].trim();
        // getDoubleValue() would read a text without a number as 0, so the characters are checked
        // first.
        if (! text.containsOnly ("0123456789.-+eE") || text.isEmpty())
        {
            error = "not a number in signal: " + text.toStdString();
            return false;
        }
        out = text.getDoubleValue();
        return std::isfinite (out);
    };

    juce::AudioBuffer<float> buffer (numChannels, numSamples);
    buffer.clear();
    if (kind == "sine")
    {
        double frequency = 0.0, levelDb = 0.0;
        if (fields.size() > 3 || ! numberAt (1, 1000.0, frequency) || ! numberAt (2, -12.0, levelDb))
            return std::nullopt;
        // At half the sample rate or above, the samples would describe a lower frequency; at 48000
        // Hz the sine must stay below 24000 Hz.
        if (frequency <= 0.0 || frequency >= sampleRate / 2.0)
        {
            error = "sine frequency must lie between 0 and half the sample rate";
            return std::nullopt;
        }
        // A level of -12 dB gives an amplitude of about 0.251.
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        for (int i = 0; i < numSamples; ++i)
        {
            const auto value = static_cast<float> (amplitude * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / sampleRate));
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, value);
        }
    }
    else if (kind == "noise")
    {
        double levelDb = 0.0;
        if (fields.size() > 2 || ! numberAt (1, -12.0, levelDb))
            return std::nullopt;
        const double amplitude = std::pow (10.0, levelDb / 20.0);
        juce::Random random (1);
        for (int i = 0; i < numSamples; ++i)
        {
            // nextDouble() runs from 0 up to but not including 1, so the noise spans -amplitude to
            // amplitude. The constant seed makes each run produce the same samples.
            const auto value = static_cast<float> (amplitude * (2.0 * random.nextDouble() - 1.0));
            for (int c = 0; c < numChannels; ++c)
                buffer.setSample (c, i, value);
        }
    }
    else if (kind == "impulse" && fields.size() == 1)
    {
        // An empty buffer has no first sample to set.
        for (int c = 0; c < numChannels && numSamples > 0; ++c)
            buffer.setSample (c, 0, 1.0f);
    }
    else
    {
        error = "unknown signal: " + description;
        return std::nullopt;
    }
    return buffer;
}
