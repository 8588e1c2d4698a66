#pragma once

#include "dsp/filters/KXFilterBand.h"

#include <cstdint>

/** The designs of several sections, built on the elliptic prototype, and the notch.

    Each counts the band's sections n. A disabled band gets identity sections (status 0). The
    low-pass family uses the band's ripple (0.01 dB when negative, at most 6 dB, 5 dB for
    "Bandstop") and attenuation (10 to 120 dB); the peaking and shelving family derives its
    levels from the band's gain, with the ripple and attenuation as edge deviations when they lie
    in [0, 6). Every section is realised with toSectionForm. When a design yields fewer rows than
    the band has sections, the remaining sections become the identity.

    Status: kFilterDesigned, kFilterDesignFailed when the prototype has no solution (the sections
    keep what they held), kFilterTooFewSections for "Bandpass" or "Bandstop" with fewer than two
    sections and "Parametric" with none. Uses the calling thread's elliptic-function buffers.
*/

int32_t designLowpassSections (KXFilterBand& band);    ///< order 2n, edge at the frequency
int32_t designHipassSections (KXFilterBand& band);     ///< order 2n, edge at the frequency
int32_t designBandpassSections (KXFilterBand& band);   ///< n sections around the frequency, width frequency / Q
int32_t designBandstopSections (KXFilterBand& band);   ///< n sections around the frequency, width frequency / Q
int32_t designPeakSections (KXFilterBand& band);       ///< n sections; one section uses designPeakSection
int32_t designHiShelfSections (KXFilterBand& band);    ///< order 2n, gain above the frequency
int32_t designLoShelfSections (KXFilterBand& band);    ///< order 2n, gain below the frequency

/** One notch section at the band's frequency with bandwidth frequency / Q; a Q below 1 is raised
    to 1 in the band. kFilterDesignFailed (with a message on standard error) when no notch can be
    placed. Writes the first section only. */
int32_t designNotchSection (KXFilterBand& band);
