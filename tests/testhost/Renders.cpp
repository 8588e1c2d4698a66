/*
 * Makes test signals and parameter automation for renders, and compares rendered outputs to find
 * where a change took effect. Steps hold (frame, value) pairs counted from the render's start;
 * blockPoints turns them into offsets within one block. checkLanding builds on firstDifference to
 * judge whether an output leaves its reference in the expected window.
 */
#include "Renders.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace KXTestHost
{
// The phase comes from the absolute frame, so blocks computed separately join without a jump. The
// peak is 0.25.
float sineSample (int64_t frame, double sampleRate)
{
    return 0.25f * (float) std::sin (2.0 * M_PI * 110.0 * (double) frame / sampleRate);
}

Channels sine (int64_t frames, double sampleRate)
{
    Channels channels (2, std::vector<float> ((size_t) frames));
    for (int64_t i = 0; i < frames; ++i)
        channels[0][(size_t) i] = sineSample (i, sampleRate);
    channels[1] = channels[0];
    return channels;
}

// Steps must not be empty and must be in rising frame order, as the last match wins. A sample
// before the first step gets that step's value.
double valueAt (const Steps& steps, int64_t sample)
{
    double value = steps.front().second;
    for (const auto& [at, v] : steps)
        if (at <= sample)
            value = v;
    return value;
}

// The block's start and end always get a point, so steps exactly on either edge are not added
// twice. With steps (0, 0.2) and (100, 0.8), from 64 and 64 samples, the points are (0, 0.2), (36,
// 0.8) and (64, 0.8); the last offset is one past the block's final frame.
std::vector<std::pair<int, double>> blockPoints (const Steps& steps, int64_t from, int numSamples)
{
    std::vector<std::pair<int, double>> points { { 0, valueAt (steps, from) } };
    for (const auto& [at, value] : steps)
        if (at > from && at < from + numSamples)
            points.emplace_back ((int) (at - from), value);
    points.emplace_back (numSamples, valueAt (steps, from + numSamples));
    return points;
}

int64_t firstDifference (const Channels& a, const Channels& b, int64_t frames)
{
    for (int64_t i = 0; i < frames; ++i)
        for (size_t c = 0; c < a.size() && c < b.size(); ++c)
            if (std::memcmp (&a[c][(size_t) i], &b[c][(size_t) i], sizeof (float)) != 0)
                return i;
    return -1;
}

double largestDifference (const Channels& a, const Channels& b, int64_t from, int64_t to)
{
    double largest = 0.0;
    for (size_t c = 0; c < a.size() && c < b.size(); ++c)
        for (int64_t i = from; i < to; ++i)
            largest = std::max (largest, std::abs ((double) a[c][(size_t) i] - (double) b[c][(size_t) i]));
    return largest;
}

std::string frameText (int64_t frame, int blockSize)
{
    // With a block size of 256, frame 600 reads "600 (block 2, offset 88)"; a negative frame means
    // no difference was found.
    return frame < 0 ? std::string ("none")
                     : text ("%lld (block %lld, offset %lld)", (long long) frame, (long long) (frame / blockSize),
                             (long long) (frame % blockSize));
}

int64_t checkLanding (Checks& checks, const std::string& what, const Channels& output, const Channels& reference,
                      const char* referenceName, int64_t change, int64_t landing, int blockSize)
{
    const int64_t frames = (int64_t) std::min (output[0].size(), reference[0].size());
    const int64_t first = firstDifference (output, reference, frames);
    line ("  %s: first frame apart from %s %s, the change at %s", what.c_str(), referenceName, frameText (first, blockSize).c_str(),
          frameText (change, blockSize).c_str());
    // With change 1000 and landing 64, a first difference at 1000 to 1063 passes. Frame 999 fails
    // here as too early; 1064, or -1 for identical outputs, fails in the check below.
    if (first >= 0 && first < change)
        checks.fail (text ("%s: frame %s, before the change at %s, differs from %s", what.c_str(), frameText (first, blockSize).c_str(),
                           frameText (change, blockSize).c_str(), referenceName));
    else
        checks.expect (first >= 0 && first < change + landing,
                       text ("%s: the output leaves %s at frame %s, not within %lld frames of the change at %s", what.c_str(),
                             referenceName, frameText (first, blockSize).c_str(), (long long) landing,
                             frameText (change, blockSize).c_str()));
    return first;
}
} // namespace KXTestHost
