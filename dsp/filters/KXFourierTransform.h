#pragma once

#include <cstdint>

/** In-place radix-2 Fourier transforms shared by the analysers and the EQ maths.

    Both work on a caller's buffer and allocate nothing. The exponent sign follows the direction:
    the forward transform (direction +1) computes X[k] = sum x[n] e^(+j 2 pi n k / N), the inverse
    (direction -1) uses e^(-j ...). Neither direction scales its result, so a forward transform
    followed by an inverse one multiplies the data by N (complexFFT) or N / 2 (realFFT).

    Not thread-safe on the same buffer; no shared state otherwise.
*/

/** Complex FFT of numComplex values stored as interleaved (re, im) pairs in data[0 .. 2 numComplex - 1].
    numComplex must be a power of two; values below 2 leave the data unchanged. */
void complexFFT (double* data, uint32_t numComplex, int direction);

/** Packed real FFT of numReal real values in data[0 .. numReal - 1] (a power of two).

    Forward (+1): afterwards data[0] holds the 0 Hz term, data[1] the term at half the sampling
    rate (both real), and data[2k], data[2k + 1] the real and imaginary part of bin k, for
    k = 1 .. numReal / 2 - 1.
    Inverse (-1): takes that packed layout and returns numReal / 2 times the real signal.
    numReal below 2 leaves the data unchanged. */
void realFFT (double* data, uint32_t numReal, int direction);
