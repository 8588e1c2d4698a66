#pragma once

#include <cmath>

/** The input that the VST 3 host tests and the engine reference both render: two sines per
    channel, different per channel, computed the same way on both sides so the samples match
    bit for bit. */
inline float kxHostTestInput (int channel, long frame, double sampleRate)
{
    const double t = double (frame) / sampleRate;
    const double twoPi = 6.283185307179586;
    return float (0.5 * std::sin (twoPi * 220.0 * t + channel) + 0.1 * std::sin (twoPi * 3170.0 * t));
}
