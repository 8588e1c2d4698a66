#pragma once

#include <juce_core/juce_core.h>

/** The nearest equal-tempered note of a frequency (A4 = 440 Hz, middle C = 261.63 Hz) with its
    octave and the distance in cents: "A4 (-0.0 cents)", "C4", "Eb-1 (+48.7 cents)". Below about
    4.2 Hz the text is empty. */
juce::String noteNameForFrequency (double frequency);

/** A frequency as the live readout shows it: above 1000 Hz in kHz with two decimals, else in Hz
    with one ("1000.0 Hz", "1.00 kHz"). */
juce::String readoutFrequencyText (double frequency);
