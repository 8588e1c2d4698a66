#pragma once

#include "dsp/filters/KXFilterMatrix.h"

#include <cstdint>

/** Frequency transformations that move a low-pass prototype (rows of numerator N and denominator
    D, see KXFilterMatrix, with a gain multiplying the numerator) to band, notch, peaking and
    shelving filters. Frequencies are normalised (cycles per sample).
*/

/** The all-pass coefficient c that moves the frequency f0 to f under z^-1 -> (z^-1 + c) / (1 + c z^-1);
    the designs use f0 = 0.25 (a quarter of the sample rate). */
double bandTransformCoefficient (double f0, double f);

/** Half the band-edge angle, in cycles, of a band of width w (cycles per sample, limited to
    0.49999) around the frequency that the all-pass coefficient c moves a quarter of the sample
    rate to. */
double bandEdgeAngle (double c, double width);

/** Substitutes z^-1 -> (z^-1 + c) / (1 + c z^-1) in the first numRows rows of N and D (first- and
    second-order rows alike) and renormalises each row to a leading 1, moving the factors into
    gain. Rows beyond the matrices are not touched. */
void applyAllpassTransform (KXFilterMatrix& numerator, KXFilterMatrix& denominator, double& gain,
                            uint32_t numRows, double c);

/** Substitutes z -> z^2 in the first numRows rows of N and D: every row becomes two rows whose
    roots are the square roots of its roots. Rows (0, 0) so produced (a root at 0, from a
    first-order factor) are left out; the matrix that lost more of them is padded with (0, 0)
    rows so that both end with the same number of rows. numRows becomes that number:
    2 numRows minus the smaller count of rows left out. */
void doubleSectionsAtQuarter (KXFilterMatrix& numerator, KXFilterMatrix& denominator, uint32_t& numRows);
