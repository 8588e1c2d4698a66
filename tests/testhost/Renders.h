#pragma once

#include "Output.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace KXTestHost
{
/** A whole render, channel by channel. */
using Channels = std::vector<std::vector<float>>;

/** The sample at a frame of a 110 Hz sine at a quarter of full scale (-12 dBFS). */
float sineSample (int64_t frame, double sampleRate);

/** A 110 Hz sine at a quarter of full scale (-12 dBFS) on both channels. */
Channels sine (int64_t frames, double sampleRate);

/** A lane of steps: (sample, normalised value) from sample 0 on, each value held until the next. */
using Steps = std::vector<std::pair<int64_t, double>>;

/** The lane's value at a sample. */
double valueAt (const Steps& steps, int64_t sample);

/** The lane as Ardour 7.3 hands it over in a VST3 process call of numSamples frames from `from`:
    a point at the call's start with the value there, one at each step inside it and one at
    offset numSamples with the value at its end. */
std::vector<std::pair<int, double>> blockPoints (const Steps& steps, int64_t from, int numSamples);

/** The first frame in [0, frames) where a and b differ in any bit of any channel; -1 when none. */
int64_t firstDifference (const Channels& a, const Channels& b, int64_t frames);

/** The largest difference between a and b over the frames [from, to) of every channel. */
double largestDifference (const Channels& a, const Channels& b, int64_t from, int64_t to);

/** A frame of a render in blocks of blockSize, with its block and its offset there; "none" below
    0. */
std::string frameText (int64_t frame, int blockSize);

/** A render that follows reference up to the change at frame `change`: equal to it bit for bit
    before, apart from it within `landing` frames of the change. Returns the first frame apart,
    -1 when none. */
int64_t checkLanding (Checks& checks, const std::string& what, const Channels& output, const Channels& reference,
                      const char* referenceName, int64_t change, int64_t landing, int blockSize);
} // namespace KXTestHost
