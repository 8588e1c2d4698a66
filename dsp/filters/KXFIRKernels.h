#pragma once

#include <cstdint>

/** Windowed-sinc FIR kernels of the EQ band maths.

    Frequencies are normalised (cycles per sample). Every kernel has 2h + 1 taps for a half length
    h; the window is cos(pi t / 2)^(1 / p) over t = k / h, so the two end taps are 0. Free
    functions without state; they allocate nothing.
*/

/** Low-pass kernel with cut-off fc, normalised to unity gain at 0 Hz (taps summing to 1).
    Writes output[0 .. 2h]; nothing for h < 0. */
void makeLowPassKernel (int32_t halfLength, float windowExponent, float cutoff, float* output);

/** Band-pass kernel: the low-pass kernel for upperEdge minus the one for lowerEdge, tap by tap. */
void makeBandPassFromEdges (int32_t halfLength, float windowExponent, float lowerEdge, float upperEdge, float* output);

/** Band-pass kernel around centreFrequency (Hz) at sampleRate, for a relative bandwidth b: the
    half width is max(0.002, f0 b / 2 / fs); the lower edge lies one half width below the centre,
    the upper edge one and a half above it, clamped to 0.5. */
void makeBandPassKernel (int32_t halfLength, float sampleRate, float windowExponent, float centreFrequency,
                         float relativeBandwidth, float* output);
