#pragma once

#include "dsp/filters/KXFilterBand.h"

#include <cstdint>

/** The designs of the filter-type table that fill one section or use fixed coefficients.

    Each takes the band and returns kFilterDesigned. A disabled band gets identity sections. An
    enabled band gets its first section written (later ones are left alone) and realised: the
    fixed designs with the real-pole form, the others with the complex-pole form. A band without
    sections is left as it is. Frequencies are used as f = frequency / sample rate.
*/

/** Fixed designs, independent of the sample rate. */
int32_t designDeemphasis (KXFilterBand& band);
int32_t designDeemphasisNoDC (KXFilterBand& band);       ///< "Deemphasis" times "DC Removal"
int32_t designDCRemoval (KXFilterBand& band);
int32_t designRIAAEncode (KXFilterBand& band);           ///< inverse of "RIAA (Dec)", normalised
int32_t designRIAADecodeSection (KXFilterBand& band);

/** Peaking section at the band's frequency with bandwidth frequency / Q and the band's gain;
    gain 0 gives the identity. */
int32_t designPeakSection (KXFilterBand& band);

/** Shelving sections of the band's gain: above the corner (high shelf) and below it (low shelf).
    Each is the other mirrored about a quarter of the sample rate. */
int32_t designHiShelfSection (KXFilterBand& band);
int32_t designLoShelfSection (KXFilterBand& band);

/** Types 13..20: the EQ band kinds 0..7 (see KXEqBand) with the band's frequency (limited to
    0 .. 0.495 x sample rate), gain (dB) and Q as the width. Other types give the identity. */
int32_t designProductLineBand (KXFilterBand& band);

/** Peaking section coefficients for normalised centre f, normalised bandwidth w and gain in dB,
    written to the section's direct form. */
void peakingSectionCoefficients (double f, double w, double gainDb, KXFilterSection& section);

/** Low-shelf section coefficients (gain in dB below the normalised corner f), written to the
    section's direct form. */
void shelvingSectionCoefficients (double f, double gainDb, KXFilterSection& section);
