/*
 * Turns frequencies into the note and frequency texts of a readout.
 */
#include "displays/transfer/KXNoteNames.h"

#include <cmath>

juce::String noteNameForFrequency (double f)
{
    static const double r = std::pow (2.0, 1.0 / 12.0);
    static const char* const names[] = { "C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B" };
    constexpr double middleC = 261.63;

    // Semitones from middle C: 440 Hz gives 9. Zero, negative or NaN input has no finite result
    // here and yields an empty text.
    const double s = std::round (std::log (f / middleC) / std::log (r));
    if (! std::isfinite (s))
        return {};
    const double fNote = std::pow (r, s) * middleC;

    // Only a first guess, corrected by the loops below. For s = -1 it is 4.92, cut to octave 4; n
    // is then -1, which wraps to 11 and lowers the octave, giving B3.
    const double octaveEstimate = s / 12.0 + (s >= 0.0 ? 4.0 : 5.0);
    if (! (std::abs (octaveEstimate) < 1.0e6))
        return {};
    int octave = (int) octaveEstimate;
    if (octave < 0)
        return {};

    // The estimate can be more than one octave off for the lowest notes: the name index is
    // brought into the table whatever the distance.
    int n = (int) std::round (s - 12.0 * (octave - 4));
    while (n >= 12)
    {
        n -= 12;
        ++octave;
    }
    while (n < 0)
    {
        n += 12;
        --octave;
    }

    // Measured from the exact pitch of the rounded note, so it stays within about 50 cents either
    // way.
    const double cents = std::log2 (f / fNote) * 1200.0;
    auto text = juce::String (names[n]) + juce::String (octave);
    if (cents > 0.0)
        text << " (+" << juce::String (cents, 1) << " cents)";
    else if (cents < 0.0)
        text << " (-" << juce::String (-cents, 1) << " cents)";
    return text;
}

juce::String readoutFrequencyText (double f)
{
    return f > 1000.0 ? juce::String (f / 1000.0, 2) + " kHz" : juce::String (f, 1) + " Hz";
}
