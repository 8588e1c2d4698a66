#pragma once

#include "dsp/filters/KXFilterMatrix.h"

#include <cstdint>

/** The digital elliptic (Cauer) low-pass prototype behind every design of several sections.

    Its response moves between level A (towards 0 Hz) and level Dl (towards half the sample
    rate), equiripple in both bands, with level B at the edge frequency fc and level C at the edge
    of the other band. A = 1, Dl = 0 is the classic low-pass; Dl = the band gain gives the shelving
    and peaking prototypes. It is computed in the analog domain with Jacobi elliptic functions and
    mapped by the bilinear transform.

    fc: edge frequency in cycles per sample.
    order: number of poles; 0 asks for the lowest order that reaches the transition ratio (stopband
           edge / fc, raised to 1.1 when below 1), and receives it.
    ratio: on return, the stopband edge actually reached, as a multiple of fc.
    gain, numerator, denominator: the result, one row (c1, c2) per section of
           gain x prod (1 + c1 z^-1 + c2 z^-2) / prod (1 + c1' z^-1 + c2' z^-2); an odd order ends
           with a first-order row (c2 = 0 in both).

    Returns the number of sections m = ceil(order / 2), or 0 when the levels admit no design or
    the elliptic functions' buffers cannot be allocated; then nothing is written.
    Uses the calling thread's AGM buffers (see KXEllipticFunctions.h).
*/
uint32_t designEllipticPrototype (double a, double b, double c, double dl, double fc, uint32_t& order, double& ratio,
                                  double& gain, KXFilterMatrix& numerator, KXFilterMatrix& denominator);
